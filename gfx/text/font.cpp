// Bitmap-font drawers and picture-strip text.
#include "gfx/text/font.h"

#include <cstdarg>
#include <cstdio>

#include "gfx/raster/pixel.h"
#include "gfx/raster/raster_ops.h"

std::atomic<uint32_t> font_colour{0x00FFFFFF};

namespace {

constexpr uint8_t STRIP_MARKER = 127;
constexpr uint8_t STRIP_INK = 255;

// vsnprintf always terminates: a longer text is cut at FONT_TEXT_MAX
// characters. The result is the length left in the buffer.
int32_t format_text(char (&out)[FONT_TEXT_MAX + 1], const char* format, va_list args) {
  int n = std::vsnprintf(out, sizeof out, format, args);
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  return n > FONT_TEXT_MAX ? FONT_TEXT_MAX : n;
}

bool glyph_bit(const font_record& f, int32_t g, int32_t r, int32_t j) {
  const uint8_t row = f.bits[f.bytes_per_row * (f.glyph_height * g + r) + (j >> 3)];
  return (row >> (7 - (j & 7))) & 1;
}

int32_t glyph_count(const font_record& f) { return f.last_code - f.first_code + 1; }

// Columns drawn for glyph g: the cell width, or its advance in the
// proportional font (never more than a row holds).
int32_t cell_width(const font_record& f, int32_t g) {
  if (!f.proportional) return f.glyph_width;
  const int32_t w = f.bits[f.width_offset + g];
  return w < 8 * f.bytes_per_row ? w : 8 * f.bytes_per_row;
}

void draw_glyph(uint32_t* buf, const font_record& f, int32_t g, int32_t x, int32_t y,
                uint32_t colour) {
  const int32_t w = cell_width(f, g);
  for (int32_t r = 0; r < f.glyph_height; ++r)
    for (int32_t j = 0; j < w; ++j)
      if (glyph_bit(f, g, r, j)) gfx_put_pixel(buf, x + j, y + r, colour);
}

// Draws only when the whole cell fits the picture.
void draw_glyph_pic(picture* pic, const font_record& f, int32_t g, int32_t x, int32_t y,
                    uint32_t colour) {
  const int32_t w = cell_width(f, g);
  if (x + w > pic->width || y + f.glyph_height > pic->height) return;
  for (int32_t r = 0; r < f.glyph_height; ++r) {
    const int64_t row = static_cast<int64_t>(y + r) * pic->width + x;
    for (int32_t j = 0; j < w; ++j) {
      if (!glyph_bit(f, g, r, j)) continue;
      if (pic->type == PIC_32BIT)
        reinterpret_cast<uint32_t*>(pic->pixels)[row + j] = colour;
      else
        pic->pixels[row + j] = static_cast<uint8_t>(colour);
    }
  }
}

// Walks a formatted text: a line feed returns to x one glyph height lower;
// every other code calls draw(glyph, x mod 65,536, y mod 65,536) when the
// font holds it, then advances the pen. Codes outside the font advance one
// cell width. Returns the widest line.
template <class Draw>
int32_t walk_text(const font_record& f, const char* text, int32_t x, int32_t y, Draw draw) {
  int32_t px = x, py = y, widest = 0;
  for (const char* p = text; *p; ++p) {
    const int32_t c = static_cast<uint8_t>(*p);
    if (c == '\n') {
      if (px - x > widest) widest = px - x;
      px = x;
      py += f.glyph_height;
      continue;
    }
    const int32_t g = c - f.first_code;
    if (g < 0 || g >= glyph_count(f)) {
      px += f.glyph_width;
      continue;
    }
    draw(g, static_cast<uint16_t>(px), static_cast<uint16_t>(py));
    px += f.proportional ? f.bits[f.width_offset + g] : f.glyph_width;
  }
  return px - x > widest ? px - x : widest;
}

// Formatted text into a frame-sized buffer, or into pic when it is given.
int32_t print_text(uint32_t* buf, picture* pic, uint32_t colour, int32_t x, int32_t y, uint8_t font,
                   const char* format, va_list args) {
  if (font >= FONT_COUNT) return 0;
  char text[FONT_TEXT_MAX + 1];
  const int32_t n = format_text(text, format, args);
  const font_record& f = font_records[font];
  walk_text(f, text, x, y, [&](int32_t g, int32_t gx, int32_t gy) {
    if (pic)
      draw_glyph_pic(pic, f, g, gx, gy, colour);
    else
      draw_glyph(buf, f, g, gx, gy, colour);
  });
  return n;
}

}  // namespace

int32_t font_printf(uint32_t* buf, int32_t x, int32_t y, uint8_t font, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t n = print_text(buf, nullptr, font_colour.load(std::memory_order_relaxed), x, y,
                               font, format, args);
  va_end(args);
  return n;
}

int32_t font_printf_pic(picture* pic, uint32_t colour, int32_t x, int32_t y, uint8_t font,
                        const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t n = print_text(nullptr, pic, colour, x, y, font, format, args);
  va_end(args);
  return n;
}

void font_text_size(int32_t* width, int32_t* height, uint8_t font, const char* format, ...) {
  *width = 0;
  *height = 0;
  if (font >= FONT_COUNT) return;
  char text[FONT_TEXT_MAX + 1];
  va_list args;
  va_start(args, format);
  format_text(text, format, args);
  va_end(args);
  const font_record& f = font_records[font];
  int32_t lines = 1;
  for (const char* p = text; *p; ++p) lines += *p == '\n';
  *width = walk_text(f, text, 0, 0, [](int32_t, int32_t, int32_t) {});
  *height = f.glyph_height * lines;
}

void font_putc(uint32_t* buf, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph,
               uint32_t colour) {
  if (font >= FONT_COUNT || glyph >= glyph_count(font_records[font])) return;
  draw_glyph(buf, font_records[font], glyph, x, y, colour);
}

void font_putc_2x(uint32_t* buf, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph,
                  uint32_t colour) {
  if (font >= FONT_COUNT || glyph >= glyph_count(font_records[font])) return;
  const font_record& f = font_records[font];
  const int32_t w = cell_width(f, glyph);
  for (int32_t r = 0; r < f.glyph_height; ++r)
    for (int32_t j = 0; j < w; ++j) {
      if (!glyph_bit(f, glyph, r, j)) continue;
      const int32_t px = x + 2 * j, py = y + 2 * r;
      gfx_put_pixel(buf, px, py, colour);
      gfx_put_pixel(buf, px + 1, py, colour);
      gfx_put_pixel(buf, px, py + 1, colour);
      gfx_put_pixel(buf, px + 1, py + 1, colour);
    }
}

void font_putc_pic(picture* pic, uint32_t colour, uint16_t x, uint16_t y, uint8_t glyph,
                   uint8_t font) {
  if (font >= FONT_COUNT || glyph >= glyph_count(font_records[font])) return;
  draw_glyph_pic(pic, font_records[font], glyph, x, y, colour);
}

void gfx_text_strip(uint32_t* buf, const picture* font, int32_t x, int32_t y, const char* text,
                    const uint8_t* rgb) {
  const uint32_t colour = gfx_rgb_value(rgb);
  const int32_t fw = font->width, fh = font->height;
  const uint8_t* px = font->pixels;
  if (fw <= 0 || fh <= 0 || !px) return;
  // Glyph height: the rows above the first marker row (all rows when none).
  int32_t h = 0;
  while (h < fh && px[static_cast<int64_t>(h) * fw] != STRIP_MARKER) ++h;
  int32_t pen_x = x, pen_y = y;
  for (const char* p = text; *p; ++p) {
    const int32_t c = static_cast<uint8_t>(*p);
    if (c == '\n' || c == '\r') {
      pen_x = x;
      pen_y += h;
      continue;
    }
    // The glyph of code c starts after the (c - 32)-th marker of row 0.
    int32_t start = -1;
    if (c == ' ') {
      start = 0;
    } else if (c > ' ') {
      int32_t markers = 0;
      for (int32_t col = 0; col < fw; ++col)
        if (px[col] == STRIP_MARKER && ++markers == c - ' ') {
          start = col + 1;
          break;
        }
    }
    int32_t w = 0;
    if (start >= 0)
      while (start + w < fw && px[start + w] != STRIP_MARKER) ++w;
    for (int32_t r = 0; r < h && w > 0; ++r)
      for (int32_t j = 0; j < w; ++j)
        if (px[static_cast<int64_t>(r) * fw + start + j] == STRIP_INK)
          gfx_put_pixel(buf, pen_x + j, pen_y + r, colour);
    pen_x += w + 1;
  }
}
