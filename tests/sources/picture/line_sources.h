#pragma once
// The rotozoom, lumatron, picliner and picslicer sources loaded together:
// a rotozoom list of two 32-bit pictures, a picliner list of one 8-bit
// picture and two frame-sized pictures of another owner, decks 0..3 running
// the four rows in that order.
#include <memory>

#include "tests/sources/picture/source_fixture.h"

namespace src_test {

// The slot states' layouts, as the sources keep them.
struct rotozoom_state {
  int32_t blend, alpha, alpha_period, alpha_amp, reserved0, pic1, pic2, reserved1[3];
  int32_t x1, y1, x2, y2;
  uint8_t dir[4];
  int32_t angle[2], spin_period[2], angle_period[2], angle_amp[2], zoom[2], zoom_period[2], zoom_amp[2];
};

struct lumatron_state {
  int32_t pic1, pic2, x1, y1, x2, y2, dx1, dy1, lo1, hi1, dx2, dy2, lo2, hi2;
  uint8_t keep_bg, overlay, col_r, col_g, col_b;
};

struct picliner_state {
  int32_t photo, v1, v2, v3, v4, v5, v6, v7, v8, v9, v9_m, v9_s, v9_a, v10, v11, v12, v13;
  uint8_t keep_bg, hor, ver, dirh, dirv;
};

struct picslicer_state {
  int32_t photo, photo_alfa;
  uint8_t dir_h, dir_v, overlay;
  int32_t levels, v1, v2, v3, v4, v5, v6, v7, v8, v9, skip, skip_add;
  int32_t pos_x, pos_y, pos2_x, pos2_y, level_x, level_y, level2_x, level2_y;
  uint8_t col_r, col_g, col_b;
  int32_t overlay_alfa;
  uint8_t keep_bg, shade;
};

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
