// The 32-byte forms of the byte-wise kernel ops. Only this file is built for
// AVX2; the kernels call it only when the processor has AVX2.
#include <immintrin.h>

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

}  // namespace pixk
