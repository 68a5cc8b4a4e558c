#pragma once
// Shared pieces of the pixel kernels: extents, the walkers that run a
// kernel on the chosen path, and the SSE2 luma and colour-sum steps. Only
// the kernel files built for SSE2 include this; everything has internal
// linkage.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/kernels_ops.h"

namespace pixk {
namespace {

inline bool use_sse2() { return pix_kernels.path != PIX_PATH_SCALAR; }

inline int64_t frame_pixels() { return int64_t(gfx_width()) * gfx_height(); }
// A count of -1 stands for the whole frame.
inline int64_t count_pixels(int32_t count) { return count == -1 ? frame_pixels() : count; }
// Pixels a two-pixel kernel covers: whole steps only.
inline int64_t pair_pixels(int64_t n) { return n < 2 ? 0 : n & ~int64_t(1); }
// A two-pixel frame kernel: W / 2 steps for each of the H rows, from the start.
inline int64_t frame_pair_pixels() {
  if (gfx_width() < 2 || gfx_height() < 1) return 0;
  return int64_t(gfx_width() / 2) * 2 * gfx_height();
}

inline uint32_t load32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i select(__m128i mask, __m128i yes, __m128i no) { return blend_(mask, yes, no); }

// Byte-wise kernels: d[i] = op(a[i], b[i]) over `bytes` bytes. The AVX2 path
// does 32 bytes a step, the SSE2 path 16, and the scalar twin the rest (it
// also gets the byte's place in its pixel, 0 blue .. 3 alpha).
template <class Op>
inline void each_byte(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t bytes, const Op& op) {
  int64_t i = 0;
  if (pix_kernels.path == PIX_PATH_AVX2) i = Op::avx2(d, a, b, bytes, op);
  if (use_sse2())
    for (; i + 16 <= bytes; i += 16) store(d + i, op.many(load(a + i), load(b + i)));
  for (; i < bytes; i++) d[i] = uint8_t(op.one(a[i], b[i], int(i & 3)));
}

// Pixel-wise kernels: vop(i) does pixels i .. i + 3, sop(i) pixel i, from
// pixel `from` on (what an AVX2 form left).
template <class Scalar, class Vector>
inline void each_pixel(int64_t n, Scalar sop, Vector vop, int64_t from = 0) {
  int64_t i = from;
  if (use_sse2())
    for (; i + 4 <= n; i += 4) vop(i);
  for (; i < n; i++) sop(i);
}

// Luma: floor((B x 28 + G x 151) / 256) + floor(R x 76 / 256).
inline int luma(uint32_t p) {
  int b = p & 255, g = (p >> 8) & 255, r = (p >> 16) & 255;
  return ((b * 28 + g * 151) >> 8) + ((r * 76) >> 8);
}
// Four pixels in, four 32-bit lumas out.
inline __m128i luma4(__m128i p) {
  const __m128i w = _mm_set_epi16(0, 76, 151, 28, 0, 76, 151, 28);
  __m128i lo = _mm_srli_epi32(_mm_madd_epi16(lo16(p), w), 8);  // B28+G151, R76 of pixels 0, 1
  __m128i hi = _mm_srli_epi32(_mm_madd_epi16(hi16(p), w), 8);  // the same of pixels 2, 3
  return _mm_madd_epi16(_mm_packs_epi32(lo, hi), _mm_set1_epi16(1));
}

// B + G + R of four pixels, one 32-bit lane each.
inline __m128i colour_sum4(__m128i p) {
  const __m128i byte = _mm_set1_epi32(255);
  return _mm_add_epi32(_mm_add_epi32(_mm_and_si128(p, byte), _mm_and_si128(_mm_srli_epi32(p, 8), byte)),
                       _mm_and_si128(_mm_srli_epi32(p, 16), byte));
}

// Eight words holding each of the four 32-bit lanes' low word four times:
// lanes (v0, v1, v2, v3) give [v0 x4, v1 x4] in *lo and [v2 x4, v3 x4] in *hi.
inline void spread4(__m128i v, __m128i* lo, __m128i* hi) {
  __m128i w = _mm_packs_epi32(v, v);  // v0 v1 v2 v3 v0 v1 v2 v3
  w = _mm_unpacklo_epi16(w, w);       // v0 v0 v1 v1 v2 v2 v3 v3
  *lo = _mm_unpacklo_epi32(w, w);
  *hi = _mm_unpackhi_epi32(w, w);
}

}  // namespace
}  // namespace pixk
