// AVX2 words for the shared YUV kernel: sixteen pixels a step. Built with
// -mavx2.
#include "sources/media/capture/convert_avx2.h"

#include <immintrin.h>

#include "sources/media/capture/convert_kernel.h"

namespace {

// Supplies the AVX2 operations that yuv_kernel is built from, plus a separate 24-bit RGB loop that
// does not use the kernel. The three functions at the end are the way in from convert.cpp: each
// works in whole vector steps from the start of its input and returns the count done, leaving the
// tail to the caller. Most operations act on two 128-bit lanes separately, so pixel order is
// restored in store_keep. No state is kept between calls.
struct v256 {
  using T = __m256i;
  static constexpr int PX = 16;
  static T zero() { return _mm256_setzero_si256(); }
  // The uint16_t cast stops a negative a from sign-extending over b's half of the lane. pairs(1,
  // -1) gives 0xFFFF0001.
  static T pairs(int16_t a, int16_t b) { return _mm256_set1_epi32(int32_t(uint16_t(a)) | int32_t(uint16_t(b)) << 16); }
  static T set16(int16_t a) { return _mm256_set1_epi16(a); }
  static T load(const uint8_t* s) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)); }
  // The widening crosses lanes: pixels 0..7 fill the low lane and 8..15 the high one, so the
  // kernel's later unpacks yield 0..3 with 8..11, the order store_keep expects.
  static T widen(const uint8_t* s) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))); }
  // Reads only 8 chroma bytes and doubles each, giving one word for each of the 16 pixels.
  static T widen_doubled(const uint8_t* s) {
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(b, b));
  }
  static T unpacklo8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
  static T unpackhi8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
  static T unpacklo16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
  static T unpackhi16(T a, T b) { return _mm256_unpackhi_epi16(a, b); }
  static T sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T add32(T a, T b) { return _mm256_add_epi32(a, b); }
  static T madd(T a, T b) { return _mm256_madd_epi16(a, b); }
  static T srai16(T a) { return _mm256_srai_epi32(a, 16); }
  static T packs32(T a, T b) { return _mm256_packs_epi32(a, b); }
  static T packus16(T a, T b) { return _mm256_packus_epi16(a, b); }
  static T srli8bytes(T a) { return _mm256_srli_si256(a, 8); }
  template <int I>
  static T shuffle16(T a) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, I), I);
  }
  // first holds pixels 0..3 and 8..11, second 4..7 and 12..15.
  static void store_keep(uint8_t* d, T first, T second) {
    const T keep = _mm256_set1_epi32(int32_t(0xFF000000u));
    auto* out = reinterpret_cast<__m256i*>(d);
    // 0x20 joins the two low lanes, pixels 0..3 and 4..7; 0x31 joins the two high ones, 8..11 and
    // 12..15.
    const T lo = _mm256_permute2x128_si256(first, second, 0x20), hi = _mm256_permute2x128_si256(first, second, 0x31);
    _mm256_storeu_si256(out, _mm256_or_si256(lo, _mm256_and_si256(_mm256_loadu_si256(out), keep)));
    _mm256_storeu_si256(out + 1, _mm256_or_si256(hi, _mm256_and_si256(_mm256_loadu_si256(out + 1), keep)));
  }
};

using kernel256 = yuv_kernel<v256>;

}  // namespace

// The byte order is chosen here, once a row, because the kernel's shuffles need it as a
// compile-time constant. The result is a multiple of 8 pairs.
int32_t capture_packed_row_avx2(const uint8_t* s, uint8_t* d, int32_t pairs, uint8_t uyvy) {
  return uyvy ? kernel256::packed_row<true>(s, d, pairs) : kernel256::packed_row<false>(s, d, pairs);
}

int32_t capture_planar_rows_avx2(const uint8_t* up, const uint8_t* down, const uint8_t* us, const uint8_t* vs,
                                 uint8_t* du, uint8_t* dd, int32_t half) {
  return kernel256::planar_rows(up, down, us, vs, du, dd, half);
}

int32_t capture_rgb24_avx2(const uint8_t* src, uint8_t* dst, int32_t pixels) {
  // Each lane takes four pixels from a 16-byte load and spreads their bytes
  // into words, byte 3 from the destination. A step loads up to 4 bytes past
  // its 24, so it stops where that would pass the frame.
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i keep = _mm256_set1_epi32(int32_t(0xFF000000u));
  int32_t i = 0;
  // The second load ends at byte 12 + 16 = 28, which nine pixels (27 bytes) would not cover but
  // ten (30) do. With 17 pixels one step runs and 9 are left to the caller.
  for (; i + 10 <= pixels; i += 8) {
    const uint8_t* s = src + int64_t(i) * 3;
    // The byte shuffle cannot move data between lanes, so the high lane is loaded from byte 12,
    // where pixel 4 starts.
    const __m256i in = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
    auto* out = reinterpret_cast<__m256i*>(dst + int64_t(i) * 4);
    _mm256_storeu_si256(out, _mm256_or_si256(_mm256_shuffle_epi8(in, spread),
                                             _mm256_and_si256(_mm256_loadu_si256(out), keep)));
  }
  return i;
}
