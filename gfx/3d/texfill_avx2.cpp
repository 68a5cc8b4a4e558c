// The textured spans' AVX2 form; it runs only where the processor has AVX2.
#include <immintrin.h>

#include <algorithm>

#include "gfx/3d/texfill_simd.h"

int32_t tex_span_avx2(uint32_t* dst, uint32_t* const* rows, int32_t x, int32_t stop, tex_walk* walk, int32_t c0,
                      int32_t c1, int32_t r0, int32_t r1) {
  const __m256d lo = _mm256_setr_pd(c0, r0, c0, r0), hi = _mm256_setr_pd(c1, r1, c1, r1);
  const double du = walk->du, dv = walk->dv, dw = walk->dw;
  if (x >= stop) return x;
  // Two pixels side by side: (u, v, u1, v1) over (w, w, w1, w1). Each lane
  // steps by its own value twice a round, so it holds the sum the plain
  // loop reaches one step a pixel, rounded the same way.
  const __m256d d = _mm256_setr_pd(du, dv, du, dv), dd = _mm256_set1_pd(dw);
  __m256d p = _mm256_setr_pd(walk->u, walk->v, walk->u + du, walk->v + dv);
  __m256d q = _mm256_setr_pd(walk->w, walk->w, walk->w + dw, walk->w + dw);
  // Both quotients of both pixels in one division; each lane is rounded as
  // the lone division would be.
  const auto texels = [&](__m256d t) {
    const __m256d held = _mm256_blendv_pd(lo, _mm256_blendv_pd(t, hi, _mm256_cmp_pd(t, hi, _CMP_GE_OQ)),
                                          _mm256_cmp_pd(t, lo, _CMP_GE_OQ));
    return _mm256_cvttpd_epi32(held);
  };
  for (; x + 2 <= stop; x += 2) {
    const __m128i k = texels(_mm256_div_pd(p, q));
    dst[x] = rows[_mm_extract_epi32(k, 1)][_mm_cvtsi128_si32(k)];
    dst[x + 1] = rows[_mm_extract_epi32(k, 3)][_mm_extract_epi32(k, 2)];
    p = _mm256_add_pd(_mm256_add_pd(p, d), d);
    q = _mm256_add_pd(_mm256_add_pd(q, dd), dd);
  }
  __m128d uv = _mm256_castpd256_pd128(p), w = _mm256_castpd256_pd128(q);
  if (x < stop) {
    // A last odd pixel is the pair's first; the second lanes hold the
    // values one step on, at stop.
    const __m128i k = texels(_mm256_div_pd(p, q));
    dst[x++] = rows[_mm_extract_epi32(k, 1)][_mm_cvtsi128_si32(k)];
    uv = _mm256_extractf128_pd(p, 1);
    w = _mm256_extractf128_pd(q, 1);
  }
  *walk = tex_walk{_mm_cvtsd_f64(uv), _mm_cvtsd_f64(_mm_unpackhi_pd(uv, uv)), _mm_cvtsd_f64(w), du, dv, dw};
  return x;
}

int32_t tex_span_flat_avx2(uint32_t* dst, uint32_t* const* rows, int32_t x, int32_t stop, double* u, double* v,
                           double du, double dv, int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
  const __m256d lo = _mm256_setr_pd(c0, r0, c0, r0), hi = _mm256_setr_pd(c1, r1, c1, r1);
  const auto held = [lo, hi](__m256d q) {
    return _mm256_cvttpd_epi32(_mm256_blendv_pd(lo, _mm256_blendv_pd(q, hi, _mm256_cmp_pd(q, hi, _CMP_GE_OQ)),
                                                _mm256_cmp_pd(q, lo, _CMP_GE_OQ)));
  };
  // u and v side by side: one addition steps both, each lane rounded as
  // its lone addition would be.
  const __m128d d = _mm_setr_pd(du, dv);
  __m128d p0 = _mm_setr_pd(*u, *v);
  for (; x + 4 <= stop; x += 4) {
    const __m128d p1 = _mm_add_pd(p0, d), p2 = _mm_add_pd(p1, d), p3 = _mm_add_pd(p2, d);
    const __m128i a = held(_mm256_setr_m128d(p0, p1)), b = held(_mm256_setr_m128d(p2, p3));
    p0 = _mm_add_pd(p3, d);
    uint32_t* out = dst + x;
    out[0] = rows[_mm_extract_epi32(a, 1)][_mm_cvtsi128_si32(a)];
    out[1] = rows[_mm_extract_epi32(a, 3)][_mm_extract_epi32(a, 2)];
    out[2] = rows[_mm_extract_epi32(b, 1)][_mm_cvtsi128_si32(b)];
    out[3] = rows[_mm_extract_epi32(b, 3)][_mm_extract_epi32(b, 2)];
  }
  // The last one to three pixels the same way.
  if (const int32_t m = stop - x; m > 0) {
    const __m128d p1 = _mm_add_pd(p0, d), p2 = _mm_add_pd(p1, d);
    const __m128i a = held(_mm256_setr_m128d(p0, p1)), b = held(_mm256_setr_m128d(p2, p2));
    uint32_t* out = dst + x;
    out[0] = rows[_mm_extract_epi32(a, 1)][_mm_cvtsi128_si32(a)];
    if (m > 1) out[1] = rows[_mm_extract_epi32(a, 3)][_mm_extract_epi32(a, 2)];
    if (m > 2) out[2] = rows[_mm_extract_epi32(b, 1)][_mm_cvtsi128_si32(b)];
    p0 = m == 1 ? p1 : m == 2 ? p2 : _mm_add_pd(p2, d);
    x = stop;
  }
  *u = _mm_cvtsd_f64(p0);
  *v = _mm_cvtsd_f64(_mm_unpackhi_pd(p0, p0));
  return x;
}

void tex_span_pair_avx2(uint32_t* dst0, int32_t x0, int32_t stop0, tex_walk* walk0, uint32_t* dst1, int32_t x1,
                        int32_t stop1, tex_walk* walk1, uint32_t* const* rows, int32_t c0, int32_t c1, int32_t r0,
                        int32_t r1) {
  // The pairs both spans have, side by side: the two walks are apart, so
  // one's additions and division wait on nothing of the other's.
  const int32_t n = std::max(std::min(stop0 - x0, stop1 - x1), 0) & ~1;
  if (n > 0) {
    const __m256d lo = _mm256_setr_pd(c0, r0, c0, r0), hi = _mm256_setr_pd(c1, r1, c1, r1);
    const auto texels = [&](__m256d t) {
      const __m256d held = _mm256_blendv_pd(lo, _mm256_blendv_pd(t, hi, _mm256_cmp_pd(t, hi, _CMP_GE_OQ)),
                                            _mm256_cmp_pd(t, lo, _CMP_GE_OQ));
      return _mm256_cvttpd_epi32(held);
    };
    const tex_walk a = *walk0, b = *walk1;
    const __m256d da = _mm256_setr_pd(a.du, a.dv, a.du, a.dv), dda = _mm256_set1_pd(a.dw);
    const __m256d db = _mm256_setr_pd(b.du, b.dv, b.du, b.dv), ddb = _mm256_set1_pd(b.dw);
    __m256d pa = _mm256_setr_pd(a.u, a.v, a.u + a.du, a.v + a.dv);
    __m256d qa = _mm256_setr_pd(a.w, a.w, a.w + a.dw, a.w + a.dw);
    __m256d pb = _mm256_setr_pd(b.u, b.v, b.u + b.du, b.v + b.dv);
    __m256d qb = _mm256_setr_pd(b.w, b.w, b.w + b.dw, b.w + b.dw);
    uint32_t* out0 = dst0 + x0;
    uint32_t* out1 = dst1 + x1;
    for (int32_t k = 0; k < n; k += 2) {
      const __m128i ka = texels(_mm256_div_pd(pa, qa));
      const __m128i kb = texels(_mm256_div_pd(pb, qb));
      out0[k] = rows[_mm_extract_epi32(ka, 1)][_mm_cvtsi128_si32(ka)];
      out0[k + 1] = rows[_mm_extract_epi32(ka, 3)][_mm_extract_epi32(ka, 2)];
      out1[k] = rows[_mm_extract_epi32(kb, 1)][_mm_cvtsi128_si32(kb)];
      out1[k + 1] = rows[_mm_extract_epi32(kb, 3)][_mm_extract_epi32(kb, 2)];
      pa = _mm256_add_pd(_mm256_add_pd(pa, da), da);
      qa = _mm256_add_pd(_mm256_add_pd(qa, dda), dda);
      pb = _mm256_add_pd(_mm256_add_pd(pb, db), db);
      qb = _mm256_add_pd(_mm256_add_pd(qb, ddb), ddb);
    }
    const auto walk_at = [](__m256d p, __m256d q, const tex_walk& w) {
      const __m128d uv = _mm256_castpd256_pd128(p);
      return tex_walk{_mm_cvtsd_f64(uv), _mm_cvtsd_f64(_mm_unpackhi_pd(uv, uv)), _mm256_cvtsd_f64(q), w.du, w.dv, w.dw};
    };
    *walk0 = walk_at(pa, qa, a);
    *walk1 = walk_at(pb, qb, b);
    x0 += n;
    x1 += n;
  }
  tex_span_avx2(dst0, rows, x0, stop0, walk0, c0, c1, r0, r1);
  tex_span_avx2(dst1, rows, x1, stop1, walk1, c0, c1, r0, r1);
}
