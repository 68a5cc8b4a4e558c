#pragma once
// The weighted blend of the table-driven modes (alfa, the luma keys' rgb
// variants, lumashade): each colour byte becomes mul[127 - k][a] + mul[k][b]
// (or mul[127 - k][a] alone), mul the graphics library's product table,
// k 0..127 per pixel or per channel; the alpha byte of a is kept.
//
// The scalar twin reads the table. The SSE2 path computes the same bytes as
// floor(v x r / 127), which is what the table holds; it runs only while the
// loaded table has exactly those rows (mix_simd_ok).
#include <emmintrin.h>

#include <cstdint>

#include "gfx/raster/div127.h"
#include "gfx/tables.h"

// A vector path is chosen (AVX2 runs these on SSE2) and the product table rows 0..127 are
// floor(v x r / 127). The table is checked once per table address.
bool mix_simd_ok();

namespace kblend {

constexpr uint32_t RGB = 0x00FFFFFF;

inline uint8_t mul(int r, int v) { return gfx_mul_table[r * 256 + v]; }

// One pixel; k0, k1, k2 weight blue, green, red.
inline uint32_t blend1(uint32_t a, uint32_t b, int k0, int k1, int k2, bool with_b) {
  const int k[3] = {k0, k1, k2};
  uint32_t out = a & ~RGB;
  for (int c = 0; c < 3; ++c) {
    const int av = (a >> (8 * c)) & 255, bv = (b >> (8 * c)) & 255;
    int v = mul(127 - k[c], av) + (with_b ? mul(k[c], bv) : 0);
    if (v > 255) v = 255;
    out |= static_cast<uint32_t>(v) << (8 * c);
  }
  return out;
}

// Four pixels; klo holds the weights of pixels 0 and 1 (one 16-bit lane per
// byte), khi those of pixels 2 and 3.
inline __m128i blend4(__m128i a, __m128i b, __m128i klo, __m128i khi, bool with_b) {
  const __m128i z = _mm_setzero_si128(), c127 = _mm_set1_epi16(127);
  const __m128i alo = _mm_unpacklo_epi8(a, z), ahi = _mm_unpackhi_epi8(a, z);
  __m128i lo = gfx_div127_sse2(_mm_mullo_epi16(alo, _mm_sub_epi16(c127, klo)));
  __m128i hi = gfx_div127_sse2(_mm_mullo_epi16(ahi, _mm_sub_epi16(c127, khi)));
  if (with_b) {
    lo = _mm_add_epi16(lo, gfx_div127_sse2(_mm_mullo_epi16(_mm_unpacklo_epi8(b, z), klo)));
    hi = _mm_add_epi16(hi, gfx_div127_sse2(_mm_mullo_epi16(_mm_unpackhi_epi8(b, z), khi)));
  }
  const __m128i rgb = _mm_set1_epi32(static_cast<int32_t>(RGB));
  return _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), rgb), _mm_andnot_si128(rgb, a));
}

// Weights of four pixels, one 32-bit lane each, spread over every byte lane
// of the two halves blend4 takes.
inline void spread(__m128i k32, __m128i* klo, __m128i* khi) {
  const __m128i k16 = _mm_packs_epi32(k32, k32);    // k0 k1 k2 k3 k0 k1 k2 k3
  const __m128i kk = _mm_unpacklo_epi16(k16, k16);  // k0 k0 k1 k1 k2 k2 k3 k3
  *klo = _mm_unpacklo_epi32(kk, kk);
  *khi = _mm_unpackhi_epi32(kk, kk);
}

inline __m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Brightness r + g + b of four pixels, one 32-bit lane each.
inline __m128i sum3(__m128i p) {
  const __m128i m = _mm_set1_epi32(255);
  return _mm_add_epi32(_mm_add_epi32(_mm_and_si128(p, m), _mm_and_si128(_mm_srli_epi32(p, 8), m)),
                       _mm_and_si128(_mm_srli_epi32(p, 16), m));
}
inline int sum3(uint32_t p) { return (p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255); }

}  // namespace kblend
