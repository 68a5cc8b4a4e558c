#pragma once
// Effects "modulo" and "anaglyph". Frames are gfx_frame_width x
// gfx_frame_height.
#include <cstdint>

// In place: blue = Y[y] mod blue, green = X[x] mod green, red = (X[x] + Y[y])
// mod red (a channel of 0 stays 0) with ramps X over the columns and Y over
// the rows: type 0 triangles both, 1 a falling X and a triangle Y, 2 falling
// both. The fourth byte keeps its value.
void modulo_kernel(uint32_t* pixels, uint8_t type);

// Smears each pixel's brightness v = (B + G + R) / 3 into the blue bytes up to
// d = level x v / 255 pixels to its left (itself included) and into the red
// bytes up to d - 1 pixels to its right, on black, in the slot's swap frame
// (the brightness map goes to its aux frame); the swap frame then changes
// places with *frame.
void anaglyph_kernel(uint32_t** frame, int slot, int32_t level);
