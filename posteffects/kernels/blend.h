#pragma once
// Whole-frame blend with the post-effect mix modes 0 "cross", 1 "lumakey",
// 2 "lumashade", 3 "colorize", 4 "add", 5 "addsatur", 6 "dif", 7 "offset",
// 8 "lumacut", 9 "lumacutinv". dst and src point to the variables holding
// the two frame pointers. With swap set the frames exchange roles and the
// result is formed in *src before it is copied into *dst.
#include <cstdint>

void pfx_blend(uint32_t** dst, uint32_t** src, int32_t level, uint8_t mode, uint8_t swap);
// The same blend with a deck's own luma key slot and work frame (0..3), for
// effects that run on the thread rendering that deck; pfx_blend is slot 0.
void pfx_blend_slot(uint32_t** dst, uint32_t** src, int32_t level, uint8_t mode, uint8_t swap, uint8_t slot);
// The "offset" mode alone: d displaced by s at the level, written to out.
void pfx_blend_offset(uint32_t* out, uint32_t* d, uint32_t* s, int32_t level);
