#pragma once
// The AVX2 steps of the YUV conversion (convert_kernel.h), sixteen pixels a
// step; each returns how much of the row it did, the rest goes through the
// tables. Called only where the processor has AVX2.
#include <cstdint>

int32_t capture_packed_row_avx2(const uint8_t* s, uint8_t* d, int32_t pairs, uint8_t uyvy);
int32_t capture_planar_rows_avx2(const uint8_t* up, const uint8_t* down, const uint8_t* us, const uint8_t* vs,
                                 uint8_t* du, uint8_t* dd, int32_t half);
// 24-bit B G R pixels into 32-bit ones, byte 3 kept; returns the pixels done.
int32_t capture_rgb24_avx2(const uint8_t* src, uint8_t* dst, int32_t pixels);
