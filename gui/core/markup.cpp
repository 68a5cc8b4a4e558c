/*
 * Turns text with inline markup into cells of the grid, touching no pixels. The printf-style entry
 * points format into a fixed buffer and pass it to gui_markup_put, which walks the text once,
 * updating a local state on switches and colour codes and writing glyphs into cells. gui_text_len
 * measures with the same code scanner, so a change to the code syntax has to reach both.
 */
#include "gui/core/markup.h"

#include <cstdarg>
#include <cstdio>

#include "core/base/crt.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"

namespace {

constexpr int CODE_MAX = 8;

// Copies the code text after an opening '#' or '~' at p (up to the closing
// character, the end or 8 characters). Returns the count; *closed tells
// whether the closing character ended it; *next is past that character.
int code_text(const char* p, char close, char* out, bool* closed, const char** next) {
  int n = 0;
  while (n < CODE_MAX && p[n] && p[n] != close) {
    out[n] = p[n];
    n++;
  }
  // The caller's buffer needs CODE_MAX + 1 characters. At the end of the text, next stays on the
  // terminator so that the callers' loops stop.
  out[n] = 0;
  *closed = p[n] == close;
  *next = p + n + (p[n] ? 1 : 0);
  return n;
}

int hex_digit(char c, int fallback) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return fallback;
}

// Starts afresh for each printed text, so colours and switches do not carry over to the next.
struct print_state {
  uint8_t colour = 0;
  uint8_t see_through = 0;
  uint8_t countdown = 0;
  bool upper = false;
  bool digits = false;
};

// Does no bounds check. The darken bit survives, so see-through text over a darkened cell stays
// darkened; a running countdown is never shortened, as its bits are only OR-ed.
void put_cell(int32_t col, int32_t row, uint8_t ch, const print_state& st) {
  const int32_t i = row * gui_cells.cols + col;
  gui_cells.chars[i] = ch;
  gui_cells.colours[i] = st.colour;
  gui_cells.flags[i] = uint8_t((gui_cells.flags[i] & 0x7F) | (st.see_through ? 0x80 : 0) | st.countdown);
}

}  // namespace

void gui_markup_put(int32_t col, int32_t row, const char* text) {
  if (!gui_cells.chars || row < 0 || row >= gui_cells.rows) return;
  print_state st;
  const char* p = text;
  // k counts cells, not characters; text beyond the right edge is dropped, not wrapped.
  for (int32_t k = 0; col + k < gui_cells.cols && *p;) {
    const int32_t c = col + k;
    // Cells left of the grid are consumed but not written.
    const bool visible = c >= 0;
    const char ch = *p;
    if (ch == '^') {
      const char s = p[1];
      if (!s) break;
      p += 2;
      switch (s) {
        case '^':
          if (visible) put_cell(c, row, '^', st);
          k++;
          break;
        case '+': st.countdown = uint8_t(gui_redraw_frames & 0x3F); break;
        case '-': st.countdown = 0; break;
        case '0': st.see_through = 1; break;
        case '1': st.see_through = 0; break;
        case 'A': st.upper = true; break;
        case 'a': st.upper = false; break;
        case 'O': st.digits = true; break;
        case 'o': st.digits = false; break;
        default: break;
      }
      continue;
    }
    if (ch == '~' || ch == '#') {
      if (p[1] == ch) {
        if (visible) put_cell(c, row, uint8_t(ch), st);
        k++;
        p += 2;
        continue;
      }
      char code[CODE_MAX + 1];
      bool closed = false;
      const int n = code_text(p + 1, ch, code, &closed, &p);
      if (ch == '~') {
        // The number is cut to a byte, so 300 gives glyph 44; an unclosed code gives glyph 1.
        if (visible) put_cell(c, row, closed ? uint8_t(crt_atoi(code) & 255) : 1, st);
        k++;
      } else if (n >= 2) {
        // "#1F#" is background 1 with ink 15, stored as 0x1F.
        const int bg = hex_digit(code[0], st.colour & 15);  // an invalid digit: the old foreground
        const int fg = hex_digit(code[1], 0);
        st.colour = uint8_t((bg << 4) | fg);
      }
      continue;
    }
    uint8_t out = uint8_t(ch);
    if (st.digits && out >= '0' && out <= '9') out = uint8_t(out - '0');
    if (st.upper && out >= 'a' && out <= 'z') out = uint8_t(out - 32);
    if (visible) put_cell(c, row, out, st);
    k++;
    p++;
  }
}

namespace {

// Formats once into the buffer (cut at it) and prints the result.
void format_put(int32_t col, int32_t row, const char* fmt, va_list ap) {
  char buf[GUI_TEXT_MAX];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  gui_markup_put(col, row, buf);
}

}  // namespace

void gui_markup_print(int32_t col, int32_t row, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  format_put(col, row, fmt, ap);
  va_end(ap);
}

void gui_printf(int32_t dx, int32_t dy, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  format_put(gui_cell_x + dx, gui_cell_y + dy, fmt, ap);
  va_end(ap);
}

// Colour codes take no cell, while a glyph code or a doubled literal takes one: "#1F#ab~7~" gives
// 3.
int32_t gui_text_len(const char* text) {
  int32_t n = 0;
  for (const char* p = text; *p;) {
    if ((*p == '~' || *p == '#') && p[1] == *p) {
      n++;
      p += 2;
    } else if (*p == '~' || *p == '#') {
      char code[CODE_MAX + 1];
      bool closed = false;
      const char ch = *p;
      code_text(p + 1, ch, code, &closed, &p);
      if (ch == '~') n++;
    } else {
      n++;
      p++;
    }
  }
  return n;
}

// Works in place. '0' becomes 10 because a 0 byte would end the text; digits between '~' marks
// stay readable for crt_atoi.
void gui_text_glyph_digits(char* text) {
  for (char* p = text; *p; p++)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
  bool inside = false;
  for (char* p = text; *p; p++) {
    if (*p == '~') inside = !inside;
    else if (!inside && *p >= '1' && *p <= '9') *p = char(*p - '0');
    else if (!inside && *p == '0') *p = 10;
  }
}
