#pragma once
// The post effects "mosaic" and "mosaic_8/16": cells repeating one pixel,
// and cells drawn as bilinear gradients between corner samples or quadrant
// means. Frames are gfx_frame_width x gfx_frame_height pixels.
#include <cstdint>

// Weights of a position i = 16 y + x inside a 16 x 16 cell: w00 (top-left),
// w10 (top-right), w01 (bottom-left), w11 (bottom-right); the four add up
// to 252..255. 8 x 8 cells read index 32 y + 2 x.
enum : uint8_t { MOSAIC_W00 = 0, MOSAIC_W10 = 1, MOSAIC_W01 = 2, MOSAIC_W11 = 3 };
extern uint8_t mosaic_weight_tables[4][256];

// type 0 "sqr", 1 "hor", 2 "ver" (others do nothing); size >= 1. In place:
// every cell takes its first pixel.
void mosaic_kernel(uint32_t** frame, uint8_t type, int32_t size);
// Whole 8 x 8 / 16 x 16 cells take their top-left pixel; columns and rows
// past the last whole cell keep theirs. In place.
void mosaic8_kernel(uint32_t** frame);
void mosaic16_kernel(uint32_t** frame);
// Into the slot's swap frame, which then changes places with *frame. The
// fourth byte of each output pixel keeps what the swap frame held. Samples
// past the frame's last column or row read that column or row.
void mosaic8_interpol(uint32_t** frame, uint8_t slot);
void mosaic16_interpol(uint32_t** frame, uint8_t slot);
void mosaic8_smooth(uint32_t** frame, uint8_t slot);
void mosaic16_smooth(uint32_t** frame, uint8_t slot);
