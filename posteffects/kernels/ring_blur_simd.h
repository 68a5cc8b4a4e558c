#pragma once
// The ring blurs' AVX2 forms, called only on the AVX2 path.
#include <cstdint>

// The luma blur's ring means of pixels x0..x0+n-1 of row y, rings
// collapsing at the edges of the w x h frame as everywhere: f and d point
// at the row's first source and destination pixel, e at the row's first
// eighth (eighths rows `pitch` pixels apart), dist gives the ring distance
// by B + G + R. Writes the colour bytes (the fourth bytes stay), eight
// pixels a step, and returns how many pixels it wrote (n rounded down to a
// multiple of 8). Every distance times pitch, plus w or h, must fit 31 bits.
// divide: e is the frame itself (pitch w), each sample divided as it is
// read, the same sums.
int32_t ring_luma_row_avx2(uint32_t* d, const uint32_t* f, const uint32_t* e, int64_t pitch, const int32_t* dist,
                           int32_t x0, int32_t n, int32_t y, int32_t w, int32_t h, bool divide);
