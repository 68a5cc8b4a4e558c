// Cross-fade and mix kernels. Each kernel's scalar twin is the lambda `one`
// beside its SSE2 lambda `four`/`sixteen`; the walkers in kernels_simd.h run
// the SSE2 one over whole vectors and the scalar one over the rest, or the
// scalar one alone on the scalar path.
#include <algorithm>

#include "gfx/raster/kernels.h"
#include "gfx/raster/kernels_simd.h"
#include "mixer/luma_key.h"

using namespace pixk;

pix_kernel_state pix_kernels = {PIX_PATH_SSE2};

void pix_kernels_init() { pix_kernels.path = PIX_PATH_SSE2; }  // x86-64 always has SSE2
void pix_kernels_reset() { pix_kernels_init(); }
void pix_path_set(uint8_t path) {
  pix_kernels.path = path == PIX_PATH_SCALAR ? PIX_PATH_SCALAR : PIX_PATH_SSE2;
}

namespace {

uint8_t* bytes_of(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
const uint8_t* bytes_of(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }

// floor(b x g / 128) with the product kept to 16 bits, as the mix kernels do.
int mul7(int b, int g) { return ((b * int16_t(g)) & 0xFFFF) >> 7; }
__m128i mul7_words(__m128i b, __m128i g) { return _mm_srli_epi16(_mm_mullo_epi16(b, g), 7); }

void xfade_bytes(uint8_t* d, const uint8_t* s, int32_t f, int64_t bytes) {
  const __m128i fv = _mm_set1_epi16(int16_t(f));
  each_byte(
      d, d, s, bytes, [f](int a, int b, int) { return fade_byte(a, b, f); },
      [fv](__m128i a, __m128i b) { return fade16(a, b, fv, fv); });
}

}  // namespace

void pix_xfade(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count) {
  xfade_bytes(bytes_of(dst), bytes_of(src), f, pair_pixels(count_pixels(count)) * 4);
}

void pix_xfade_pitch(uint32_t* dst, const uint32_t* src, int32_t f, int32_t src_skip) {
  const int64_t row = pair_pixels(gfx_frame_width) * 4;
  const int64_t src_row = int64_t(gfx_frame_width) * 4 + src_skip;
  uint8_t* d = bytes_of(dst);
  const uint8_t* s = bytes_of(src);
  for (int32_t y = 0; y < gfx_frame_height; y++)
    xfade_bytes(d + y * int64_t(gfx_frame_width) * 4, s + y * src_row, f, row);
}

void pix_xfade_mask(uint32_t* dst, const uint32_t* src, const uint8_t* mask, const uint8_t* lut) {
  uint8_t* d = bytes_of(dst);
  const uint8_t* s = bytes_of(src);
  auto one = [&](int64_t i) {
    const int f = lut[mask[i]];
    for (int k = 0; k < 4; k++) d[i * 4 + k] = fade_byte(d[i * 4 + k], s[i * 4 + k], f);
  };
  auto four = [&](int64_t i) {
    const uint32_t m = load32(mask + i);
    const uint32_t fs = uint32_t(lut[m & 255]) | uint32_t(lut[(m >> 8) & 255]) << 8 |
                        uint32_t(lut[(m >> 16) & 255]) << 16 | uint32_t(lut[m >> 24]) << 24;
    __m128i flo, fhi;
    spread4(_mm_unpacklo_epi16(lo16(_mm_cvtsi32_si128(int32_t(fs))), _mm_setzero_si128()), &flo,
            &fhi);
    store(d + i * 4, fade16(load(d + i * 4), load(s + i * 4), flo, fhi));
  };
  each_pixel(frame_pair_pixels(), one, four);
}

void pix_xfade_lumakey(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t level,
                       int32_t count) {
  // An entry's low half is the factor of the blue and red bytes, its high
  // half that of green and alpha; the table keeps both halves equal.
  const uint32_t* key = luma_key_table.key_factors[slot] + 6 * level;
  auto factor = [key](uint32_t p) { return key[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)]; };
  uint8_t* d = bytes_of(dst);
  const int64_t n = count_pixels(count);
  auto one = [&](int64_t i) {
    const uint32_t e = factor(src[i]);
    const int f[4] = {int(e & 0xFFFF), int(e >> 16), int(e & 0xFFFF), int(e >> 16)};
    const uint32_t s = src[i];
    for (int k = 0; k < 4; k++) d[i * 4 + k] = fade_byte(d[i * 4 + k], (s >> (8 * k)) & 255, f[k]);
  };
  if (!use_sse2()) {
    for (int64_t i = 0; i < n; i++) one(i);
    return;
  }
  // The SSE2 path looks up the factors of a block of pixels first, then
  // blends the block four pixels a step with them.
  constexpr int64_t BLOCK = 64;
  alignas(16) uint32_t block[BLOCK];
  int64_t i = 0;
  while (i + 4 <= n) {
    const int64_t len = std::min(BLOCK, (n - i) & ~int64_t(3));
    for (int64_t k = 0; k < len; k++) block[k] = factor(src[i + k]);
    for (int64_t k = 0; k < len; k += 4, i += 4) {
      const __m128i e = _mm_load_si128(reinterpret_cast<const __m128i*>(block + k));
      store(d + i * 4, fade16(load(d + i * 4), load(src + i), _mm_unpacklo_epi32(e, e), _mm_unpackhi_epi32(e, e)));
    }
  }
  for (; i < n; i++) one(i);
}

void pix_mix_add(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count) {
  // Below 128 the destination stays whole and gets the weighted source; from
  // 128 on the roles swap with the weight 255 - f.
  const bool swap = f >= 128;
  const int g = swap ? 255 - f : f;
  const __m128i gv = _mm_set1_epi16(int16_t(g));
  const uint8_t* whole = swap ? bytes_of(src) : bytes_of(dst);
  const uint8_t* part = swap ? bytes_of(dst) : bytes_of(src);
  each_byte(
      bytes_of(dst), whole, part, pair_pixels(count_pixels(count)) * 4,
      [g](int a, int b, int) {
        const int v = a + mul7(b, g);
        return v > 255 ? 255 : v;
      },
      [gv](__m128i a, __m128i b) {
        return _mm_adds_epu8(a, pack16(mul7_words(lo16(b), gv), mul7_words(hi16(b), gv)));
      });
}

void pix_mix_add_fold(uint32_t* dst, const uint32_t* src, int32_t f, int32_t count) {
  // Split at 127; a sum above 255 folds back as 511 - v.
  const bool swap = f >= 127;
  const int g = swap ? 255 - f : f;
  const __m128i gv = _mm_set1_epi16(int16_t(g));
  const __m128i top = _mm_set1_epi16(511);
  const uint8_t* whole = swap ? bytes_of(src) : bytes_of(dst);
  const uint8_t* part = swap ? bytes_of(dst) : bytes_of(src);
  each_byte(
      bytes_of(dst), whole, part, count_pixels(count) * 4,
      [g](int a, int b, int) {
        const int v = a + mul7(b, g);
        const int r = v <= 255 ? v : 511 - v;
        return r < 0 ? 0 : r;
      },
      [gv, top](__m128i a, __m128i b) {
        __m128i vl = _mm_add_epi16(lo16(a), mul7_words(lo16(b), gv));
        __m128i vh = _mm_add_epi16(hi16(a), mul7_words(hi16(b), gv));
        vl = _mm_min_epi16(vl, _mm_sub_epi16(top, vl));
        vh = _mm_min_epi16(vh, _mm_sub_epi16(top, vh));
        return pack16(vl, vh);
      });
}

void pix_mix_sub_fold(uint32_t* dst, const uint32_t* src, int32_t f) {
  // Below 127: d - weighted s; from 127 on: weighted d - s. A negative v
  // folds to -v - 1, which is ~v.
  const bool swap = f >= 127;
  const int g = swap ? 255 - f : f;
  const __m128i gv = _mm_set1_epi16(int16_t(g));
  auto fold = [](__m128i v) { return _mm_max_epi16(v, _mm_xor_si128(v, _mm_set1_epi16(-1))); };
  auto words = [swap, gv, fold](__m128i d, __m128i s) {
    return fold(swap ? _mm_sub_epi16(mul7_words(d, gv), s) : _mm_sub_epi16(d, mul7_words(s, gv)));
  };
  each_byte(
      bytes_of(dst), bytes_of(dst), bytes_of(src), frame_pixels() * 4,
      [swap, g](int d, int s, int) {
        const int v = swap ? mul7(d, g) - s : d - mul7(s, g);
        const int r = v >= 0 ? v : -v - 1;
        return r > 255 ? 255 : r;
      },
      [words](__m128i d, __m128i s) {
        return pack16(words(lo16(d), lo16(s)), words(hi16(d), hi16(s)));
      });
}

void pix_mix_multiply(uint32_t* dst, const uint32_t* src, int32_t f) {
  // m = d x s / 256; below 128 fade d towards m by 2f, from 128 on fade m
  // towards s by 2f - 256.
  const bool upper = f >= 128;
  const int g = upper ? 2 * f - 256 : 2 * f;
  const __m128i gv = _mm_set1_epi16(int16_t(g));
  auto half = [upper, gv](__m128i d, __m128i s) {
    const __m128i m = _mm_srli_epi16(_mm_mullo_epi16(d, s), 8);
    return upper ? _mm_add_epi16(m, fade_words(m, s, gv)) : _mm_add_epi16(d, fade_words(d, m, gv));
  };
  each_byte(
      bytes_of(dst), bytes_of(dst), bytes_of(src), frame_pair_pixels() * 4,
      [upper, g](int d, int s, int) {
        const int m = (d * s) >> 8;
        return upper ? fade_byte(m, s, g) : fade_byte(d, m, g);
      },
      [half](__m128i d, __m128i s) {
        const __m128i mask = _mm_set1_epi16(255);
        return pack16(_mm_and_si128(half(lo16(d), lo16(s)), mask),
                      _mm_and_si128(half(hi16(d), hi16(s)), mask));
      });
}

void pix_add(uint32_t* dst, const uint32_t* src) {
  each_byte(
      bytes_of(dst), bytes_of(dst), bytes_of(src), frame_pair_pixels() * 4,
      [](int d, int s, int) { return d + s > 255 ? 255 : d + s; },
      [](__m128i d, __m128i s) { return _mm_adds_epu8(d, s); });
}

namespace {

// max(0, a - b) byte by byte
void sub_bytes(uint8_t* d, const uint8_t* a, const uint8_t* b) {
  each_byte(
      d, a, b, frame_pair_pixels() * 4, [](int x, int y, int) { return x > y ? x - y : 0; },
      [](__m128i x, __m128i y) { return _mm_subs_epu8(x, y); });
}

// floor(a x b / 256) byte by byte, the product kept to 16 bits
void mul8_bytes(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t bytes) {
  each_byte(
      d, a, b, bytes, [](int x, int y, int) { return ((x * y) & 0xFFFF) >> 8; },
      [](__m128i x, __m128i y) {
        return pack16(_mm_srli_epi16(_mm_mullo_epi16(lo16(x), lo16(y)), 8),
                      _mm_srli_epi16(_mm_mullo_epi16(hi16(x), hi16(y)), 8));
      });
}

// floor(s x f / 256) into d, the product kept to 16 bits
void scale_bytes(uint8_t* d, const uint8_t* s, int32_t f, int64_t bytes) {
  const __m128i fv = _mm_set1_epi16(int16_t(f));
  each_byte(
      d, s, s, bytes, [f](int x, int, int) { return ((x * int16_t(f)) & 0xFFFF) >> 8; },
      [fv](__m128i x, __m128i) {
        return pack16(_mm_srli_epi16(_mm_mullo_epi16(lo16(x), fv), 8),
                      _mm_srli_epi16(_mm_mullo_epi16(hi16(x), fv), 8));
      });
}

}  // namespace

void pix_sub(uint32_t* dst, const uint32_t* src) { sub_bytes(bytes_of(dst), bytes_of(dst), bytes_of(src)); }

void pix_sub3(uint32_t* dst, const uint32_t* a, const uint32_t* b) {
  sub_bytes(bytes_of(dst), bytes_of(b), bytes_of(a));
}

void pix_multiply(uint32_t* dst, const uint32_t* src) {
  mul8_bytes(bytes_of(dst), bytes_of(dst), bytes_of(src), frame_pair_pixels() * 4);
}

void pix_scale(uint32_t* dst, const uint32_t* src, int32_t f) {
  scale_bytes(bytes_of(dst), bytes_of(src), f, frame_pair_pixels() * 4);
}

void pix_scale_quarter(uint32_t* dst, const uint32_t* src, int32_t f) {
  if (gfx_frame_width < 8 || gfx_frame_height < 1) return;
  scale_bytes(bytes_of(dst), bytes_of(src), f, int64_t(gfx_frame_width / 8) * 2 * gfx_frame_height * 4);
}

void pix_add_const(uint32_t* buf, uint32_t value, int32_t count) {
  const __m128i vv = _mm_set1_epi32(int32_t(value));
  each_byte(
      bytes_of(buf), bytes_of(buf), bytes_of(buf), pair_pixels(count_pixels(count)) * 4,
      [value](int c, int, int lane) {
        const int v = c + int((value >> (8 * lane)) & 255);
        return v > 255 ? 255 : v;
      },
      [vv](__m128i c, __m128i) { return _mm_adds_epu8(c, vv); });
}

void pix_invert_mix(uint32_t* buf, int32_t f) {
  // Fades each byte towards its complement.
  const __m128i fv = _mm_set1_epi16(int16_t(f));
  each_byte(
      bytes_of(buf), bytes_of(buf), bytes_of(buf), frame_pair_pixels() * 4,
      [f](int c, int, int) { return fade_byte(c, 255 - c, f); },
      [fv](__m128i c, __m128i) { return fade16(c, _mm_xor_si128(c, _mm_set1_epi8(-1)), fv, fv); });
}
