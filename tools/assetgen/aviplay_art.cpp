// Artwork of the clip player's panels under "lumenvortex\gui\aviplay\": the
// transport and bank buttons, the drag handles, the cells' info marks and
// the picture of a clip that cannot be played.
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"

namespace {

constexpr uint32_t AVI_INK = 0xFFFFFFFFu;
// The four looks of a button: normal, on, hovered, on and hovered.
constexpr uint32_t AVI_FACES[4] = {0xFF383838u, 0xFF2060A0u, 0xFF585858u, 0xFF4090D0u};

void fill(canvas32& c, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t col) {
  for (int32_t y = y0; y < y0 + h; ++y)
    for (int32_t x = x0; x < x0 + w; ++x) c.at(x, y) = col;
}

// A triangle pointing left (dir -1) or right (dir 1), 4 columns wide and 7
// rows high, its flat side at column x.
void arrow(canvas32& c, int32_t x, int32_t y, int32_t dir) {
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t r = k; r < 7 - k; ++r) c.at(x + dir * k, y + r) = AVI_INK;
}

// The mark of transport button b inside the 11 x 11 face at (x, y).
void transport_mark(canvas32& c, int32_t b, int32_t x, int32_t y) {
  switch (b) {
    case 0: arrow(c, x + 5, y + 2, -1), arrow(c, x + 9, y + 2, -1); break;  // rewind backward
    case 1: arrow(c, x + 1, y + 2, 1), arrow(c, x + 5, y + 2, 1); break;    // rewind forward
    case 2: arrow(c, x + 7, y + 2, -1); break;                             // play backward
    case 3: arrow(c, x + 3, y + 2, 1); break;                              // play forward
    case 4: canvas_text(c, x + 3, y + 3, 1, 1, 1, AVI_INK, "S"); break;    // scratch
    case 5: fill(c, x + 2, y + 2, 1, 7, AVI_INK), arrow(c, x + 7, y + 2, -1); break;  // step back
    case 6: arrow(c, x + 3, y + 2, 1), fill(c, x + 8, y + 2, 1, 7, AVI_INK); break;   // step forward
    case 7: fill(c, x + 3, y + 3, 5, 5, AVI_INK); break;                   // stop
    case 8: fill(c, x + 3, y + 2, 1, 7, AVI_INK), fill(c, x + 3, y + 2, 4, 1, AVI_INK),
            fill(c, x + 3, y + 8, 4, 1, AVI_INK); break;                   // loop start
    default: fill(c, x + 7, y + 2, 1, 7, AVI_INK), fill(c, x + 4, y + 2, 4, 1, AVI_INK),
             fill(c, x + 4, y + 8, 4, 1, AVI_INK); break;                  // loop end
  }
}

}  // namespace

std::vector<uint8_t> assetgen_aviplay_buttons() {
  canvas32 c(110, 44);
  for (int32_t look = 0; look < 4; ++look)
    for (int32_t b = 0; b < 10; ++b) {
      fill(c, b * 11, look * 11, 11, 11, AVI_FACES[look]);
      transport_mark(c, b, b * 11, look * 11);
    }
  return tga_of(c);
}

std::vector<uint8_t> assetgen_aviplay_banks() {
  canvas32 c(110, 44);
  for (int32_t look = 0; look < 4; ++look)
    for (int32_t b = 0; b < 10; ++b) {
      fill(c, b * 11, look * 11, 11, 11, AVI_FACES[look]);
      const char digit[2] = {char('0' + b), 0};
      canvas_text(c, b * 11 + 3, look * 11 + 3, 1, 1, 1, AVI_INK, digit);
    }
  return tga_of(c);
}

std::vector<uint8_t> assetgen_aviplay_icons() {
  canvas32 c(29, 19);
  const uint32_t loop = 0xFFE0C040u, pos = 0xFFFFFFFFu;
  // Loop end at (0, 0): a bracket opening left; loop start at (10, 0): one
  // opening right; each 6 x 19.
  fill(c, 5, 0, 1, 19, loop), fill(c, 0, 0, 6, 2, loop), fill(c, 0, 17, 6, 2, loop);
  fill(c, 10, 0, 1, 19, loop), fill(c, 10, 0, 6, 2, loop), fill(c, 10, 17, 6, 2, loop);
  // The position handle at (20, 0): 9 x 16, a post under a head.
  fill(c, 20, 0, 9, 4, pos), fill(c, 24, 4, 1, 12, pos);
  return tga_of(c);
}

std::vector<uint8_t> assetgen_aviplay_info() {
  canvas32 c(24, 9);
  const uint32_t mark = 0xFF60E060u;
  // Sound 9 x 9 at (0, 0): a speaker.
  fill(c, 1, 3, 3, 3, mark);
  for (int32_t k = 0; k < 4; ++k) fill(c, 4 + k, 3 - k, 1, 3 + 2 * k, mark);
  // Previous clip 5 x 9 at (9, 0), next clip 5 x 9 at (13, 0).
  for (int32_t k = 0; k < 4; ++k) {
    fill(c, 9 + k, 4 - k, 1, 1 + 2 * k, mark);
    fill(c, 17 - k, 4 - k, 1, 1 + 2 * k, mark);
  }
  // Group 6 x 7 at (18, 1): three stacked bars.
  for (int32_t k = 0; k < 3; ++k) fill(c, 18, 1 + 3 * k, 6, 1, mark);
  return tga_of(c);
}

std::vector<uint8_t> assetgen_aviplay_corrupt() {
  canvas32 c(36, 27, 0xFF301010u);
  for (int32_t k = 0; k < 27; ++k) {
    const int32_t x = k * 35 / 26;
    c.at(x, k) = c.at(35 - x, k) = 0xFFE02020u;
  }
  canvas_text(c, 9, 10, 1, 1, 1, AVI_INK, "BAD");
  return tga_of(c);
}
