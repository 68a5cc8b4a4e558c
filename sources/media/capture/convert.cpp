// The capture converters: YUV through the BT.601 tables (the reference) and
// a vector path giving the same bytes, RGB by shuffling.
#include "sources/media/capture/convert.h"

#include <emmintrin.h>

#include <cstring>

yuv_tables yuv;

namespace {

constexpr int32_t CLAMP_ZERO = 384;

inline void pixel(uint8_t* d, int32_t y, int32_t rv, int32_t gv, int32_t bu) {
  const uint8_t* c = yuv.clamp + CLAMP_ZERO;
  d[0] = c[(y + bu) >> 16];
  d[1] = c[(y - gv) >> 16];
  d[2] = c[(y + rv) >> 16];
}

}  // namespace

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
  const int y0 = uyvy ? 1 : 0, u = uyvy ? 0 : 1, y1 = uyvy ? 3 : 2, v = uyvy ? 2 : 3;
  const int32_t pairs = width / 2;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* s = src + int64_t(r) * width * 2;
    uint8_t* d = dst + int64_t(r) * width * 4;
    for (int32_t i = 0; i < pairs; ++i, s += 4, d += 8) {
      const int32_t rv = yuv.red_cr[s[v]], gv = yuv.green_cb[s[u]] + yuv.green_cr[s[v]], bu = yuv.blue_cb[s[u]];
      pixel(d, yuv.luma[s[y0]], rv, gv, bu);
      pixel(d + 4, yuv.luma[s[y1]], rv, gv, bu);
    }
  }
}

void i420_to_rgb32_table(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
  const uint8_t* us = src + int64_t(width) * height;
  const uint8_t* vs = us + int64_t(width / 4) * height;
  const int64_t pitch = int64_t(width) * 4;
  for (int32_t k = 0; k < height / 2; ++k) {
    const uint8_t* up = src + int64_t(2 * k) * width;
    const uint8_t* down = up + width;
    uint8_t* du = dst + (height - 1 - 2 * k) * pitch;
    uint8_t* dd = dst + (height - 2 - 2 * k) * pitch;
    for (int32_t i = 0; i < width / 2; ++i, ++us, ++vs) {
      const int32_t rv = yuv.red_cr[*vs], gv = yuv.green_cb[*us] + yuv.green_cr[*vs], bu = yuv.blue_cb[*us];
      pixel(du + 8 * i, yuv.luma[up[2 * i]], rv, gv, bu);
      pixel(du + 8 * i + 4, yuv.luma[up[2 * i + 1]], rv, gv, bu);
      pixel(dd + 8 * i, yuv.luma[down[2 * i]], rv, gv, bu);
      pixel(dd + 8 * i + 4, yuv.luma[down[2 * i + 1]], rv, gv, bu);
    }
  }
}

// ---- the vector path -----------------------------------------------------
// Each table entry is a product c x (byte - offset) and a channel is
// (luma + chroma terms) >> 16, clamped. With every factor split as
// c = 65536 x hi + lo (lo within -32768..32767) the sum's shift is
// sum(hi x a) + (sum(lo x a) >> 16) exactly, and both sums are pmaddwd
// products of 16-bit words: the channels come out bit for bit as the tables
// give them, the clamp is packus.
//   luma 76309 = 65536 + 10773        blue_cb 132201 = 2 x 65536 + 1129
//   red_cr 104597 = 2 x 65536 - 26475  -green_cb -25675 = -25675
//   -green_cr -53279 = -65536 + 12257
namespace {

struct yuv_words {
  __m128i yu;  // y0 u y1 u y2 u' y3 u' (offsets taken off), four pixels
  __m128i yv;
};

inline __m128i words(int16_t a, int16_t b) { return _mm_set_epi16(b, a, b, a, b, a, b, a); }

// Blue, green and red of four pixels as 32-bit lanes.
inline void channels(const yuv_words& w, __m128i* b, __m128i* g, __m128i* r) {
  const __m128i blue_hi = words(1, 2), blue_lo = words(10773, 1129);
  const __m128i red_hi = words(1, 2), red_lo = words(10773, -26475);
  const __m128i green_hi = words(1, -1), green_lo_yu = words(10773, -25675), green_lo_v = words(0, 12257);
  *b = _mm_add_epi32(_mm_madd_epi16(w.yu, blue_hi), _mm_srai_epi32(_mm_madd_epi16(w.yu, blue_lo), 16));
  *r = _mm_add_epi32(_mm_madd_epi16(w.yv, red_hi), _mm_srai_epi32(_mm_madd_epi16(w.yv, red_lo), 16));
  const __m128i lo = _mm_add_epi32(_mm_madd_epi16(w.yu, green_lo_yu), _mm_madd_epi16(w.yv, green_lo_v));
  *g = _mm_add_epi32(_mm_madd_epi16(w.yv, green_hi), _mm_srai_epi32(lo, 16));
}

// Eight pixels from two groups of four, clamped, into d with byte 3 kept.
inline void store8(uint8_t* d, const yuv_words& a, const yuv_words& c) {
  __m128i b0, g0, r0, b1, g1, r1;
  channels(a, &b0, &g0, &r0);
  channels(c, &b1, &g1, &r1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i bg = _mm_packus_epi16(_mm_packs_epi32(b0, b1), _mm_packs_epi32(g0, g1));
  const __m128i rr = _mm_packus_epi16(_mm_packs_epi32(r0, r1), zero);
  const __m128i bgw = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
  const __m128i rw = _mm_unpacklo_epi8(rr, zero);
  const __m128i keep = _mm_set1_epi32(int32_t(0xFF000000u));
  __m128i* out = reinterpret_cast<__m128i*>(d);
  const __m128i old0 = _mm_and_si128(_mm_loadu_si128(out), keep);
  const __m128i old1 = _mm_and_si128(_mm_loadu_si128(out + 1), keep);
  _mm_storeu_si128(out, _mm_or_si128(_mm_unpacklo_epi16(bgw, rw), old0));
  _mm_storeu_si128(out + 1, _mm_or_si128(_mm_unpackhi_epi16(bgw, rw), old1));
}

// Eight packed pixels (16 bytes): the words of the two groups of four.
template <bool UYVY>
inline void packed_words(const uint8_t* s, yuv_words* a, yuv_words* c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i off = UYVY ? words(128, 16) : words(16, 128);
  const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(bytes, zero), off);
  const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(bytes, zero), off);
  // Y0 U Y1 V gives Y0 U Y1 U and Y0 V Y1 V; U Y0 V Y1 gives them too.
  constexpr int YU = UYVY ? _MM_SHUFFLE(0, 3, 0, 1) : _MM_SHUFFLE(1, 2, 1, 0);
  constexpr int YV = UYVY ? _MM_SHUFFLE(2, 3, 2, 1) : _MM_SHUFFLE(3, 2, 3, 0);
  a->yu = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, YU), YU);
  a->yv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, YV), YV);
  c->yu = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, YU), YU);
  c->yv = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, YV), YV);
}

template <bool UYVY>
void packed_rows(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
  const int y0 = UYVY ? 1 : 0, u = UYVY ? 0 : 1, y1 = UYVY ? 3 : 2, v = UYVY ? 2 : 3;
  const int32_t pairs = width / 2;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* s = src + int64_t(r) * width * 2;
    uint8_t* d = dst + int64_t(r) * width * 4;
    int32_t i = 0;
    for (; i + 4 <= pairs; i += 4, s += 16, d += 32) {
      yuv_words a, c;
      packed_words<UYVY>(s, &a, &c);
      store8(d, a, c);
    }
    for (; i < pairs; ++i, s += 4, d += 8) {
      const int32_t rv = yuv.red_cr[s[v]], gv = yuv.green_cb[s[u]] + yuv.green_cr[s[v]], bu = yuv.blue_cb[s[u]];
      pixel(d, yuv.luma[s[y0]], rv, gv, bu);
      pixel(d + 4, yuv.luma[s[y1]], rv, gv, bu);
    }
  }
}

// Eight luma bytes with four chroma pairs, as two groups of four.
inline void planar_words(const uint8_t* y, const uint8_t* us, const uint8_t* vs, yuv_words* a, yuv_words* c) {
  const __m128i zero = _mm_setzero_si128();
  auto load4 = [](const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
  };
  int64_t y8;
  std::memcpy(&y8, y, 8);
  const __m128i yw = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(y8), zero), _mm_set1_epi16(16));
  const __m128i ub = load4(us), vb = load4(vs);
  const __m128i uw = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(ub, ub), zero), _mm_set1_epi16(128));
  const __m128i vw = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(vb, vb), zero), _mm_set1_epi16(128));
  a->yu = _mm_unpacklo_epi16(yw, uw);
  a->yv = _mm_unpacklo_epi16(yw, vw);
  c->yu = _mm_unpackhi_epi16(yw, uw);
  c->yv = _mm_unpackhi_epi16(yw, vw);
}

}  // namespace

void yuv422_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t uyvy) {
  if (uyvy) packed_rows<true>(src, dst, width, height);
  else packed_rows<false>(src, dst, width, height);
}

void i420_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
  const uint8_t* us = src + int64_t(width) * height;
  const uint8_t* vs = us + int64_t(width / 4) * height;
  const int64_t pitch = int64_t(width) * 4;
  for (int32_t k = 0; k < height / 2; ++k) {
    const uint8_t* up = src + int64_t(2 * k) * width;
    const uint8_t* down = up + width;
    uint8_t* du = dst + (height - 1 - 2 * k) * pitch;
    uint8_t* dd = dst + (height - 2 - 2 * k) * pitch;
    int32_t i = 0;
    for (; i + 4 <= width / 2; i += 4, us += 4, vs += 4) {
      yuv_words a, c;
      planar_words(up + 2 * i, us, vs, &a, &c);
      store8(du + 8 * i, a, c);
      planar_words(down + 2 * i, us, vs, &a, &c);
      store8(dd + 8 * i, a, c);
    }
    for (; i < width / 2; ++i, ++us, ++vs) {
      const int32_t rv = yuv.red_cr[*vs], gv = yuv.green_cb[*us] + yuv.green_cr[*vs], bu = yuv.blue_cb[*us];
      pixel(du + 8 * i, yuv.luma[up[2 * i]], rv, gv, bu);
      pixel(du + 8 * i + 4, yuv.luma[up[2 * i + 1]], rv, gv, bu);
      pixel(dd + 8 * i, yuv.luma[down[2 * i]], rv, gv, bu);
      pixel(dd + 8 * i + 4, yuv.luma[down[2 * i + 1]], rv, gv, bu);
    }
  }
}

void rgb32_copy(const uint8_t* src, uint8_t* dst, int32_t pixels) { std::memcpy(dst, src, size_t(pixels) * 4); }

void rgb24_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t pixels) {
  for (int32_t i = 0; i < pixels; ++i, src += 3, dst += 4) {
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
    const uint32_t v = (old & 0xFF000000u) | (w & 0x7C00) << 9 | (w & 0x03E0) << 6 | (w & 0x1F) << 3;
    std::memcpy(dst, &v, 4);
  }
}

int64_t capture_frame_bytes(int32_t code, int32_t bits, int32_t width, int32_t height) {
  const int64_t w = width, h = height;
  if (code == 1 || code == 3) return w * h * 2;
  // The planes as the converter reads them: V starts (w / 4) x h bytes
  // after U, and each chroma plane gives (w / 2) x (h / 2) samples.
  if (code == 2) return w * h + (w / 4) * h + (w / 2) * (h / 2);
  if (code == 0 && (bits == 32 || bits == 24 || bits == 16)) return w * h * (bits / 8);
  return 0;
}
