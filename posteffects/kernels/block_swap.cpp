// Block swap: the shuffle touches only the cell map; the pixels move once,
// cell by cell, through clipped block copies.
#include "posteffects/kernels/block_swap.h"

#include <algorithm>

#include "gfx/picture.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"

uint32_t block_rng_next(block_rng* g) {
  g->z = 36969u * (g->z & 0xFFFF) + (g->z >> 16);
  g->w = 18000u * (g->w & 0xFFFF) + (g->w >> 16);
  return (g->z << 16) + g->w;
}

namespace {

// A moved index i - half + (v mod span), kept off a partial last cell and
// away from negative values.
int64_t block_move(block_rng* g, int64_t i, int64_t n, int64_t rem, int64_t span, int64_t half) {
  int64_t t = i - half + int64_t(block_rng_next(g) % uint32_t(span));
  if (rem == 0)
    t = std::min(t, n - 1);
  else if (t >= n - 1)
    t = n - 2;
  return t <= 0 ? 0 : t;
}

}  // namespace

void block_swap_kernel(uint32_t* dst, const uint32_t* src, uint32_t* map, int32_t type, int32_t size,
                       int32_t fit, int32_t amount, int32_t direction, int32_t seed) {
  const int64_t W = gfx_frame_width, H = gfx_frame_height;
  if (!dst || !src || !map || type < 0 || type > 2 || size < 1 || W < 1 || H < 1) return;
  int64_t remW = W % size, remH = H % size;
  if (fit)
    while ((remW || remH) && size < 512) {
      ++size;
      remW = W % size, remH = H % size;
    }
  int64_t bw = size, bh = size;
  if (type == 1) bh = 1, remH = 0;
  if (type == 2) bw = 1, remW = 0;
  const int64_t cols = (W + bw - 1) / bw, rows = (H + bh - 1) / bh;
  // Rows and columns index a map entry's two 16-bit halves; a frame-sized
  // map holds every grid of cells of at least one pixel.
  if (cols > 0xFFFF || rows > 0xFFFF) return;
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < cols; ++c) map[r * cols + c] = uint32_t(r << 16 | c);

  const int64_t n = cols * rows;
  int64_t count = (int64_t(amount) * n) >> 8;
  if (type != 0) count *= size >> 4;
  const int64_t span = ((int64_t(size) * amount) >> 8) + 2, half = span >> 1;
  block_rng g = {987654321u, uint32_t(seed)};
  for (int64_t k = 0; k < count; ++k) {
    const int64_t i = int64_t(block_rng_next(&g) % uint32_t(n));
    const int64_t r = i / cols, c = i % cols;
    int64_t c2 = c, r2 = r;
    if ((direction == 0 || direction == 1) && (remW == 0 || c != cols - 1))
      c2 = block_move(&g, c, cols, remW, span, half);
    if ((direction == 0 || direction == 2) && (remH == 0 || r != rows - 1))
      r2 = block_move(&g, r, rows, remH, span, half);
    const int64_t t = r2 * cols + c2;
    if (t != i) std::swap(map[i], map[t]);
  }

  gfx_clear_frame(dst);
  picture pic = {PIC_32BIT, int32_t(W), int32_t(H),
                 reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(src)), nullptr, nullptr, 0};
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t h = (remH && r == rows - 1) ? remH : bh;
    for (int64_t c = 0; c < cols; ++c) {
      const int64_t w = (remW && c == cols - 1) ? remW : bw;
      const uint32_t m = map[r * cols + c];
      gfx_blit(dst, int32_t(c * bw), int32_t(r * bh), int32_t(w), int32_t(h), &pic, int32_t((m & 0xFFFF) * bw),
               int32_t((m >> 16) * bh));
    }
  }
}
