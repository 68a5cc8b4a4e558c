#pragma once
// Colour histogram of a frame for display: 768 counters, blue bins 0..255,
// then green, then red (table t, value v at t x 256 + v).
#include <cstdint>

// Clears the counters and counts the colour bytes of about 160 x 120 sampled
// pixels of a gfx_frame_width x gfx_frame_height frame.
void gfx_histogram_rgb(int32_t* histogram, const uint32_t* frame);
// Rescales each table in place to bar heights 0..height, smoothing each bin
// with the one above it; bins 0 and 255 are limited to the largest other bin.
void gfx_histogram_scale(int32_t* histogram, int32_t height);
