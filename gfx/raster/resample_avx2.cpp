// The bilinear resampler eight pixels a round: two pixels' neighbour terms
// in one register, one pixel to a 128-bit lane, with the SSE2 step's 16-bit
// products and sums, so both paths give the same bytes.
#include "gfx/raster/resample_avx2.h"

#include <immintrin.h>

namespace {

template <int Alpha>
int32_t row(uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int32_t x, int32_t xs, int32_t dw, int32_t krow,
            const __m128i* top, const __m128i* bottom) {
  // The eight 16-bit products of pixel a in the low lane and of pixel b in
  // the high one, top and bottom rows added.
  auto terms = [&](int32_t xa, int32_t xb) {
    auto pair = [](const uint32_t* r, int32_t xa, int32_t xb) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + (xa >> 16)));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + (xb >> 16)));
      return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
    };
    const int ka = krow | ((xa >> 12) & 15), kb = krow | ((xb >> 12) & 15);
    const __m256i wt = _mm256_inserti128_si256(_mm256_castsi128_si256(top[ka]), top[kb], 1);
    const __m256i wb = _mm256_inserti128_si256(_mm256_castsi128_si256(bottom[ka]), bottom[kb], 1);
    return _mm256_add_epi16(_mm256_mullo_epi16(pair(r0, xa, xb), wt), _mm256_mullo_epi16(pair(r1, xa, xb), wb));
  };
  // Left and right neighbours summed: pixels (0, 2) in the low lane and
  // (1, 3) in the high one.
  auto four = [&](int32_t x0) {
    const __m256i t01 = terms(x0, x0 + xs), t23 = terms(x0 + 2 * xs, x0 + 3 * xs);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(t01, t23), _mm256_unpackhi_epi64(t01, t23)), 8);
  };
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i rgb_mask = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i alpha_ff = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= dw; i += 8, x += 8 * xs) {
    __m256i v = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(four(x), four(x + 4 * xs)), order);
    auto* out = reinterpret_cast<__m256i*>(dst + i);
    if (Alpha == 0) v = _mm256_or_si256(_mm256_and_si256(v, rgb_mask), _mm256_andnot_si256(rgb_mask, _mm256_loadu_si256(out)));
    if (Alpha == 2) v = _mm256_or_si256(v, alpha_ff);
    _mm256_storeu_si256(out, v);
  }
  return i;
}

}  // namespace

int32_t bilinear_row_avx2(uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int32_t x, int32_t xs,
                          int32_t dw, int32_t krow, const __m128i* top, const __m128i* bottom, int alpha) {
  if (alpha == 0) return row<0>(dst, r0, r1, x, xs, dw, krow, top, bottom);
  if (alpha == 1) return row<1>(dst, r0, r1, x, xs, dw, krow, top, bottom);
  return row<2>(dst, r0, r1, x, xs, dw, krow, top, bottom);
}

int32_t bilinear8_row_avx2(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t xs, int32_t dw, int32_t sw,
                           const uint8_t (*wrow)[4]) {
  // The row's weights as four tables of sixteen bytes, one per neighbour,
  // looked up by each pixel's weight index.
  alignas(16) uint8_t table[4][16];
  for (int k = 0; k < 16; ++k)
    for (int n = 0; n < 4; ++n) table[n][k] = wrow[k][n];
  const __m128i w_tl = _mm_load_si128(reinterpret_cast<const __m128i*>(table[0]));
  const __m128i w_tr = _mm_load_si128(reinterpret_cast<const __m128i*>(table[1]));
  const __m128i w_bl = _mm_load_si128(reinterpret_cast<const __m128i*>(table[2]));
  const __m128i w_br = _mm_load_si128(reinterpret_cast<const __m128i*>(table[3]));
  const __m256i lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(xs));
  const __m256i fifteen = _mm256_set1_epi32(15);
  const __m128i one = _mm_set1_epi8(1);
  // Sixteen 32-bit values to sixteen bytes, in order.
  auto bytes16 = [](__m256i lo, __m256i hi) {
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
    const __m128i w0 = _mm256_castsi256_si128(words), w1 = _mm256_extracti128_si256(words, 1);
    return _mm_packus_epi16(w0, w1);
  };
  auto wide = [](__m128i v) { return _mm256_cvtepu8_epi16(v); };
  int32_t i = 0;
  // Sixteen pixels a round while their columns and right neighbours lie in
  // the sixteen bytes read from the round's first column.
  for (; i + 16 <= dw; i += 16) {
    const int32_t x = i * xs, c = x >> 16;
    if (c + 16 > sw || (((int64_t(i) + 15) * xs) >> 16) - c > 14) break;
    const __m256i x0 = _mm256_add_epi32(_mm256_set1_epi32(x), lanes);
    const __m256i x1 = _mm256_add_epi32(x0, _mm256_set1_epi32(8 * xs));
    const __m256i base = _mm256_set1_epi32(c);
    const __m128i col = bytes16(_mm256_sub_epi32(_mm256_srli_epi32(x0, 16), base),
                                _mm256_sub_epi32(_mm256_srli_epi32(x1, 16), base));
    const __m128i k = bytes16(_mm256_and_si256(_mm256_srli_epi32(x0, 12), fifteen),
                              _mm256_and_si256(_mm256_srli_epi32(x1, 12), fifteen));
    const __m128i right = _mm_add_epi8(col, one);
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + c));
    const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + c));
    const __m256i sum = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(wide(_mm_shuffle_epi8(top, col)), wide(_mm_shuffle_epi8(w_tl, k))),
                         _mm256_mullo_epi16(wide(_mm_shuffle_epi8(top, right)), wide(_mm_shuffle_epi8(w_tr, k)))),
        _mm256_add_epi16(_mm256_mullo_epi16(wide(_mm_shuffle_epi8(bottom, col)), wide(_mm_shuffle_epi8(w_bl, k))),
                         _mm256_mullo_epi16(wide(_mm_shuffle_epi8(bottom, right)), wide(_mm_shuffle_epi8(w_br, k)))));
    const __m256i out = _mm256_srli_epi16(sum, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1)));
  }
  return i;
}
