#pragma once
// The mixer fixture with the engine frame variables the map, colour-key
// and spatial modes touch: the main and output frames point at vectors,
// work slot 0 (the scratch frame) has its own buffer.
#include <cstdlib>
#include <vector>

#include "gfx/frames.h"
#include "gfx/raster/line.h"
#include "tests/mixer/mixer_fixture.h"

namespace mixer_test {

class ModeFrames : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    mixer_reset();
    sized(8, 4);
  }
  void TearDown() override {
    gfx_frame = saved_main_;
    gfx_frame2 = saved_out_;
    *slot_frame(FRAME_ROLE_WORK, 0) = saved_tmp_;
    MixerTest::TearDown();
  }
  // A w x h frame: A, B, the scratch and output frames of that size, the
  // main frame at A (as the providers return it).
  void sized(int w, int h, uint32_t a = 0, uint32_t b = 0) {
    frame(w, h, a, b);
    gfx_row_table_init();  // the outline lines address rows through it
    frame_a.resize(size_t(w) * (h + 1));
    tmp_.assign(frame_a.size(), 0);
    out_.assign(frame_a.size(), 0);
    gfx_frame = frame_a.data();
    gfx_frame2 = out_.data();
    *slot_frame(FRAME_ROLE_WORK, 0) = tmp_.data();
    install();
  }
  // Fader map 0 from a function of the pixel index.
  template <class F>
  static void map_of(F f) {
    picture& m = fadermaps[0].map;
    if (m.pixels) free_loaded(&m);
    m = picture{};
    ASSERT_TRUE(gfx_picture_alloc8(&m, gfx_frame_width, gfx_frame_height));
    for (int i = 0; i < gfx_frame_width * gfx_frame_height; ++i) m.pixels[i] = uint8_t(f(i));
    fadermap_count = 1;
  }
  // A zero-filled deck frame that faders_free releases.
  static uint32_t* deck_buffer(uint32_t fill) {
    const size_t n = size_t(gfx_frame_width) * (gfx_frame_height + 1);
    auto* p = static_cast<uint32_t*>(std::calloc(n, 4));
    for (size_t i = 0; i < n; ++i) p[i] = fill;
    return p;
  }
  std::vector<uint32_t> tmp_, out_;

 private:
  uint32_t* saved_main_ = gfx_frame;
  uint32_t* saved_out_ = gfx_frame2;
  uint32_t* saved_tmp_ = *slot_frame(FRAME_ROLE_WORK, 0);
};

}  // namespace mixer_test
