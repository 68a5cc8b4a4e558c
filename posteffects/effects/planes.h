#pragma once
// Kernels of the plane effects, for their tests and benchmarks. Frames are
// gfx_frame_width (W) x gfx_frame_height (H) pixels; the square ones work on
// the central H x H square and do nothing on a portrait frame (W < H).
#include <cstdint>

// dst = the central square of src turned a quarter to the right (dir 0) or
// to the left, black outside the square.
void rotate_90_square(uint32_t* dst, const uint32_t* src, uint8_t dir);
// In place: the square's top triangle copied into its right, bottom and left
// triangles, turned by 90, 180 and 270 degrees; black outside the square.
void hologram_square(uint32_t* frame);
// Edge bars of a copper type 0..6 at level 1..255 (shade 0 or 1).
void copper_bars(uint32_t* frame, uint8_t type, int32_t level, uint8_t shade);
