#pragma once
// Frame kernels kept beside the post effects: the rotozoom and lattice
// drawers of two picture sources, the raster effect's 4 x 4 shuffle, the
// row flip and the 4 x 4 averaging resamplers. Frames are
// gfx_frame_width x gfx_frame_height pixels.
#include <cstdint>

#include "gfx/picture.h"

// The picture rotated by angle (radians) and scaled by zoom (picture pixels
// per frame pixel), repeated without end; nearest-neighbour. p moves the
// picture along u, q along v. Steps of any size wrap in full.
void rotozoom_draw(uint32_t* dst, const picture* pic, int32_t p, int32_t q, float angle, float zoom);
// Two interleaved grids (65 x 49 and 64 x 48 points) displaced by the
// frame's luma, joined by anti-aliased lines in diamonds. rgb is red, green,
// blue. The grids are the call's own.
void frame_slice_sample(uint32_t* frame, uint8_t clear, int32_t pos_x, int32_t pos_y, int32_t level_x,
                        int32_t level_y, int32_t pos2_x, int32_t pos2_y, int32_t level2_x, int32_t level2_y,
                        const uint8_t* rgb, uint8_t alpha);

// Every whole 4 x 4 block of dst takes src's block permuted by one random
// permutation (crt_rand) drawn for the call.
void raster_shuffle_4x4(uint32_t* dst, const uint32_t* src);
// Output position i of a k x k block (row-major) takes the input position
// perm[i]; every whole block of dst from src, k 2, 4 or 8 (others do
// nothing). Pixels past the last whole block are not written.
constexpr int32_t RASTER_BLOCK_MAX = 8;
void raster_permute(uint32_t* dst, const uint32_t* src, const int32_t* perm, int32_t k);
// A random permutation of k x k positions: entry by entry, crt_rand() mod
// k x k drawn again while the position is taken.
void raster_random_perm(int32_t* perm, int32_t k);
// Each row turned over along a sine-shaped edge of amplitude amp.
void frame_row_flip(uint32_t* dst, const uint32_t* front, const uint32_t* back, int32_t amp);
// One row (W pixels): front narrowed to W - 2m pixels from column m, or for
// m past the middle back on 2m - W pixels from column W - m; black
// elsewhere, and wholly for m = W / 2 or m outside 0..W.
void row_flip_line(uint32_t* dst_row, const uint32_t* front_row, const uint32_t* back_row, int32_t m);
// dw x dh pixels, each the mean of 4 x 4 samples of src (sw x sh, pitch in
// pixels, 0 = sw); the fourth byte becomes 255. A source under 3 x 3
// pixels draws nothing.
void gfx_resample_avg4_rgb(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                           int32_t pitch);
void gfx_resample_avg4_8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                         int32_t pitch);
