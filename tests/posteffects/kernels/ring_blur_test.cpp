#include "posteffects/kernels/ring_blur.h"

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class RingBlur : public PfxKernelTest {
 protected:
  template <class K>
  std::vector<uint32_t> run(K kernel, std::vector<uint32_t> f) {
    uint32_t* p = f.data();
    kernel(&p);
    EXPECT_NE(p, f.data());
    std::vector<uint32_t> out(p, p + f.size());
    *slot_frame(FRAME_ROLE_WORK, 1) = p;
    return out;
  }
};

TEST_F(RingBlur, UniformFramesLoseTheLowThreeBits) {
  const auto luma0 = [](uint32_t** f) { luma_blur_apply(f, 1, 0, 9); };
  const auto luma1 = [](uint32_t** f) { luma_blur_apply(f, 1, 1, 200); };
  const auto rgb0 = [](uint32_t** f) { luma_blur_rgb(f, 1, 0, 30); };
  const auto size0 = [](uint32_t** f) { luma_blur_apply(f, 1, 0, 0); };
  for (uint32_t v : {0x11402818u, 0x22452B1Fu}) {
    const uint32_t want = (0xDEADBEEF & 0xFF000000u) | (v & 0x00F8F8F8u);
    for (auto out : {run(luma0, frame_of(v)), run(luma1, frame_of(v)), run(rgb0, frame_of(v)), run(size0, frame_of(v))})
      for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(out[i], want) << std::hex << v << " at " << i;
  }
}

TEST_F(RingBlur, WhiteDotStaysAndRingsAtTwenty) {
  size(64, 48);
  auto f = frame_of(0);
  at(f.data(), 30, 24) = 0x00FFFFFF;
  auto out = run([](uint32_t** p) { luma_blur_apply(p, 1, 0, 20); }, f);
  int lit = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t c = at(out.data(), x, y) & 0x00FFFFFF;
      if (x == 30 && y == 24)
        EXPECT_EQ(c, 0x00F8F8F8u);
      else if (c) {
        EXPECT_EQ(c, 0x001F1F1Fu) << x << "," << y;
        EXPECT_TRUE((x == 10 || x == 30 || x == 50) && (y == 4 || y == 24 || y == 44)) << x << "," << y;
        ++lit;
      }
    }
  EXPECT_EQ(lit, 8);
}

TEST_F(RingBlur, RingsCollapseAtTheEdges) {
  // Near the left edge the left offset is 0: a bright column 0 reaches
  // pixel (3, y) only through its own column, never past the frame.
  auto f = frame_of(0x00FFFFFF);
  for (int y = 0; y < 12; ++y) at(f.data(), 0, y) = 0;  // black: d = size
  auto out = run([](uint32_t** p) { luma_blur_apply(p, 1, 0, 5); }, f);
  // Pixel (0, 5): l = 0, r = 5, u = v = 5: samples at x 0 (black) x3 and x 5 (white) x3, plus (0, 0) and (0, 10) black.
  EXPECT_EQ(at(out.data(), 0, 5) & 255, 3u * 31);
}

TEST_F(RingBlur, EmbossCountsMinusOneAsZeroAndKeepsTheOldBorder) {
  auto f = frame_of(0x00808080);
  at(f.data(), 6, 5) = 0x00818181;  // pixel (5, 5): gx = 0x80 - 0x81 = -1
  auto out = run([](uint32_t** p) { emboss_blur_kernel(p, 1, 255); }, f);
  EXPECT_EQ(at(out.data(), 5, 5), 0xDE808080u);
  EXPECT_EQ(at(out.data(), 0, 0), 0xDEADBEEFu);
  EXPECT_EQ(at(out.data(), 15, 7), 0xDEADBEEFu);
  // gx = +1 at (7, 5): distance 1 / 2 + 0 = 0 still; a step of 2 gives d = 1.
  auto g = frame_of(0);
  at(g.data(), 4, 5) = 0x00000002;
  at(g.data(), 6, 4) = 0x000000F8;
  auto out2 = run([](uint32_t** p) { emboss_blur_kernel(p, 1, 255); }, g);
  EXPECT_EQ(at(out2.data(), 5, 5) & 255, 0xF8u / 8);  // ring of 1 meets (6, 4)
}

using Pixelate = PfxKernelTest;

TEST_F(Pixelate, UniformStaysAndSize255GivesBlockMeans) {
  size(32, 16);
  auto u = frame_of(0xAB123456);
  pixelate_interpol_kernel(u.data(), 3);
  EXPECT_EQ(u, frame_of(0xAB123456));
  auto f = random_frame();
  const auto src = f;
  pixelate_interpol_kernel(f.data(), 255);
  for (int gy = 0; gy < 4; ++gy)
    for (int gx = 0; gx < 4; ++gx)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 8; ++x) sum += byte_of(at(const_cast<uint32_t*>(src.data()), gx * 8 + x, gy * 4 + y), c);
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 8; ++x) {
            const int want = c == 3 ? byte_of(at(const_cast<uint32_t*>(src.data()), gx * 8 + x, gy * 4 + y), 3) : sum / 32;
            ASSERT_EQ(byte_of(at(f.data(), gx * 8 + x, gy * 4 + y), c), want);
          }
      }
}

TEST_F(Pixelate, LoneWhitePixelSurvivesAndTinyFramesAreSafe) {
  size(640, 48);
  auto f = frame_of(0);
  at(f.data(), 333, 17) = 0x00FFFFFF;
  const auto src = f;
  pixelate_interpol_kernel(f.data(), 10);
  EXPECT_EQ(f, src);
  size(3, 3);  // a grid of empty blocks
  auto t = random_frame();
  const auto t0 = t;
  pixelate_interpol_kernel(t.data(), 1);
  EXPECT_EQ(t, t0);
}

TEST_F(Pixelate, InterpolateHalves) {
  auto f = frame_of(0x09000000);
  for (int x = 0; x < 16; x += 2) at(f.data(), x, 0) = x == 0 ? 0x00646464 : 0x00333333;
  for (int x = 0; x < 16; ++x) at(f.data(), x, 2) = 0x00C8C8C8;
  gfx_frame = f.data();
  frame_interpolate_halves();
  gfx_frame = nullptr;
  EXPECT_EQ(at(f.data(), 1, 0), 0x094B4B4Bu);  // 50 + 25
  EXPECT_EQ(at(f.data(), 15, 0), 0x09000000u);  // the last pixel stays
  EXPECT_EQ(at(f.data(), 3, 0), 0x09323232u);  // 25 + 25
  EXPECT_EQ(at(f.data(), 3, 1), 0x097D7D7Du);  // 25 + 100, from the filled row 0
  EXPECT_EQ(at(f.data(), 4, 3), 0x09646464u);  // between 200 and 0
}

}  // namespace
