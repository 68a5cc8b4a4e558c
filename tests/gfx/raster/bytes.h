#pragma once
// Byte k (0 = lowest) of a packed pixel, for the raster tests' fixtures.
#include <cstdint>

inline uint8_t byte_of(uint32_t p, int k) { return uint8_t(p >> (8 * k)); }
