#pragma once
// The post effect "block_swap": the frame cut into cells (squares, strips
// along rows or down columns), shuffled by seeded swaps with nearby cells.
#include <cstdint>

// Multiply-with-carry generator of two 16-bit-lag halves; each draw gives
// (z << 16) + w.
struct block_rng {
  uint32_t z;
  uint32_t w;
};
uint32_t block_rng_next(block_rng* g);

// dst = src (W x H) with its cells rearranged; map holds the cell map
// ((row << 16) | column per cell) and is frame-sized. type 0 "sqr", 1 "hor",
// 2 "ver" (others do nothing); size 16..512; fit non-zero grows size until
// the frame is a whole number of cells; amount 0..512; direction 0 "all",
// 1 "hor", 2 "ver"; seed restarts the generator on every call.
void block_swap_kernel(uint32_t* dst, const uint32_t* src, uint32_t* map, int32_t type, int32_t size,
                       int32_t fit, int32_t amount, int32_t direction, int32_t seed);
