// Modulo and anaglyph kernels.
#include "posteffects/kernels/modulo.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

namespace {

// Rises from 0 to 255 over the first half and falls back over the second;
// the middle entry of an odd size is 255.
void triangle(uint8_t* t, int32_t n) {
  const int32_t h = n / 2, div = std::max(h - 1, 1);
  if (n & 1) t[h] = 255;
  for (int32_t i = 0; i < h; ++i) t[i] = t[n - 1 - i] = uint8_t(std::min(i * 255 / div, 255));
}

// From 255 at 0 down to 0 at n - 1.
void falling(uint8_t* t, int32_t n) {
  const int32_t div = std::max(n - 1, 1);
  for (int32_t i = 0; i < n; ++i) t[i] = uint8_t(255 * (n - 1 - i) / div);
}

inline uint32_t mod_or_zero(uint32_t a, uint32_t m) { return m ? a % m : 0; }

// Four words (per byte of a pixel) as floats.
inline __m128 words_lo_ps(__m128i w) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(w, _mm_setzero_si128())); }
inline __m128 words_hi_ps(__m128i w) { return _mm_cvtepi32_ps(_mm_unpackhi_epi16(w, _mm_setzero_si128())); }

// a mod m for eight words (a <= 510, m <= 255), 0 where m is 0. The float
// quotient of such small integers is exact where it is whole and at least
// 1/255 from the next whole number otherwise, so truncating it is the
// integer quotient.
inline __m128i mod_words(__m128i a, __m128i m) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128i qlo = _mm_cvttps_epi32(_mm_div_ps(words_lo_ps(a), _mm_max_ps(words_lo_ps(m), one)));
  const __m128i qhi = _mm_cvttps_epi32(_mm_div_ps(words_hi_ps(a), _mm_max_ps(words_hi_ps(m), one)));
  const __m128i r = _mm_sub_epi16(a, _mm_mullo_epi16(_mm_packs_epi32(qlo, qhi), m));
  return _mm_andnot_si128(_mm_cmpeq_epi16(m, _mm_setzero_si128()), r);
}

// One row from x = 0 in groups of four pixels; returns how many were done.
// col holds the dividend words (0, X, X, 0) of every column, yw the row's
// (Y, 0, Y, 0) added to them.
int32_t modulo_row_sse2(uint32_t* row, const int16_t* col, int32_t w, uint32_t yv) {
  const __m128i yw = _mm_set_epi16(0, int16_t(yv), 0, int16_t(yv), 0, int16_t(yv), 0, int16_t(yv));
  const __m128i zero = _mm_setzero_si128(), fourth = _mm_set1_epi32(int32_t(0xFF000000u));
  int32_t x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128i* q = reinterpret_cast<__m128i*>(row + x);
    const __m128i p = _mm_loadu_si128(q);
    const __m128i a0 = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + 4 * x)), yw);
    const __m128i a1 = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + 4 * x + 8)), yw);
    const __m128i r0 = mod_words(a0, _mm_unpacklo_epi8(p, zero));
    const __m128i r1 = mod_words(a1, _mm_unpackhi_epi8(p, zero));
    const __m128i out = _mm_packus_epi16(r0, r1);
    _mm_storeu_si128(q, _mm_or_si128(_mm_andnot_si128(fourth, out), _mm_and_si128(fourth, p)));
  }
  return x;
}

}  // namespace

void modulo_kernel(uint32_t* pixels, uint8_t type) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!pixels || type > 2 || w < 1 || h < 1) return;
  // Sized by the frame: fixed tables would overflow on large frames.
  std::vector<uint8_t> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(h));
  (type == 0 ? triangle : falling)(xs.data(), w);
  (type == 2 ? falling : triangle)(ys.data(), h);
  const bool vector = pix_kernels.path != PIX_PATH_SCALAR && w >= 4;
  std::vector<int16_t> col(vector ? size_t(w) * 4 : 0);
  for (size_t x = 0; x < col.size() / 4; ++x) col[4 * x + 1] = col[4 * x + 2] = xs[x];
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = pixels + int64_t(y) * w;
    const uint32_t yv = ys[size_t(y)];
    int32_t x = vector ? modulo_row_sse2(row, col.data(), w, yv) : 0;
    for (; x < w; ++x) {
      const uint32_t p = row[x], xv = xs[size_t(x)];
      row[x] = (p & 0xFF000000u) | mod_or_zero(yv, p & 255) | mod_or_zero(xv, (p >> 8) & 255) << 8 |
               mod_or_zero(xv + yv, (p >> 16) & 255) << 16;
    }
  }
}

namespace {

// lum = (B + G + R) / 3 as a multiply by a reciprocal: exact for sums up to
// 765. Whole groups of four pixels; returns how many were done.
int64_t brightness_sse2(const uint32_t* f, uint32_t* lum, int64_t n) {
  const __m128i byte = _mm_set1_epi32(255), third = _mm_set1_epi16(int16_t(43691));
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(p, byte), _mm_and_si128(_mm_srli_epi32(p, 8), byte)),
                                      _mm_and_si128(_mm_srli_epi32(p, 16), byte));
    // The high word of each sum is 0, so its product is too.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lum + i), _mm_srli_epi32(_mm_mulhi_epu16(sum, third), 1));
  }
  return i;
}

}  // namespace

void anaglyph_kernel(uint32_t** frame, int slot, int32_t level) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, slot);
  uint32_t** aux = slot_frame(FRAME_ROLE_AUX, slot);
  if (!frame || !*frame || !swap || !*swap || !aux || !*aux) return;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const int64_t n = int64_t(w) * h;
  const uint32_t* f = *frame;
  uint32_t* lum = *aux;
  int64_t i = pix_kernels.path != PIX_PATH_SCALAR ? brightness_sse2(f, lum, n) : 0;
  for (; i < n; ++i) lum[i] = (((f[i] & 255) + ((f[i] >> 8) & 255) + ((f[i] >> 16) & 255)) * 43691u) >> 17;
  // Pixel x smears its v into the blue bytes lo .. min(x, hi - 1) and the
  // red bytes x + 1 .. hi - 1 (lo = x - d, hi = x + d, both cut to the row;
  // nothing where lo = hi, which for a row of two or more is d <= 0), a
  // later pixel's smear over an earlier one's. Each byte is written once,
  // with the pixel whose smear stays.
  if (level <= 0 || w < 2) {
    std::memset(*swap, 0, size_t(n) * 4);
    swap_ptr(frame, swap);
    return;
  }
  // d by brightness, cut to W: a longer smear reaches as far.
  int32_t dist[256];
  for (int v = 0; v < 256; ++v) dist[v] = int32_t(std::min<int64_t>(int64_t(level) * v / 255, w));
  std::vector<int32_t> red_end(static_cast<size_t>(w)), mark(size_t(w) + 1), open_end(static_cast<size_t>(w));
  std::vector<uint32_t> open_val(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* l = lum + int64_t(y) * w;
    uint32_t* out = *swap + int64_t(y) * w;
    // Blue: every smear ends at its own pixel (the last one pixel short), so
    // walking from the row's end the bytes painted so far below x are one
    // run from m = the lowest first byte yet; x paints from its first byte
    // up to that run. mark[m] keeps the pixel that brought m; byte k's pixel
    // is the highest mark at or below k if that is not left of k (no pixel
    // right of it reaches down to k, and none left of k paints it). mark[W]
    // takes the pixels that bring nothing.
    std::fill(mark.begin(), mark.end(), -1);
    int32_t m = w;
    for (int32_t x = w - 1; x >= 0; --x) {
      const int32_t d = dist[l[x]];
      red_end[size_t(x)] = std::min(x + d, w - 1) - 1;
      const int32_t first = d > 0 ? std::max(x - d, 0) : w;  // W: no blue byte
      mark[size_t(first < m ? first : w)] = x;
      m = std::min(m, first);
    }
    // Red: byte k keeps the last pixel left of it whose smear still reaches
    // it. The pixels left of k stack up by position, the top one (end, val)
    // held apart, over a bottom entry that reaches every byte with v = 0;
    // one that no longer reaches k never will again, and one below a live
    // one never shows.
    int32_t end = INT32_MAX, top = 0, blue = -1;
    uint32_t val = 0;
    for (int32_t k = 0; k < w; ++k) {
      if (k > 0 && red_end[size_t(k - 1)] >= k) {
        open_end[size_t(top)] = end;
        open_val[size_t(top++)] = val;
        end = red_end[size_t(k - 1)];
        val = l[k - 1] << 16;
      }
      while (end < k) {
        --top;
        end = open_end[size_t(top)];
        val = open_val[size_t(top)];
      }
      blue = std::max(blue, mark[size_t(k)]);
      out[k] = val | (blue >= k ? l[blue] : 0);
    }
    out[w - 1] &= ~0xFFu;  // the last pixel's smear stops one short of it
  }
  swap_ptr(frame, swap);
}
