// Vertical 3D: one pass per column with a running fill cursor; heights come
// from byte tables on the stack indexed by the raw channel sum.
#include "posteffects/kernels/vertical3d.h"

#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"

namespace {

struct v3d_tables {
  uint8_t luma[768];
  uint8_t chan[256];
};

void v3d_tables_build(v3d_tables* t, int s) {
  for (int i = 0; i < 768; ++i) t->luma[i] = uint8_t(((i / 3) * s) / 255);
  for (int i = 0; i < 256; ++i) t->chan[i] = uint8_t((i * s) / 255);
}

inline int sum_of(uint32_t p) { return int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255); }

// The deck's swap frame, or null when the call cannot run.
uint32_t* v3d_begin(uint32_t** frame, uint8_t deck, uint8_t size, bool clear) {
  uint32_t** s = slot_frame(FRAME_ROLE_WORK, deck);
  if (!size || !frame || !*frame || !s || !*s) return nullptr;
  if (clear) std::memset(*s, 0, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
  return *s;
}

void v3d_end(uint32_t** frame, uint8_t deck) { swap_ptr(frame, slot_frame(FRAME_ROLE_WORK, deck)); }

}  // namespace

void vertical3d_line_luma(uint32_t** frame, uint8_t deck, uint8_t size) {
  uint32_t* d = v3d_begin(frame, deck, size, false);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t x = 0; x < w; ++x) {
    int64_t c = h - 1;
    for (int64_t y = h - 1; y >= 0 && c >= 0; --y) {
      const uint32_t p = f[y * w + x];
      const int64_t top = y - t.luma[sum_of(p)];
      for (; c >= top && c >= 0; --c) d[c * w + x] = p;
    }
  }
  v3d_end(frame, deck);
}

void vertical3d_line_rgb(uint32_t** frame, uint8_t deck, uint8_t size) {
  uint32_t* d = v3d_begin(frame, deck, size, false);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint8_t* f = reinterpret_cast<const uint8_t*>(*frame);
  uint8_t* o = reinterpret_cast<uint8_t*>(d);
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t x = 0; x < w; ++x)
    for (int ch = 0; ch < 3; ++ch) {
      int64_t c = h - 1;
      for (int64_t y = h - 1; y >= 0 && c >= 0; --y) {
        const uint8_t v = f[4 * (y * w + x) + ch];
        const int64_t top = y - t.chan[v];
        for (; c >= top && c >= 0; --c) o[4 * (c * w + x) + ch] = v;
      }
    }
  v3d_end(frame, deck);
}

void vertical3d_wire_luma(uint32_t** frame, uint8_t deck, uint8_t size) {
  uint32_t* d = v3d_begin(frame, deck, size, true);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t x = 0; x < w; ++x)
    for (int64_t y = 0; y < h; y += 4) {
      const uint32_t p = f[y * w + x];
      const int64_t top = y - t.luma[sum_of(p)] - 1;
      if (top >= 0) d[top * w + x] = p;
    }
  v3d_end(frame, deck);
}

void vertical3d_wire_rgb(uint32_t** frame, uint8_t deck, uint8_t size) {
  uint32_t* d = v3d_begin(frame, deck, size, true);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint8_t* f = reinterpret_cast<const uint8_t*>(*frame);
  uint8_t* o = reinterpret_cast<uint8_t*>(d);
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t x = 0; x < w; ++x)
    for (int64_t y = 0; y < h; y += 4)
      for (int ch = 0; ch < 3; ++ch) {
        const uint8_t v = f[4 * (y * w + x) + ch];
        const int64_t top = y - t.chan[v] - 1;
        if (top >= 0) o[4 * (top * w + x) + ch] = v;
      }
  v3d_end(frame, deck);
}

void vertical3d_alfa_luma(uint32_t** frame, uint8_t deck, uint8_t size) {
  if (!gfx_mul_table) return;
  uint32_t* d = v3d_begin(frame, deck, size, true);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint8_t* mt = gfx_mul_table;
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t x = 0; x < w; ++x)
    for (int64_t r = 0; r < h; ++r) {
      const uint32_t p = f[(h - 1 - r) * w + x];
      const int n = t.luma[sum_of(p)] + 1, step = 127 / n;
      for (int k = 0; k <= n && r - k >= 0; ++k) {
        uint32_t& q = d[(r - k) * w + x];
        const uint8_t* a = mt + (127 - k * step) * 256;
        const uint8_t* b = mt + (k * step) * 256;
        uint32_t v = 0;
        for (int ch = 0; ch < 3; ++ch)
          v |= uint32_t(uint8_t(a[p >> (8 * ch) & 255] + b[q >> (8 * ch) & 255])) << (8 * ch);
        q = v;
      }
    }
  v3d_end(frame, deck);
}
