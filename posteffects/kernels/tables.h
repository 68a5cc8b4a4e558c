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
