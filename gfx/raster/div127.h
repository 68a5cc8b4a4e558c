#pragma once
// floor(x / 127) in each unsigned 16-bit lane, for the colour products done
// without the multiplication table (a byte times a weight of up to 128):
// the high half of x x 33027, shifted down 6, is (x x 33027) >> 22, which
// is x / 127 for every x in 0..33653 (255 x 128 = 32640 is the most a
// product reaches); 33654 is the first it misses.
#include <immintrin.h>

inline __m128i gfx_div127_sse2(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(33027))), 6);
}

// Called only from code built for AVX2 (a file built with -mavx2 or a
// function of that target); anywhere else the compiler refuses it.
__attribute__((target("avx2"), always_inline)) inline __m256i gfx_div127_avx2(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(33027))), 6);
}
