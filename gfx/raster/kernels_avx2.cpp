// The 32-byte forms of the byte-wise kernel ops. Only this file is built for
// AVX2; the kernels call it only when the processor has AVX2.
#include <immintrin.h>

#include <cstring>

#include "gfx/raster/kernels_ops.h"

namespace pixk {

namespace {

template <class Op>
int64_t run_many(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t bytes, const byte_args& x) {
  const Op op{x};
  int64_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), op.many(va, vb));
  }
  return i;
}

}  // namespace

#define PIXK_DEFINE_RUNNER(name)                                                                   \
  int64_t avx2_##name(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t bytes, const byte_args& x) { \
    return run_many<op_##name>(d, a, b, bytes, x);                                                 \
  }
PIXK_AVX2_RUNNERS(PIXK_DEFINE_RUNNER)
#undef PIXK_DEFINE_RUNNER

int64_t avx2_mask(uint8_t* d, const uint8_t* src, const uint8_t* mask, const uint8_t* lut, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t m;
    std::memcpy(&m, mask + i, 8);
    uint64_t f = 0;
    for (int k = 0; k < 8; k++) f |= uint64_t(lut[(m >> (8 * k)) & 255]) << (8 * k);
    // Eight factors, each in both 16-bit halves of its pixel's lane.
    __m256i e = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(f)));
    e = _mm256_or_si256(e, _mm256_slli_epi32(e, 16));
    __m256i* out = reinterpret_cast<__m256i*>(d + i * 4);
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    _mm256_storeu_si256(out, fade_bytes(_mm256_loadu_si256(out), s, _mm256_unpacklo_epi32(e, e),
                                        _mm256_unpackhi_epi32(e, e)));
  }
  return i;
}

int64_t avx2_lumakey(uint8_t* d, const uint32_t* src, const uint32_t* key, int64_t n) {
  const __m256i byte = _mm256_set1_epi32(255);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_and_si256(s, byte), _mm256_and_si256(_mm256_srli_epi32(s, 8), byte)),
        _mm256_and_si256(_mm256_srli_epi32(s, 16), byte));
    const __m256i e = _mm256_i32gather_epi32(reinterpret_cast<const int*>(key), sum, 4);
    __m256i* out = reinterpret_cast<__m256i*>(d + i * 4);
    // Within each 128-bit lane: pixels 0, 1 take the low words, 2, 3 the high.
    _mm256_storeu_si256(out, fade_bytes(_mm256_loadu_si256(out), s, _mm256_unpacklo_epi32(e, e),
                                        _mm256_unpackhi_epi32(e, e)));
  }
  return i;
}

int64_t avx2_displace_row(uint32_t* out, const uint32_t* src, const uint32_t* map, int32_t y, int32_t w,
                          int32_t h, int32_t s) {
  const __m256i byte = _mm256_set1_epi32(255), sv = _mm256_set1_epi32(s);
  const __m256i xmax = _mm256_set1_epi32(w - 1), ymax = _mm256_set1_epi32(h - 1);
  const __m256i wv = _mm256_set1_epi32(w), yv = _mm256_set1_epi32(y);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int64_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + x));
    const __m256i b = _mm256_and_si256(m, byte), g = _mm256_and_si256(_mm256_srli_epi32(m, 8), byte);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(m, 16), byte);
    // The products keep their low 16 bits: the high words multiply zeros.
    const __m256i dx = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(b, g), sv), 9);
    const __m256i dy = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(g, r), sv), 9);
    const __m256i xs = _mm256_min_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(x)), steps), dx), xmax);
    const __m256i ys = _mm256_min_epi32(_mm256_add_epi32(yv, dy), ymax);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(ys, wv), xs);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), at, 4));
  }
  return x;
}

}  // namespace pixk
