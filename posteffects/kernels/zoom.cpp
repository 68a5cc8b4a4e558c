// Lanczos-3 resize of a window of the frame onto the whole frame.
//
// Weights are 14-bit fixed point, normalised to sum 16,384 per output
// position. The horizontal pass keeps four fraction bits (value x 16, int16),
// the vertical pass rounds and saturates to bytes. The SSE2 vertical pass and
// its scalar twin give the same bytes, and so do the SSE2 horizontal pass and
// its twin.
#include "posteffects/kernels/zoom.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

namespace {

constexpr int TAPS = 6;

// Output position i of a scale from n source samples to m: the first source
// index and six weights.
struct axis_weights {
  std::vector<int32_t> first;
  std::vector<int16_t> w;  // TAPS per output position
  void build(int32_t n, int32_t m) {
    first.assign(size_t(m), 0);
    w.assign(size_t(m) * TAPS + 2, 0);  // two pad words: the vector path loads eight
    const double scale = double(n) / m;
    auto lanczos = [](double x) {
      x = std::fabs(x);
      if (x < 1e-9) return 1.0;
      if (x >= 3) return 0.0;
      const double px = M_PI * x;
      return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
    };
    for (int32_t i = 0; i < m; ++i) {
      const double s = (i + 0.5) * scale - 0.5;
      const int32_t f = int32_t(std::floor(s)) - 2;
      double v[TAPS], sum = 0;
      for (int k = 0; k < TAPS; ++k) sum += v[k] = lanczos(s - (f + k));
      int total = 0, big = 0;
      int16_t* wi = &w[size_t(i) * TAPS];
      for (int k = 0; k < TAPS; ++k) {
        wi[k] = int16_t(std::lround(v[k] / sum * 16384));
        total += wi[k];
        if (std::abs(wi[k]) > std::abs(wi[big])) big = k;
      }
      wi[big] = int16_t(wi[big] + 16384 - total);
      first[size_t(i)] = f;
    }
  }
};

struct zoom_cache {
  int32_t w = 0, h = 0, margin = -1;
  axis_weights xs, ys;
  std::vector<int16_t> tmp;  // sh rows of W pixels x 4 bytes, value x 16
};

struct zoom_state {
  zoom_cache deck[ZOOM_DECKS];
};
zoom_state zoom;

inline int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Output column x of a window row: six window columns, clamped to it.
inline void horizontal_pixel(const uint32_t* row, int16_t* out, const axis_weights& xs, int32_t sw, int32_t x) {
  const int16_t* wt = &xs.w[size_t(x) * TAPS];
  const int32_t f = xs.first[size_t(x)];
  int32_t acc[4] = {0, 0, 0, 0};
  for (int k = 0; k < TAPS; ++k) {
    const uint32_t p = row[clampi(f + k, 0, sw - 1)];
    for (int c = 0; c < 4; ++c) acc[c] += wt[k] * int32_t((p >> (8 * c)) & 255);
  }
  for (int c = 0; c < 4; ++c) out[4 * x + c] = int16_t((acc[c] + (1 << 9)) >> 10);
}

// Row y of the window into tmp: each output column from six window columns.
// The SSE2 path takes the columns whose six taps lie inside the window (the
// first tap index rises with x, so they are one run).
void horizontal_row(const uint32_t* row, int16_t* out, const axis_weights& xs, int32_t sw, int32_t w) {
  int32_t x = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    for (; x < w && xs.first[size_t(x)] < 0; ++x) horizontal_pixel(row, out, xs, sw, x);
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi32(1 << 9);
    for (; x < w && xs.first[size_t(x)] + TAPS <= sw; ++x) {
      const uint32_t* p = row + xs.first[size_t(x)];
      // Weights w0..w5 (and two pad words): pairs (w0, w1), (w2, w3), (w4, w5).
      const __m128i wt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&xs.w[size_t(x) * TAPS]));
      const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i q1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 4));
      const __m128i p01 = _mm_unpacklo_epi8(q0, zero), p23 = _mm_unpackhi_epi8(q0, zero), p45 = _mm_unpacklo_epi8(q1, zero);
      // Word pairs (tap k, tap k + 1) per byte against the weight pair.
      __m128i acc = _mm_add_epi32(round, _mm_madd_epi16(_mm_unpacklo_epi16(p01, _mm_srli_si128(p01, 8)),
                                                        _mm_shuffle_epi32(wt, 0x00)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(p23, _mm_srli_si128(p23, 8)), _mm_shuffle_epi32(wt, 0x55)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(p45, _mm_srli_si128(p45, 8)), _mm_shuffle_epi32(wt, 0xAA)));
      const __m128i v = _mm_srai_epi32(acc, 10);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(v, v));
    }
  }
  for (; x < w; ++x) horizontal_pixel(row, out, xs, sw, x);
}

inline uint8_t to_byte(int32_t acc) { return uint8_t(clampi((acc + (1 << 17)) >> 18, 0, 255)); }

// Output row from six tmp rows: n int16 values each.
void vertical_row(const int16_t* const rows[TAPS], const int16_t* wt, uint8_t* out, int32_t n) {
  int32_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    __m128i wp[TAPS / 2];
    for (int k = 0; k < TAPS / 2; ++k)
      wp[k] = _mm_set1_epi32(int32_t(uint16_t(wt[2 * k])) | int32_t(uint32_t(uint16_t(wt[2 * k + 1])) << 16));
    const __m128i round = _mm_set1_epi32(1 << 17);
    for (; i + 8 <= n; i += 8) {
      __m128i lo = round, hi = round;
      for (int k = 0; k < TAPS / 2; ++k) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k] + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * k + 1] + i));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wp[k]));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), wp[k]));
      }
      const __m128i words = _mm_packs_epi32(_mm_srai_epi32(lo, 18), _mm_srai_epi32(hi, 18));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
  }
  for (; i < n; ++i) {
    int32_t acc = 0;
    for (int k = 0; k < TAPS; ++k) acc += wt[k] * int32_t(rows[k][i]);
    out[i] = to_byte(acc);
  }
}

}  // namespace

zoom_window pfx_zoom_window(int32_t margin) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (w / 2 <= margin + 5) margin = w / 2 - 5;
  margin = std::max(margin, 0);
  zoom_window z;
  z.x = margin;
  z.w = w - 2 * margin;
  z.h = int32_t(std::ceil(float(z.w) * float(h) / float(w)));
  z.y = int32_t(int64_t(h) * margin / w);
  z.h = std::min(z.h, h - z.y);  // never below the frame
  return z;
}

void pfx_zoom_lanczos(uint32_t* dst, const uint32_t* src, int32_t margin, int deck) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!dst || !src || w < 10 || h < 1 || deck < 0 || deck >= ZOOM_DECKS) return;
  const zoom_window z = pfx_zoom_window(margin);
  if (z.w < 1 || z.h < 1) return;
  if (z.w == w && z.h == h) {  // the whole frame: every weight but the centre one is 0
    std::memcpy(dst, src, size_t(w) * h * 4);
    return;
  }
  zoom_cache& c = zoom.deck[deck];
  if (c.w != w || c.h != h || c.margin != z.x) {
    c.xs.build(z.w, w);
    c.ys.build(z.h, h);
    c.tmp.assign(size_t(z.h) * w * 4, 0);
    c.w = w, c.h = h, c.margin = z.x;
  }
  const uint32_t* win = src + int64_t(z.y) * w + z.x;
  for (int32_t y = 0; y < z.h; ++y) horizontal_row(win + int64_t(y) * w, &c.tmp[size_t(y) * w * 4], c.xs, z.w, w);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t f = c.ys.first[size_t(y)];
    const int16_t* rows[TAPS];
    for (int k = 0; k < TAPS; ++k) rows[k] = &c.tmp[size_t(clampi(f + k, 0, z.h - 1)) * w * 4];
    vertical_row(rows, &c.ys.w[size_t(y) * TAPS], reinterpret_cast<uint8_t*>(dst + int64_t(y) * w), w * 4);
  }
}

void pfx_zoom_reset() {
  for (zoom_cache& c : zoom.deck) c = zoom_cache{};
}
