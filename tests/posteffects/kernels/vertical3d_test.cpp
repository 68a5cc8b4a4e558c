#include "posteffects/kernels/vertical3d.h"

#include <algorithm>
#include <utility>

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

// The kernels as the design states them, one streak or cursor at a time:
// the strips and the per-pixel streak ends must give the same bytes.
int luma_height(uint32_t p, int s) { return (int((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3 * s) / 255; }

void model_line_luma(const uint32_t* f, uint32_t* d, int w, int h, int s) {
  for (int x = 0; x < w; ++x)
    for (int y = h - 1, c = h - 1; y >= 0 && c >= 0; --y)
      for (const int top = y - luma_height(f[y * w + x], s); c >= top && c >= 0; --c) d[c * w + x] = f[y * w + x];
}

void model_line_rgb(const uint8_t* f, uint8_t* d, int w, int h, int s) {
  for (int x = 0; x < w; ++x)
    for (int ch = 0; ch < 3; ++ch)
      for (int y = h - 1, c = h - 1; y >= 0 && c >= 0; --y) {
        const uint8_t v = f[4 * (y * w + x) + ch];
        for (const int top = y - v * s / 255; c >= top && c >= 0; --c) d[4 * (c * w + x) + ch] = v;
      }
}

void model_alfa_luma(const uint32_t* f, uint32_t* d, int w, int h, int s, const uint8_t* mt) {
  std::fill(d, d + w * h, 0u);
  for (int x = 0; x < w; ++x)
    for (int r = 0; r < h; ++r) {
      const uint32_t p = f[(h - 1 - r) * w + x];
      const int n = luma_height(p, s) + 1, step = 127 / n;
      for (int k = 0; k <= n && r - k >= 0; ++k) {
        uint32_t& q = d[(r - k) * w + x];
        uint32_t v = 0;
        for (int ch = 0; ch < 3; ++ch)
          v |= uint32_t(uint8_t(mt[(127 - k * step) * 256 + (p >> (8 * ch) & 255)] +
                                mt[k * step * 256 + (q >> (8 * ch) & 255)]))
               << (8 * ch);
        q = v;
      }
    }
}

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

// Frames with long plain streaks (bright), only fading ones (dark, n < 128)
// and both, on odd sizes taller and shorter than the heights, against the
// model; the product tables: the start-up one, one with random rows and a
// zero row 0 (sums wrap), and one whose row 0 is not zero.
TEST_F(V3d, MatchTheOneStreakAtATimeModel) {
  mul_table();
  std::vector<uint8_t> wild(384 * 256), skew(384 * 256);
  for (size_t i = 0; i < wild.size(); ++i) wild[i] = i < 256 ? 0 : uint8_t(rng());
  for (size_t i = 0; i < skew.size(); ++i) skew[i] = uint8_t(rng());
  const uint8_t* tables[] = {mul_.data(), wild.data(), skew.data()};
  const std::pair<int, int> sizes[] = {{37, 301}, {5, 7}, {33, 130}};
  for (auto [w, h] : sizes)
    for (int kind = 0; kind < 3; ++kind) {
      size(w, h);
      auto f = random_frame();
      for (auto& p : f)
        if (kind == 1 || (kind == 2 && (p >> 24) < 128)) p &= 0x3F3F3F3F;
      auto run = [&](v3d_fn k, int s) {
        *slot_frame(FRAME_ROLE_WORK, 0) = bufs_[0][0].data();
        uint32_t* p = f.data();
        k(&p, 0, uint8_t(s));
        return std::vector<uint32_t>(p, p + w * h);
      };
      for (int s : {255, 130, 60, 1}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " kind " << kind << " size " << s);
        std::vector<uint32_t> want(size_t(w) * h);
        model_line_luma(f.data(), want.data(), w, h, s);
        ASSERT_EQ(run(vertical3d_line_luma, s), want);
        std::copy(bufs_[0][0].begin(), bufs_[0][0].begin() + w * h, want.begin());
        model_line_rgb(reinterpret_cast<const uint8_t*>(f.data()), reinterpret_cast<uint8_t*>(want.data()), w, h, s);
        ASSERT_EQ(run(vertical3d_line_rgb, s), want);
        for (int m = 0; m < 3; ++m) {
          gfx_mul_table = const_cast<uint8_t*>(tables[m]);
          model_alfa_luma(f.data(), want.data(), w, h, s, tables[m]);
          ASSERT_EQ(run(vertical3d_alfa_luma, s), want) << "table " << m;
        }
      }
    }
}

// Strips up to 2048 rows, one column at a time beyond: line_rgb (with a
// strip's fourth bytes kept) and alfa_luma against the models.
TEST_F(V3d, StripsAndColumnsOnTallFramesMatchTheModels) {
  mul_table();
  for (int h : {2048, 2049}) {
    SCOPED_TRACE(h);
    size(17, h);
    const size_t n = size_t(17) * h;
    auto f = random_frame();
    *slot_frame(FRAME_ROLE_WORK, 0) = bufs_[0][0].data();
    std::vector<uint32_t> want(bufs_[0][0].begin(), bufs_[0][0].begin() + n);
    model_line_rgb(reinterpret_cast<const uint8_t*>(f.data()), reinterpret_cast<uint8_t*>(want.data()), 17, h, 255);
    uint32_t* p = f.data();
    vertical3d_line_rgb(&p, 0, 255);
    ASSERT_EQ(std::vector<uint32_t>(p, p + n), want);
    *slot_frame(FRAME_ROLE_WORK, 0) = bufs_[0][1].data();
    model_alfa_luma(f.data(), want.data(), 17, h, 255, mul_.data());
    p = f.data();
    vertical3d_alfa_luma(&p, 0, 255);
    ASSERT_EQ(std::vector<uint32_t>(p, p + n), want);
  }
}

}  // namespace
