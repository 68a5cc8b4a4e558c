#pragma once
// In-place frame kernels of the effects "hue", "nega" and "tile". The fourth
// byte of every pixel stays as it is.
#include <cstdint>

// Rotates the colour channels through gfx_mul_table rows 0..127 in three
// phases of 128 levels (R to G to B to R); count pixels from the start, or
// W x H for -1. Levels outside 0..383 change nothing.
void hue_rotate(uint32_t* frame, int32_t level, int32_t count);
// The three colour bytes become 255 minus themselves.
void frame_negate(uint32_t* frame);
// Cross-fades opposite edges over a zone of n pixels (right column before
// left, top row before bottom) so the frame tiles without a seam. n is cut
// to W and to H; n < 1 does nothing.
void tile_seam_blend(uint32_t* frame, int32_t n);
