#pragma once
// Circle outlines and discs in frame-sized 32-bit buffers. Outlines test
// every pixel against the clip window (gfx_clip_left, gfx_clip_top to the
// frame's right and bottom edges); discs clip to the whole frame. Colours are
// rgb triples (red, green, blue).
#include <cstdint>

// Midpoint outlines: blended, opaque (0x00RRGGBB), and broken into eighths
// that appear only when density exceeds one of eight random thresholds.
void gfx_circle(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                uint8_t alpha);
void gfx_circle_opaque(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb);
void gfx_circle_broken(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, int32_t density,
                       const uint8_t* rgb);

// Anti-aliased outlines (pixel pairs weighted by coverage).
void gfx_circle_aa(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                   int32_t alpha);
void gfx_circle_aa_broken(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, int32_t density,
                          const uint8_t* rgb, int32_t alpha);

// Discs: anti-aliased horizontal lines, or src (frame-sized) blended onto buf.
void gfx_fill_circle(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                     uint8_t alpha);
void gfx_fill_circle_src(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint32_t* src,
                         uint8_t alpha);
