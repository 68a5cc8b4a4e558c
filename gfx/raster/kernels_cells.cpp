// Colour ramps, glyph-cell painters and the 3840 x 2160 halving. Scalar
// twins sit beside their SSE2 paths.
#include <algorithm>

#include "gfx/raster/kernels.h"
#include "gfx/raster/kernels_simd.h"

using namespace pixk;

namespace {

// The ramp accumulator: 16 bits from 0 up (mode 1) or from 65,280 down
// (mode 2) by 65,280 / n per position; its high byte is the brightness.
constexpr int RAMP_TOP = 65280;

uint16_t ramp_start(int mode) { return mode == 2 ? RAMP_TOP : 0; }
int ramp_sign(int mode) { return mode == 2 ? -1 : 1; }
int ramp_brightness(int mode, int32_t step, int64_t k) {
  return uint16_t(ramp_start(mode) + ramp_sign(mode) * step * k) >> 8;
}

uint32_t scale_pixel(uint32_t c, int r) {
  uint32_t out = 0;
  for (int k = 0; k < 4; k++) out |= uint32_t((((c >> (8 * k)) & 255) * r) >> 8) << (8 * k);
  return out;
}

// Two pixels' words times their brightness words, narrowed back to bytes.
__m128i scale_words(__m128i c, __m128i r_lo, __m128i r_hi) {
  return pack16(_mm_srli_epi16(_mm_mullo_epi16(lo16(c), r_lo), 8),
                _mm_srli_epi16(_mm_mullo_epi16(hi16(c), r_hi), 8));
}

// Bits 7 .. 0 of a glyph row as lane masks of pixels 0 .. 3 and 4 .. 7.
void glyph_masks(int bits, __m128i* left, __m128i* right) {
  const __m128i b = _mm_set1_epi32(bits);
  const __m128i l = _mm_set_epi32(0x10, 0x20, 0x40, 0x80), r = _mm_set_epi32(0x01, 0x02, 0x04, 0x08);
  *left = _mm_cmpeq_epi32(_mm_and_si128(b, l), l);
  *right = _mm_cmpeq_epi32(_mm_and_si128(b, r), r);
}

// Cells go left to right along a band of eight rows: eight read or write
// streams at once, more than the processor's prefetcher follows, so each
// cell asks for its rows' lines two cells ahead. Prefetches never fault,
// also past the end of a buffer.
constexpr int64_t CELL_AHEAD = 64;
template <int Write>
void prefetch_rows(const uint8_t* p, int64_t pitch) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) + CELL_AHEAD;
  for (int row = 0; row < 8; row++) __builtin_prefetch(reinterpret_cast<const void*>(at + row * pitch), Write);
}

bool ink_at(int bits, int j) { return (bits >> (7 - j)) & 1; }

// One 8 x 8 cell: `under(row, j)` gives the pixel a clear bit shows, or the
// vector `under4(row, half)` four of them; ink goes where bits are set.
template <class Under, class Under4>
void paint_cell(const uint8_t* glyph, uint8_t* cell, int32_t pitch, uint32_t ink, Under under,
                Under4 under4) {
  const __m128i iv = _mm_set1_epi32(int32_t(ink));
  prefetch_rows<1>(cell, pitch);
  for (int row = 0; row < 8; row++, cell += pitch) {
    const int bits = glyph[row];
    if (use_sse2()) {
      __m128i left, right;
      glyph_masks(bits, &left, &right);
      store(cell, select(left, iv, under4(row, 0)));
      store(cell + 16, select(right, iv, under4(row, 1)));
    } else {
      for (int j = 0; j < 8; j++) store32(cell + 4 * j, ink_at(bits, j) ? ink : under(row, j));
    }
  }
}

}  // namespace

void pix_ramp(uint32_t* dst, uint32_t colour, int32_t n, int32_t mode) {
  mode &= 255;
  if (n < 1 || mode > 2) return;  // n < 1 would divide by zero
  const int32_t step = RAMP_TOP / n;
  if (mode == 0) {
    const __m128i cv = _mm_set1_epi32(int32_t(colour));
    each_pixel(
        n, [=](int64_t i) { dst[i] = colour; }, [=](int64_t i) { store(dst + i, cv); });
    return;
  }
  const __m128i cv = _mm_set1_epi32(int32_t(colour));
  const int16_t d4 = int16_t(ramp_sign(mode) * step * 4);
  // Accumulators of pixels k, k + 1 (low) and k + 2, k + 3 (high), four words each.
  auto words = [&](int64_t k) {
    auto acc = [&](int64_t j) {
      return int64_t(0x0001000100010001ull * uint16_t(ramp_start(mode) + ramp_sign(mode) * step * j));
    };
    return _mm_set_epi64x(acc(k + 1), acc(k));
  };
  __m128i acc_lo = words(0), acc_hi = words(2);
  const __m128i dv = _mm_set1_epi16(d4);
  each_pixel(
      n, [=](int64_t i) { dst[i] = scale_pixel(colour, ramp_brightness(mode, step, i)); },
      [&](int64_t i) {
        store(dst + i, scale_words(cv, _mm_srli_epi16(acc_lo, 8), _mm_srli_epi16(acc_hi, 8)));
        acc_lo = _mm_add_epi16(acc_lo, dv);
        acc_hi = _mm_add_epi16(acc_hi, dv);
      });
}

void pix_rows_ramp(uint32_t* dst, const uint32_t* src_row, int32_t n, int32_t mode) {
  pix_rows_ramp_rows(dst, src_row, n, mode, 0, n);
}

void pix_rows_ramp_rows(uint32_t* dst, const uint32_t* src_row, int32_t n, int32_t mode, int32_t first, int32_t end) {
  const int64_t w = gfx_width();
  for (int64_t k = std::max(first, 0); k < std::min(end, n); k++) pix_ramp_row(dst + k * w, src_row, n, mode, int32_t(k));
}

void pix_ramp_row(uint32_t* dst, const uint32_t* src_row, int32_t n, int32_t mode, int32_t k, int32_t x0, int32_t x1) {
  mode &= 255;
  const int64_t w = gfx_width();
  if (n < 1 || mode > 2 || w < 1 || k < 0 || k >= n) return;
  // The ramped rows go two pixels a step; the source row is read afresh.
  const int64_t a = std::max(x0, 0), b = std::min<int64_t>(x1, mode == 0 ? w : pair_pixels(w));
  if (a >= b) return;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(src_row + a);
  uint8_t* d = reinterpret_cast<uint8_t*>(dst + a);
  if (mode == 0) {
    std::memmove(d, s, size_t(b - a) * 4);
    return;
  }
  const int r = ramp_brightness(mode, RAMP_TOP / n, k);
  each_byte(d, s, s, (b - a) * 4, op_scale{{r, 0, 0}});
}

void pix_glyph_cell(const uint8_t* glyph_base, int32_t glyph_offset, uint8_t* dst_base,
                    int32_t pitch, int32_t dst_offset, uint32_t ink, uint32_t paper) {
  const __m128i pv = _mm_set1_epi32(int32_t(paper));
  paint_cell(
      glyph_base + glyph_offset, dst_base + dst_offset, pitch, ink, [=](int, int) { return paper; },
      [=](int, int) { return pv; });
}

void pix_glyph_cell_backdrop(const uint8_t* glyph_base, int32_t glyph_offset, uint8_t* dst_base,
                             int32_t pitch, int32_t dst_offset, int32_t backdrop_offset,
                             uint32_t ink, uint32_t tint) {
  // The output frame's block, colour bytes quartered, alpha kept, plus tint
  // added as one number (a carry runs into the next byte up).
  const uint8_t* back = reinterpret_cast<const uint8_t*>(gfx_frame2) + backdrop_offset;
  const int64_t row_bytes = int64_t(gfx_width()) * 4;
  const __m128i quarter = _mm_set1_epi32(0x003F3F3F), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i tv = _mm_set1_epi32(int32_t(tint));
  prefetch_rows<0>(back, row_bytes);
  if (pix_kernels.path == PIX_PATH_AVX2) {
    prefetch_rows<1>(dst_base + dst_offset, pitch);
    avx2_glyph_cell_backdrop(glyph_base + glyph_offset, dst_base + dst_offset, pitch, back, row_bytes, ink, tint);
    return;
  }
  paint_cell(
      glyph_base + glyph_offset, dst_base + dst_offset, pitch, ink,
      [=](int row, int j) {
        const uint32_t p = load32(back + row * row_bytes + 4 * j);
        return (((p >> 2) & 0x003F3F3F) | (p & 0xFF000000)) + tint;
      },
      [=](int row, int half) {
        const __m128i p = load(back + row * row_bytes + 16 * half);
        const __m128i q = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 2), quarter), _mm_and_si128(p, alpha));
        return _mm_add_epi32(q, tv);
      });
}

void pix_glyph_cell_transparent(const uint8_t* glyph_base, int32_t glyph_offset,
                                uint8_t* dst_base, int32_t pitch, int32_t dst_offset,
                                uint32_t ink) {
  uint8_t* cell = dst_base + dst_offset;
  paint_cell(
      glyph_base + glyph_offset, cell, pitch, ink,
      [=](int row, int j) { return load32(cell + row * int64_t(pitch) + 4 * j); },
      [=](int row, int half) { return load(cell + row * int64_t(pitch) + 16 * half); });
}

void pix_halve_3840x2160(uint32_t* dst, const uint32_t* src) { pix_halve(dst, src, 1920, 1080); }

void pix_halve(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h) {
  const int64_t SW = 2 * int64_t(w), DW = w, DH = h;
  for (int64_t y = 0; y < DH; y++) {
    const uint8_t* a = reinterpret_cast<const uint8_t*>(src + 2 * y * SW);
    const uint8_t* b = a + SW * 4;
    uint8_t* d = reinterpret_cast<uint8_t*>(dst + y * DW);
    each_pixel(
        DW,
        [=](int64_t x) {
          for (int k = 0; k < 4; k++) {
            const int64_t o = 8 * x + k;
            d[4 * x + k] = uint8_t((a[o] + a[o + 4] + b[o] + b[o + 4]) >> 2);
          }
        },
        [=](int64_t x) {
          // Four destination pixels from eight source pixels of each row.
          auto pair_sums = [](__m128i p, __m128i q) {
            const __m128i lo = _mm_add_epi16(lo16(p), lo16(q)), hi = _mm_add_epi16(hi16(p), hi16(q));
            // lo: words of pixels 0 and 1, hi: of 2 and 3; add each pixel to its neighbour
            return _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)),
                                      _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
          };
          const __m128i s0 = pair_sums(load(a + 8 * x), load(b + 8 * x));
          const __m128i s1 = pair_sums(load(a + 8 * x + 16), load(b + 8 * x + 16));
          store(d + 4 * x, pack16(_mm_srli_epi16(s0, 2), _mm_srli_epi16(s1, 2)));
        });
  }
}
