// Difference and luma pixel kernels.
#include "posteffects/kernels/difference.h"

#include <emmintrin.h>

#include <cstdlib>

#include "core/base/alloc.h"
#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "posteffects/kernels/tables.h"

uint8_t* pfx_diff_table = nullptr;

void diff_table_init() {
  if (pfx_diff_table) return;
  if (!ALLOC_MEM(&pfx_diff_table, 65536, 1)) return;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) pfx_diff_table[a * 256 + b] = uint8_t(a >= b ? a - b : 0);
}

void diff_table_reset() {
  std::free(pfx_diff_table);
  pfx_diff_table = nullptr;
}

namespace {

inline int64_t frame_pixels() { return int64_t(gfx_frame_width) * gfx_frame_height; }

inline uint32_t sub_sat(uint32_t a, uint32_t b) {
  uint32_t o = 0;
  for (int c = 0; c < 32; c += 8) {
    const int d = int((a >> c) & 255) - int((b >> c) & 255);
    o |= uint32_t(d > 0 ? d : 0) << c;
  }
  return o;
}
inline uint32_t add_sat(uint32_t a, uint32_t b) {
  uint32_t o = 0;
  for (int c = 0; c < 32; c += 8) {
    const int s = int((a >> c) & 255) + int((b >> c) & 255);
    o |= uint32_t(s < 255 ? s : 255) << c;
  }
  return o;
}

}  // namespace

void difference_rgb(uint32_t* prev, int32_t type, uint32_t* frame) {
  if (!frame) frame = gfx_frame;
  if (!prev || !frame || type < 0 || type > 2) return;
  const int64_t n = frame_pixels();
  int64_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR)
    for (; i + 4 <= n; i += 4) {
      __m128i* fp = reinterpret_cast<__m128i*>(frame + i);
      __m128i* pp = reinterpret_cast<__m128i*>(prev + i);
      const __m128i f = _mm_loadu_si128(fp), d = _mm_subs_epu8(f, _mm_loadu_si128(pp));
      _mm_storeu_si128(fp, type == 0 ? d : type == 1 ? _mm_adds_epu8(f, d) : _mm_subs_epu8(f, d));
      _mm_storeu_si128(pp, f);
    }
  for (; i < n; ++i) {
    const uint32_t f = frame[i], d = sub_sat(f, prev[i]);
    frame[i] = type == 0 ? d : type == 1 ? add_sat(f, d) : sub_sat(f, d);
    prev[i] = f;
  }
}

void difference_gray(uint32_t* prev, int32_t type, uint32_t* frame) {
  if (!prev || !frame || !pfx_diff_table || type < 0 || type > 2 || (type && !gfx_mul_table)) return;
  const int64_t n = frame_pixels();
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t c = frame[i], blue = c & 255;
    const int d = pfx_diff_table[blue * 256 + (prev[i] & 255)];
    const uint32_t v = type == 0   ? uint32_t(d)
                       : type == 1 ? gfx_mul_table[(128 + d / 2) * 256 + blue]
                                   : gfx_mul_table[(127 - d / 2) * 256 + blue];
    frame[i] = v * 0x010101u;
    prev[i] = c;
  }
}

namespace {

// D(x, y) takes (from the byte mask's bytes) the pixel at the top-left of
// the n x n cell holding (x, y), n = block(x, y).
template <class Block>
void luma_pixel_run(uint32_t** frame, int deck, Block block) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, deck);
  if (!frame || !*frame || !swap || !*swap) return;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const uint32_t* f = *frame;
  uint32_t* d = *swap;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int64_t i = int64_t(y) * w + x;
      d[i] = block(f, d[i], f[i], x, y);
    }
  swap_ptr(frame, swap);
}

inline uint32_t cell_corner(const uint32_t* f, int32_t x, int32_t y, int32_t n) {
  return f[int64_t(y - y % n) * gfx_frame_width + (x - x % n)];
}

}  // namespace

void luma_pixel_luma(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  int32_t table[768];
  for (int s = 0; s < 768; ++s) table[s] = (size * (mode ? s : 767 - s)) / 767 + 1;
  luma_pixel_run(frame, deck, [&](const uint32_t* f, uint32_t, uint32_t p, int32_t x, int32_t y) {
    const int32_t n = table[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)];
    return n > 0 ? cell_corner(f, x, y, n) : p;
  });
}

void luma_pixel_rgb(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  int32_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = (size * (mode ? c : 255 - c)) / 255 + 1;
  luma_pixel_run(frame, deck, [&](const uint32_t* f, uint32_t old, uint32_t p, int32_t x, int32_t y) {
    uint32_t out = old & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
      const int32_t n = table[(p >> c) & 255];
      out |= (n > 0 ? cell_corner(f, x, y, n) : p) & (255u << c);
    }
    return out;
  });
}
