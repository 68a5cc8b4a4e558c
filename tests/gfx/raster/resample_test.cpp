/*
 * Checks the resamplers against slow reference code that recomputes each pixel from the
 * fixed-point formulas. For the bilinear family, bil_walk gives the step and oracle_bilinear32
 * picks four neighbours, looks up their weights and applies a rule for the high byte; for the
 * averaging family, avg_cols gives the two source columns. Random blocks, some with padded rows,
 * go through both, and the results must match exactly. Smaller tests pin the reference walks
 * themselves to known numbers, so that an error in a formula can't pass unnoticed on both sides.
 * The fixture sets up the bilinear weights before each test and resets the kernels after it.
 */
#include "gfx/raster/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "posteffects/kernels/tables.h"  // pfx_bilinear_weights

namespace {

// Positions and values straight from the fixed-point formulas, in 64-bit
// arithmetic, neighbours clamped to the source.
struct walk {
  // A 16.16 distance between neighbouring outputs, in source pixels: 65536 is one pixel.
  int32_t step;
  int32_t pos(int32_t i) const { return i * step; }
};

// k is 2 for the rgb, rgba and 8-bit resamplers and 1 for the opaque one. A source smaller than k
// would give a negative step, so it is clamped to 0 and each output then reads from pixel 0, as
// with a source one pixel wide and k = 2.
walk bil_walk(int32_t s, int32_t k, int32_t d) {
  int64_t v = (int64_t(s) - k) * 65536 / d;
  return {int32_t(std::max<int64_t>(v, 0))};
}

// A fixed seed gives the same pixels on each run, so a failure can be repeated.
std::vector<uint32_t> random_pixels(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> v(n);
  for (auto& p : v) p = rng();
  return v;
}

uint32_t channel_of(uint32_t p, int b) { return (p >> (8 * b)) & 255; }

// What happens to the high byte: it stays as the destination had it, is interpolated like the
// other three, or becomes 255.
enum class rule { keep, blend, opaque };

// dst is taken by value, so the caller's starting pixels survive for the next comparison. Columns
// from dw up to the stride dp come back unchanged, which makes a whole-vector comparison catch
// writes into the row padding as well.
std::vector<uint32_t> oracle_bilinear32(const std::vector<uint32_t>& src, int sw, int sh, int sp,
                                        int dw, int dh, int dp, int k, rule r,
                                        std::vector<uint32_t> dst) {
  walk wx = bil_walk(sw, k, dw), wy = bil_walk(sh, k, dh);
  for (int j = 0; j < dh; ++j) {
    // The top 16 bits are the source row and the next four the fraction in sixteenths, so half a
    // pixel gives fy = 8. The clamp on y1 matters for a source one row high, where row 1 doesn't
    // exist.
    int32_t Y = wy.pos(j), y = Y >> 16, fy = (Y >> 12) & 15, y1 = std::min(y + 1, sh - 1);
    for (int i = 0; i < dw; ++i) {
      int32_t X = wx.pos(i), x = X >> 16, fx = (X >> 12) & 15, x1 = std::min(x + 1, sw - 1);
      // Four weights for each pair of fractions, in the order top left, top right, bottom left,
      // bottom right.
      const uint8_t* w = pfx_bilinear_weights[fy * 16 + fx];
      uint32_t a = src[y * sp + x], b = src[y * sp + x1], c = src[y1 * sp + x], d = src[y1 * sp + x1];
      uint32_t& out = dst[j * dp + i];
      uint32_t v = 0;
      for (int byte = 0; byte < 4; ++byte) {
        uint32_t m = (channel_of(a, byte) * w[0] + channel_of(b, byte) * w[1] + channel_of(c, byte) * w[2] +
                      channel_of(d, byte) * w[3]) >> 8;
        // out still holds the old pixel here, because the new one is gathered in v and stored
        // after the loop.
        if (byte == 3 && r == rule::keep) m = channel_of(out, 3);
        if (byte == 3 && r == rule::opaque) m = 255;
        v |= m << (8 * byte);
      }
      out = v;
    }
  }
  return dst;
}

// Averaging: the column pairs each output column reads.
std::pair<int, int> avg_cols(int sw, int dw, int i, bool exact) {
  const int64_t xs = (int64_t(sw - 1) << 16) / (2 * dw);
  const int64_t X = 2 * i * xs;
  return {int(X >> 16), int(exact ? (X + xs) >> 16 : (X >> 16) + (xs >> 16))};
}

class Resample : public ::testing::Test {
 protected:
  void SetUp() override { bilinear_weights_init(); }
  // pix_path_set takes no object, so a path chosen in one test would otherwise outlast it.
  void TearDown() override { pix_kernels_reset(); }
};

TEST_F(Resample, BilinearMatchesTheFormulasOnRandomBlocks) {
  struct {
    int sw, sh, sp, dw, dh, dp;
  } cases[] = {
      {640, 8, 0, 320, 5, 0},   {97, 61, 101, 40, 33, 0}, {40, 33, 0, 97, 61, 100},
      {4, 4, 0, 4, 4, 0},       {2, 2, 0, 7, 5, 9},       {1, 9, 0, 5, 4, 0},
      {9, 1, 0, 5, 4, 0},       {1, 1, 0, 3, 3, 0},       {300, 200, 0, 1, 1, 0},
      {213, 40, 0, 643, 120, 0},
      // Near one to one: sixteen outputs span the most source columns one
      // round of the 8-bit AVX2 step can read, or one more.
      {33, 7, 0, 32, 9, 0},     {90, 20, 0, 100, 17, 0},  {31, 5, 35, 29, 5, 0},
  };
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2})
    for (auto& c : cases) {
      pix_path_set(path);
      // A stride of 0 means packed rows. The resamplers are handed the 0 itself, while the oracle
      // and the buffer sizes need the real width.
      int sp = c.sp ? c.sp : c.sw, dp = c.dp ? c.dp : c.dw;
      auto src = random_pixels(size_t(sp) * c.sh, 1);
      auto dst0 = random_pixels(size_t(dp) * c.dh, 2);
      SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " path "
                                      << int(path));
      // Each run starts from dst0 again, since the kept high bytes are part of the expected
      // result.
      auto d = dst0;
      gfx_resample_bilinear_rgb(d.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sp, c.dp);
      const auto keep = oracle_bilinear32(src, c.sw, c.sh, sp, c.dw, c.dh, dp, 2, rule::keep, dst0);
      EXPECT_EQ(d, keep);
      // In two bands split anywhere: the same rows.
      for (const int split : {0, 1, c.dh / 2, c.dh}) {
        d = dst0;
        // The lower band goes first, so a band can't rely on state left by the rows above it.
        // Splits at 0 and at c.dh leave one band empty.
        gfx_resample_bilinear_rgb_rows(d.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sp, c.dp, split, c.dh);
        gfx_resample_bilinear_rgb_rows(d.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sp, c.dp, 0, split);
        EXPECT_EQ(d, keep) << "split at " << split;
      }
      // Rows 1 on into a buffer of their own, only in column spans (one of
      // a pixel, one past the row): those pixels, the others left.
      if (c.dh >= 2) {
        // Pairs of first column and end column, the end not included. For a width of 40 they are 0
        // to 1, 13 to 23 and 39 to 45; for narrow outputs such as 5 the last two overlap, which
        // must not change the result.
        const int32_t spans[] = {0, 1, c.dw / 3, c.dw / 2 + 3, c.dw - 1, c.dw + 5};
        std::vector<uint32_t> rows(dst0.begin() + dp, dst0.end());
        gfx_resample_bilinear_rgb_rows_at(rows.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sp, c.dp, 1, c.dh,
                                          spans, 3);
        for (int j = 1; j < c.dh; ++j)
          for (int i = 0; i < c.dw; ++i) {
            const bool in = i < 1 || (i >= c.dw / 3 && i < c.dw / 2 + 3) || i >= c.dw - 1;
            // Row 1 of the output lands at the start of this buffer, hence j - 1 on the left and j
            // on the right.
            ASSERT_EQ(rows[size_t(j - 1) * dp + i], (in ? keep : dst0)[size_t(j) * dp + i]) << i << "," << j;
          }
      }
      // The first output whose first source column is at or past each one.
      for (int col = 0; col <= c.sw; ++col) {
        // The two checks bracket the answer: output i has reached the column and output i - 1 has
        // not. If no output reaches it, as for col = c.sw, the answer is c.dw, which has no source
        // column to ask for.
        const int i = gfx_resample_bilinear_rgb_first_from(c.dw, c.sw, col);
        EXPECT_TRUE(i == c.dw || gfx_resample_bilinear_rgb_source(c.dw, c.sw, i) >= col) << col;
        EXPECT_TRUE(i == 0 || gfx_resample_bilinear_rgb_source(c.dw, c.sw, i - 1) < col) << col;
      }
      d = dst0;
      gfx_resample_bilinear_rgba(d.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sp, c.dp);
      EXPECT_EQ(d, oracle_bilinear32(src, c.sw, c.sh, sp, c.dw, c.dh, dp, 2, rule::blend, dst0));
      // The opaque resampler writes packed rows.
      auto p0 = random_pixels(size_t(c.dw) * c.dh, 3);
      d = p0;
      gfx_resample_bilinear_opaque(d.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sp);
      EXPECT_EQ(d, oracle_bilinear32(src, c.sw, c.sh, sp, c.dw, c.dh, c.dw, 1, rule::opaque, p0));
      // 8-bit: the blue bytes of the same source.
      std::vector<uint8_t> s8(src.size()), d8(size_t(dp) * c.dh, 7);
      for (size_t i = 0; i < src.size(); ++i) s8[i] = uint8_t(src[i]);
      std::vector<uint32_t> wide(d8.size(), 7);
      // Each byte is widened to a pixel of its own, so the low byte of the oracle's result is the
      // 8-bit answer.
      auto want = oracle_bilinear32(std::vector<uint32_t>(s8.begin(), s8.end()), c.sw, c.sh, sp, c.dw,
                                    c.dh, dp, 2, rule::keep, wide);
      gfx_resample_bilinear8(d8.data(), c.dw, c.dh, s8.data(), c.sw, c.sh, c.sp, c.dp);
      for (int j = 0; j < c.dh; ++j)
        for (int i = 0; i < c.dw; ++i) ASSERT_EQ(d8[j * dp + i], uint8_t(want[j * dp + i])) << i << "," << j;
    }
}

TEST_F(Resample, BilinearSamplePositions) {
  // gfx_resample_bilinear_rgb 640 -> 320: x = 0, 1, 3, 5 ... with fx 0, 15, 15,
  // 15, ending at x 634, 636 with fx 0; opaque 4 -> 4: x 0, 0, 1, 2 with fx 0,
  // 12, 8, 4. A row whose blue byte is the column and whose green byte is 0
  // shows x in the result when fx is 0 only; the oracle gives the rest, so
  // here the walk itself is pinned.
  walk w = bil_walk(640, 2, 320);
  int xs[] = {0, 1, 3, 5}, fxs[] = {0, 15, 15, 15};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w.pos(i) >> 16, xs[i]);
    EXPECT_EQ((w.pos(i) >> 12) & 15, fxs[i]);
  }
  EXPECT_EQ(w.pos(318) >> 16, 634);
  EXPECT_EQ(w.pos(319) >> 16, 636);
  EXPECT_EQ((w.pos(319) >> 12) & 15, 0);
  // The step is 3 * 65536 / 4 = 49152, three quarters of a pixel, so the positions are 0, 0.75,
  // 1.5 and 2.25.
  walk o = bil_walk(4, 1, 4);
  int ox[] = {0, 0, 1, 2}, ofx[] = {0, 12, 8, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(o.pos(i) >> 16, ox[i]);
    EXPECT_EQ((o.pos(i) >> 12) & 15, ofx[i]);
  }
}

TEST_F(Resample, FlatWhiteComesOutAs254Or251) {
  std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
  std::vector<uint32_t> out(16 * 16, 0);
  // Same size 16 -> 16: step 14/16 of a pixel, so positions 0 and 8 (fx 0, 8).
  gfx_resample_bilinear_rgb(out.data(), 16, 16, white.data(), 16, 16, 0, 0);
  EXPECT_EQ(out[0], 0x00FEFEFEu);       // weights 255, 0, 0, 0
  std::vector<uint32_t> o2(3 * 3, 0);  // 3 -> 3 opaque: positions 0, 2/3, 4/3
  gfx_resample_bilinear_opaque(o2.data(), 3, 3, white.data(), 3, 3, 16);
  EXPECT_EQ(o2[0], 0xFFFEFEFEu);
  std::vector<uint32_t> h(2 * 2, 0);  // 3 -> 2 rgb: step 0.5, so (1, 1) has fx = fy = 8
  gfx_resample_bilinear_rgb(h.data(), 2, 2, white.data(), 3, 3, 16, 0);
  // 251 means that the four weights at the centre add up to 252, as 255 * 252 >> 8 = 251.
  EXPECT_EQ(h[3], 0x00FBFBFBu);
}

TEST_F(Resample, AveragingColumnPairs) {
  // 640 -> 320 (rgb): (0,0), (1,2), (3,4), (5,6) ... (633,634), (635,635), (636,637).
  using P = std::pair<int, int>;
  EXPECT_EQ(avg_cols(640, 320, 0, true), P(0, 0));
  EXPECT_EQ(avg_cols(640, 320, 1, true), P(1, 2));
  EXPECT_EQ(avg_cols(640, 320, 2, true), P(3, 4));
  EXPECT_EQ(avg_cols(640, 320, 317, true), P(633, 634));
  // xs is 65433, a little under one pixel, and the shortfall adds up. At i = 318, X is only 28
  // past the start of column 635, so adding xs stays in that column.
  EXPECT_EQ(avg_cols(640, 320, 318, true), P(635, 635));
  EXPECT_EQ(avg_cols(640, 320, 319, true), P(636, 637));
  EXPECT_EQ(avg_cols(4, 4, 1, true), P(0, 1));
  EXPECT_EQ(avg_cols(4, 4, 3, true), P(2, 2));
  // avg8 100 -> 40: (0,1), (2,3), (4,5), (7,8), (9,10); rgb (4,6), (9,11).
  EXPECT_EQ(avg_cols(100, 40, 2, false), P(4, 5));
  EXPECT_EQ(avg_cols(100, 40, 4, false), P(9, 10));
  EXPECT_EQ(avg_cols(100, 40, 2, true), P(4, 6));
  EXPECT_EQ(avg_cols(100, 40, 4, true), P(9, 11));
  EXPECT_EQ(avg_cols(640, 320, 2, false), P(3, 3));
}

TEST_F(Resample, AveragingMatchesTheFormulas) {
  // In the 70001 -> 1 case the half step is 70000 * 65536 / 2 = 2293760000, more than a signed
  // 32-bit integer holds, so the column arithmetic needs 64 bits.
  struct {
    int sw, sh, sp, dw, dh;
  } cases[] = {{640, 4, 0, 320, 2}, {100, 7, 103, 40, 3}, {4, 4, 0, 4, 4}, {1, 5, 0, 3, 2},
               {5, 1, 0, 2, 3},     {33, 17, 0, 32, 24},
               // sources over 32,768 times as wide as the output
               {70001, 2, 0, 1, 1}, {70001, 3, 0, 3, 2}};
  for (auto& c : cases) {
    int sp = c.sp ? c.sp : c.sw;
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
    auto src = random_pixels(size_t(sp) * c.sh, 4);
    auto dst0 = random_pixels(size_t(c.dw) * c.dh, 5);
    int32_t ys = int32_t((int64_t(c.sh - 1) << 16) / (2 * c.dh));
    std::vector<uint32_t> rgb = dst0, rgba = dst0, packed = dst0, grey = dst0;
    std::vector<uint8_t> s8(src.size()), d8(size_t(c.dw) * c.dh);
    for (size_t i = 0; i < src.size(); ++i) s8[i] = uint8_t(src[i] >> 8);
    gfx_resample_avg_rgb(rgb.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sp);
    gfx_resample_avg_rgba(rgba.data(), c.dw, c.dh, src.data(), c.sw, c.sh, c.sp);
    gfx_resample_avg8(d8.data(), c.dw, c.dh, s8.data(), c.sw, c.sh, c.sp);
    // These two take no source stride, so they can be compared only when the source rows are
    // packed.
    if (sp == c.sw) {
      gfx_resample_avg_rgb_packed(packed.data(), c.dw, c.dh, src.data(), c.sw, c.sh);
      gfx_resample_avg8_to_rgb(grey.data(), c.dw, c.dh, s8.data(), c.sw, c.sh);
    }
    for (int j = 0; j < c.dh; ++j) {
      // Rows use the exact form for the 8-bit averager too; only its column pair drops the carry.
      int r0 = (2 * j * ys) >> 16, r1 = (2 * j * ys + ys) >> 16;
      for (int i = 0; i < c.dw; ++i) {
        auto [c0, c1] = avg_cols(c.sw, c.dw, i, true);
        uint32_t p[4] = {src[r0 * sp + c0], src[r0 * sp + c1], src[r1 * sp + c0], src[r1 * sp + c1]};
        uint32_t want = 0;
        // The four bytes are summed at full width, at most 1020, and then truncated by the shift,
        // so channels can't spill into each other.
        for (int b = 0; b < 4; ++b)
          want |= ((channel_of(p[0], b) + channel_of(p[1], b) + channel_of(p[2], b) + channel_of(p[3], b)) >> 2) << (8 * b);
        size_t o = size_t(j) * c.dw + i;
        ASSERT_EQ(rgba[o], want);
        ASSERT_EQ(rgb[o], (want & 0xFFFFFFu) | (dst0[o] & 0xFF000000u));
        auto [e0, e1] = avg_cols(c.sw, c.dw, i, false);
        uint8_t m8 = uint8_t((s8[r0 * sp + e0] + s8[r0 * sp + e1] + s8[r1 * sp + e0] + s8[r1 * sp + e1]) >> 2);
        ASSERT_EQ(d8[o], m8);
        if (sp == c.sw) {
          ASSERT_EQ(packed[o], rgb[o]);
          // Unlike gfx_resample_avg8, the grey variant reads the exact column pairs, so its
          // expected value comes from want and not from m8.
          uint32_t m = (channel_of(want, 1));  // s8 holds the green bytes
          ASSERT_EQ(grey[o], m * 0x010101u | (dst0[o] & 0xFF000000u));
        }
      }
    }
  }
  // Truncation: 1, 1, 1, 0 averages to 0.
  // (3 x 3 -> 1 x 1 reads columns and rows 0 and 1.)
  uint32_t s[9] = {0x01010101u, 0x01010101u, 9, 0x01010101u, 0, 9, 9, 9, 9}, d = 0xFFFFFFFFu;
  gfx_resample_avg_rgba(&d, 1, 1, s, 3, 3, 0);
  EXPECT_EQ(d, 0u);
}

TEST_F(Resample, EmptySizesWriteNothing) {
  std::vector<uint32_t> src(16, 0x12345678u), dst(16, 0xAAAAAAAAu);
  std::vector<uint8_t> s8(16, 9), d8(16, 0xAA);
  const std::vector<uint32_t> untouched = dst;
  struct {
    int dw, dh, sw, sh;
  } cases[] = {{4, 0, 4, 4}, {0, 4, 4, 4}, {4, 4, 0, 4}, {4, 4, 4, 0}};
  for (auto& c : cases) {
    gfx_resample_avg_rgb(dst.data(), c.dw, c.dh, src.data(), c.sw, c.sh, 4);
    gfx_resample_avg_rgba(dst.data(), c.dw, c.dh, src.data(), c.sw, c.sh, 4);
    gfx_resample_avg_rgb_packed(dst.data(), c.dw, c.dh, src.data(), c.sw, c.sh);
    gfx_resample_avg8_to_rgb(dst.data(), c.dw, c.dh, s8.data(), c.sw, c.sh);
    gfx_resample_bilinear_rgb(dst.data(), c.dw, c.dh, src.data(), c.sw, c.sh, 4, 4);
    gfx_resample_bilinear_rgba(dst.data(), c.dw, c.dh, src.data(), c.sw, c.sh, 4, 4);
    gfx_resample_bilinear_opaque(dst.data(), c.dw, c.dh, src.data(), c.sw, c.sh, 4);
    gfx_resample_avg8(d8.data(), c.dw, c.dh, s8.data(), c.sw, c.sh, 4);
    gfx_resample_bilinear8(d8.data(), c.dw, c.dh, s8.data(), c.sw, c.sh, 4, 4);
  }
  // The calls share their destinations, so one comparison at the end covers all the cases.
  EXPECT_EQ(dst, untouched);
  EXPECT_EQ(d8, std::vector<uint8_t>(16, 0xAA));
}

TEST_F(Resample, Fill8SetsTheBlock) {
  std::vector<uint8_t> b(12, 1);
  gfx_fill8_255(b.data(), 0, 3);
  EXPECT_EQ(b, std::vector<uint8_t>(12, 1));
  gfx_fill8_255(b.data(), 5, 2);
  // 5 * 2 bytes are set, and the byte after the block keeps its 1.
  EXPECT_EQ(std::count(b.begin(), b.end(), 255), 10);
  EXPECT_EQ(b[10], 1);
}

}  // namespace
