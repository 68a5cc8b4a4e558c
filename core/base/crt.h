#pragma once
#include <cstddef>
// The few C-runtime behaviours the engine's sequences and parsers rely on,
// made explicit so they are the same on every platform.

// 15-bit pseudo-random numbers, one independent sequence per thread; every
// thread starts as if seeded with 1. state = state * 214013 + 2531011,
// result = (state >> 16) & 0x7FFF.
int crt_rand();
void crt_srand(unsigned seed);
constexpr int CRT_RAND_MAX = 0x7FFF;

// Decimal conversion: leading white space, one optional sign, digits up to the
// first other character; no digits gives 0. Saturates at the i32 range
// instead of overflowing.
int crt_atoi(const char* s);
// The same conversion over at most len bytes of s (stops at a NUL as well),
// for fields that are not terminated where they end.
int crt_atoi_n(const char* s, size_t len);
