#pragma once
// Moving picture content with wrap-around: whole frames, and one colour
// channel of one pixel row. Frames are gfx_frame_width x gfx_frame_height.
#include <cstdint>

// dst(x, y) = src((x - dx) mod W, (y + dy) mod H): the picture moves right by
// dx and up by dy. dst and src are different buffers; dx and dy of any value
// are brought into range by a floored modulo.
void frame_shift(uint32_t* dst, const uint32_t* src, int32_t dx, int32_t dy);

// Channel rows: a byte pointer to byte c (0 blue, 1 green, 2 red) of a row's
// first pixel; element i is 4 x i bytes on, W elements. Only those bytes are
// read and written.
// dst[i] = src[(i + shift) mod W] (floored): the channel moves left by shift.
void row_rotate_channel(const uint8_t* src, uint8_t* dst, int32_t shift);
// The channel moves by a signed displacement: s = shift mod W (floored);
// left by s when s < W - s, else right by W - s; uncovered elements are 0.
void row_shift_wrap(const uint8_t* src, uint8_t* dst, int32_t shift);
// Pixels 0..count-1 (count <= W) of the row that row_shift_wrap gives for
// each of the three colour bytes, in one pass; their fourth bytes stay. The
// rows must not overlap.
void row_shift_wrap_rgb(const uint32_t* src, uint32_t* dst, int32_t shift, int32_t count);
