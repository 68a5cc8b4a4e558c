// Artwork of the post-effect windows: the deck tabs, the pipeline diagram's
// in, out and order marks, and the combo grid's selection overlay and
// delete-mark glyphs.
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"

namespace {

constexpr uint32_t DECK_COLOURS[4] = {0xFFC00000u, 0xFF008000u, 0xFF0000C0u, 0xFFC0C0C0u};
constexpr const char* TAB_NAMES[5] = {"SET 1", "SET 2", "SET 3", "PIPE", "COMBO"};

void box(canvas32& c, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) c.at(i, j) = colour;
}

// A small arrow pointing down, centred on cx, from row y0 for h rows: a
// shaft and a head of three rows narrowing to its point.
void arrow_down(canvas32& c, int32_t cx, int32_t y0, int32_t h, uint32_t colour) {
  for (int32_t j = 0; j < h - 3; ++j) c.at(cx, y0 + j) = colour;
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t i = -(2 - k); i <= 2 - k; ++i) c.at(cx + i, y0 + h - 3 + k) = colour;
}

// A centred word with an arrow under it.
std::vector<uint8_t> pipe_mark(const char* word, int32_t w, int32_t h) {
  canvas32 c(w, h, 0xFF000000u);
  const int32_t tw = text_width(0, 1, word);
  canvas_text(c, (w - tw) / 2, 0, 0, 1, 1, 0xFFC8C8C8u, word);
  arrow_down(c, w / 2, 8, h - 8, 0xFFC8C8C8u);
  return tga_of(c);
}

}  // namespace

// 240 x 64: one 16-row strip a deck, its five tabs 44 pixels wide every 48;
// rows 0-7 of a strip the selected looks, rows 8-15 the plain ones.
std::vector<uint8_t> assetgen_pfx_tabs() {
  canvas32 c(240, 64, 0xFF000000u);
  for (int32_t d = 0; d < 4; ++d) {
    for (int32_t t = 0; t < 5; ++t) {
      const int32_t x = 48 * t, y = 16 * d;
      const int32_t tw = text_width(0, 1, TAB_NAMES[t]);
      box(c, x, y, 44, 8, DECK_COLOURS[d]);
      canvas_text(c, x + (44 - tw) / 2, y, 0, 1, 1, 0xFFFFFFFFu, TAB_NAMES[t]);
      box(c, x, y + 8, 44, 8, 0xFF303030u);
      canvas_text(c, x + (44 - tw) / 2, y + 8, 0, 1, 1, 0xFF909090u, TAB_NAMES[t]);
    }
  }
  return tga_of(c);
}

std::vector<uint8_t> assetgen_pfx_pipe_in() { return pipe_mark("IN", 40, 20); }
std::vector<uint8_t> assetgen_pfx_pipe_out() { return pipe_mark("OUT", 40, 16); }

// 32 x 14: "1..n" over a downward arrow, the order of the diagram.
std::vector<uint8_t> assetgen_pfx_pipe_order() { return pipe_mark("1..n", 32, 14); }

// 64 x 24 keyed on (128, 128, 128): yellow corners over a combo chosen for
// the automatic change.
std::vector<uint8_t> assetgen_combo_sel() {
  canvas32 c(64, 24, 0xFF808080u);
  const uint32_t mark = 0xFFFFD800u;
  for (int32_t k = 0; k < 8; ++k) {
    c.at(k, 0) = c.at(63 - k, 0) = c.at(k, 23) = c.at(63 - k, 23) = mark;
    if (k < 6) c.at(0, k) = c.at(63, k) = c.at(0, 23 - k) = c.at(63, 23 - k) = mark;
  }
  return tga_of(c);
}

// 9 x 7: the delete-mark glyphs, each 3 pixels wide: a left bracket at x 0,
// a right bracket at x 3, the unmarked blank at x 6.
std::vector<uint8_t> assetgen_combo_seln() {
  canvas32 c(9, 7, 0xFF000000u);
  const uint32_t ink = 0xFFFF4040u;
  for (int32_t y = 0; y < 7; ++y) c.at(0, y) = c.at(5, y) = ink;
  for (int32_t x : {1, 2}) c.at(x, 0) = c.at(x, 6) = ink;
  for (int32_t x : {3, 4}) c.at(x, 0) = c.at(x, 6) = ink;
  return tga_of(c);
}
