#pragma once
// Kernels of the rearranging effects, for their tests and benchmarks.
// Frames are gfx_frame_width x gfx_frame_height pixels.
#include <cstdint>

// dst = src with every whole block permuted by the raster type 0..7 (types 6
// and 7 draw a permutation with crt_rand); pixels outside whole blocks are
// copied. Other types copy the frame.
void raster_frame(uint32_t* dst, const uint32_t* src, uint8_t type);
// dst = src sharpened: 5 x centre - the four neighbours per colour byte,
// clamped to 0..255; the border pixels and every fourth byte copied.
void sharpen_frame(uint32_t* dst, const uint32_t* src);
