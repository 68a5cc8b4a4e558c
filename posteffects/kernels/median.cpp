// Median filter by sliding histograms, and the row sorts.
//
// Each line keeps one 256-bin histogram per byte of the pixels inside both
// the window and the region, and a tracked value m with the count of
// samples below it; as the window slides, m moves to the rank the median
// needs, so the cost per pixel does not grow with the radius.
#include "posteffects/kernels/median.h"

#include <algorithm>
#include <cstring>
#include <functional>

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

}  // namespace

void median_kernel(uint32_t* dst, uint32_t* src, int32_t r, uint8_t vertical) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!dst || !src || w < 2 || h < 2) return;
  const int32_t len = vertical ? h : w;
  // A window wider than the frame would reach past it.
  r = std::clamp(r, 0, (len - 2) / 2);
  byte_median hist[4];
  if (!vertical) {
    for (int32_t y = 0; y < h; ++y) median_line(src + int64_t(y) * w, dst + int64_t(y) * w, 1, w, r, hist);
    blur_edges_h(dst, 2 * r + 1);
  } else {
    for (int32_t x = 0; x < w; ++x) median_line(src + x, dst + x, w, h, r, hist);
    blur_edges_v(dst, 2 * r + 1);
  }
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
