// Artwork of the sources windows: the deck tabs of the GUI's two sides.
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"

namespace {

struct tab_look {
  int32_t x1, x2;  // inclusive
  uint32_t colour;
  const char* name;
};
// The decks' own colours; the tool deck orange.
constexpr tab_look TABS[5] = {{0, 60, 0xFFC00000u, "S1"},
                              {65, 125, 0xFF008000u, "S2"},
                              {130, 190, 0xFF0000C0u, "S3"},
                              {195, 244, 0xFF808080u, "SM"},
                              {255, 283, 0xFFFFA800u, "T"}};

}  // namespace

// 288 x 16: rows 0-7 the selected looks, rows 8-15 the plain ones, each tab
// over its own columns.
std::vector<uint8_t> assetgen_sources_tabs() {
  canvas32 c(288, 16, 0xFF000000u);
  for (const tab_look& t : TABS) {
    const int32_t w = t.x2 - t.x1 + 1;
    const int32_t x = t.x1 + (w - text_width(0, 1, t.name)) / 2;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t i = t.x1; i <= t.x2; ++i) c.at(i, y) = y < 8 ? t.colour : 0xFF303030u;
    canvas_text(c, x, 0, 0, 1, 1, 0xFFFFFFFFu, t.name);
    canvas_text(c, x, 8, 0, 1, 1, 0xFF909090u, t.name);
  }
  return tga_of(c);
}
