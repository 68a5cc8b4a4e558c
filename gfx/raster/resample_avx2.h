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
