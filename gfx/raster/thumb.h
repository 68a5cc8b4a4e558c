#pragma once
// Previews of frames and pictures, and fitting a picture to the frame size
// without scaling.
#include <cstdint>

#include "gfx/picture.h"

// Point samplers over frame-sized buffers (W, H = the frame size).
// dst[j * 32 + i] = src[(j * (H / 24)) * W + i * (W >> 5)], 24 rows of 32.
void gfx_thumb32x24_8(const uint8_t* src, uint8_t* dst);
// dst[j * 80 + i] = src[(j * (H / 60)) * W + i * (W / 80)], 60 rows of 80.
void gfx_thumb80x60(uint32_t* dst, const uint32_t* src);

// Makes pic a 36 x 27 32-bit thumbnail (alpha 255) of the w x h source,
// upside down when flip is set. Any previous pixels are released first.
void gfx_make_thumb36x27(const uint32_t* src, int32_t w, int32_t h, picture* pic, int32_t flip);
// dst (36 x 27) pixel k = src (80 x 60) pixel gfx_thumb_index[k].
void gfx_thumb_remap(picture* dst, const picture* src);
// The 972 indexes of gfx_thumb_index: ((j * 59) / 26) * 80 + (i * 79) / 35.
void gfx_thumb_index_fill(int32_t* table);

// Crops or pads pic to the frame size around its centre (black, alpha 0
// outside the picture); the result is 32-bit.
void fit640480(picture* pic);
