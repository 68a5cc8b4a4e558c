#pragma once
// The bilinear resampler's AVX2 step (resample_avx2.cpp, built for AVX2):
// eight output pixels a round, the same bytes as its SSE2 step.
#include <emmintrin.h>

#include <cstdint>

// One output row from x (16.16) in steps of xs over whole rounds of eight
// pixels; top and bottom are the spread weights of the rows r0 and r1, krow
// the row's weight-table offset, alpha 0 keeps the destination's alpha byte,
// 1 takes the blend's, 2 sets it to 255. Returns the pixels written.
int32_t bilinear_row_avx2(uint32_t* dst, const uint32_t* r0, const uint32_t* r1, int32_t x, int32_t xs,
                          int32_t dw, int32_t krow, const __m128i* top, const __m128i* bottom, int alpha);

// One output row of the 8-bit bilinear resampler, its output pixel i from
// x = i * xs (16.16) with the weights wrow[(x >> 12) & 15], sixteen pixels a
// round while a round's columns and their right neighbours lie within
// sixteen bytes from its first column, inside the rows' first sw bytes
// (any upscale; a downscale while sixteen pixels span at most fifteen
// columns). The same sums as the scalar step. Returns the pixels written;
// the caller's scalar step does the rest.
int32_t bilinear8_row_avx2(uint8_t* dst, const uint8_t* r0, const uint8_t* r1, int32_t xs, int32_t dw, int32_t sw,
                           const uint8_t (*wrow)[4]);
