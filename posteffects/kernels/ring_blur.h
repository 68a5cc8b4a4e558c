#pragma once
// Blurs whose radius each pixel chooses: the mean of eight samples on a
// square ring at distance d around the pixel (each sample divided by 8
// before adding, so d = 0 clears a byte's three lowest bits). A ring's
// offset towards a near edge collapses to 0, so no sample leaves the frame.
// Each kernel writes the colour bytes into the deck's swap frame (its fourth
// bytes stay) and exchanges it with *frame. Frames are gfx_frame_width x
// gfx_frame_height.
#include <cstddef>
#include <cstdint>

#include "gfx/frames.h"

// Each deck's ring blurs sample a copy of the frame with every byte already
// divided by 8, kept here between calls (grown with the frame). Without it
// (the heap refused) they divide as they sample.
struct ring_blur_state {
  uint32_t* eighths[FRAME_ROLE_SLOTS];
  int64_t eighths_cap[FRAME_ROLE_SLOTS];  // pixels
};
extern ring_blur_state ring_blur;
// Releases the copies (tests).
void ring_blur_reset();
// The deck's copy made ready for the frame's size ahead of its first blur
// (the start-up's wait takes its first touch); *bytes its size. Null, and
// 0 bytes, when the heap refuses.
uint32_t* ring_blur_reserve(int deck, size_t* bytes);

// A negative size counts as 0.
// d by brightness B + G + R: mode 0 size x (767 - s) / 767 (dark pixels
// blur most), mode 1 size x s / 767.
void luma_blur_apply(uint32_t** frame, int deck, int32_t mode, int32_t size);
// luma_blur_apply in steps, for a caller that shares the rows among
// threads: begin on one thread; then the eighths of every band of rows; once
// all of them are done, the blur of every band; then end on one thread,
// which exchanges the frames. The bands may run on different threads; the
// pixels are those of luma_blur_apply. begin is false when a frame is
// missing (nothing to do).
struct luma_blur_rings {
  int32_t dist[768];  // ring distance by brightness
  int32_t reach;      // the largest of them
  bool avx2;
};
struct luma_blur_job {
  luma_blur_rings rings;
  uint32_t** frame;
  uint32_t** swap;
  const uint32_t* src;
  uint32_t* dst;
  uint32_t* eighths;  // null: the rings divide as they sample
  int64_t pitch;
};
bool luma_blur_begin(luma_blur_job* job, uint32_t** frame, int deck, int32_t mode, int32_t size);
void luma_blur_eighths(const luma_blur_job& job, int32_t first, int32_t end);
void luma_blur_rows(const luma_blur_job& job, int32_t first, int32_t end);
// Columns x0..x1-1 of row y of the blur with the rings sampling the frame
// itself, divided as they are read (the same pixels, with no eighths made
// first, for a caller whose rows leave the cache between the two), written
// into out[x0..x1-1] (a row of its own: out[x] takes the pixel of column x,
// its fourth byte kept).
void luma_blur_span_direct(const luma_blur_job& job, int32_t y, int32_t x0, int32_t x1, uint32_t* out);
void luma_blur_end(const luma_blur_job& job);
// d per channel by its value: mode 0 size x (255 - c) / 255, mode 1 size x c / 255.
void luma_blur_rgb(uint32_t** frame, int deck, int32_t mode, int32_t size);
// d per channel by local contrast: half the magnitude of each of the
// horizontal and vertical differences (a difference of -k counts as k - 1).
// The one-pixel border is not written.
void emboss_blur_kernel(uint32_t** frame, int deck, int32_t size);

// Quad-tree pixelation in place: each channel of each block of a 4 x 4 grid
// is filled with its mean, or split into quarters while its range exceeds
// size (blocks two pixels wide with a range above 64 stay as they are).
// A strip right or below the grid (a size not a multiple of 4) is left.
void pixelate_interpol_kernel(uint32_t* pixels, int32_t size);
// One channel of a bw x bh block (rows gfx_frame_width pixels apart), from
// the channel byte of its top-left pixel.
void pixelate_block(uint8_t* block, int32_t bw, int32_t bh, int32_t size);
// Odd columns of the even rows, then the odd rows, of gfx_frame become the
// mean of their even neighbours (each half rounded down); the last column
// and row stay.
void frame_interpolate_halves();
