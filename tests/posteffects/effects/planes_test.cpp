// Planes, turns, kaleidoscope, hologram and copper bars.
#include "gfx/3d/render.h"
#include "posteffects/effects/planes.h"
#include "posteffects/kernels/tables.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

class Planes : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    r3d_init();
  }
  void TearDown() override {
    r3d_reset();
    EffectTest::TearDown();
  }
  // Non-black everywhere, different per pixel.
  static void lit(uint32_t* f) {
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < gfx_frame_width; ++x) at(f, x, y) = 0x00010101u + (uint32_t(y & 127) << 16 | uint32_t(x & 255));
  }
  static int64_t black_in(const uint32_t* f, int x0, int x1, int y0 = 0, int y1 = -1) {
    int64_t n = 0;
    for (int y = y0; y < (y1 < 0 ? gfx_frame_height : y1); ++y)
      for (int x = x0; x < x1; ++x) n += (at(const_cast<uint32_t*>(f), x, y) & 0xFFFFFF) == 0;
    return n;
  }
};

TEST_F(Planes, PlaneAtItsDefaultsFillsTheFrameAndEdgeOnShowsLittle) {
  s()._3dplane = 1;
  lit(frame());
  run("3dplane");
  EXPECT_EQ(black_in(frame(), 0, gfx_frame_width), 0);
  for (int32_t a : {0, 511}) {
    lit(frame());
    s()._3dplane_angle_x = a;
    run("3dplane");
    EXPECT_GT(black_in(frame(), 0, gfx_frame_width), int64_t(frame_pixels()) * 9 / 10) << a;
  }
}

TEST_F(Planes, StretchBarsAndItsIsOn) {
  EXPECT_EQ(pfx_stretch_is_on(&s()), 0);  // level 128
  size(640, 48);
  s().stretch = 1;
  s().stretch_level = 0;  // "hor": 128 pixels in at each side
  lit(frame());
  run("stretch");
  EXPECT_EQ(black_in(frame(), 0, 127), 127 * 48);
  EXPECT_EQ(black_in(frame(), 640 - 127, 640), 127 * 48);
  EXPECT_EQ(black_in(frame(), 130, 510, 0, 47), 0);  // the fill leaves the last row and column
}

TEST_F(Planes, QuarterTurnsAndHologramKeepTheSquare) {
  size(12, 8);  // square 8 x 8 from column 2
  ramp(frame());
  std::vector<uint32_t> right(frame_pixels()), back(frame_pixels());
  rotate_90_square(right.data(), frame(), 0);
  EXPECT_EQ(at(right.data(), 2 + 0, 0), xy(2 + 0, 7));  // (m + j, i) from (m + i, H - 1 - j)
  EXPECT_EQ(at(right.data(), 2 + 7, 0), xy(2, 0));
  EXPECT_EQ(at(right.data(), 2 + 3, 5), xy(2 + 5, 4));
  EXPECT_EQ(at(right.data(), 0, 3), 0u);
  EXPECT_EQ(at(right.data(), 11, 3), 0u);
  rotate_90_square(back.data(), right.data(), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 2; x < 10; ++x) ASSERT_EQ(at(back.data(), x, y), xy(x, y));

  // Register blocks and the one-by-one walk agree, also past the last block.
  for (uint8_t dir : {0, 1}) {
    size(13, 10);
    ramp(frame());
    std::vector<uint32_t> fast(frame_pixels()), slow(frame_pixels());
    rotate_90_square(fast.data(), frame(), dir);
    pix_path_set(PIX_PATH_SCALAR);
    rotate_90_square(slow.data(), frame(), dir);
    pix_kernels_reset();
    EXPECT_EQ(fast, slow) << int(dir);
    EXPECT_EQ(at(fast.data(), 1 + (dir ? 9 : 0), dir ? 9 : 0), xy(1, 9));
  }
  size(12, 8);
  ramp(frame());
  hologram_square(frame());
  // The ring's top row turned onto its right column, bottom row and left column.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(at(frame(), 2 + 7, i), at(frame(), 2 + i, 0)) << i;
    EXPECT_EQ(at(frame(), 2 + 7 - i, 7), at(frame(), 2 + i, 0)) << i;
    EXPECT_EQ(at(frame(), 2 + 0, 7 - i), at(frame(), 2 + i, 0)) << i;
  }
  EXPECT_EQ(at(frame(), 1, 4), 0u);

  size(640, 480);
  for (const char* effect : {"rotate_90", "hologram"}) {
    lit(frame());
    s().rotate_90 = 1;
    s().hologram = 1;
    run(effect);
    EXPECT_EQ(black_in(frame(), 0, 80), 80 * 480) << effect;
    EXPECT_EQ(black_in(frame(), 560, 640), 80 * 480) << effect;
    EXPECT_EQ(black_in(frame(), 80, 560), 0) << effect;
  }
  // The fill flag stretches the turned square's band over the whole frame.
  bilinear_weights_init();
  lit(frame());
  s().rotate_90_stretch = 1;
  run("rotate_90");
  EXPECT_EQ(black_in(frame(), 0, 640), 0);
}

TEST_F(Planes, PortraitFramesAreLeftAlone) {
  size(8, 12);
  for (const char* effect : {"rotate_90", "hologram"}) {
    ramp(frame());
    s().rotate_90 = 1;
    s().hologram = 1;
    uint32_t* was = frame();
    run(effect);
    EXPECT_EQ(frame(), was);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(at(frame(), x, y), xy(x, y)) << effect;
  }
}

TEST_F(Planes, CopperBars) {
  size(4, 480);
  ramp(frame());
  const auto before = copy(frame());
  s().copper = 1;
  s().copper_type = 6;  // top_bottom
  s().copper_level = 1;
  run("copper");
  EXPECT_EQ(copy(frame()), before);
  s().copper_level = 255;
  run("copper");
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 4; ++x) {
      const int from = y < 239 ? 239 : y >= 241 ? 240 : y;
      ASSERT_EQ(at(frame(), x, y), xy(x, from)) << y;
    }
  // "all" draws the side and the top and bottom bars together.
  size(20, 10);
  ramp(frame());
  copper_bars(frame(), 4, 255, 0);
  EXPECT_EQ(at(frame(), 0, 4), xy(9, 4));  // n = 9 across, 4 down
  EXPECT_EQ(at(frame(), 19, 5), xy(10, 5));
  EXPECT_EQ(at(frame(), 9, 0), at(frame(), 9, 4));
}

TEST_F(Planes, KaleidoscopeDrawsOverTheWholeFrame) {
  s().kaleido = 1;
  s().kaleido_size = 32;
  lit(frame());
  run("kaleido");
  EXPECT_EQ(black_in(frame(), 0, gfx_frame_width), 0);
}

}  // namespace
