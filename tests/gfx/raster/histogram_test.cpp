/*
 * Checks the counting of sampled pixels into three 256-bin tables, blue then green then red, and
 * the scaling of those tables into bar heights. The kernel learns the picture size from two
 * globals, so a test calls frame() before it counts. Expected counts are either worked out by hand
 * or come from sampled_runs, a plain walk over the same pixels.
 */
#include "gfx/raster/histogram.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "gfx/picture.h"

namespace {

class Histogram : public ::testing::Test {
 protected:
  // The size globals outlive a test, so each test hands 640 x 480 on to the next.
  void TearDown() override {
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }
  // A frame of exactly w x h pixels, so any read outside it is caught.
  std::vector<uint32_t> frame(int32_t w, int32_t h, uint32_t fill) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    return std::vector<uint32_t>(size_t(w) * h, fill);
  }
  // Starting at -1 shows up a counting kernel that adds to the old bins instead of clearing them.
  std::vector<int32_t> hist = std::vector<int32_t>(768, -1);
};

int64_t total(const std::vector<int32_t>& h, int t) {
  return std::accumulate(h.begin() + 256 * t, h.begin() + 256 * (t + 1), int64_t(0));
}

TEST_F(Histogram, FlatFrameCountsAndScalesToTwoHalfBars) {
  auto f = frame(640, 480, 0x00102030);
  gfx_histogram_rgb(hist.data(), f.data());
  EXPECT_EQ(hist[0x30], 19200);
  EXPECT_EQ(hist[256 + 0x20], 19200);
  EXPECT_EQ(hist[512 + 0x10], 19200);
  for (int t = 0; t < 3; t++) EXPECT_EQ(total(hist, t), 19200);
  gfx_histogram_scale(hist.data(), 33);
  for (int i = 0; i < 768; i++) {
    const int v = i % 256, t = i / 256;
    const int bar = t == 0 ? 0x30 : t == 1 ? 0x20 : 0x10;
    // Each inner bin is averaged with the one after it, so a lone bar also fills the bin below:
    // 19200 / 2 x 33 / 19200 = 16.5, cut to 16.
    EXPECT_EQ(hist[i], v == bar || v == bar - 1 ? 16 : 0) << "table " << t << " bin " << v;
  }
}

TEST_F(Histogram, BlackFrameFillsBinZeroToFullHeight) {
  auto f = frame(640, 480, 0);
  gfx_histogram_rgb(hist.data(), f.data());
  gfx_histogram_scale(hist.data(), 33);  // m = 19,200 / 2; bin 0 limited to it
  for (int i = 0; i < 768; i++) EXPECT_EQ(hist[i], i % 256 == 0 ? 33 : 0) << i;
}

TEST_F(Histogram, ScaleLimitsTheEndBinsBeforeSmoothing) {
  std::vector<int32_t> h(768, 0);
  // The largest inner bin is 40, so both end bins are cut to 40 and, not being averaged, reach the
  // full 100.
  h[0] = 5000, h[100] = 40, h[254] = 10, h[255] = 1000;
  gfx_histogram_scale(h.data(), 100);
  EXPECT_EQ(h[99], 50);    // (0 + 40) / 2 x 100 / 40
  EXPECT_EQ(h[100], 50);   // (40 + 0) / 2 ...
  EXPECT_EQ(h[254], 62);   // (10 + 40) / 2 x 100 / 40: bin 255 is limited to m = 40 first
  EXPECT_EQ(h[255], 100);
  EXPECT_EQ(h[0], 100);
}

TEST_F(Histogram, FramesOfTwoRowsOrFewerCountNothing) {
  // Sampling starts at (2, 2), which none of these sizes contains.
  for (auto [w, h] : {std::pair{640, 2}, {640, 1}, {2, 480}}) {
    auto f = frame(w, h, 0x00FFFFFF);
    gfx_histogram_rgb(hist.data(), f.data());
    EXPECT_EQ(hist, std::vector<int32_t>(768, 0)) << w << "x" << h;
  }
}

// The sampling as first written: runs of samples 4 pixels apart, a run
// every H / 120 rows, each counting ceil((W - 2) / (W / 160)) samples.
std::vector<int32_t> sampled_runs(const std::vector<uint32_t>& f, int64_t w, int64_t h, bool* inside) {
  std::vector<int32_t> out(768, 0);
  const int64_t rs = h / 120, cs = w / 160;
  int64_t p = 2 * w + 2;
  *inside = true;
  for (int64_t y = 2; y < h; y += rs) {
    // Here x only counts the samples; p picks the pixel and moves 4 whatever cs is. At 1920 wide,
    // cs = 12 gives 160 samples that span just 640 pixels.
    for (int64_t x = 2; x < w; x += cs, p += 4) {
      if (p >= w * h) {
        *inside = false;
        return out;
      }
      out[f[p] & 255]++, out[256 + ((f[p] >> 8) & 255)]++, out[512 + ((f[p] >> 16) & 255)]++;
    }
    // At 640 x 480 a run moves p by 640 and this adds 3 x 640 + 4, so the next run starts four
    // rows down and four pixels right.
    p += w * (rs - 1) + 4;
  }
  return out;
}

TEST_F(Histogram, ConfiguredFrameSizesSampleAsTheRunsDo) {
  struct size_case {
    int32_t w, h;
    int64_t samples;
  };
  const size_case sizes[] = {
      {640, 480, 19200}, {800, 600, 19200}, {1280, 720, 19200}, {1920, 1080, 19200}, {1024, 768, 128 * 171}};
  std::mt19937 rng(7);
  for (const auto& s : sizes) {
    auto f = frame(s.w, s.h, 0);
    for (auto& p : f) p = uint32_t(rng());
    bool inside = false;
    const auto want = sampled_runs(f, s.w, s.h, &inside);
    // A walk that left the frame returns partial counts, which are no reference to compare with.
    ASSERT_TRUE(inside) << s.w << "x" << s.h;
    gfx_histogram_rgb(hist.data(), f.data());
    EXPECT_EQ(hist, want) << s.w << "x" << s.h;
    EXPECT_EQ(total(hist, 0), s.samples) << s.w << "x" << s.h;
  }
}

TEST_F(Histogram, OtherFrameSizesSampleALatticeInsideTheFrame) {
  struct size_case {
    int32_t w, h;
    int64_t samples;
  };
  // The runs would pass the end of 640 x 360 and 320 x 240 and never end
  // below 160 x 120; these take about 160 x 120 points from (2, 2).
  const size_case sizes[] = {{640, 360, 160 * 120}, {320, 240, 159 * 119}, {100, 80, 98 * 78},
                             {3, 3, 1},            {159, 121, 157 * 119},  {5000, 100, 157 * 98}};
  for (const auto& s : sizes) {
    auto f = frame(s.w, s.h, 0);
    // Only pixels in the first two rows or columns are 0, so anything in bin 0 betrays a sample
    // taken too early.
    for (int64_t i = 0; i < int64_t(f.size()); i++) f[i] = i % s.w < 2 || i / s.w < 2 ? 0 : 1;
    gfx_histogram_rgb(hist.data(), f.data());
    EXPECT_EQ(total(hist, 0), s.samples) << s.w << "x" << s.h;
    EXPECT_EQ(hist[0], 0) << "sampled before row 2 or column 2 at " << s.w << "x" << s.h;
  }
}

}  // namespace
