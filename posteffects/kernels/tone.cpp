// Hue, negate and tile kernels.
#include "posteffects/kernels/tone.h"

#include <emmintrin.h>

#include <algorithm>

#include "gfx/picture.h"
#include "gfx/raster/div127.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"

namespace {

struct hue_phase {
  int8_t r_from, g_from, b_from;  // byte (0 B, 1 G, 2 R) each result starts from; the mix moves one on
};
// R' = M(127 - l, c) + M(l, next(c)) with c the phase's start byte for R'.
constexpr hue_phase hue_phases[3] = {{2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
// The byte that follows c in the travel R -> G -> B -> R.
constexpr int next_byte(int c) { return c == 0 ? 2 : c - 1; }

// Rows 0..127 of gfx_mul_table hold c x row / 127 unless a data file says
// otherwise; the vector path computes that product, so it runs only while
// the two rows in use hold it.
bool mul_rows_are_products(int a, int b) {
  for (int row : {a, b})
    for (int c = 0; c < 256; ++c)
      if (gfx_mul_table[row * 256 + c] != c * row / 127) return false;
  return true;
}

// Word shuffle putting, for each result byte (B', G', R'), the source byte
// the row `take` (0 keep, 1 take) multiplies; the fourth word stays.
constexpr int hue_shuffle(int phase, int take) {
  const hue_phase& ph = hue_phases[phase];
  const int from[3] = {ph.b_from, ph.g_from, ph.r_from};
  int imm = 3 << 6;
  for (int c = 0; c < 3; ++c) imm |= (take ? next_byte(from[c]) : from[c]) << (2 * c);
  return imm;
}

template <int KEEP, int TAKE>
inline __m128i hue_words(__m128i v, __m128i kk, __m128i kt) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, KEEP), KEEP);
  const __m128i b = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, TAKE), TAKE);
  return _mm_add_epi16(gfx_div127_sse2(_mm_mullo_epi16(a, kk)), gfx_div127_sse2(_mm_mullo_epi16(b, kt)));
}

// Whole groups of four pixels; returns how many were done.
template <int PHASE>
int64_t hue_rotate_sse2(uint32_t* frame, int64_t n, int l) {
  constexpr int KEEP = hue_shuffle(PHASE, 0), TAKE = hue_shuffle(PHASE, 1);
  const __m128i kk = _mm_set1_epi16(int16_t(127 - l)), kt = _mm_set1_epi16(int16_t(l));
  const __m128i zero = _mm_setzero_si128(), fourth = _mm_set1_epi32(int32_t(0xFF000000u));
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i* q = reinterpret_cast<__m128i*>(frame + i);
    const __m128i p = _mm_loadu_si128(q);
    const __m128i lo = hue_words<KEEP, TAKE>(_mm_unpacklo_epi8(p, zero), kk, kt);
    const __m128i hi = hue_words<KEEP, TAKE>(_mm_unpackhi_epi8(p, zero), kk, kt);
    const __m128i out = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(q, _mm_or_si128(_mm_andnot_si128(fourth, out), _mm_and_si128(fourth, p)));
  }
  return i;
}

}  // namespace

void hue_rotate(uint32_t* frame, int32_t level, int32_t count) {
  if (!frame || level < 0 || level > 383 || !gfx_mul_table) return;
  const int64_t n = count == -1 ? int64_t(gfx_frame_width) * gfx_frame_height : count;
  const hue_phase& ph = hue_phases[level >> 7];
  const int l = level & 127;
  const uint8_t* keep = gfx_mul_table + (127 - l) * 256;
  const uint8_t* take = gfx_mul_table + l * 256;
  const int from[3] = {ph.b_from, ph.g_from, ph.r_from};  // results for B', G', R'
  int64_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR && n >= 4 && mul_rows_are_products(127 - l, l)) {
    constexpr int64_t (*phases[3])(uint32_t*, int64_t, int) = {hue_rotate_sse2<0>, hue_rotate_sse2<1>,
                                                                hue_rotate_sse2<2>};
    i = phases[level >> 7](frame, n, l);
  }
  for (; i < n; ++i) {
    const uint32_t p = frame[i];
    uint32_t out = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const int a = from[c], b = next_byte(a);
      out |= uint32_t(uint8_t(keep[(p >> (8 * a)) & 255] + take[(p >> (8 * b)) & 255])) << (8 * c);
    }
    frame[i] = out;
  }
}

void frame_negate(uint32_t* frame) {
  if (!frame) return;
  const int64_t n = int64_t(gfx_frame_width) * gfx_frame_height;
  int64_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    const __m128i m = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
      __m128i* p = reinterpret_cast<__m128i*>(frame + i);
      _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), m));
    }
  }
  for (; i < n; ++i) frame[i] ^= 0x00FFFFFFu;
}

namespace {

// (x a + y b) >> 24 for each colour byte; the fourth byte of `keep`.
inline uint32_t seam_mix(uint32_t x, uint32_t a, uint32_t y, uint32_t b, uint32_t keep) {
  uint32_t out = keep & 0xFF000000u;
  for (int c = 0; c < 24; c += 8)
    out |= uint32_t((uint64_t((x >> c) & 255) * a + uint64_t((y >> c) & 255) * b) >> 24) << c;
  return out;
}

}  // namespace

void tile_seam_blend(uint32_t* frame, int32_t n) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  n = std::min({n, w, h});
  if (!frame || n < 1) return;
  const uint32_t step = 16711680u / uint32_t(n);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = frame + int64_t(y) * w;
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t a = 16711680u - uint32_t(k) * step, b = uint32_t(k) * step;
      uint32_t &l = row[k], &r = row[w - 1 - k];
      r = seam_mix(l, a, r, b, r);
      l = seam_mix(r, a, l, b, l);
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t a = 16711680u - uint32_t(k) * step, b = uint32_t(k) * step;
    uint32_t* top = frame + int64_t(k) * w;
    uint32_t* bottom = frame + int64_t(h - 1 - k) * w;
    for (int32_t x = 0; x < w; ++x) {
      top[x] = seam_mix(top[x], b, bottom[x], a, top[x]);
      bottom[x] = seam_mix(top[x], a, bottom[x], b, bottom[x]);
    }
  }
}
