#pragma once
// The colour effects' own kernels, for their tests and benchmarks. Frames
// are gfx_frame_width x gfx_frame_height pixels.
#include <cstdint>

// The static ordered-dither matrices: types 0 and 1 (4 x 4, indexed
// 4 x (x mod 4) + (y mod 4)), type 2 (8 x 8) and type 3 (16 x 16), both
// indexed k x (y mod k) + (x mod k).
extern const uint8_t dither_matrix_4a[16];
extern const uint8_t dither_matrix_4b[16];
extern const uint8_t dither_matrix_8[64];
extern const uint8_t dither_matrix_16[256];

// The working matrix of a dither type 0..4 (type 4: the values 1..255 on
// cells drawn with crt_rand, one cell 0). m holds 256 bytes.
void dither_matrix_fill(uint8_t* m, uint8_t type);
// Two colours by the matrix of the type (0..4), its values drawn towards 128
// by the level 0..128: high where the grey (r + g + b) / 3 is above the cell.
void dither_frame(uint32_t* frame, const uint8_t* m, uint8_t type, int32_t level, uint32_t low, uint32_t high);
// Each colour byte down to the start of its band of n values (n 1..255);
// the fourth byte stays.
void posterize_frame(uint32_t* frame, int32_t n);
