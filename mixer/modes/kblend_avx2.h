#pragma once
// The AVX2 forms of the weighted blends (kblend_avx2.cpp, built with -mavx2).
// Each does whole steps of eight pixels and returns how many it did; call
// only on the AVX2 path with a product table that mix_simd_ok accepts.
#include <cstdint>

// Each of a's colour bytes becomes mul[127 - k][a] + mul[k][b], k = (b's alpha x level) >> 9.
int32_t alfa_blend_avx2(uint32_t* a, const uint32_t* b, int32_t level, int32_t count);
// The same with one weight per channel, k[b's byte] (with_b), or mul[127 - k][a] alone.
int32_t rows1_blend_avx2(uint32_t* a, const uint32_t* b, const uint64_t k[256], int32_t count, bool with_b);
// dst's colour bytes become mul[127 - k][d], k = rows[src's r + g + b] >> 8.
int32_t shade_avx2(uint32_t* dst, const uint32_t* src, const uint32_t* rows, int32_t count);
// The luma outline over pixels from..last (every step of eight within it):
// colour where a neighbour's r + g + b is above t (above) or below it.
// Returns the first pixel it did not do.
int64_t outline_luma_avx2(uint32_t* dst, const uint32_t* src, int32_t w, int64_t from, int64_t last, int32_t t,
                          uint32_t colour, bool above);
// The outline above t and then the copy of the pixels above t (a luma cut)
// in one walk over pixels from..last: each pixel becomes src's where its own
// r + g + b is above t, else colour where a neighbour's is, else stays.
// Returns the first pixel it did not do.
int64_t outline_cut_luma_avx2(uint32_t* dst, const uint32_t* src, int32_t w, int64_t from, int64_t last, int32_t t,
                              uint32_t colour);
