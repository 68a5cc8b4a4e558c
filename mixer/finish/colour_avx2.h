#pragma once
// The AVX2 form of the colour step's table mapping (colour_avx2.cpp, built
// with -mavx2): call only on the AVX2 path.
#include <cstdint>

// dst = words[0][b] | words[1][g] | words[2][r] of each src pixel, with
// dst's own fourth byte; whole steps of eight pixels. Returns how many it did.
int64_t colour_map_avx2(uint32_t* dst, const uint32_t* src, const uint32_t (*words)[256], int64_t count);
