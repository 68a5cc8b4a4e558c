#pragma once
// Effects "median" and "pixel_sort". Frames are gfx_frame_width x
// gfx_frame_height; all four bytes of a pixel are treated alike.
#include <cstdint>

// One-dimensional median of n = 2r + 1 pixels, per byte, from src into dst,
// along rows (vertical 0) or columns. The filtered region starts r pixels in
// and ends r + 1 pixels before the far edge; window positions outside it
// count as 0. The edges are then mirrored (blur_edges_h or blur_edges_v with
// n). r is cut to 0 .. (dimension - 2) / 2. src is left as it was.
void median_kernel(uint32_t* dst, uint32_t* src, int32_t r, uint8_t vertical);

// Sorts every row in place: type 0 ascending and 1 descending as signed
// 32-bit values (so the fourth byte decides first, 0x80 and above lowest);
// types 2 and 3 first put each pixel's luma into its fourth byte and then
// sort the row's 4 x W bytes ascending or descending. Other types do nothing.
void pixel_sort_kernel(uint32_t* frame, uint8_t type);
