#pragma once
// The post effect "blur": six fixed sample patterns, each replacing a pixel
// by the plain mean of its samples (the pixel itself is never a sample), and
// the eight-neighbour mean of the transition "adds_blur".
//
// Frames are gfx_frame_width x gfx_frame_height pixels; all four bytes of a
// pixel are averaged alike.
#include <cstdint>

// Size 1..6: the interior (r pixels in from every side, r = 1, 1, 2, 2, 3, 4)
// is computed into the deck's swap frame, which then changes places with
// *frame. The border of the new frame keeps what the swap frame held; fill
// it with frame_mirror_border(*frame, r). A frame no wider or taller than
// 2r + 1, or a missing swap frame, is left alone.
void blur_kernel_1(uint32_t** frame, int deck);
void blur_kernel_2(uint32_t** frame, int deck);
void blur_kernel_3(uint32_t** frame, int deck);
void blur_kernel_4(uint32_t** frame, int deck);
void blur_kernel_5(uint32_t** frame, int deck);
void blur_kernel_6(uint32_t** frame, int deck);
// The border width of blur size 1..6; 0 for any other size.
int blur_border(int size);
// Runs blur size 1..6 with its border fill; other sizes do nothing.
void blur_apply(uint32_t** frame, int deck, int size);

// The r outer rows and columns (r 1..4) mirror the r just inside them, the
// mirror line between r - 1 and r: with r = 1 row 0 repeats row 1.
void frame_mirror_border(uint32_t* pixels, int r);

// dst(x, y) = mean of the eight neighbours of src(x, y) for the interior;
// dst's outer rows and columns and all of src stay as they were.
void frame_box_average(const uint32_t* src, uint32_t* dst);
// Only the rows first..end-1 of dst: bands of one frame can be averaged on
// several threads (src is only read).
void frame_box_average_rows(const uint32_t* src, uint32_t* dst, int32_t first, int32_t end);
