#pragma once
// The graphics library's shared tables, built once by gfxlib_init before any
// source loads and read-only afterwards.
#include <cstdint>

#include "gfx/picture.h"

constexpr int GFX_MUL_ROWS = 384;
constexpr int GFX_COLTAB_BYTES = 256 * 256;  // rows 0..255 of "lumenvortex\coltab.dat"
constexpr int GFX_THUMB_INDEX_COUNT = 36 * 27;
constexpr int GFX_DOT_COLOURS = 32;
constexpr int GFX_DOT_SIZES = 40;
constexpr int GFX_DOT_SPRITES = GFX_DOT_COLOURS * GFX_DOT_SIZES;

// 384 rows of 256 bytes, byte (r, c) at r * 256 + c. Rows 0..255 come from
// "lumenvortex\coltab.dat"; row 256 + i repeats row 127 - i.
extern uint8_t* gfx_mul_table;
// Readers that keep something worked out from the table's bytes (whether
// its rows are the arithmetic ones) keep it with the table's address and
// this number. Whoever writes bytes into a table, or may hand out a new
// table at the address of a freed one, calls gfx_mul_table_changed after.
uint32_t gfx_mul_table_generation();
void gfx_mul_table_changed();
// Whether rows 0..127 of the table are the arithmetic ones (row r scales a
// byte by r / 127): blends through them may then compute s * a / 127 +
// d * (127 - a) / 127 many bytes at a time with the same results. Checked
// once a table and generation; false without a table.
bool gfx_mul_table_linear();
// 972 pixel indexes of a 36 x 27 grid in an 80 x 60 picture; built only when a
// display has the GUI role, null otherwise.
extern int32_t* gfx_thumb_index;
// Bilinear weights, index fy * 16 + fx (fx, fy: the top four fraction bits of
// a 16.16 position). Bytes: top-left, top-right, bottom-left, bottom-right
// neighbour; they sum to at most 255. The post-effects read the same table
// as pfx_bilinear_weights.
extern uint8_t gfx_bilinear_weights[256][4];
// Fills gfx_bilinear_weights; building it again gives the same contents.
void bilinear_weights_init();
// The same weights into a table of the caller's (a helper that resamples
// before the graphics library has started).
void bilinear_weights_fill(uint8_t (*table)[4]);
// k! for k = 0..32.
extern double gfx_factorial[33];
// Soft round dots, index colour * 40 + size: 32-bit squares of side
// 3 * size + 8, the colour in the low 24 bits, alpha peaking at 128.
extern picture gfx_dot_sprites[GFX_DOT_SPRITES];
// The picture the sprite colours were taken from ("lumenvortex\dotcol.tga").
extern picture gfx_dot_colours;

// The content of "lumenvortex\coltab.dat" as the asset generator writes it,
// and what start-up puts in the rows the file lacks: row r scales a byte by
// r / 127 (rows 128..255 brighten, saturating at 255).
inline uint8_t gfx_coltab_byte(int row, int c) {
  int v = c * row / 127;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}
// The whole product table as start-up builds it from the generator's
// "coltab.dat": GFX_MUL_ROWS rows of 256 bytes into t (tests, benchmarks).
inline void gfx_mul_table_build(uint8_t* t) {
  for (int r = 0; r < GFX_MUL_ROWS; ++r)
    for (int c = 0; c < 256; ++c) t[r * 256 + c] = gfx_coltab_byte(r < 256 ? r : 383 - r, c);
  gfx_mul_table_changed();
}
// The colours of "lumenvortex\dotcol.tga" as the asset generator writes them
// (0x00RRGGBB), used when that picture cannot be read.
extern const uint32_t gfx_dot_colours_builtin[GFX_DOT_COLOURS];

// Start-up: logs "> gfxlib < init" and builds every table above.
void gfxlib_init();
// gfxlib_init in two steps: everything, the dot sprites' pixels on a helper
// thread (their blocks allocated in the same order), then the wait for that
// thread, which must come before anything draws a dot sprite (the engine
// waits before its frame loop).
void gfxlib_begin();
void gfxlib_wait();
// Releases the tables and returns to the state before gfxlib_init (tests).
void gfxlib_reset();
