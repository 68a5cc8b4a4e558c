// Per-pixel conversion kernels: luma, saturation, channel gain, thresholds,
// gather, displacement and deinterlacing. As in the mix kernels, byte-wise
// ones run an op of kernels_ops.h; elsewhere `one` is the scalar twin and
// `four` the SSE2 step.
#include <algorithm>

#include "gfx/raster/kernels.h"
#include "gfx/raster/kernels_simd.h"

using namespace pixk;

namespace {

uint8_t* bytes_of(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
const uint8_t* bytes_of(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }


// The kernels below let their AVX2 forms go first on the AVX2 path.
bool on_avx2() { return pix_kernels.path == PIX_PATH_AVX2; }

}  // namespace

void pix_luma_to_alpha(uint32_t* buf) {
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  const int64_t n = frame_pair_pixels();
  each_pixel(
      n, [buf](int64_t i) { buf[i] = (buf[i] & 0x00FFFFFF) | uint32_t(luma(buf[i])) << 24; },
      [buf, rgb](int64_t i) {
        const __m128i p = load(buf + i);
        store(buf + i, _mm_or_si128(_mm_and_si128(p, rgb), _mm_slli_epi32(luma4(p), 24)));
      },
      on_avx2() ? avx2_luma_to_alpha(buf, n) : 0);
}

void pix_grey(uint32_t* buf) {
  const int64_t n = frame_pair_pixels();
  each_pixel(
      n, [buf](int64_t i) { buf[i] = uint32_t(luma(buf[i])) * 0x01010101u; },
      [buf](int64_t i) {
        const __m128i l = luma4(load(buf + i));
        const __m128i l2 = _mm_or_si128(l, _mm_slli_epi32(l, 8));
        store(buf + i, _mm_or_si128(l2, _mm_slli_epi32(l2, 16)));
      },
      on_avx2() ? avx2_grey(buf, n) : 0);
}

void pix_luma8(uint8_t* dst, const uint32_t* src) {
  const int64_t n = gfx_width() < 8 ? 0 : int64_t(gfx_width() / 8) * 8 * gfx_height();
  each_pixel(
      n, [dst, src](int64_t i) { dst[i] = uint8_t(luma(src[i])); },
      [dst, src](int64_t i) {
        const __m128i l = luma4(load(src + i));
        store32(dst + i, uint32_t(_mm_cvtsi128_si32(pack16(_mm_packs_epi32(l, l), l))));
      },
      on_avx2() ? avx2_luma8(dst, src, n) : 0);
}

void pix_saturation(uint32_t* buf, int32_t s) {
  // c -> L + ((c - L) x s in 16 bits) >> 6, clamped; the alpha byte too.
  const __m128i sv = _mm_set1_epi16(int16_t(s));
  uint8_t* b = bytes_of(buf);
  const int64_t n = frame_pair_pixels();
  each_pixel(
      n,
      [b, buf, s](int64_t i) {
        const int l = luma(buf[i]);
        for (int k = 0; k < 4; k++) {
          const int v = l + (int16_t((b[i * 4 + k] - l) * int16_t(s)) >> 6);
          b[i * 4 + k] = uint8_t(std::clamp(v, 0, 255));
        }
      },
      [buf, sv](int64_t i) {
        const __m128i p = load(buf + i);
        __m128i llo, lhi;
        spread4(luma4(p), &llo, &lhi);
        auto words = [sv](__m128i c, __m128i l) {
          return _mm_add_epi16(l, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(c, l), sv), 6));
        };
        store(buf + i, pack16(words(lo16(p), llo), words(hi16(p), lhi)));
      },
      on_avx2() ? avx2_saturation(buf, s, n) : 0);
}

void pix_scale_channels(uint32_t* buf, uint32_t factors) {
  each_byte(bytes_of(buf), bytes_of(buf), bytes_of(buf), frame_pair_pixels() * 4, op_gain{{0, factors, 0}});
}

void pix_threshold(uint32_t* buf, int32_t t, uint32_t colour_lo, uint32_t colour_hi) {
  const int tp = 255 - (t & 255);
  const int limit = tp == 0 ? 0 : 3 * tp - 1;
  const __m128i lv = _mm_set1_epi32(limit), lo = _mm_set1_epi32(int32_t(colour_lo));
  const __m128i hi = _mm_set1_epi32(int32_t(colour_hi));
  const int64_t n = frame_pair_pixels();
  each_pixel(
      n,
      [=](int64_t i) {
        const uint32_t p = buf[i];
        const int sum = int(p & 255) + int((p >> 8) & 255) + int((p >> 16) & 255);
        buf[i] = sum > limit ? colour_hi : colour_lo;
      },
      [=](int64_t i) { store(buf + i, select(_mm_cmpgt_epi32(colour_sum4(load(buf + i)), lv), hi, lo)); },
      on_avx2() ? avx2_threshold(buf, limit, colour_lo, colour_hi, n) : 0);
}

void pix_threshold_rgb(uint32_t* buf, int32_t t, uint32_t colour_lo, uint32_t colour_hi) {
  // A byte above 255 - t takes colour_hi's byte, the others colour_lo's.
  each_byte(bytes_of(buf), bytes_of(buf), bytes_of(buf), frame_pair_pixels() * 4,
            op_threshold_rgb{{255 - (t & 255), colour_lo, colour_hi}});
}

void pix_remap(const uint32_t* src, uint32_t* dst, const int32_t* table) {
  const uint8_t* s = bytes_of(src);
  // No AVX2 form: its gather is slower than four loads on processors
  // that run gathers in microcode.
  each_pixel(
      frame_pixels(), [=](int64_t i) { dst[i] = load32(s + table[i]); },
      [=](int64_t i) {
        store(dst + i, _mm_set_epi32(int32_t(load32(s + table[i + 3])), int32_t(load32(s + table[i + 2])),
                                     int32_t(load32(s + table[i + 1])), int32_t(load32(s + table[i]))));
      });
}

void pix_displace(uint32_t* dst, const uint32_t* src, const uint32_t* map, int32_t strength) {
  // dx from B + G, dy from G + R of the map pixel, each times s kept to 16
  // bits and divided by 512; the fetch clamps at the last column and row.
  const int w = gfx_width(), h = gfx_height();
  const int s = strength & 255;
  if (w < 1 || h < 1) return;
  auto one = [=](int64_t y, int64_t x) {
    const uint32_t m = map[y * w + x];
    const int b = m & 255, g = (m >> 8) & 255, r = (m >> 16) & 255;
    const int64_t xs = std::min<int64_t>(x + ((((b + g) * s) & 0xFFFF) >> 9), w - 1);
    const int64_t ys = std::min<int64_t>(y + ((((g + r) * s) & 0xFFFF) >> 9), h - 1);
    dst[y * w + x] = src[ys * w + xs];
  };
  // The vector paths form the fetch from 16-bit coordinates; AVX2 forms
  // eight fetches a step, SSE2 four.
  const bool vector = use_sse2() && w <= 32767 && h <= 32767;
  const bool wide = vector && pix_kernels.path == PIX_PATH_AVX2;
  const __m128i sv = _mm_set1_epi32(s), byte = _mm_set1_epi32(255);
  const __m128i xmax = _mm_set1_epi32(w - 1), ymax = _mm_set1_epi32(h - 1);
  const __m128i row = _mm_set1_epi32(0x00010000 | w);  // words (W, 1)
  auto clamp = [](__m128i v, __m128i top) { return select(_mm_cmpgt_epi32(v, top), top, v); };
  for (int64_t y = 0; y < h; y++) {
    int64_t x = wide ? avx2_displace_row(dst + y * w, src, map + y * w, int32_t(y), w, h, s) : 0;
    if (vector) {
      const __m128i yv = _mm_set1_epi32(int32_t(y));
      for (; x + 4 <= w; x += 4) {
        const __m128i m = load(map + y * w + x);
        const __m128i b = _mm_and_si128(m, byte), g = _mm_and_si128(_mm_srli_epi32(m, 8), byte);
        const __m128i r = _mm_and_si128(_mm_srli_epi32(m, 16), byte);
        const __m128i dx = _mm_srli_epi32(_mm_mullo_epi16(_mm_add_epi32(b, g), sv), 9);
        const __m128i dy = _mm_srli_epi32(_mm_mullo_epi16(_mm_add_epi32(g, r), sv), 9);
        uint32_t* out = dst + y * w + x;
        // A step that moves no pixel is a plain copy of the source row.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(dx, dy), _mm_setzero_si128())) == 0xFFFF) {
          store(out, load(src + y * w + x));
          continue;
        }
        const __m128i xv = _mm_add_epi32(_mm_set1_epi32(int32_t(x)), _mm_set_epi32(3, 2, 1, 0));
        const __m128i xs = clamp(_mm_add_epi32(xv, dx), xmax);
        const __m128i ys = clamp(_mm_add_epi32(yv, dy), ymax);
        alignas(16) int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at),
                        _mm_madd_epi16(_mm_or_si128(ys, _mm_slli_epi32(xs, 16)), row));
        displace_prefetch(src, at[2], w);
        out[0] = src[at[0]], out[1] = src[at[1]], out[2] = src[at[2]], out[3] = src[at[3]];
      }
    }
    for (; x < w; x++) one(y, x);
  }
}

namespace {

// Line doubling: rows first, first + 2, ... are copied and each row between
// two of them becomes the byte-wise floor(a / 2) + floor(b / 2).
void deinterlace(const uint32_t* src, uint32_t* dst, int32_t w, int32_t h, int32_t first) {
  if (w < 2 || h < 4) return;
  const int64_t bytes = pair_pixels(w) * 4;
  for (int64_t k = 0; k <= h / 2 - 2; k++) {
    const int64_t top = 2 * k + first;
    const uint8_t* a = bytes_of(src + top * w);
    const uint8_t* b = bytes_of(src + (top + 2) * w);
    std::memmove(dst + top * w, a, size_t(bytes));
    std::memmove(dst + (top + 2) * w, b, size_t(bytes));
    each_byte(bytes_of(dst + (top + 1) * w), a, b, bytes, op_half_sum{});
  }
}

}  // namespace

void pix_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t w, int32_t h) {
  deinterlace(src, dst, w, h, 0);
}

void pix_deinterlace_odd(const uint32_t* src, uint32_t* dst, int32_t w, int32_t h) {
  deinterlace(src, dst, w, h, 1);
}
