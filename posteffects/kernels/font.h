#pragma once
// The post effect "font": the frame cut into glyph-sized cells, each drawn
// as one glyph of a bitmap font picked by the cell's brightness ("luma") or
// one glyph per channel ("rgb" mix), in the cell's mean colour on black. In
// place; columns and rows past the last whole cell keep their pixels.
//
// bits: glyph g at byte g x (w / 8) x h, rows of w / 8 bytes, most
// significant bit leftmost, a set bit is ink. map: 256 glyph indices by
// brightness. Frames are gfx_frame_width x gfx_frame_height pixels.
#include <cstdint>

// Whole pixels: colour where ink, else 0 (the fourth byte becomes 0).
void font_luma_8x8(uint32_t* frame, const uint8_t* bits, const uint8_t* map);
void font_luma_8x16(uint32_t* frame, const uint8_t* bits, const uint8_t* map);
void font_luma_16x16(uint32_t* frame, const uint8_t* bits, const uint8_t* map);
// Per channel by its own glyph; the fourth byte stays.
void font_mix_8x8(uint32_t* frame, const uint8_t* bits, const uint8_t* map);
void font_mix_8x16(uint32_t* frame, const uint8_t* bits, const uint8_t* map);
void font_mix_16x16(uint32_t* frame, const uint8_t* bits, const uint8_t* map);
