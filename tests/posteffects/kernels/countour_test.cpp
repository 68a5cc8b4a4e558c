#include "posteffects/kernels/countour.h"

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

using Countour = PfxKernelTest;

// The threshold ladder pass by pass, as the effect describes it.
std::vector<uint32_t> ladder_luma(const std::vector<uint32_t>& f, int w, int h, int step) {
  std::vector<uint32_t> d(size_t(w) * h, 0);
  auto v = [&](int64_t p) { return int(f[p] & 255) + int(f[p] >> 8 & 255) + int(f[p] >> 16 & 255); };
  for (int t = 3 * step; t < 768; t += 3 * step)
    for (int64_t p = w + 1; p <= int64_t(w) * h - w - 2; ++p) {
      const int low = (v(p + 1) <= t) + (v(p - w) <= t) + (v(p + w) <= t);
      if (low != 0 && low != 3) d[p] = f[p];
    }
  return d;
}

std::vector<uint32_t> ladder_rgb(const std::vector<uint32_t>& f, int w, int h, int step) {
  std::vector<uint32_t> d(size_t(w) * h, 0);
  for (int t = step; t < 256; t += step)
    for (int c = 0; c < 3; ++c)
      for (int64_t p = w + 1; p <= int64_t(w) * h - w - 2; ++p) {
        auto v = [&](int64_t q) { return int(f[q] >> (8 * c) & 255); };
        const int low = (v(p - 1) <= t) + (v(p + 1) <= t) + (v(p - w) <= t) + (v(p + w) <= t);
        if (low != 0 && low != 4) d[p] = (d[p] & ~(255u << (8 * c))) | (f[p] & (255u << (8 * c)));
      }
  return d;
}

// Every step on every kernel path, on an odd size.
TEST_F(Countour, OnePassMatchesTheThresholdLadder) {
  size(23, 17);
  std::vector<int> steps;
  for (int s = 1; s < 256; ++s) steps.push_back(s);
  steps.push_back(256 + 16);
  for (int step : steps) {
    auto src = random_frame();
    for (int i = 0; i < 23 * 17; i += 3) src[i] &= 0x3F3F3F3F;  // more crossings of low rungs
    for (bool rgb : {false, true}) {
      const auto want = rgb ? ladder_rgb(src, 23, 17, step & 255) : ladder_luma(src, 23, 17, step & 255);
      for (uint8_t path : PIX_PATHS) {
        pix_path_set(path);
        auto f = src;
        uint32_t* p = f.data();
        rgb ? countour_rgb(&p, 1, step, 0) : countour_luma(&p, 1, step, 0);
        ASSERT_EQ(std::vector<uint32_t>(p, p + 23 * 17), want) << step << " rgb " << rgb << " path " << int(path);
        ASSERT_EQ(*slot_frame(FRAME_ROLE_WORK, 1), f.data());
        *slot_frame(FRAME_ROLE_WORK, 1) = p;  // f goes out of scope
      }
    }
  }
}

TEST_F(Countour, FlatFramesAndTopStepsSetNothing) {
  size(16, 12);
  auto grad = frame_of(0);
  for (int i = 0; i < 16 * 12; ++i) grad[i] = uint32_t(i) * 0x010101u;
  const struct {
    uint32_t fill;  // 0: the gradient frame
    int step;
  } cases[] = {{0x00406080, 16}, {0x00FFFFFF, 16}, {0, 255}};
  for (auto c : cases)
    for (bool rgb : {false, true})
      for (uint8_t mode : {0, 1, 2}) {
        auto f = c.fill ? frame_of(c.fill) : grad;
        const auto in = f;
        uint32_t* p = f.data();
        rgb ? countour_rgb(&p, 0, c.step, mode) : countour_luma(&p, 0, c.step, mode);
        for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(p[i], mode == 0 ? 0u : in[i]) << i;
        if (mode == 0) *slot_frame(FRAME_ROLE_WORK, 0) = p;
      }
}

TEST_F(Countour, VerticalEdgeAndModes) {
  size(10, 6);
  auto src = frame_of(0);
  for (int y = 0; y < 6; ++y)
    for (int x = 5; x < 10; ++x) at(src.data(), x, y) = 0x00707070;
  auto run = [&](bool rgb, uint8_t mode) {
    auto f = src;
    uint32_t* p = f.data();
    rgb ? countour_rgb(&p, 0, 64, mode) : countour_luma(&p, 0, 64, mode);
    if (mode == 0) *slot_frame(FRAME_ROLE_WORK, 0) = p;
    return std::vector<uint32_t>(p, p + 60);
  };
  auto luma = run(false, 0), rgb = run(true, 0);
  for (int y = 1; y < 5; ++y) {
    EXPECT_EQ(luma[y * 10 + 4], 0u);  // black itself on black
    for (int x = 0; x < 10; ++x) {
      // Rows 1-4: the white side of the edge and the row-end wrap to the next
      // row's black start.
      const bool lit = x == 5 || (x == 9 && y < 4) || (x == 0 && y > 1);
      EXPECT_EQ(rgb[y * 10 + x], lit && x >= 5 ? 0x00707070u : 0u) << x << "," << y;
    }
  }
  // Light doubles the lit white pixel; dark clears it; black stays black.
  auto light = run(true, 1), dark = run(true, 2);
  EXPECT_EQ(light[2 * 10 + 5], 0x00E0E0E0u);
  EXPECT_EQ(dark[2 * 10 + 5], 0u);
  EXPECT_EQ(light[2 * 10 + 7], 0x00707070u);
  // Luma lights the pixel left of a rise: a white-to-black frame shows it.
  for (auto& v : src) v = v ? 0 : 0x00707070;
  luma = run(false, 0);
  EXPECT_EQ(luma[2 * 10 + 4], 0x00707070u);
  EXPECT_EQ(luma[2 * 10 + 3], 0u);
  EXPECT_EQ(luma[2 * 10 + 5], 0u);
}

}  // namespace
