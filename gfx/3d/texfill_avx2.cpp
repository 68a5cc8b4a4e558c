// The textured spans' AVX2 form; it runs only where the processor has AVX2.
#include <immintrin.h>

#include "gfx/3d/texfill_simd.h"

int32_t tex_span_avx2(uint32_t* dst, uint32_t* const* rows, int32_t x, int32_t stop, tex_walk* walk, int32_t c0,
                      int32_t c1, int32_t r0, int32_t r1) {
  const __m256d lo = _mm256_setr_pd(c0, r0, c0, r0), hi = _mm256_setr_pd(c1, r1, c1, r1);
  double u = walk->u, v = walk->v, w = walk->w;
  const double du = walk->du, dv = walk->dv, dw = walk->dw;
  for (; x + 2 <= stop; x += 2) {
    const double u1 = u + du, v1 = v + dv, w1 = w + dw;
    // Both quotients of both pixels in one division; each lane is rounded
    // as the lone division would be.
    const __m256d q = _mm256_div_pd(_mm256_setr_pd(u, v, u1, v1), _mm256_setr_pd(w, w, w1, w1));
    const __m256d held = _mm256_blendv_pd(lo, _mm256_blendv_pd(q, hi, _mm256_cmp_pd(q, hi, _CMP_GE_OQ)),
                                          _mm256_cmp_pd(q, lo, _CMP_GE_OQ));
    alignas(16) int32_t t[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), _mm256_cvttpd_epi32(held));
    dst[x] = rows[t[1]][t[0]];
    dst[x + 1] = rows[t[3]][t[2]];
    u = u1 + du;
    v = v1 + dv;
    w = w1 + dw;
  }
  *walk = tex_walk{u, v, w, du, dv, dw};
  return x;
}
