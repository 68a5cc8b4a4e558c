#include "posteffects/kernels/ring_blur.h"

#include <algorithm>

#include "core/base/alloc.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"
#include "tests/posteffects/kernels/pixel_reference.h"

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

// Frame sizes that leave partial vectors, rings wider than the frame and
// blocks of every odd shape.
constexpr int32_t ODD_SIZES[][2] = {{1, 1}, {2, 3}, {3, 2}, {5, 7}, {17, 9}, {23, 41}, {67, 35}, {130, 66}};

// The luma blur in its steps over three bands of rows (the first one row):
// the eighths band by band, then the blur of the bands from the bottom up;
// direct: no eighths, the rings sampling the frame itself.
void luma_blur_in_bands(uint32_t** p, int32_t mode, int32_t size, bool direct) {
  luma_blur_job job;
  if (!luma_blur_begin(&job, p, 1, mode, size)) return;
  const int32_t h = gfx_frame_height, one = std::min(1, h);
  const int32_t cut[] = {0, one, std::max(one, h / 2), h};
  if (!direct)
    for (int b = 0; b < 3; ++b) luma_blur_eighths(job, cut[b], cut[b + 1]);
  for (int b = 2; b >= 0; --b)
    if (!direct)
      luma_blur_rows(job, cut[b], cut[b + 1]);
    else
      for (int32_t y = cut[b]; y < cut[b + 1]; ++y)
        luma_blur_span_direct(job, y, 0, gfx_frame_width, job.dst + size_t(y) * size_t(gfx_frame_width));
  luma_blur_end(job);
}

// The luma blur sampling the frame itself, each row in two spans of
// columns cut somewhere along it, written into the swap frame's row.
void luma_blur_in_spans(uint32_t** p, int32_t mode, int32_t size) {
  luma_blur_job job;
  if (!luma_blur_begin(&job, p, 1, mode, size)) return;
  const int32_t w = gfx_frame_width;
  for (int32_t y = 0; y < gfx_frame_height; ++y) {
    const int32_t cut = (y * 7) % (w + 1);
    uint32_t* row = job.dst + size_t(y) * size_t(w);
    luma_blur_span_direct(job, y, cut, w + 3, row);
    luma_blur_span_direct(job, y, -2, cut, row);
  }
  luma_blur_end(job);
}

class RingBlurPlain : public RingBlur {
 protected:
  void TearDown() override {
    ring_blur_reset();
    alloc_reset();
    RingBlur::TearDown();
  }
  // Runs kind 0-2 (3: the luma blur in bands, 4: the same sampling the
  // frame itself, 5: that in spans of columns) on every path (and once with the heap refusing the eighths
  // copy) and expects the plain form's bytes.
  void check(int kind, int32_t mode, int32_t size) { check_on(random_frame(), kind, mode, size); }
  void check_on(const std::vector<uint32_t>& src, int kind, int32_t mode, int32_t size) {
    auto want = std::vector<uint32_t>(src.size(), 0xDEADBEEF);
    pixel_reference::ring_blur(src.data(), want.data(), gfx_frame_width, gfx_frame_height, kind < 3 ? kind : 0,
                               mode, size);
    auto kernel = [&](uint32_t** p) {
      if (kind == 0) luma_blur_apply(p, 1, mode, size);
      if (kind == 3 || kind == 4) luma_blur_in_bands(p, mode, size, kind == 4);
      if (kind == 5) luma_blur_in_spans(p, mode, size);
      if (kind == 1) luma_blur_rgb(p, 1, mode, size);
      if (kind == 2) emboss_blur_kernel(p, 1, size);
    };
    for (int refused = 0; refused < 2; ++refused)
      for (uint8_t path : PIX_PATHS) {
        pix_path_set(path);
        ring_blur_reset();
        if (refused) alloc_fail_next(1);
        std::fill(swap_of(1), swap_of(1) + src.size(), 0xDEADBEEF);
        const auto got = run(kernel, src);
        ASSERT_EQ(got, want) << "kind " << kind << " mode " << mode << " size " << size << " path " << int(path)
                             << (refused ? " without the copy" : "");
        ASSERT_EQ(ring_blur.eighths[1] == nullptr, refused == 1);
      }
  }
};

TEST_F(RingBlurPlain, MatchesThePlainFormOnOddFrames) {
  for (auto [w, h] : ODD_SIZES) {
    size(w, h);
    for (int kind = 0; kind < 6; ++kind)
      for (int32_t sz : {0, 1, 5, 32, 255, 100000})
        for (int32_t mode = 0; mode < (kind == 2 ? 1 : 2); ++mode) {
          SCOPED_TRACE(::testing::Message() << w << "x" << h);
          check(kind, mode, sz);
        }
  }
}

// Dark pictures with a few lit spots, as the logo's glow sees them: runs
// of pixels with one ring distance beside runs of mixed ones.
TEST_F(RingBlurPlain, DarkPicturesWithSpotsMatchThePlainForm) {
  size(130, 66);
  auto f = random_frame();
  for (int32_t i = 0; i < 130 * 66; ++i) {
    const int32_t x = i % 130, y = i / 130;
    const bool spot = (x % 29 < 3 && y % 13 < 2) || (x > 70 && x < 90 && y > 30 && y < 36);
    if (!spot) f[size_t(i)] = (f[size_t(i)] & 0xFF000000u) | (x > 100 ? 0x00FFFFFFu : 0u);
  }
  for (int32_t sz : {3, 9, 20, 32})
    for (int32_t mode = 0; mode < 2; ++mode)
      for (int kind : {0, 3, 4, 5}) check_on(f, kind, mode, sz);
}

// Pictures that shade smoothly, as a textured face does: eight pixels side
// by side take ring distances a few apart, and near the edges they collapse.
TEST_F(RingBlurPlain, SmoothPicturesMatchThePlainForm) {
  size(130, 66);
  auto f = random_frame();
  for (int32_t i = 0; i < 130 * 66; ++i) {
    const uint32_t x = uint32_t(i % 130), y = uint32_t(i / 130);
    f[size_t(i)] = (f[size_t(i)] & 0xFF000000u) | (x * 2) << 16 | (y * 3) << 8 | ((x + y) & 255);
  }
  for (int32_t sz : {9, 32, 96})
    for (int32_t mode = 0; mode < 2; ++mode)
      for (int kind : {0, 3, 4, 5}) check_on(f, kind, mode, sz);
}

TEST_F(RingBlurPlain, NegativeSizeActsAsZero) {
  size(17, 9);
  auto f = random_frame();
  const auto zero = run([](uint32_t** p) { luma_blur_rgb(p, 1, 0, 0); }, f);
  for (int32_t kind = 0; kind < 3; ++kind) {
    std::fill(swap_of(1), swap_of(1) + f.size(), 0xDEADBEEF);
    auto want = std::vector<uint32_t>(f.size(), 0xDEADBEEF);
    pixel_reference::ring_blur(f.data(), want.data(), 17, 9, kind, 0, 0);
    EXPECT_EQ(run([kind](uint32_t** p) {
                if (kind == 0) luma_blur_apply(p, 1, 1, -40);
                if (kind == 1) luma_blur_rgb(p, 1, 0, -40);
                if (kind == 2) emboss_blur_kernel(p, 1, -40);
              }, f),
              want) << kind;
  }
  EXPECT_EQ(zero[3] & 0x00FFFFFF, f[3] & 0x00F8F8F8);
}

using Pixelate = PfxKernelTest;

TEST_F(Pixelate, MatchesThePlainFormOnOddFrames) {
  for (auto [w, h] : ODD_SIZES)
    for (auto [w2, h2] : {std::pair{w, h}, std::pair{w * 4 + 3, h * 4 + 1}}) {
      size(w2, h2);
      for (int32_t sz : {-1, 0, 3, 20, 64, 255}) {
        // Random bytes split to the bottom; smooth ramps fill whole blocks.
        for (int smooth = 0; smooth < 2; ++smooth) {
          auto src = random_frame();
          if (smooth)
            for (int32_t i = 0; i < w2 * h2; ++i) src[i] = (src[i] & 0xFF0F0F0Fu) | uint32_t(i % w2) * 0x010101u;
          auto want = src;
          pixel_reference::pixelate_interpol(want.data(), w2, h2, sz);
          expect_paths_agree([&] {
            auto got = src;
            pixelate_interpol_kernel(got.data(), sz);
            EXPECT_EQ(got, want) << w2 << "x" << h2 << " size " << sz << " smooth " << smooth;
            return got;
          });
          auto one = src, one_want = src;
          const int64_t green11 = 4 * (int64_t(w2) + 1) + 1;  // one channel, from pixel (1, 1)
          pixelate_block(reinterpret_cast<uint8_t*>(one.data()) + green11, w2 - 1, h2 - 1, sz);
          pixel_reference::pixelate_block(reinterpret_cast<uint8_t*>(one_want.data()) + green11, w2 - 1, h2 - 1, sz,
                                          int64_t(w2) * 4);
          EXPECT_EQ(one, one_want) << w2 << "x" << h2 << " size " << sz;
        }
      }
    }
}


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
