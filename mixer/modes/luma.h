#pragma once
// The luma key table and the luma key modes.
//
// Brightness s = r + g + b (0..765). The table holds seven slots of ramps:
// slots 0..3 belong to the post-effects of each deck, 4..6 to the faders
// (4 + the fader). A slot is rebuilt for a key level (0 soft .. 127 hard)
// before a blend reads it. Each array is stored for all seven slots one
// after the other:
//   key_rows    768 entries of three equal words: a product-table row x 256
//   key_rows1   the same values, one word per entry
//   key_factors 768 entries of three equal words f x 0x00010001, f 0..255,
//               the factor of pix_xfade_lumakey
// By brightness a slot of key_rows or key_factors is read as 2,304 words at
// 6 x level + s (entry 2 x level + s / 3); by channel value c key_rows1 is
// read at entry 2 x level + c.
#include <cstdint>

#include "gfx/raster/luma_key.h"
#include "mixer/modes/modes.h"

// Rebuilds one slot (0..6) for a key level: entries up to key + 255 row 0
// and factor 0, entries from 512 - key row 127 and factor 255, and between
// them (key below 128) a ramp of width 256 - 2 x key.
void luma_table_build(int32_t slot, int32_t key_level);

// Over the whole frame: copy every src pixel whose s is above
// 765 - 3 x level into dst (all four bytes); the inverse copies those below.
void lumacut_copy(uint32_t* dst, const uint32_t* src, int32_t level);
void lumacutinv_copy(uint32_t* dst, const uint32_t* src, int32_t level);
// Paints colour into dst next to every src pixel above 765 - 3 x level: at
// each pixel from the second of the second row to the second-last of the
// second-last row whose left, right, upper or lower neighbour (in memory
// order) is that bright.
void luma_outline(uint32_t* dst, const uint32_t* src, int32_t level, uint32_t colour);
// luma_outline, then lumacut_copy, on the pixels of rows first..end-1 only:
// bands of one frame can run on several threads (src is only read).
void luma_outline_cut_rows(uint32_t* dst, const uint32_t* src, int32_t level, uint32_t colour, int32_t first,
                           int32_t end);
// Darkens dst's colour bytes by src's brightness through the slot as it is.
void lumashade_apply(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t level);

// The four modes: "luma" (or an empty text) runs the luma variant, "rgb"
// the per-channel one. lumashade, lumacut and lumacutinv also run the luma
// variant whenever fader_mix is 0 and the rgb variant whenever it is 1, so
// some texts run both, luma first, on the same A.
void mix_lumakey(uint8_t msg, mix_args* args);
void mix_lumashade(uint8_t msg, mix_args* args);
void mix_lumacut(uint8_t msg, mix_args* args);
void mix_lumacutinv(uint8_t msg, mix_args* args);
