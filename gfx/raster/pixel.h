#pragma once
// Single pixels, rectangles, fills and small whole-buffer operations on
// frame-sized 32-bit buffers. Colours come as an rgb triple (red, green,
// blue; written as 0x00RRGGBB) or as a packed 0x00RRGGBB value.
#include <cstdint>

#include "gfx/picture.h"

void gfx_fill_frame(uint32_t* buf, const uint8_t* rgb);
// Clears buf (null: gfx_frame) to 0.
void gfx_clear_frame(uint32_t* buf);

// Outlines of four lines (anti-aliased: skip-first 0 on every side).
void gfx_rect(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);
void gfx_rect_aa(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const uint8_t* rgb, uint8_t alpha);
// Inclusive rectangles, not clipped: the caller keeps them inside the frame.
// Nothing is drawn when x1 > x2 or y1 > y2.
void gfx_fill_rect(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const uint8_t* rgb);
void gfx_xor_rect(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const uint8_t* rgb);

// Inside the clip window only. put writes all four bytes of colour; blend
// mixes bytes 0..2 as (c * a >> 8) + (d * (255 - a) >> 8).
void gfx_put_pixel(uint32_t* buf, int32_t x, int32_t y, uint32_t colour);
void gfx_blend_pixel(uint32_t* buf, int32_t x, int32_t y, uint32_t colour, uint8_t alpha);

// Two-plane look-ups: pixel i = table[((b[i] + ob) % 255) * 256 + (a[i] + oa) % 255].
void gfx_lut2_frame(const uint8_t* a, const uint8_t* b, const uint32_t* table, uint8_t oa,
                    uint8_t ob);
void gfx_lut2_frame_key(const uint8_t* a, const uint8_t* b, const uint32_t* table, uint8_t oa,
                        uint8_t ob);
void gfx_lut2_256(uint32_t* dst, const uint8_t* a, const uint8_t* b, const uint32_t* table,
                  uint8_t oa, uint8_t ob);

// XOR 0x00FFFFFF over gfx_frame (gfx_frame_height rows) or a 32-bit picture.
void gfx_invert_frame();
void gfx_invert_picture(picture* pic);

// Three 65,536-byte planes from 256 x 256 three-byte pixels; frees source
// (a C heap block) afterwards.
void gfx_split_rgb_planes(uint8_t* source, uint8_t* destination);
// destination[i] = byte channel (0 blue .. 3 fourth byte) of pixel i of buf.
void gfx_extract_channel(uint8_t* destination, const uint32_t* buf, int32_t channel);
// A bottom-up 320 x 240 frame doubled into a top-down 640 x 480 buffer.
void gfx_widen_320x240(uint32_t* destination, const uint32_t* source);
// 36 x 27 pixel offsets sampling a width x height picture (flip: bottom-up).
void gfx_thumb_index_init(int32_t* table, int32_t width, int32_t height, int32_t flip);
