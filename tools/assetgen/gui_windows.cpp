// Pictures of the presets and timeline windows under "lumenvortex\gui\":
// title strips, the preset grid's overlay and placeholder, the ruler's
// markers and its four buttons.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"

namespace {

constexpr uint32_t KEY = 0xFF808080u;  // the overlay's see-through colour
constexpr uint32_t NONE = 0xFF000000u;  // black, skipped by the marker blits

canvas32 title_strip(int32_t w, const char* text) {
  canvas32 c(w, 8);
  canvas_fill(c, [w](int32_t x, int32_t) {
    const double t = double(x) / w;
    return argb(120 - 90 * t, 20 + 20 * t, 200 - 60 * t);
  });
  canvas_text(c, 4, 1, 0, 1, 1, 0xFFFFFFFFu, text);
  return c;
}

void box(canvas32& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t col) {
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) c.at(x, y) = col;
}

}  // namespace

std::vector<uint8_t> assetgen_presets_title() { return tga_of(title_strip(376, "PRESETS")); }

// 40 x 40, see-through but for a ring and a corner badge: presets in the
// automatic change.
std::vector<uint8_t> assetgen_presets_marked() {
  canvas32 c(40, 40, KEY);
  const uint32_t ink = 0xFFFFC000u;
  for (int32_t k = 0; k < 40; ++k) c.at(k, 0) = c.at(k, 39) = c.at(0, k) = c.at(39, k) = ink;
  box(c, 30, 2, 37, 9, ink);
  return tga_of(c);
}

// 40 x 40: a preset without a thumbnail.
std::vector<uint8_t> assetgen_presets_noicon() {
  canvas32 c(40, 40);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const double v = 40 + 30 * (1 - std::hypot(x - 19.5, y - 19.5) / 28);
    return argb(v, v, v + 10);
  });
  for (int32_t k = 8; k < 32; ++k) c.at(k, k) = c.at(39 - k, k) = 0xFF6060A0u;
  return tga_of(c);
}

std::vector<uint8_t> assetgen_timeline_title() { return tga_of(title_strip(1568, "TIMELINE")); }

// 21 x 11 on black: the cursor head (columns 0..8), the loop start (9..14)
// and the loop end (15..20).
std::vector<uint8_t> assetgen_timeline_markers() {
  canvas32 c(21, 11, NONE);
  const uint32_t cursor = 0xFFFFA000u, start = 0xFFA0FFCDu, end = 0xFFA0E0FFu;
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = y; x < 9 - y; ++x) c.at(x, y) = cursor;  // a head pointing down
  for (int32_t y = 0; y < 11; ++y) c.at(14, y) = start;   // a flag left of the line
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 9 + y; x < 14; ++x) c.at(x, y) = start;
  for (int32_t y = 0; y < 11; ++y) c.at(15, y) = end;     // and right of it
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 16; x < 21 - y; ++x) c.at(x, y) = end;
  return tga_of(c);
}

// Four 11 x 11 buttons side by side (start, stop, loop start, loop end) in
// four looks 11 rows apart: normal, on, hovered, on and hovered.
std::vector<uint8_t> assetgen_timeline_buttons() {
  canvas32 c(44, 44);
  const uint32_t faces[4] = {0xFF303040u, 0xFF207030u, 0xFF505070u, 0xFF40A050u};
  const uint32_t ink = 0xFFFFFFFFu;
  for (int32_t look = 0; look < 4; ++look)
    for (int32_t b = 0; b < 4; ++b) {
      const int32_t x0 = b * 11, y0 = look * 11;
      box(c, x0, y0, x0 + 10, y0 + 10, faces[look]);
      switch (b) {
        case 0:  // play
          for (int32_t y = 2; y <= 8; ++y) {
            const int32_t reach = 2 * (y <= 5 ? y - 2 : 8 - y);  // widest in the middle row
            for (int32_t x = 3; x <= 3 + reach; ++x) c.at(x0 + x, y0 + y) = ink;
          }
          break;
        case 1:  // stop
          box(c, x0 + 3, y0 + 3, x0 + 7, y0 + 7, ink);
          break;
        case 2:  // loop start bracket
          box(c, x0 + 3, y0 + 2, x0 + 3, y0 + 8, ink);
          box(c, x0 + 3, y0 + 2, x0 + 7, y0 + 2, ink);
          box(c, x0 + 3, y0 + 8, x0 + 7, y0 + 8, ink);
          break;
        default:  // loop end bracket
          box(c, x0 + 7, y0 + 2, x0 + 7, y0 + 8, ink);
          box(c, x0 + 3, y0 + 2, x0 + 7, y0 + 2, ink);
          box(c, x0 + 3, y0 + 8, x0 + 7, y0 + 8, ink);
          break;
      }
    }
  return tga_of(c);
}
