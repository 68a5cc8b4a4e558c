#pragma once
// Geoplay's records built byte by byte, and the source loaded from a list
// of such videos in the fixture pack.
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "tests/sources/media/vector_fixture.h"

namespace geoplay_test {

using namespace vector_test;

inline bytes pt(uint8_t x, uint8_t y) { return {x, y}; }
inline bytes stroke(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t r = 255, uint8_t g = 255,
                    uint8_t b = 255, uint8_t alpha = 255) {
  return {0xFF, 0xFF, x1, y1, x2, y2, r, g, b, alpha};
}
// A frame end with an a x b colour block; colour(i) gives triple i as
// blue, green, red.
inline bytes frame_end(uint8_t a = 0, uint8_t b = 0, uint32_t (*colour)(int) = nullptr) {
  bytes e(7, 0xFF);
  e.push_back(a), e.push_back(b);
  for (int i = 0; i < a * b; ++i) {
    const uint32_t c = colour ? colour(i) : 0;
    e.push_back(uint8_t(c)), e.push_back(uint8_t(c >> 8)), e.push_back(uint8_t(c >> 16));
  }
  return e;
}

class Geoplay : public VectorTest {
 protected:
  // Videos named v0.vec, v1.vec, ... in the list and the pack; the source
  // in decks 0..n_decks-1.
  void ready(const std::vector<bytes>& videos, int n_decks = 1) {
    std::string list = "# videos\n";
    for (size_t k = 0; k < videos.size(); ++k) {
      const std::string name = "v" + std::to_string(k) + ".vec";
      list += "  " + name + "  \n";
      pack_bytes("geoplay\\" + name, videos[k]);
    }
    pack_text("geoplay\\list.txt", list);
    open_pack();
    load({"geoplay"});
    for (int d = 0; d < n_decks; ++d) attach(d, "geoplay");
  }
  static geoplay_state& st(int d = 0) { return *state<geoplay_state>(d); }
};

}  // namespace geoplay_test
