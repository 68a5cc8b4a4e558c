#pragma once
// The rotozoom, lumatron, picliner and picslicer sources loaded together:
// a rotozoom list of two 32-bit pictures, a picliner list of one 8-bit
// picture and two frame-sized pictures of another owner, decks 0..3 running
// the four rows in that order.
#include <memory>

#include "tests/sources/picture/source_fixture.h"

namespace src_test {

class LineSources : public SourceTest {
 protected:
  static constexpr const char* ROWS[4] = {"rotozoom", "lumatron", "picliner", "picslicer"};

  void ready() {
    for (const char* n : {"a.tga", "b.tga"})
      pack_tga(std::string("rotozoom\\") + n, 16, 16, true, [n](int32_t x, int32_t y) { return place(x, y, n[0]) | 0xFF000000u; });
    pack_text("rotozoom\\list.txt", "a.tga\nb.tga\n");
    pack_tga("picliner\\g.tga", 40, 30, false, [](int32_t x, int32_t y) { return uint32_t(x * 3 + y); });
    pack_text("picliner\\list.txt", "g.tga\n");
    open_pack();
    const int32_t w = gfx_frame_width, h = gfx_frame_height;
    a_ = std::make_unique<cached_picture>("a", w, h, 1);
    b_ = std::make_unique<cached_picture>("b", w, h, 2);
    load({"rotozoom", "lumatron", "picliner", "picslicer"});
    for (int d = 0; d < 4; ++d) attach(d, ROWS[d]);
  }

 private:
  std::unique_ptr<cached_picture> a_, b_;
};

}  // namespace src_test
