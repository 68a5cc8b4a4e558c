// Box blurs: sliding window sums, three channels at a time.
#include "posteffects/kernels/blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

namespace {

// One line of `count` pixels `step` apart: out[(x + k) * step] gets the
// average of the n pixels from x, for x = 0 .. count - n - 1. The division
// is exact integer division, as three reciprocal multiplies.
void box_line(const uint32_t* in, uint32_t* out, int64_t step, int count, int n) {
  const int k = n / 2;
  uint32_t s0 = 0, s1 = 0, s2 = 0;
  for (int x = 0; x < n; ++x) {
    const uint32_t p = in[x * step];
    s0 += p & 255, s1 += (p >> 8) & 255, s2 += (p >> 16) & 255;
  }
  // floor(s / n) for s <= 255 x 255 through a 32-bit reciprocal.
  const uint64_t inv = (uint64_t(1) << 32) / uint64_t(n) + 1;
  auto div = [inv](uint32_t s) { return uint32_t((uint64_t(s) * inv) >> 32); };
  for (int x = 0; x < count - n; ++x) {
    uint32_t* o = out + (x + k) * step;
    *o = (*o & 0xFF000000u) | div(s0) | div(s1) << 8 | div(s2) << 16;
    const uint32_t a = in[(x + n) * step], b = in[x * step];
    s0 += (a & 255) - (b & 255);
    s1 += ((a >> 8) & 255) - ((b >> 8) & 255);
    s2 += ((a >> 16) & 255) - ((b >> 16) & 255);
  }
}

// floor(s / n) of eight word sums (each at most 255 x 255), taken as
// (s + 0.5) / n in floats, which for these sums never lands within rounding
// of a whole number.
struct word_average {
  __m128 half, inv;
  explicit word_average(int n) : half(_mm_set1_ps(0.5f)), inv(_mm_set1_ps(1.0f / float(n))) {}
  __m128i operator()(__m128i words) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128 lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
    const __m128 hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
    return _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(lo, half), inv)),
                           _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(hi, half), inv)));
  }
};

// box_line along two rows at once, rows y and y + 1 of every pair: one
// register holds both rows' window sums, a pixel's four bytes in four
// 16-bit words (the fourth byte's sum is never shown). Returns the rows done.
int box_rows_sse2(const uint32_t* in, uint32_t* out, int w, int h, int n) {
  const int k = n / 2;
  const __m128i zero = _mm_setzero_si128();
  const word_average average(n);
  auto pair = [zero](uint32_t a, uint32_t b) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(a)), _mm_cvtsi32_si128(int32_t(b))), zero);
  };
  int y = 0;
  for (; y + 2 <= h; y += 2) {
    const uint32_t* r0 = in + int64_t(y) * w;
    const uint32_t* r1 = r0 + w;
    uint32_t* o0 = out + int64_t(y) * w + k;
    uint32_t* o1 = o0 + w;
    __m128i s = zero;
    for (int x = 0; x < n; ++x) s = _mm_add_epi16(s, pair(r0[x], r1[x]));
    for (int x = 0; x < w - n; ++x) {
      const __m128i avg = _mm_packus_epi16(average(s), zero);
      o0[x] = (o0[x] & 0xFF000000u) | (uint32_t(_mm_cvtsi128_si32(avg)) & 0x00FFFFFFu);
      o1[x] = (o1[x] & 0xFF000000u) | (uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(avg, 4))) & 0x00FFFFFFu);
      s = _mm_sub_epi16(_mm_add_epi16(s, pair(r0[x + n], r1[x + n])), pair(r0[x], r1[x]));
    }
  }
  return y;
}

// box_line down every column at once for the first w4 (a multiple of 4)
// columns, row by row: each column byte's window sum (at most 255 x 255)
// sits in a 16-bit word of `sums`.
void box_columns_sse2(const uint32_t* in, uint32_t* out, int w, int w4, int h, int n, std::vector<uint16_t>& sums) {
  const int k = n / 2;
  const __m128i zero = _mm_setzero_si128(), fourth = _mm_set1_epi32(int32_t(0xFF000000u));
  const word_average average(n);
  sums.assign(size_t(w4) * 4, 0);
  auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  auto store = [](void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); };
  // The words of four pixels at column x: (s0, s1) over bytes 0..15 of the row.
  auto slide = [&](int x, __m128i a, __m128i b) {
    uint16_t* s = &sums[size_t(x) * 4];
    store(s, _mm_sub_epi16(_mm_add_epi16(load(s), _mm_unpacklo_epi8(a, zero)), _mm_unpacklo_epi8(b, zero)));
    store(s + 8, _mm_sub_epi16(_mm_add_epi16(load(s + 8), _mm_unpackhi_epi8(a, zero)), _mm_unpackhi_epi8(b, zero)));
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < w4; x += 4) slide(x, load(in + int64_t(y) * w + x), zero);
  for (int y = 0; y < h - n; ++y) {
    const uint32_t *add = in + int64_t(y + n) * w, *sub = in + int64_t(y) * w;
    uint32_t* o = out + int64_t(y + k) * w;
    for (int x = 0; x < w4; x += 4) {
      const uint16_t* s = &sums[size_t(x) * 4];
      const __m128i avg = _mm_packus_epi16(average(load(s)), average(load(s + 8)));
      store(o + x, _mm_or_si128(_mm_and_si128(load(o + x), fourth), _mm_andnot_si128(fourth, avg)));
      slide(x, load(add + x), load(sub + x));
    }
  }
}

int window(uint8_t n, int size) { return std::clamp(int(n), 1, std::max(1, size)); }

uint32_t** swap_frame(int slot) { return slot_frame(FRAME_ROLE_WORK, slot); }

}  // namespace

void blur_edges_h(uint32_t* g, int n) {
  const int w = gfx_frame_width, h = gfx_frame_height, k = n / 2;
  if (w < 2 * k + 2) return;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = g + int64_t(y) * w;
    for (int t = 0; t < k; ++t) row[k - 1 - t] = row[k + t];
    for (int t = 0; t <= k; ++t) row[w - k - 1 + t] = row[w - k - 2 - t];
  }
}

void blur_edges_v(uint32_t* g, int n) {
  const int w = gfx_frame_width, h = gfx_frame_height, k = n / 2;
  if (h < n + 1 || h < 2 * k + 1) return;
  const size_t row = size_t(w) * 4;
  for (int i = 0; i < k; ++i) std::memmove(g + int64_t(i) * w, g + int64_t(n - 1 - i) * w, row);
  for (int j = 0; j <= k; ++j) std::memmove(g + int64_t(h - 1 - j) * w, g + int64_t(h - n - 1 + j) * w, row);
}

void blur_horizontal(uint32_t** frame, uint8_t n8, int slot) {
  uint32_t** x = swap_frame(slot);
  if (!x || !*x || !*frame) return;
  const int w = gfx_frame_width, h = gfx_frame_height, n = window(n8, w);
  // The vector path takes rows in pairs; the twin does what is left.
  int y = pix_kernels.path != PIX_PATH_SCALAR ? box_rows_sse2(*frame, *x, w, h, n) : 0;
  for (; y < h; ++y) box_line(*frame + int64_t(y) * w, *x + int64_t(y) * w, 1, w, n);
  swap_ptr(frame, x);
  blur_edges_h(*frame, n);
}

void blur_vertical(uint32_t** frame, uint8_t n8, int slot) {
  uint32_t** x = swap_frame(slot);
  if (!x || !*x || !*frame) return;
  const int w = gfx_frame_width, h = gfx_frame_height, n = window(n8, h);
  int c = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR && w >= 4) {  // the twin walks the columns one by one
    std::vector<uint16_t> sums;
    c = w & ~3;
    box_columns_sse2(*frame, *x, w, c, h, n, sums);
  }
  for (; c < w; ++c) box_line(*frame + c, *x + c, w, h, n);
  swap_ptr(frame, x);
  blur_edges_v(*frame, n);
}

void blur_gausian(uint32_t** frame, uint8_t n, int slot) {
  blur_horizontal(frame, n, slot);
  blur_vertical(frame, n, slot);
}
