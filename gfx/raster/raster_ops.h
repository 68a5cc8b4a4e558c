#pragma once
// Small per-pixel rules shared by the blits, lines, circles and fillers.
// Inline so that the per-pixel loops stay free of calls.
#include <cstdint>

#include "gfx/picture.h"
#include "gfx/tables.h"

// 0x00RRGGBB from a colour triple red, green, blue.
inline uint32_t gfx_rgb_value(const uint8_t* rgb) {
  return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
}

// Row r of the colour multiplication table.
inline const uint8_t* gfx_mul_row(int32_t r) { return gfx_mul_table + (r << 8); }

// Blend of the bytes 0..2 of *p by a source row and a destination row of the
// multiplication table: byte = (src_row[s] + dst_row[d]) kept to 8 bits. The
// fourth byte is left as it was.
inline void gfx_table_blend3(uint8_t* p, const uint8_t* s, const uint8_t* src_row,
                             const uint8_t* dst_row) {
  p[0] = uint8_t(src_row[s[0]] + dst_row[p[0]]);
  p[1] = uint8_t(src_row[s[1]] + dst_row[p[1]]);
  p[2] = uint8_t(src_row[s[2]] + dst_row[p[2]]);
}

// The same with colour weights looked up once per call: pre[k] = src_row[colour k].
inline void gfx_table_blend3_pre(uint8_t* p, const uint8_t* pre, const uint8_t* dst_row) {
  p[0] = uint8_t(pre[0] + dst_row[p[0]]);
  p[1] = uint8_t(pre[1] + dst_row[p[1]]);
  p[2] = uint8_t(pre[2] + dst_row[p[2]]);
}

// Arithmetic blend of one byte: (c * w >> 8) + (d * (255 - w) >> 8), w 0..255.
inline uint8_t gfx_blend_byte(uint32_t c, uint32_t d, uint32_t w) {
  return uint8_t(((c * w) >> 8) + ((d * (255 - w)) >> 8));
}

// Colour bytes blue, green, red (pixel byte order) of a colour triple.
struct gfx_bgr {
  uint8_t b, g, r;
};
inline gfx_bgr gfx_bgr_of(const uint8_t* rgb) { return {rgb[2], rgb[1], rgb[0]}; }

// Blends bytes 0..2 of *p toward the colour with weight w (0..255).
inline void gfx_blend_pixel_bytes(uint8_t* p, gfx_bgr c, uint32_t w) {
  p[0] = gfx_blend_byte(c.b, p[0], w);
  p[1] = gfx_blend_byte(c.g, p[1], w);
  p[2] = gfx_blend_byte(c.r, p[2], w);
}

// True when (x, y) lies in the clip window.
inline bool gfx_in_clip(int64_t x, int64_t y) {
  return x >= gfx_clip_left && x < gfx_width() && y >= gfx_clip_top && y < gfx_height();
}

// Truncation of a float toward zero into [lo, hi]: values beyond the range
// (and NaN, which goes to lo) are clamped before conversion, so no float
// outside the i32 range is ever converted; in-range values truncate as usual.
inline int32_t gfx_trunc_clamp(float v, int32_t lo, int32_t hi) {
  if (!(v >= float(lo))) return lo;
  if (v >= float(hi)) return hi;
  return int32_t(v);
}
