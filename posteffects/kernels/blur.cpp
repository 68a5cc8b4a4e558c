// Box blurs: sliding window sums, three channels at a time.
#include "posteffects/kernels/blur.h"

#include <algorithm>
#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"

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
  for (int y = 0; y < h; ++y) box_line(*frame + int64_t(y) * w, *x + int64_t(y) * w, 1, w, n);
  swap_ptr(frame, x);
  blur_edges_h(*frame, n);
}

void blur_vertical(uint32_t** frame, uint8_t n8, int slot) {
  uint32_t** x = swap_frame(slot);
  if (!x || !*x || !*frame) return;
  const int w = gfx_frame_width, h = gfx_frame_height, n = window(n8, h);
  for (int c = 0; c < w; ++c) box_line(*frame + c, *x + c, w, h, n);
  swap_ptr(frame, x);
  blur_edges_v(*frame, n);
}

void blur_gausian(uint32_t** frame, uint8_t n, int slot) {
  blur_horizontal(frame, n, slot);
  blur_vertical(frame, n, slot);
}
