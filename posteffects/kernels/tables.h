#pragma once
// Start-up tables of the pixel kernels.
#include <cstdint>

// Bilinear weights, index fy * 16 + fx (fx, fy: the top four fraction bits of
// a 16.16 position). Bytes: top-left, top-right, bottom-left, bottom-right
// neighbour; they sum to at most 255. The graphics library reads the same
// table as gfx_bilinear_weights.
extern uint8_t pfx_bilinear_weights[256][4];

// Fills pfx_bilinear_weights; building it again gives the same contents.
void bilinear_weights_init();

// Start-up builders of the other kernel tables, called once by the
// post-effects start-up in this order: emboss_light_load, diff_table_init,
// sphere_tables_init, box_divide_tables_init, then mosaic_weights_init,
// vec_init and bilinear_weights_init.
void emboss_light_load();
void diff_table_init();
void sphere_tables_init();
void box_divide_tables_init();
void mosaic_weights_init();
// The vectorize work arrays for up to max points in the rectangle (x0, y0) -
// (x1, y1); 0 when an allocation failed.
int vec_init(int max, int x0, int y0, int x1, int y1);
// Releases the vectorize work arrays (their point capacity becomes 0).
void vec_free();
