#pragma once
// Resamplers: scale a block of pixels into a block of another size in 16.16
// fixed point, without allocation or clipping. Arguments: dst, dw, dh, src,
// sw, sh, then the pitches (in pixels; 0 = the block's own width).
//
// Averaging family: each output byte is the truncated mean of a 2 x 2 set of
// source samples. Bilinear family: the four neighbours of a sample point
// weighed through the 16 x 16 table of 4-bit sub-pixel fractions.
//
// Nothing is written when dw or dh is below 1, or when sw or sh is below 1.
// Sources of one row or one column are read with the neighbour clamped to the
// last row or column.
#include <cstdint>

void gfx_resample_avg_rgb(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                          int32_t sh, int32_t src_pitch);  // alpha byte left as it was
void gfx_resample_avg_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                           int32_t sh, int32_t src_pitch);
void gfx_resample_avg_rgb_packed(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                 int32_t sw, int32_t sh);
// The second column is c0 + (xs >> 16): below a 2:1 reduction both column
// samples coincide.
void gfx_resample_avg8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                       int32_t sh, int32_t src_pitch);
void gfx_resample_avg8_to_rgb(uint32_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                              int32_t sw, int32_t sh);  // grey into B, G, R; alpha left

// Steps ((s - 2) << 16) / d, weights gfx_bilinear_weights.
void gfx_resample_bilinear_rgb(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                               int32_t sw, int32_t sh, int32_t src_pitch,
                               int32_t dst_pitch);  // alpha byte left as it was
// Rows row_first .. row_end - 1 of that resample (dst is still its row 0):
// bands of one picture can be filled on several threads.
void gfx_resample_bilinear_rgb_rows(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                    int32_t sw, int32_t sh, int32_t src_pitch, int32_t dst_pitch,
                                    int32_t row_first, int32_t row_end);
// The same rows into `rows`, which holds only them (row_first's first);
// with spans, only the output columns of the span_count spans
// [spans[2k], spans[2k + 1]), the others left as they were.
void gfx_resample_bilinear_rgb_rows_at(uint32_t* rows, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                                       int32_t sh, int32_t src_pitch, int32_t dst_pitch, int32_t row_first,
                                       int32_t row_end, const int32_t* spans = nullptr, int32_t span_count = 0);
// Along one axis of that resample (d outputs from s samples): the first of
// the two source samples (the second is the next one, or itself when s is
// 1) that output `at` weighs, and the first output whose first sample is c
// or later (d when none is).
int32_t gfx_resample_bilinear_rgb_source(int32_t d, int32_t s, int32_t at);
int32_t gfx_resample_bilinear_rgb_first_from(int32_t d, int32_t s, int32_t c);
// Those rows weighed through the given table instead of gfx_bilinear_weights.
void gfx_resample_bilinear_rgb_rows_with(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                                         int32_t sh, int32_t row_first, int32_t row_end,
                                         const uint8_t (*table)[4]);
void gfx_resample_bilinear_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                int32_t sw, int32_t sh, int32_t src_pitch, int32_t dst_pitch);
void gfx_resample_bilinear8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                            int32_t sh, int32_t src_pitch, int32_t dst_pitch);
// That resample weighed through the given table (a helper's own, while the
// start-up may write gfx_bilinear_weights again).
void gfx_resample_bilinear8_with(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw,
                                 int32_t sh, int32_t src_pitch, int32_t dst_pitch, const uint8_t (*table)[4]);
// Steps ((s - 1) << 16) / d, weights pfx_bilinear_weights, packed destination,
// alpha byte 255.
void gfx_resample_bilinear_opaque(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                  int32_t sw, int32_t sh, int32_t src_pitch);

// Sets the w x h bytes of an 8-bit block to 255.
void gfx_fill8_255(uint8_t* p, int32_t w, int32_t h);
