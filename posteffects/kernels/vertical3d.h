#pragma once
// The post effect "vertical3d": every pixel raised by a height that grows
// with its brightness (or per channel with the channel's value), drawn
// column by column into the deck's swap frame, which then changes places
// with *frame. Size 1..255 is the largest height; size 0 does nothing at
// all. Frames are gfx_frame_width x gfx_frame_height pixels.
#include <cstdint>

// Solid columns of whole pixels; every destination pixel is written.
void vertical3d_line_luma(uint32_t** frame, uint8_t deck, uint8_t size);
// Solid columns per channel; the swap frame's fourth bytes stay.
void vertical3d_line_rgb(uint32_t** frame, uint8_t deck, uint8_t size);
// Every fourth row from the top as points raised by height + 1, on black.
void vertical3d_wire_luma(uint32_t** frame, uint8_t deck, uint8_t size);
void vertical3d_wire_rgb(uint32_t** frame, uint8_t deck, uint8_t size);
// The picture upside down, each pixel fading out over the rows above it
// through gfx_mul_table; fourth byte 0.
void vertical3d_alfa_luma(uint32_t** frame, uint8_t deck, uint8_t size);
