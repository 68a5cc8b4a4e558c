/*
 * Scales 32-bit and 8-bit pictures to another size with 16.16 fixed-point walks over the source.
 * The averaging functions share avg_walk, which hands a callback the rows and columns of four
 * samples whose mean becomes one output pixel. The 32-bit bilinear functions share bilinear32,
 * which weights four neighbouring samples and settles the top byte by an alpha_rule; a row goes
 * through AVX2 when that path is selected, then SSE2, then the scalar remainder. The functions
 * that map between output and source columns use the same step16 as the drawing, so their answers
 * match the columns it reads.
 */
#include "gfx/raster/resample.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "gfx/raster/kernels.h"
#include "gfx/raster/resample_avx2.h"
#include "gfx/tables.h"

namespace {

// Step of a 16.16 walk over s source samples into d outputs: ((s - k) << 16)
// / d, never negative (a source of one sample repeats it).
int32_t step16(int32_t s, int32_t k, int32_t d) {
  // When s is greater than k, the last of the d positions is below s - k, so its right or lower
  // neighbour lies inside the source. 640 samples into 320 outputs with k = 2 give 638 * 65536 /
  // 320 = 130662, about 1.99 samples a step.
  int64_t v = (static_cast<int64_t>(s) - k) * 65536 / d;
  return v < 0 ? 0 : static_cast<int32_t>(v);
}

// ---- averaging family --------------------------------------------------

// Walks the output of an averaging resample; fn(row0, row1, c0, c1) writes
// one output pixel and returns nothing. wide_c1 = false takes the second
// column as c0 + (xs >> 16).
template <typename Src, typename Fn>
void avg_walk(int32_t dw, int32_t dh, const Src* src, int32_t sw, int32_t sh, int32_t pitch,
              bool exact_c1, Fn fn) {
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
  if (pitch == 0) pitch = sw;
  // 16.16 steps in 64 bits: a source more than 32,768 times the output's
  // size (a glyph strip of a huge letter spacing) overflows 32.
  const int64_t xs = (static_cast<int64_t>(sw - 1) << 16) / (2 * dw);
  // xs and ys are half the distance between outputs, the offset from the first to the second
  // sample of a pair. With sw = 9 and dw = 4, xs is 1.0 and the pairs are columns 0 1, 2 3, 4 5
  // and 6 7.
  const int64_t ys = (static_cast<int64_t>(sh - 1) << 16) / (2 * dh);
  int64_t y = 0;
  for (int32_t j = 0; j < dh; ++j, y += 2 * ys) {
    const Src* r0 = src + (y >> 16) * pitch;
    const Src* r1 = src + ((y + ys) >> 16) * pitch;
    int64_t x = 0;
    for (int32_t i = 0; i < dw; ++i, x += 2 * xs) {
      const int32_t c0 = static_cast<int32_t>(x >> 16);
      // The two forms differ when the fractions carry: with xs = 1.75, output 1 stands at 3.5, so
      // the exact form gives 5.25, column 5, and the other gives 3 + 1 = 4.
      const int32_t c1 = static_cast<int32_t>(exact_c1 ? (x + xs) >> 16 : c0 + (xs >> 16));
      fn(r0, r1, c0, c1);
    }
  }
}

// Four bytes add up to at most 1020, and the shift by 2 drops the fraction: 255, 255, 255 and 254
// give 254.
inline uint32_t mean_byte(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int shift) {
  return ((((a >> shift) & 255) + ((b >> shift) & 255) + ((c >> shift) & 255) +
           ((d >> shift) & 255)) >> 2) << shift;
}

inline uint32_t mean_rgb(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return mean_byte(a, b, c, d, 0) | mean_byte(a, b, c, d, 8) | mean_byte(a, b, c, d, 16);
}

// ---- bilinear family ---------------------------------------------------

enum class alpha_rule { keep, blend, opaque };

// Scalar twin: one output pixel from the four neighbours.
template <alpha_rule A>
inline uint32_t bilerp_scalar(const uint32_t* r0, const uint32_t* r1, int32_t x, int32_t dx,
                              const uint8_t* w, uint32_t old) {
  uint32_t a = r0[x], b = r0[x + dx], c = r1[x], d = r1[x + dx];
  uint32_t out = 0;
  int top = A == alpha_rule::blend ? 32 : 24;
  for (int s = 0; s < top; s += 8) {
    uint32_t v = (((a >> s) & 255) * w[0] + ((b >> s) & 255) * w[1] + ((c >> s) & 255) * w[2] +
                  ((d >> s) & 255) * w[3]) >> 8;
    out |= v << s;
  }
  if (A == alpha_rule::keep) out |= old & 0xFF000000u;
  if (A == alpha_rule::opaque) out |= 0xFF000000u;
  return out;
}

// SSE2 path: the two neighbours of a row as eight 16-bit lanes, multiplied by
// the weights spread over the lanes. Every partial sum stays below 65,536
// since the four weights add up to at most 255.
struct wide_weights {
  // top[k] holds w0 four times, then w1 four times; bottom[k] holds w2 and w3 the same way. Each
  // weight thus lines up with the four channels of its pixel in bilerp_terms.
  __m128i top[256];
  __m128i bottom[256];
};

void spread_weights(wide_weights& ww, const uint8_t (*table)[4]) {
  const __m128i zero = _mm_setzero_si128();
  for (int k = 0; k < 256; ++k) {
    uint32_t packed;
    std::memcpy(&packed, table[k], 4);
    __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(packed)), zero);
    t = _mm_unpacklo_epi16(t, t);  // w0 w0 w1 w1 w2 w2 w3 w3
    ww.top[k] = _mm_unpacklo_epi32(t, t);
    ww.bottom[k] = _mm_unpackhi_epi32(t, t);
  }
}

// The eight 16-bit products of one output pixel: left neighbours in the low
// half, right neighbours in the high half, top and bottom rows already added.
inline __m128i bilerp_terms(const uint32_t* r0, const uint32_t* r1, int32_t x, const wide_weights& ww,
                            int k) {
  const __m128i zero = _mm_setzero_si128();
  // Loads pixels x and x + 1 together, so this path needs a source at least two columns wide.
  __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + x)), zero);
  __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + x)), zero);
  return _mm_add_epi16(_mm_mullo_epi16(a, ww.top[k]), _mm_mullo_epi16(b, ww.bottom[k]));
}

// Two output pixels from their terms, as 16-bit lanes already shifted down.
inline __m128i bilerp_pair(__m128i s0, __m128i s1) {
  // Left and right halves are added before the shift, as in bilerp_scalar; shifting each half
  // first would lose carries from the low bits and change the result.
  __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
  return _mm_srli_epi16(sum, 8);
}

// Draws rows row_first..row_end - 1 of the dw x dh result, with steps taken from the full size so
// that a band samples the same positions as a whole draw. dst is the start of the full picture, or
// of row row_first when dst_at_first is set. spans holds span_count pairs of first and end column,
// end excluded; when it is null the whole row is drawn and span_count must be 0.
template <alpha_rule A>
void bilinear32(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                int32_t sh, int32_t sp, int32_t dp, int32_t k, const uint8_t (*table)[4],
                int32_t row_first = 0, int32_t row_end = INT32_MAX, bool dst_at_first = false,
                const int32_t* spans = nullptr, int32_t span_count = 0) {
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
  if (sp == 0) sp = sw;
  if (dp == 0) dp = dw;
  int32_t xs = step16(sw, k, dw), ys = step16(sh, k, dh);
  row_first = std::max(row_first, 0);
  row_end = std::min(row_end, dh);
  // A source of one column or one row reads its neighbour from itself.
  int32_t dx = sw >= 2 ? 1 : 0;
  int32_t dy = sh >= 2 ? sp : 0;
  bool wide = dx == 1;
  wide_weights ww;  // 8 KB on the stack, spread once per call
  if (wide) spread_weights(ww, table);
  int32_t y = static_cast<int32_t>(int64_t{row_first} * ys);
  if (!dst_at_first) dst += static_cast<int64_t>(row_first) * dp;
  for (int32_t j = row_first; j < row_end; ++j, y += ys, dst += dp) {
    const uint32_t* r0 = src + static_cast<int64_t>(y >> 16) * sp;
    const uint32_t* r1 = r0 + dy;
    // The top four fraction bits of y choose one of 16 blocks of 16 weights and those of x the
    // entry in it: y at 2.75 gives krow 192, and x at a half adds 8, entry 200.
    int32_t krow = ((y >> 12) & 15) << 4;
    // Output columns i..end-1 of the row.
    auto columns = [&](int32_t i, int32_t end) {
      int32_t x = static_cast<int32_t>(int64_t{i} * xs);
      if (wide) {
        // Four pixels a round: their results packed into one vector, merged
        // with the destination's alpha bytes in one load and store.
        const __m128i rgb_mask = _mm_set1_epi32(0x00FFFFFF);
        const __m128i alpha_ff = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        if (pix_kernels.path == PIX_PATH_AVX2) {
          // The AVX2 routine returns how many columns it finished; i and x move on together so
          // that the loops below continue at the next column.
          const int32_t n =
              bilinear_row_avx2(dst + i, r0, r1, x, xs, end - i, krow, ww.top, ww.bottom, static_cast<int>(A));
          i += n;
          x += n * xs;
        }
        for (; i + 4 <= end; i += 4) {
          int32_t x0 = x, x1 = x + xs, x2 = x + 2 * xs, x3 = x + 3 * xs;
          x += 4 * xs;
          __m128i p01 = bilerp_pair(bilerp_terms(r0, r1, x0 >> 16, ww, krow | ((x0 >> 12) & 15)),
                                    bilerp_terms(r0, r1, x1 >> 16, ww, krow | ((x1 >> 12) & 15)));
          __m128i p23 = bilerp_pair(bilerp_terms(r0, r1, x2 >> 16, ww, krow | ((x2 >> 12) & 15)),
                                    bilerp_terms(r0, r1, x3 >> 16, ww, krow | ((x3 >> 12) & 15)));
          __m128i v = _mm_packus_epi16(p01, p23);
          auto* out = reinterpret_cast<__m128i*>(dst + i);
          if (A == alpha_rule::keep)
            v = _mm_or_si128(_mm_and_si128(v, rgb_mask), _mm_andnot_si128(rgb_mask, _mm_loadu_si128(out)));
          if (A == alpha_rule::opaque) v = _mm_or_si128(v, alpha_ff);
          _mm_storeu_si128(out, v);
        }
      }
      // Finishes up to three columns left by the vector loop, or the entire range when the source
      // is one column wide.
      for (; i < end; ++i, x += xs)
        dst[i] = bilerp_scalar<A>(r0, r1, x >> 16, dx, table[krow | ((x >> 12) & 15)], dst[i]);
    };
    if (!spans) columns(0, dw);
    for (int32_t n = 0; n < span_count; ++n) columns(std::max(spans[2 * n], 0), std::min(spans[2 * n + 1], dw));
  }
}

}  // namespace

void gfx_resample_avg_rgb(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                          int32_t sh, int32_t src_pitch) {
  avg_walk(dw, dh, src, sw, sh, src_pitch, true,
           [&](const uint32_t* r0, const uint32_t* r1, int32_t c0, int32_t c1) {
             *dst = mean_rgb(r0[c0], r0[c1], r1[c0], r1[c1]) | (*dst & 0xFF000000u);
             ++dst;
           });
}

void gfx_resample_avg_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                           int32_t sw, int32_t sh, int32_t src_pitch) {
  avg_walk(dw, dh, src, sw, sh, src_pitch, true,
           [&](const uint32_t* r0, const uint32_t* r1, int32_t c0, int32_t c1) {
             // Colours are averaged without regard to alpha: a source pixel with alpha 0 weighs as
             // much as an opaque one.
             uint32_t a = r0[c0], b = r0[c1], c = r1[c0], d = r1[c1];
             *dst++ = mean_rgb(a, b, c, d) | mean_byte(a, b, c, d, 24);
           });
}

void gfx_resample_avg_rgb_packed(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                 int32_t sw, int32_t sh) {
  gfx_resample_avg_rgb(dst, dw, dh, src, sw, sh, sw);
}

void gfx_resample_avg8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                       int32_t sh, int32_t src_pitch) {
  avg_walk(dw, dh, src, sw, sh, src_pitch, false,
           [&](const uint8_t* r0, const uint8_t* r1, int32_t c0, int32_t c1) {
             *dst++ = static_cast<uint8_t>((r0[c0] + r0[c1] + r1[c0] + r1[c1]) >> 2);
           });
}

void gfx_resample_avg8_to_rgb(uint32_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                              int32_t sw, int32_t sh) {
  avg_walk(dw, dh, src, sw, sh, sw, true,
           [&](const uint8_t* r0, const uint8_t* r1, int32_t c0, int32_t c1) {
             // Multiplying the mean by 0x010101 copies it into three bytes: 0x40 becomes 0x404040.
             uint32_t m = static_cast<uint32_t>((r0[c0] + r0[c1] + r1[c0] + r1[c1]) >> 2);
             *dst = m * 0x010101u | (*dst & 0xFF000000u);
             ++dst;
           });
}

void gfx_resample_bilinear_rgb(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                               int32_t sw, int32_t sh, int32_t src_pitch, int32_t dst_pitch) {
  bilinear32<alpha_rule::keep>(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, 2,
                               gfx_bilinear_weights);
}

void gfx_resample_bilinear_rgb_rows(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                    int32_t sw, int32_t sh, int32_t src_pitch, int32_t dst_pitch,
                                    int32_t row_first, int32_t row_end) {
  bilinear32<alpha_rule::keep>(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, 2,
                               gfx_bilinear_weights, row_first, row_end);
}

void gfx_resample_bilinear_rgb_rows_at(uint32_t* rows, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                                       int32_t sh, int32_t src_pitch, int32_t dst_pitch, int32_t row_first,
                                       int32_t row_end, const int32_t* spans, int32_t span_count) {
  // rows is already the address of row row_first, so a caller can pass a buffer that holds just
  // the band.
  bilinear32<alpha_rule::keep>(rows, dw, dh, src, sw, sh, src_pitch, dst_pitch, 2, gfx_bilinear_weights, row_first,
                               row_end, true, spans, span_count);
}

int32_t gfx_resample_bilinear_rgb_source(int32_t d, int32_t s, int32_t at) {
  // 640 samples into 320 outputs step by 130662, so output 10 stands at 1306620, in column 19. d
  // must not be 0, since step16 divides by it.
  return static_cast<int32_t>(int64_t{at} * step16(s, 2, d)) >> 16;
}

// Finds the first output whose source column is c or later by rounding (c << 16) / step up. For
// 640 into 320 and c = 20, 1310720 / 130662 rounds up to 11: output 10 reads column 19, output 11
// column 21. A return of d means that no output gets that far, as with a step of 0, where all of
// them read column 0.
int32_t gfx_resample_bilinear_rgb_first_from(int32_t d, int32_t s, int32_t c) {
  const int64_t step = step16(s, 2, d);
  if (c <= 0) return 0;
  if (step == 0) return d;
  return static_cast<int32_t>(std::min<int64_t>(d, ((int64_t{c} << 16) + step - 1) / step));
}

void gfx_resample_bilinear_rgb_rows_with(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                                         int32_t sh, int32_t row_first, int32_t row_end,
                                         const uint8_t (*table)[4]) {
  // Pitches of 0 mean packed rows on both sides. table needs 256 entries whose four weights add up
  // to at most 255, as the 16-bit sums rely on it.
  bilinear32<alpha_rule::keep>(dst, dw, dh, src, sw, sh, 0, 0, 2, table, row_first, row_end);
}

void gfx_resample_bilinear_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                int32_t sw, int32_t sh, int32_t src_pitch, int32_t dst_pitch) {
  bilinear32<alpha_rule::blend>(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, 2,
                                gfx_bilinear_weights);
}

void gfx_resample_bilinear_opaque(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                  int32_t sw, int32_t sh, int32_t src_pitch) {
  // k = 1 lets the walk come one sample nearer the far edge than k = 2 does: 640 into 320 ends at
  // column 637 instead of 636, still with a neighbour to its right.
  bilinear32<alpha_rule::opaque>(dst, dw, dh, src, sw, sh, src_pitch, 0, 1,
                                 gfx_bilinear_weights);
}

void gfx_resample_bilinear8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                            int32_t sh, int32_t src_pitch, int32_t dst_pitch) {
  gfx_resample_bilinear8_with(dst, dw, dh, src, sw, sh, src_pitch, dst_pitch, gfx_bilinear_weights);
}

void gfx_resample_bilinear8_with(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                                 int32_t sh, int32_t src_pitch, int32_t dst_pitch, const uint8_t (*table)[4]) {
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
  if (src_pitch == 0) src_pitch = sw;
  if (dst_pitch == 0) dst_pitch = dw;
  int32_t xs = step16(sw, 2, dw), ys = step16(sh, 2, dh);
  int32_t dx = sw >= 2 ? 1 : 0;
  int32_t dy = sh >= 2 ? src_pitch : 0;
  int32_t y = 0;
  for (int32_t j = 0; j < dh; ++j, y += ys, dst += dst_pitch) {
    const uint8_t* r0 = src + static_cast<int64_t>(y >> 16) * src_pitch;
    const uint8_t* r1 = r0 + dy;
    const uint8_t(*wrow)[4] = table + (((y >> 12) & 15) << 4);
    int32_t i = 0;
    // A one-column source has no right neighbour, so it stays with the scalar loop, which
    // otherwise takes up at the column the AVX2 routine returned.
    if (dx && pix_kernels.path == PIX_PATH_AVX2) i = bilinear8_row_avx2(dst, r0, r1, xs, dw, sw, wrow);
    int32_t x = i * xs;
    for (; i < dw; ++i, x += xs) {
      int32_t c = x >> 16;
      const uint8_t* w = wrow[(x >> 12) & 15];
      dst[i] = static_cast<uint8_t>(
          (r0[c] * w[0] + r0[c + dx] * w[1] + r1[c] * w[2] + r1[c + dx] * w[3]) >> 8);
    }
  }
}

void gfx_fill8_255(uint8_t* p, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  // p moves on by w after each row, so the w * h bytes must be contiguous.
  for (int32_t r = 0; r < h; ++r, p += w) std::memset(p, 255, static_cast<size_t>(w));
}
