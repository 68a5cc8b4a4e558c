// Median filter by sliding histograms, and the row sorts.
//
// Each line keeps one 256-bin histogram per byte of the pixels inside both
// the window and the region, and a tracked value m with the count of
// samples below it; as the window slides, m moves to the rank the median
// needs, so the cost per pixel does not grow with the radius.
#include "posteffects/kernels/median.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "posteffects/kernels/blur.h"

namespace {

struct byte_median {
  uint16_t hist[256];
  int32_t m;      // tracked value
  int32_t below;  // samples below m

  void clear() {
    std::memset(hist, 0, sizeof hist);
    m = 0;
    below = 0;
  }
  void add(int v) {
    ++hist[v];
    below += v < m;
  }
  void remove(int v) {
    --hist[v];
    below -= v < m;
  }
  // The value of rank k (0-based) among the samples.
  int rank(int k) {
    while (below > k) below -= hist[--m];
    while (below + hist[m] <= k) below += hist[m++];
    return m;
  }
};

// One line of `len` pixels `step` apart: out positions r .. len - r - 2
// get the median of the window, positions outside r .. len - r - 2 counting 0.
void median_line(const uint32_t* in, uint32_t* out, int64_t step, int32_t len, int32_t r, byte_median (&h)[4]) {
  const int32_t first = r, last = len - r - 2;  // the region
  if (last < first) return;
  for (auto& b : h) b.clear();
  auto add = [&](int32_t i) {
    const uint32_t p = in[i * step];
    for (int c = 0; c < 4; ++c) h[c].add((p >> (8 * c)) & 255);
  };
  auto remove = [&](int32_t i) {
    const uint32_t p = in[i * step];
    for (int c = 0; c < 4; ++c) h[c].remove((p >> (8 * c)) & 255);
  };
  // Window of position `first`: region samples first .. min(first + r, last).
  int32_t lo = first, hi = first - 1;
  for (int32_t x = first; x <= last; ++x) {
    const int32_t want_lo = std::max(x - r, first), want_hi = std::min(x + r, last);
    while (hi < want_hi) add(++hi);
    while (lo < want_lo) remove(lo++);
    const int32_t zeros = (2 * r + 1) - (hi - lo + 1);
    const int k = r - zeros;
    uint32_t v = 0;
    if (k >= 0)
      for (int c = 0; c < 4; ++c) v |= uint32_t(h[c].rank(k)) << (8 * c);
    out[x * step] = v;
  }
}

// Windows of three and five bytes by min/max networks, sixteen bytes at a
// time: the SSE2 path of radii 1 and 2, whose twin is median_line.
inline __m128i median3(__m128i a, __m128i b, __m128i c) {
  return _mm_max_epu8(_mm_min_epu8(a, b), _mm_min_epu8(_mm_max_epu8(a, b), c));
}
// Of four bytes, the larger pair minimum and the smaller pair maximum are
// the middle two; the median of five is the median of those and the fifth.
inline __m128i median5(const __m128i* s) {
  const __m128i f = _mm_max_epu8(_mm_min_epu8(s[0], s[1]), _mm_min_epu8(s[2], s[3]));
  const __m128i g = _mm_min_epu8(_mm_max_epu8(s[0], s[1]), _mm_max_epu8(s[2], s[3]));
  return median3(s[4], f, g);
}

template <int R>
inline __m128i median_of(const __m128i* s) {
  if constexpr (R == 1)
    return median3(s[0], s[1], s[2]);
  else
    return median5(s);
}

// out[i] = per-byte median of taps[0][i] .. taps[2R][i] for i < count. The
// whole steps of four pixels load and store straight, with the taps in
// registers; the last one to three go through a small buffer.
template <int R>
void median_taps_sse2(const uint32_t* const* taps, uint32_t* out, int32_t count) {
  constexpr int N = 2 * R + 1;
  const uint32_t* t[N];
  for (int k = 0; k < N; ++k) t[k] = taps[k];
  __m128i s[N];
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int k = 0; k < N; ++k) s[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t[k] + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), median_of<R>(s));
  }
  const int32_t n = count - i;
  if (n == 0) return;
  alignas(16) uint32_t part[N][4] = {};
  for (int k = 0; k < N; ++k) {
    std::memcpy(part[k], t[k] + i, size_t(n) * 4);
    s[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(part[k]));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(part[0]), median_of<R>(s));
  std::memcpy(out + i, part[0], size_t(n) * 4);
}

void median_taps_sse2(const uint32_t* const* taps, int r, uint32_t* out, int32_t count) {
  if (r == 1)
    median_taps_sse2<1>(taps, out, count);
  else
    median_taps_sse2<2>(taps, out, count);
}

// The region of every line (positions outside it count 0) for r 1 or 2.
void median_small_sse2(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h, int32_t r, bool vertical) {
  const int32_t len = vertical ? h : w, first = r, last = len - r - 2;
  if (last < first) return;
  const uint32_t* taps[5];
  if (vertical) {
    const std::vector<uint32_t> zero_row(size_t(w), 0);
    for (int32_t y = first; y <= last; ++y) {
      for (int t = 0; t <= 2 * r; ++t) {
        const int32_t j = y - r + t;
        taps[t] = j >= first && j <= last ? src + int64_t(j) * w : zero_row.data();
      }
      median_taps_sse2(taps, r, dst + int64_t(y) * w, w);
    }
    return;
  }
  // Each row's region between r zero pixels on either side.
  const int32_t count = last - first + 1;
  std::vector<uint32_t> line(size_t(count) + 2 * size_t(r), 0);
  for (int t = 0; t <= 2 * r; ++t) taps[t] = line.data() + t;
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(line.data() + r, src + int64_t(y) * w + first, size_t(count) * 4);
    median_taps_sse2(taps, r, dst + int64_t(y) * w + first, count);
  }
}

}  // namespace

void median_kernel(uint32_t* dst, uint32_t* src, int32_t r, uint8_t vertical) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!dst || !src || w < 2 || h < 2) return;
  const int32_t len = vertical ? h : w;
  // A window wider than the frame would reach past it.
  r = std::clamp(r, 0, (len - 2) / 2);
  byte_median hist[4];
  if (pix_kernels.path != PIX_PATH_SCALAR && (r == 1 || r == 2))
    median_small_sse2(dst, src, w, h, r, vertical);
  else if (!vertical)
    for (int32_t y = 0; y < h; ++y) median_line(src + int64_t(y) * w, dst + int64_t(y) * w, 1, w, r, hist);
  else
    for (int32_t x = 0; x < w; ++x) median_line(src + x, dst + x, w, h, r, hist);
  (vertical ? blur_edges_v : blur_edges_h)(dst, 2 * r + 1);
}

namespace {

void sort_bytes(uint8_t* b, int64_t n, bool descending) {
  int64_t count[256] = {};
  for (int64_t i = 0; i < n; ++i) ++count[b[i]];
  int64_t i = 0;
  for (int k = 0; k < 256; ++k) {
    const int v = descending ? 255 - k : k;
    std::memset(b + i, v, size_t(count[v]));
    i += count[v];
  }
}

}  // namespace

void pixel_sort_kernel(uint32_t* frame, uint8_t type) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!frame || type > 3) return;
  if (type >= 2) pix_luma_to_alpha(frame);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = frame + int64_t(y) * w;
    if (type >= 2) {
      sort_bytes(reinterpret_cast<uint8_t*>(row), int64_t(w) * 4, type == 3);
      continue;
    }
    int32_t* s = reinterpret_cast<int32_t*>(row);
    if (type == 0)
      std::sort(s, s + w);
    else
      std::sort(s, s + w, std::greater<int32_t>());
  }
}
