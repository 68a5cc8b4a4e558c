/*
 * Tests the Lanczos zoom kernel against expected windows, a slow double-precision reference and
 * its own alternative paths. A test sets the frame size first, then zoomed() runs the kernel into
 * a zero-filled frame. The kernel holds state per deck, so the path comparisons call
 * pfx_zoom_reset inside the lambda they hand over, and TearDown calls it again so that nothing
 * built for one frame size reaches the next test.
 */
#include "posteffects/kernels/zoom.h"

#include <cmath>

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class Zoom : public PfxKernelTest {
 protected:
  void TearDown() override {
    pfx_zoom_reset();
    PfxKernelTest::TearDown();
  }
  std::vector<uint32_t> zoomed(const std::vector<uint32_t>& src, int margin, int deck = 0) {
    auto dst = frame_of(0);
    pfx_zoom_lanczos(dst.data(), src.data(), margin, deck);
    return dst;
  }
};

TEST_F(Zoom, WindowOfTheMargin) {
  // The margin is cut from left and right, and top and bottom lose it scaled by h / w: 100 gives y
  // = 100 * 480 / 640 = 75, w = 640 - 200 and h = 480 - 150. A margin of 400 is held at 315, which
  // leaves 10 columns, and a negative one counts as 0.
  const struct {
    int w, h, margin;
    zoom_window want;
  } cases[] = {
      {640, 480, 100, {100, 75, 440, 330}},
      {640, 480, 400, {315, 236, 10, 8}},
      {640, 480, 0, {0, 0, 640, 480}},
      {640, 480, -7, {0, 0, 640, 480}},
  };
  for (auto c : cases) {
    frame(c.w, c.h);
    const zoom_window z = pfx_zoom_window(c.margin);
    EXPECT_EQ(z.x, c.want.x) << c.margin;
    EXPECT_EQ(z.y, c.want.y) << c.margin;
    EXPECT_EQ(z.w, c.want.w) << c.margin;
    EXPECT_EQ(z.h, c.want.h) << c.margin;
  }
}

TEST_F(Zoom, MarginZeroIsTheIdentityAndUniformStaysUniform) {
  size(37, 21);
  const auto src = random_frame();
  auto same = zoomed(src, 0);
  EXPECT_TRUE(std::equal(src.begin(), src.begin() + 37 * 21, same.begin()));
  auto flat = zoomed(frame_of(0x7F10E0FF), 9);
  for (int i = 0; i < 37 * 21; ++i) ASSERT_EQ(flat[i], 0x7F10E0FFu) << i;
}

// Lanczos-3 in double precision, centre-aligned, clamped to the window.
double lanczos(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  return 3 * std::sin(M_PI * x) * std::sin(M_PI * x / 3) / (M_PI * x * M_PI * x);
}

TEST_F(Zoom, MatchesADoubleReferenceOnEveryPath) {
  const int W = 63, H = 47;  // odd: the vector passes leave tails for the twin
  size(W, H);
  const auto src = random_frame();
  const int margin = 11;
  const zoom_window z = pfx_zoom_window(margin);
  // Example: n = 41, m = 63, i = 0 gives s = -0.17, so the six taps run from -3 to 2; the negative
  // ones are clamped later. Dividing by the sum makes the cut-off filter keep flat areas flat.
  auto weights = [](int n, int m, int i, int* first, double* w) {
    const double s = (i + 0.5) * n / m - 0.5;
    *first = int(std::floor(s)) - 2;
    double sum = 0;
    for (int k = 0; k < 6; ++k) sum += w[k] = lanczos(s - (*first + k));
    for (int k = 0; k < 6; ++k) w[k] /= sum;
  };
  expect_paths_agree([&] {
    pfx_zoom_reset();
    auto out = zoomed(src, margin);
    int off = 0;  // bytes further than 2 from the reference
    for (int y = 0; y < H; ++y) {
      int fy;
      double wy[6];
      weights(z.h, H, y, &fy, wy);
      for (int x = 0; x < W; ++x) {
        int fx;
        double wx[6];
        weights(z.w, W, x, &fx, wx);
        for (int c = 0; c < 4; ++c) {
          double v = 0;
          for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k) {
              // Taps stop at the window's edge, not the frame's, though pixels exist beyond it.
              const int sy = std::clamp(fy + j, 0, z.h - 1), sx = std::clamp(fx + k, 0, z.w - 1);
              v += wy[j] * wx[k] * byte_of(src[size_t((z.y + sy) * W + z.x + sx)], c);
            }
          const double want = std::clamp(v, 0.0, 255.0);
          off += std::fabs(byte_of(at(out.data(), x, y), c) - want) > 2.0;
        }
      }
    }
    EXPECT_EQ(off, 0);
    return out;
  });
}

// The horizontal pass on odd widths and on windows from one column in to
// the narrowest, with full-scale bytes that make the filter overshoot.
TEST_F(Zoom, TwinsAgreeOnOddWidthsAndExtremeMargins) {
  for (auto [w, h] : {std::pair{11, 7}, {63, 5}, {129, 3}}) {
    size(w, h);
    auto src = random_frame();
    for (size_t i = 0; i < src.size(); i += 2) src[i] = (i & 4) ? 0xFFFFFFFFu : 0u;
    // w / 2 - 5 gives 0, 26 and 59; the last two leave windows of 11 columns.
    for (int margin : {1, 7, w / 2 - 5}) {
      expect_paths_agree([&] {
        pfx_zoom_reset();
        return zoomed(src, margin);
      });
    }
  }
}

TEST_F(Zoom, DecksKeepTheirOwnWeights) {
  size(40, 30);
  const auto src = random_frame();
  const auto a = zoomed(src, 5, 0), b = zoomed(src, 12, 1);
  // Runs again after the other deck's call: weights shared between decks would give deck 0 the
  // margin of 12 here.
  EXPECT_EQ(zoomed(src, 5, 0), a);
  EXPECT_EQ(zoomed(src, 12, 1), b);
  EXPECT_NE(a, b);
  auto untouched = frame_of(1);
  pfx_zoom_lanczos(untouched.data(), src.data(), 5, ZOOM_DECKS);  // no such deck
  EXPECT_EQ(untouched, frame_of(1));
}

}  // namespace
