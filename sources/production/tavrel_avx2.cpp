// The logo's fire step eight pixels a step: the SSE2 step's 16-bit sums in
// each 128-bit lane, so both give the same bytes. Built for AVX2; runs only
// where the processor has it.
#include <immintrin.h>

#include "sources/production/tavrel.h"

int32_t logo_fire_row_avx2(uint32_t* above, const uint32_t* row, const uint32_t* below, int32_t x, int32_t w) {
  const __m256i zero = _mm256_setzero_si256();
  auto lo = [&](__m256i v) { return _mm256_unpacklo_epi8(v, zero); };
  auto hi = [&](__m256i v) { return _mm256_unpackhi_epi8(v, zero); };
  auto ld = [](const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
  auto sum = [](__m256i a, __m256i b, __m256i c, __m256i d, __m256i e) {
    const __m256i twice = _mm256_slli_epi16(_mm256_add_epi16(_mm256_add_epi16(c, d), e), 1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a, b), twice), 3);
  };
  for (; x + 8 <= w - 1; x += 8) {
    const __m256i l = ld(row + x - 1), r = ld(row + x + 1);
    const __m256i bl = ld(below + x - 1), bc = ld(below + x), br = ld(below + x + 1);
    const __m256i s_lo = sum(lo(l), lo(r), lo(bl), lo(bc), lo(br));
    const __m256i s_hi = sum(hi(l), hi(r), hi(bl), hi(bc), hi(br));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(above + x), _mm256_packus_epi16(s_lo, s_hi));
  }
  return x;
}

int64_t logo_mix_twice_avx2(uint32_t* dst, const uint32_t* x, const uint32_t* s1, const uint32_t* s2, int64_t n) {
  const __m256i zero = _mm256_setzero_si256(), k = _mm256_set1_epi16(127);
  auto ld = [](const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
  // s + floor(v x 127 / 128), saturated, byte for byte.
  auto mix = [&](__m256i s, __m256i v) {
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), k), 7);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), k), 7);
    return _mm256_adds_epu8(s, _mm256_packus_epi16(lo, hi));
  };
  int64_t i = 0;
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), mix(ld(s2 + i), mix(ld(s1 + i), ld(x + i))));
  return i;
}

int64_t logo_mix_four_avx2(uint32_t* out, const uint32_t* fire, const uint32_t* s, const uint32_t* g,
                           const uint32_t* l, int64_t n) {
  const __m256i one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
  const __m256i fourth = _mm256_set1_epi32(int32_t(0xFF000000u));
  auto ld = [](const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
  // a + floor(v x 127 / 128), saturated: v less 1 when above 0, less 1 more
  // when above 128 (u = v - 1 then has its top bit set).
  auto mix = [&](__m256i a, __m256i v) {
    const __m256i u = _mm256_subs_epu8(v, one);
    return _mm256_adds_epu8(a, _mm256_add_epi8(u, _mm256_cmpgt_epi8(zero, u)));
  };
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = ld(s + i);
    const __m256i gv = g ? ld(g + i) : _mm256_and_si256(sv, fourth);
    const __m256i c = mix(l ? ld(l + i) : zero, mix(gv, mix(sv, mix(sv, ld(fire + i)))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), c);
  }
  return i;
}
