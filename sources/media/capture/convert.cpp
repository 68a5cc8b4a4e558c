// The capture converters: YUV through the BT.601 tables (the reference and
// the scalar path) or a vector path giving the same bytes, RGB by shuffling.
#include "sources/media/capture/convert.h"

#include <emmintrin.h>

#include <cstring>

#include "gfx/raster/kernels.h"
#include "sources/media/capture/convert_avx2.h"
#include "sources/media/capture/convert_kernel.h"

// Each converter here turns a whole frame into 32-bit pixels in one pass and keeps no state beyond
// the shared tables. A YUV row goes first to the vector step picked by pix_kernels.path, which
// returns how far it got, and the table helpers finish from there; on the scalar path they start
// at 0. yuv_tables_init must run before a YUV conversion, since even the vector paths need the
// tables for the leftover pixels of a row.
yuv_tables yuv;

namespace {

// The shifted sums run from -277 (blue with Y 0 and U 0: (-1220944 - 16921728) >> 16) to 534 (blue
// with Y 255 and U 255), so an index into the 1024 clamp entries stays in bounds without a test.
constexpr int32_t CLAMP_ZERO = 384;

// The terms are fixed point scaled by 65536 and the shift rounds down: Y 235 with neutral chroma
// gives 16711671 >> 16 = 254 in each channel.
inline void pixel(uint8_t* d, int32_t y, int32_t rv, int32_t gv, int32_t bu) {
  const uint8_t* c = yuv.clamp + CLAMP_ZERO;
  d[0] = c[(y + bu) >> 16];
  d[1] = c[(y - gv) >> 16];
  d[2] = c[(y + rv) >> 16];
}

// Packed pairs from..pairs - 1 of one row through the tables.
void packed_pairs(const uint8_t* s, uint8_t* d, int32_t from, int32_t pairs, uint8_t uyvy) {
  const int y0 = uyvy ? 1 : 0, u = uyvy ? 0 : 1, y1 = uyvy ? 3 : 2, v = uyvy ? 2 : 3;
  // from counts pairs, and a pair is 4 source bytes but 8 destination bytes.
  s += 4 * int64_t(from);
  d += 8 * int64_t(from);
  for (int32_t i = from; i < pairs; ++i, s += 4, d += 8) {
    // Both pixels of a pair share one U and one V, so the chroma terms are looked up once. The
    // green terms are summed here and subtracted in pixel.
    const int32_t rv = yuv.red_cr[s[v]], gv = yuv.green_cb[s[u]] + yuv.green_cr[s[v]], bu = yuv.blue_cb[s[u]];
    pixel(d, yuv.luma[s[y0]], rv, gv, bu);
    pixel(d + 4, yuv.luma[s[y1]], rv, gv, bu);
  }
}

// The 2 x 2 blocks from..half - 1 of a block row through the tables.
void planar_blocks(const uint8_t* up, const uint8_t* down, const uint8_t* us, const uint8_t* vs, uint8_t* du,
                   uint8_t* dd, int32_t from, int32_t half) {
  // Chroma sample i colours luma columns 2i and 2i + 1 in both rows, so a step writes 8 bytes at
  // du and 8 at dd.
  for (int32_t i = from; i < half; ++i) {
    const int32_t rv = yuv.red_cr[vs[i]], gv = yuv.green_cb[us[i]] + yuv.green_cr[vs[i]], bu = yuv.blue_cb[us[i]];
    pixel(du + 8 * i, yuv.luma[up[2 * i]], rv, gv, bu);
    pixel(du + 8 * i + 4, yuv.luma[up[2 * i + 1]], rv, gv, bu);
    pixel(dd + 8 * i, yuv.luma[down[2 * i]], rv, gv, bu);
    pixel(dd + 8 * i + 4, yuv.luma[down[2 * i + 1]], rv, gv, bu);
  }
}

// SSE2 words for the shared kernel: eight pixels a step.
struct v128 {
  using T = __m128i;
  static constexpr int PX = 8;
  static T zero() { return _mm_setzero_si128(); }
  // _mm_set_epi16 takes the highest word first, so a lands in the low word of each 32-bit lane,
  // where madd multiplies it with the first word of a kernel pair.
  static T pairs(int16_t a, int16_t b) { return _mm_set_epi16(b, a, b, a, b, a, b, a); }
  static T set16(int16_t a) { return _mm_set1_epi16(a); }
  static T load(const uint8_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
  // Copies exactly 8 bytes, so the last step of a row does not read beyond its luma.
  static T widen(const uint8_t* s) {
    int64_t v;
    std::memcpy(&v, s, 8);
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(v), zero());
  }
  // Four chroma bytes become the words u0 u0 u1 u1 u2 u2 u3 u3, one for each pixel of the step.
  static T widen_doubled(const uint8_t* s) {
    int32_t v;
    std::memcpy(&v, s, 4);
    const T b = _mm_cvtsi32_si128(v);
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(b, b), zero());
  }
  static T unpacklo8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
  static T unpackhi8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
  static T unpacklo16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
  static T unpackhi16(T a, T b) { return _mm_unpackhi_epi16(a, b); }
  static T sub16(T a, T b) { return _mm_sub_epi16(a, b); }
  static T add32(T a, T b) { return _mm_add_epi32(a, b); }
  static T madd(T a, T b) { return _mm_madd_epi16(a, b); }
  // 16 is the shift count; the lanes are 32-bit and keep their sign.
  static T srai16(T a) { return _mm_srai_epi32(a, 16); }
  static T packs32(T a, T b) { return _mm_packs_epi32(a, b); }
  static T packus16(T a, T b) { return _mm_packus_epi16(a, b); }
  static T srli8bytes(T a) { return _mm_srli_si128(a, 8); }
  template <int I>
  static T shuffle16(T a) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, I), I);
  }
  // Byte 3 of each input pixel must be zero, as it is OR-ed with the destination's; the kernel
  // ensures this by unpacking red against zero.
  static void store_keep(uint8_t* d, T first, T second) {
    const T keep = _mm_set1_epi32(int32_t(0xFF000000u));
    auto* out = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(out, _mm_or_si128(first, _mm_and_si128(_mm_loadu_si128(out), keep)));
    _mm_storeu_si128(out + 1, _mm_or_si128(second, _mm_and_si128(_mm_loadu_si128(out + 1), keep)));
  }
};

using kernel128 = yuv_kernel<v128>;

}  // namespace

// A factor changed here must also change in the split constants of yuv_kernel::channels, or the
// vector paths stop matching the tables.
void yuv_tables_init() {
  for (int32_t i = 0; i < 256; ++i) {
    yuv.luma[i] = 76309 * (i - 16);
    yuv.red_cr[i] = 104597 * (i - 128);
    yuv.blue_cb[i] = 132201 * (i - 128);
    yuv.green_cb[i] = 25675 * (i - 128);
    yuv.green_cr[i] = 53279 * (i - 128);
  }
  for (int32_t i = -CLAMP_ZERO; i < 1024 - CLAMP_ZERO; ++i)
    yuv.clamp[i + CLAMP_ZERO] = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

void yuv422_to_rgb32_table(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t uyvy) {
  for (int32_t r = 0; r < height; ++r)
    packed_pairs(src + int64_t(r) * width * 2, dst + int64_t(r) * width * 4, 0, width / 2, uyvy);
}

void yuv422_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t uyvy) {
  const uint8_t path = pix_kernels.path;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* s = src + int64_t(r) * width * 2;
    uint8_t* d = dst + int64_t(r) * width * 4;
    // Counts pairs already converted. A width of 22 has 11 pairs: either vector path does 8, and
    // packed_pairs does 8, 9 and 10.
    int32_t done = 0;
    if (path == PIX_PATH_AVX2) done = capture_packed_row_avx2(s, d, width / 2, uyvy);
    else if (path == PIX_PATH_SSE2)
      done = uyvy ? kernel128::packed_row<true>(s, d, width / 2) : kernel128::packed_row<false>(s, d, width / 2);
    packed_pairs(s, d, done, width / 2, uyvy);
  }
}

namespace {

void i420_rows(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t path) {
  const int32_t half = width / 2;
  // For 320 x 240, U starts at byte 76800 and V 80 x 240 = 19200 bytes later, at 96000; both then
  // advance 160 samples a block row.
  const uint8_t* us = src + int64_t(width) * height;
  const uint8_t* vs = us + int64_t(width / 4) * height;
  const int64_t pitch = int64_t(width) * 4;
  for (int32_t k = 0; k < height / 2; ++k, us += half, vs += half) {
    const uint8_t* up = src + int64_t(2 * k) * width;
    const uint8_t* down = up + width;
    // The picture is flipped while converting: with height 240, source rows 0 and 1 go to rows 239
    // and 238, and the last two to rows 1 and 0.
    uint8_t* du = dst + (height - 1 - 2 * k) * pitch;
    uint8_t* dd = dst + (height - 2 - 2 * k) * pitch;
    int32_t done = 0;
    if (path == PIX_PATH_AVX2) done = capture_planar_rows_avx2(up, down, us, vs, du, dd, half);
    else if (path == PIX_PATH_SSE2) done = kernel128::planar_rows(up, down, us, vs, du, dd, half);
    planar_blocks(up, down, us, vs, du, dd, done, half);
  }
}

}  // namespace

void i420_to_rgb32_table(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
  i420_rows(src, dst, width, height, PIX_PATH_SCALAR);
}

void i420_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
  i420_rows(src, dst, width, height, pix_kernels.path);
}

void rgb32_copy(const uint8_t* src, uint8_t* dst, int32_t pixels) { std::memcpy(dst, src, size_t(pixels) * 4); }

void rgb24_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t pixels) {
  // Four bytes read a pixel, the fourth dropped; the last pixel by bytes so
  // no read passes the frame.
  int32_t i = pix_kernels.path == PIX_PATH_AVX2 ? capture_rgb24_avx2(src, dst, pixels) : 0;
  src += int64_t(i) * 3;
  dst += int64_t(i) * 4;
  for (; i + 1 < pixels; ++i, src += 3, dst += 4) {
    uint32_t v, old;
    std::memcpy(&v, src, 4);
    std::memcpy(&old, dst, 4);
    // Byte 3 of v is the blue of the next pixel, so it is masked out and replaced by the
    // destination's.
    v = (v & 0x00FFFFFFu) | (old & 0xFF000000u);
    std::memcpy(dst, &v, 4);
  }
  if (i < pixels) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

void rgb16_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i, src += 2, dst += 4) {
    const uint32_t w = uint32_t(src[0]) | uint32_t(src[1]) << 8;
    uint32_t old;
    std::memcpy(&old, dst, 4);
    // Each 5-bit field moves to the top of its byte and the low three bits stay 0, so a full field
    // of 31 becomes 248, not 255. The top bit of w is ignored.
    const uint32_t v = (old & 0xFF000000u) | (w & 0x7C00) << 9 | (w & 0x03E0) << 6 | (w & 0x1F) << 3;
    std::memcpy(dst, &v, 4);
  }
}

int64_t capture_frame_bytes(int32_t code, int32_t bits, int32_t width, int32_t height) {
  // Widened first so that the products below cannot overflow 32 bits.
  const int64_t w = width, h = height;
  if (code == 1 || code == 3) return w * h * 2;
  // The planes as the converter reads them: V starts (w / 4) x h bytes
  // after U, and each chroma plane gives (w / 2) x (h / 2) samples.
  if (code == 2) return w * h + (w / 4) * h + (w / 2) * (h / 2);
  if (code == 0 && (bits == 32 || bits == 24 || bits == 16)) return w * h * (bits / 8);
  return 0;
}
