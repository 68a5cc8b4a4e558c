// The ring blurs' AVX2 forms; they run only where the processor has AVX2.
#include <immintrin.h>

#include "posteffects/kernels/ring_blur_simd.h"

namespace {

inline __m256i load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i gather(const uint32_t* base, __m256i index) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
}
inline __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
inline __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }

// Each byte over 8, as the eighths copy holds it.
inline __m256i eighths(__m256i v) { return _mm256_and_si256(_mm256_srli_epi32(v, 3), _mm256_set1_epi8(0x1F)); }

// The smallest and the largest of eight lanes.
inline int32_t hmin(__m256i v) {
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
inline int32_t hmax(__m256i v) {
  __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}

// Eight pixels whose distances lie within this many of each other take
// their rings as plain loads, one set for each distance, rather than
// gathered.
constexpr int32_t RING_SPREAD = 3;

// Samples from the eighths copy, or from the frame itself divided as they
// are read (Divide).
template <bool Divide>
int32_t ring_luma_row(uint32_t* d, const uint32_t* f, const uint32_t* e, int64_t pitch, const int32_t* dist,
                      int32_t x0, int32_t n, int32_t y, int32_t w, int32_t h) {
  const auto at = [](__m256i v) { return Divide ? eighths(v) : v; };
  const auto load = [&at](const uint32_t* p) { return at(::load(p)); };
  const auto gather = [&at](const uint32_t* base, __m256i index) { return at(::gather(base, index)); };
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i byte = _mm256_set1_epi32(0xFF), colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i pitch8 = _mm256_set1_epi32(int32_t(pitch)), y8 = _mm256_set1_epi32(y);
  const __m256i w8 = _mm256_set1_epi32(w), h8 = _mm256_set1_epi32(h);
  int32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const int32_t x = x0 + j;
    const __m256i p = ::load(f + x);
    const __m256i s = add(add(_mm256_and_si256(p, byte), _mm256_and_si256(_mm256_srli_epi32(p, 8), byte)),
                          _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
    // Eight pixels of one brightness (most of a dark picture) share one
    // distance: no gather.
    const int32_t s0 = _mm256_cvtsi256_si32(s);
    const bool one_s = _mm256_movemask_epi8(_mm256_cmpeq_epi32(s, _mm256_set1_epi32(s0))) == -1;
    const __m256i r = one_s ? _mm256_set1_epi32(dist[s0]) : ::gather(reinterpret_cast<const uint32_t*>(dist), s);
    const int32_t r0 = _mm256_cvtsi256_si32(r);
    __m256i sum;
    // One distance for all eight (wide even areas, most of a dark picture),
    // and the sideways offsets collapsed towards an edge for all eight or
    // for none: the rings are plain loads.
    const bool left_one = x >= r0 || x + 7 < r0, right_one = x + 7 + r0 < w || x + r0 >= w;
    if (left_one && right_one &&
        (one_s || _mm256_movemask_epi8(_mm256_cmpeq_epi32(r, _mm256_set1_epi32(r0))) == -1)) {
      const int64_t dy = int64_t(r0) * pitch, up = y >= r0 ? dy : 0, dn = y + r0 < h ? dy : 0;
      const int32_t l = x >= r0 ? r0 : 0, rt = x + r0 < w ? r0 : 0;
      const uint32_t* c = e + x;
      sum = add(add(add(load(c - l), load(c + rt)), add(load(c - up), load(c - l - up))),
                add(add(load(c + rt - up), load(c - l + dn)), add(load(c + dn), load(c + rt + dn))));
    } else if (const int32_t lo = hmin(r), hi = hmax(r);
               hi - lo <= RING_SPREAD && x >= hi && x + 7 + hi < w && y >= hi && y + hi < h) {
      // A few distances and no ring near an edge (most of a picture that
      // shades smoothly): the rings of each distance as plain loads, each
      // pixel taking those of its own.
      sum = _mm256_setzero_si256();
      const uint32_t* c = e + x;
      for (int32_t d = lo; d <= hi; ++d) {
        const int64_t dy = int64_t(d) * pitch;
        const __m256i ring = add(add(add(load(c - d), load(c + d)), add(load(c - dy), load(c - d - dy))),
                                 add(add(load(c + d - dy), load(c - d + dy)), add(load(c + dy), load(c + d + dy))));
        sum = _mm256_blendv_epi8(sum, ring, _mm256_cmpeq_epi32(r, _mm256_set1_epi32(d)));
      }
    } else {
      // Each ring's offsets towards a near edge collapse to 0.
      const __m256i xs = add(_mm256_set1_epi32(x), lanes), dy = _mm256_mullo_epi32(r, pitch8);
      const __m256i l = _mm256_andnot_si256(_mm256_cmpgt_epi32(r, xs), r);
      const __m256i rt = _mm256_and_si256(_mm256_cmpgt_epi32(w8, add(xs, r)), r);
      const __m256i up = _mm256_andnot_si256(_mm256_cmpgt_epi32(r, y8), dy);
      const __m256i dn = _mm256_and_si256(_mm256_cmpgt_epi32(h8, add(y8, r)), dy);
      const __m256i xl = sub(xs, l), xr = add(xs, rt);
      sum = add(add(add(gather(e, xl), gather(e, xr)), add(gather(e, sub(xs, up)), gather(e, sub(xl, up)))),
                add(add(gather(e, sub(xr, up)), gather(e, add(xl, dn))), add(gather(e, add(xs, dn)), gather(e, add(xr, dn)))));
    }
    const __m256i keep = _mm256_andnot_si256(colour, ::load(d + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_or_si256(keep, _mm256_and_si256(sum, colour)));
  }
  return j;
}

}  // namespace

int32_t ring_luma_row_avx2(uint32_t* d, const uint32_t* f, const uint32_t* e, int64_t pitch, const int32_t* dist,
                           int32_t x0, int32_t n, int32_t y, int32_t w, int32_t h, bool divide) {
  return divide ? ring_luma_row<true>(d, f, e, pitch, dist, x0, n, y, w, h)
                : ring_luma_row<false>(d, f, e, pitch, dist, x0, n, y, w, h);
}
