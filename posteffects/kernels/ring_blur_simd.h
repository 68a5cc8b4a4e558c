#pragma once
// The ring blurs' AVX2 forms, called only on the AVX2 path.
#include <cstdint>

// The luma blur's ring means of pixels 0..n-1 of one row whose rings all
// stay inside the frame: f the source pixels, e their eighths (rows `pitch`
// pixels apart), dist the ring distance by B + G + R; the colour bytes go
// to d, whose fourth bytes stay. Eight pixels a step: returns how many
// pixels it wrote (n rounded down to a multiple of 8).
int32_t ring_luma_run_avx2(uint32_t* d, const uint32_t* f, const uint32_t* e, int64_t pitch, const int32_t* dist,
                           int32_t n);
