// The ring blurs' AVX2 forms; they run only where the processor has AVX2.
#include <immintrin.h>

#include "posteffects/kernels/ring_blur_simd.h"

namespace {

inline __m256i load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i gather(const uint32_t* base, __m256i index) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
}

}  // namespace

int32_t ring_luma_run_avx2(uint32_t* d, const uint32_t* f, const uint32_t* e, int64_t pitch, const int32_t* dist,
                           int32_t n) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i byte = _mm256_set1_epi32(0xFF), colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i pitch8 = _mm256_set1_epi32(int32_t(pitch));
  int32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i p = load(f + j);
    const __m256i s = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(p, byte),
                                                        _mm256_and_si256(_mm256_srli_epi32(p, 8), byte)),
                                       _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
    const __m256i r = gather(reinterpret_cast<const uint32_t*>(dist), s);
    const uint32_t* c = e + j;
    __m256i sum;
    const __m256i first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(r));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(r, first)) == -1) {
      // One distance for all eight (wide even areas, most of a dark
      // picture): the rings are plain loads.
      const int64_t dx = _mm256_cvtsi256_si32(r), dy = dx * pitch;
      const uint32_t *up = c - dy, *dn = c + dy;
      sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(load(up - dx), load(up)),
                                              _mm256_add_epi32(load(up + dx), load(c - dx))),
                             _mm256_add_epi32(_mm256_add_epi32(load(c + dx), load(dn - dx)),
                                              _mm256_add_epi32(load(dn), load(dn + dx))));
    } else {
      const __m256i dy = _mm256_mullo_epi32(r, pitch8);
      const __m256i up = _mm256_sub_epi32(lanes, dy), dn = _mm256_add_epi32(lanes, dy);
      sum = _mm256_add_epi32(
          _mm256_add_epi32(_mm256_add_epi32(gather(c, _mm256_sub_epi32(up, r)), gather(c, up)),
                           _mm256_add_epi32(gather(c, _mm256_add_epi32(up, r)), gather(c, _mm256_sub_epi32(lanes, r)))),
          _mm256_add_epi32(_mm256_add_epi32(gather(c, _mm256_add_epi32(lanes, r)), gather(c, _mm256_sub_epi32(dn, r))),
                           _mm256_add_epi32(gather(c, dn), gather(c, _mm256_add_epi32(dn, r)))));
    }
    const __m256i keep = _mm256_andnot_si256(colour, load(d + j));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_or_si256(keep, _mm256_and_si256(sum, colour)));
  }
  return j;
}
