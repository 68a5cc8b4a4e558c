#include "posteffects/kernels/vertical3d.h"

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

using V3d = PfxKernelTest;
using v3d_fn = void (*)(uint32_t**, uint8_t, uint8_t);
const v3d_fn kernels[] = {vertical3d_line_luma, vertical3d_line_rgb, vertical3d_wire_luma, vertical3d_wire_rgb,
                          vertical3d_alfa_luma};

TEST_F(V3d, SizeZeroDoesNothingAndBlackStaysBlack) {
  mul_table();
  for (v3d_fn k : kernels) {
    auto f = random_frame();
    const auto in = f;
    uint32_t* p = f.data();
    k(&p, 1, 0);
    EXPECT_EQ(p, f.data());
    EXPECT_EQ(f, in);
    auto black = frame_of(0x00000000);
    p = black.data();
    uint32_t* swap = swap_of(1);
    k(&p, 1, 200);
    ASSERT_EQ(p, swap);
    for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(p[i] & 0xFFFFFF, 0u) << i;
    *slot_frame(FRAME_ROLE_WORK, 1) = swap;  // black goes out of scope
    std::fill(swap, swap + 16 * 12, 0xDEADBEEF);
  }
}

TEST_F(V3d, LineLumaRaisesAWhiteBottomRowBy255) {
  size(3, 300);
  auto f = frame_of(0);
  for (int x = 0; x < 3; ++x) at(f.data(), x, 299) = 0x00FFFFFF;
  uint32_t* p = f.data();
  vertical3d_line_luma(&p, 0, 255);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(at(p, x, y), y >= 300 - 256 ? 0x00FFFFFFu : 0u) << y;
}

TEST_F(V3d, LineFillsEveryPixelEvenOnShortFrames) {
  size(5, 7);  // shorter than the heights: the fill stops at row 0
  auto f = random_frame();
  uint32_t* p = f.data();
  vertical3d_line_luma(&p, 0, 255);
  for (int i = 0; i < 35; ++i) ASSERT_NE(p[i], 0xDEADBEEFu) << i;
  const auto old = f;  // f is now the swap frame
  auto g = random_frame();
  p = g.data();
  vertical3d_line_rgb(&p, 0, 100);
  ASSERT_EQ(p, f.data());
  for (int i = 0; i < 35; ++i) ASSERT_EQ(p[i] >> 24, old[i] >> 24) << i;  // old fourth bytes
  // Per channel: a bottom pixel of blue 255 covers 101 rows in blue only.
  size(1, 120);
  auto h = frame_of(0);
  h[119] = 0x000000FF;
  p = h.data();
  vertical3d_line_rgb(&p, 0, 100);
  for (int y = 0; y < 120; ++y) ASSERT_EQ(p[y] & 0xFFFFFF, y >= 19 ? 0xFFu : 0u) << y;
}

TEST_F(V3d, WireDrawsRaisedPointsOnBlack) {
  size(2, 40);
  auto f = frame_of(0);
  at(f.data(), 0, 20) = 0x00FFFFFF;  // height 51 / 255 * 255 = 51 at size 51: off the top
  at(f.data(), 0, 36) = 0x00030303;  // height 0: one row up
  at(f.data(), 1, 36) = 0x00000080;  // blue 128 -> 25 at size 51
  at(f.data(), 1, 37) = 0x00FF0000;  // not a fourth row
  uint32_t* p = f.data();
  vertical3d_wire_luma(&p, 0, 51);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 2; ++x) {
      uint32_t want = 0;
      if (x == 0 && y == 35) want = 0x00030303;
      if (x == 1 && y == 36 - (128 / 3 * 51) / 255 - 1) want = 0x00000080;
      ASSERT_EQ(at(p, x, y), want) << x << "," << y;
    }
  *slot_frame(FRAME_ROLE_WORK, 0) = p;
  auto g = f;
  p = g.data();
  vertical3d_wire_rgb(&p, 0, 51);
  EXPECT_EQ(at(p, 1, 36 - 25 - 1), 0x00000080u);
  EXPECT_EQ(at(p, 0, 35), 0x00030303u);
}

TEST_F(V3d, AlfaLumaFlipsAndFades) {
  mul_table();
  size(1, 30);
  auto f = frame_of(0);
  f[0] = 0x00FF0000;  // red top row
  uint32_t* p = f.data();
  vertical3d_alfa_luma(&p, 0, 30);
  // Height (85 * 30) / 255 = 10: n = 11, step 11; full on the bottom row.
  EXPECT_EQ(p[29], 0x00FF0000u);
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(p[29 - k], uint32_t(gfx_mul_table[(127 - 11 * k) * 256 + 255]) << 16) << k;
  EXPECT_EQ(p[17], 0u);
}

}  // namespace
