// The colour step's table mapping eight pixels a step through gathers; the
// same words as the scalar twin in colour.cpp. Built with -mavx2.
#include "mixer/finish/colour_avx2.h"

#include <immintrin.h>

int64_t colour_map_avx2(uint32_t* dst, const uint32_t* src, const uint32_t (*words)[256], int64_t count) {
  const __m256i byte = _mm256_set1_epi32(255), top = _mm256_set1_epi32(int32_t(0xFF000000u));
  const int* t0 = reinterpret_cast<const int*>(words[0]);
  const int* t1 = reinterpret_cast<const int*>(words[1]);
  const int* t2 = reinterpret_cast<const int*>(words[2]);
  int64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b = _mm256_i32gather_epi32(t0, _mm256_and_si256(p, byte), 4);
    const __m256i g = _mm256_i32gather_epi32(t1, _mm256_and_si256(_mm256_srli_epi32(p, 8), byte), 4);
    const __m256i r = _mm256_i32gather_epi32(t2, _mm256_and_si256(_mm256_srli_epi32(p, 16), byte), 4);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_or_si256(_mm256_or_si256(b, g), _mm256_or_si256(r, _mm256_and_si256(d, top))));
  }
  return i;
}
