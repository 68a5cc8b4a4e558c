#pragma once
// Kernels of the channel and tone effects, for their tests and benchmarks.
// Frames are gfx_frame_width x gfx_frame_height pixels.
#include <cstdint>

// The gamma table of a level 0..255 (128 keeps every byte).
void gamma_table_build(uint8_t* table, int32_t level);
// The three colour bytes of every pixel through the table; the fourth stays.
void frame_through_table(uint32_t* frame, const uint8_t* table);
// The CRT masks of type 0 "v1" (groups of three pixels in memory order), 1
// "v2" (by row) or 2 "v3" (by column); other types do nothing.
void crt_frame(uint32_t* frame, uint8_t type);
// dst's blue, green and red bytes from src moved by the offsets (x right, y
// up; wrapped); the fourth bytes of dst stay. Offsets as {x, y} per channel,
// blue first.
void rgb_split_frame(uint32_t* dst, const uint32_t* src, const int32_t (*offset)[2]);
