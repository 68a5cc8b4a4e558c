// The logo's last step (the key bytes of the upscaled rows and the cut and
// outline of a row) eight and 32 pixels a step, the same bytes as the SSE2
// and scalar twins in tavrel.cpp. Built for AVX2; runs only where the
// processor has it.
#include <immintrin.h>

#include "sources/production/tavrel.h"

int32_t logo_keys_avx2(uint8_t* key, const uint32_t* u, int32_t n, int32_t t) {
  // b + g + r of each pixel: byte pairs summed with weights 1, 1 and 1, 0
  // (the fourth byte left out), then the two halves.
  const __m256i pick = _mm256_set1_epi32(0x00010101), one = _mm256_set1_epi16(1), tv = _mm256_set1_epi32(t);
  auto keyed = [&](int32_t at) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + at));
    return _mm256_cmpgt_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(p, pick), one), tv);
  };
  // The packs work within 128-bit lanes: the permute puts the four groups'
  // bytes back in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int32_t x = 0;
  for (; x + 32 <= n; x += 32) {
    const __m256i lo = _mm256_packs_epi32(keyed(x), keyed(x + 8)),
                  hi = _mm256_packs_epi32(keyed(x + 16), keyed(x + 24));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(key + x),
                        _mm256_permutevar8x32_epi32(_mm256_packs_epi16(lo, hi), order));
  }
  return x;
}

int32_t logo_cut_row_avx2(uint32_t* dst, const uint32_t* u, const uint32_t* fourth, const uint8_t* key, int32_t w,
                          uint8_t outline) {
  auto ld = [](const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); };
  const __m256i on = _mm256_set1_epi8(char(outline)), rgb = _mm256_set1_epi32(0x00FFFFFF);
  int32_t x = 0;
  for (; x + 32 <= w; x += 32) {
    const __m256i k = ld(key + x);
    const __m256i nb = _mm256_and_si256(_mm256_or_si256(_mm256_or_si256(ld(key + x - 1), ld(key + x + 1)),
                                                        _mm256_or_si256(ld(key + x - w), ld(key + x + w))),
                                        on);
    // Most of the frame is neither keyed nor next to a keyed pixel.
    if (_mm256_testz_si256(_mm256_or_si256(k, nb), _mm256_or_si256(k, nb))) continue;
    for (int g = 0; g < 4; ++g) {
      // Each key byte of the group of eight, sign-extended over its pixel.
      const __m256i km = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(key + x + 8 * g)));
      const __m128i ng = g < 2 ? _mm256_castsi256_si128(nb) : _mm256_extracti128_si256(nb, 1);
      const __m256i nm = _mm256_cvtepi8_epi32(g & 1 ? _mm_srli_si128(ng, 8) : ng);
      auto* out = reinterpret_cast<__m256i*>(dst + x + 8 * g);
      const __m256i cut =
          _mm256_or_si256(_mm256_and_si256(ld(u + x + 8 * g), rgb), _mm256_andnot_si256(rgb, ld(fourth + x + 8 * g)));
      _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_andnot_si256(nm, ld(out)), cut, km));
    }
  }
  return x;
}
