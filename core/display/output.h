#pragma once
// The output frame into display memory: the 1:1 copy, the scaling draw
// callback of output displays with its shutdown logo, and the fixed-size
// preview scalers.
#include <cstdint>

#include "gfx/picture.h"

// Copies a frame-sized picture (gfx_frame_width x gfx_frame_height) to
// rows `pitch` bytes apart, with streaming stores.
void frame_to_surface(uint8_t* destination, const uint32_t* frame, int32_t pitch);
void frame_to_surface_scalar(uint8_t* destination, const uint32_t* frame, int32_t pitch);

// Draw callback of output-role displays: output_width x output_height pixels.
void output_display_draw(uint8_t* memory, int32_t pitch);

// The shutdown logo, drawn on the frame the engine quits on.
extern picture shutdown_logo_1;
extern picture shutdown_logo_2;
extern picture shutdown_logo_3;

// The kernels output_display_draw calls; tests put recording fakes here.
struct output_kernels {
  void (*resample)(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                   int32_t src_pitch, int32_t dst_pitch);
  void (*blit_alpha)(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic, int32_t sx,
                     int32_t sy, uint8_t use_alpha, int32_t tint, int32_t opacity);
  void (*blit_add_scaled)(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                          int32_t sx, int32_t sy, int32_t k);
};
extern output_kernels output_kern;
void output_kernels_reset();

// Preview scalers: source frames of the named size, rows contiguous, into
// rows `pitch` bytes apart. Bars are zeroed rows above and below.
void shrink_1280x720_to_320x240_pick(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_1920x1080_to_320x240_pick(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_640x480_to_320x240_pick(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_800x600_to_320x240_pick(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_1280x720_to_320x240_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_1920x1080_to_320x240_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_1280x720_to_160x120_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_1920x1080_to_160x120_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_640x480_to_160x120_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_800x600_to_160x120_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_1280x720_to_640x480_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_1920x1080_to_640x480_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_640x480_to_320x240_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);
void shrink_800x600_to_320x240_avg(const uint32_t* src, uint32_t* dst, int32_t pitch);

// Nearest-neighbour scalers over the frame size (8.8 fixed-point steps).
void scale_frame_to_640x480(const uint32_t* src, uint32_t* dst, int32_t pitch);
void scale_window_nearest(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t first,
                          int32_t last, int32_t pitch);
void scale_frame_to_1024x768_aspect(const uint32_t* src, uint32_t* dst, int32_t pitch);
void scale_frame_aspect(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t pitch);
void scale_1024rows_43(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t pitch);
// Source rows 640 pixels long, 1024 x 767 written, weights of the
// post-effects' bilinear table.
void scale_640rows_to_1024_bilinear(const uint32_t* src, uint32_t* dst, int32_t pitch);
