// Difference and luma pixel kernels.
#include "posteffects/kernels/difference.h"

#include <emmintrin.h>

#include <algorithm>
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

// Cell sides up to this are looked up per row; a larger one (beyond any
// 1,023-pixel frame side) sends the kernel to its plain form.
constexpr int32_t CELL_SIDES = 1024;

// The top-left corner of the n x n cell holding (x, y) without dividing:
// for x, n < 2^16, x / n is x * ceil(2^32 / n) >> 32 exactly. Cell sides
// above the longer frame side act as that side + 1 (every corner is 0) and
// sides below 1 as 1 (the pixel itself).
struct cell_tables {
  uint64_t magic[CELL_SIDES + 1];
  int64_t row[CELL_SIDES + 1];  // (y - y % n) x W for the row in hand
  int32_t top;                  // largest side in use
};

// Clamps the sides of table (count entries) as above and fills the magic
// numbers; false when the frame or a side is too large for the tables (the
// sides are clamped either way).
bool cell_tables_init(cell_tables& t, int32_t* table, int count) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height, cap = std::max(w, h) + 1;
  t.top = 1;
  for (int i = 0; i < count; ++i) {
    table[i] = std::clamp(table[i], 1, cap);
    t.top = std::max(t.top, table[i]);
  }
  if (w >= 65536 || h >= 65536 || t.top > CELL_SIDES) return false;
  for (int32_t n = 1; n <= t.top; ++n) t.magic[n] = ((uint64_t(1) << 32) + uint64_t(n) - 1) / uint64_t(n);
  return true;
}

inline int64_t cell_start(const cell_tables& t, int32_t v, int32_t n) { return int64_t((uint64_t(v) * t.magic[n]) >> 32) * n; }

// Runs px(f, d, i, x, row) over the frame into the deck's swap frame, row
// being the frame offset of the row in hand, then exchanges the frames.
template <class Px>
void luma_pixel_run(uint32_t** frame, int deck, cell_tables& t, Px px) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, deck);
  if (!frame || !*frame || !swap || !*swap) return;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const uint32_t* f = *frame;
  uint32_t* d = *swap;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t n = 1; n <= t.top; ++n) t.row[n] = cell_start(t, y, n) * w;
    const int64_t i0 = int64_t(y) * w;
    for (int32_t x = 0; x < w; ++x) px(f, d, i0 + x, x);
  }
  swap_ptr(frame, swap);
}

// The plain form, for what the tables cannot hold: D(x, y) takes (from the
// byte mask's bytes) the pixel at the top-left of the n x n cell holding
// (x, y), n = block(x, y).
template <class Block>
void luma_pixel_plain(uint32_t** frame, int deck, Block block) {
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
  cell_tables t;
  if (!cell_tables_init(t, table, 768)) {
    luma_pixel_plain(frame, deck, [&](const uint32_t* f, uint32_t, uint32_t p, int32_t x, int32_t y) {
      return cell_corner(f, x, y, table[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)]);
    });
    return;
  }
  luma_pixel_run(frame, deck, t, [&](const uint32_t* f, uint32_t* d, int64_t i, int32_t x) {
    const uint32_t p = f[i];
    const int32_t n = table[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)];
    d[i] = f[t.row[n] + cell_start(t, x, n)];
  });
}

void luma_pixel_rgb(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  int32_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = (size * (mode ? c : 255 - c)) / 255 + 1;
  cell_tables t;
  if (!cell_tables_init(t, table, 256)) {
    luma_pixel_plain(frame, deck, [&](const uint32_t* f, uint32_t old, uint32_t p, int32_t x, int32_t y) {
      uint32_t out = old & 0xFF000000u;
      for (int c = 0; c < 24; c += 8) out |= cell_corner(f, x, y, table[(p >> c) & 255]) & (255u << c);
      return out;
    });
    return;
  }
  luma_pixel_run(frame, deck, t, [&](const uint32_t* f, uint32_t* d, int64_t i, int32_t x) {
    const uint32_t p = f[i];
    const int32_t nb = table[p & 255], ng = table[(p >> 8) & 255], nr = table[(p >> 16) & 255];
    d[i] = (d[i] & 0xFF000000u) | (f[t.row[nb] + cell_start(t, x, nb)] & 0xFFu) |
           (f[t.row[ng] + cell_start(t, x, ng)] & 0xFF00u) | (f[t.row[nr] + cell_start(t, x, nr)] & 0xFF0000u);
  });
}
