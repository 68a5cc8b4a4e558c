#pragma once
// The "difference" kernels, which show what grew brighter since the frame
// they saw last, and the "luma_pixel" kernels, which pixelate with a block
// size chosen per pixel by its brightness (or per channel by its value).
// Frames are gfx_frame_width x gfx_frame_height.
#include <cstdint>

// 65,536 bytes, entry [a x 256 + b] = max(a - b, 0); null until
// diff_table_init (declared with the other start-up builders) succeeds.
extern uint8_t* pfx_diff_table;
// Releases the table (tests).
void diff_table_reset();

// type 0 "normal" d = max(f - p, 0) per byte, 1 "light" f + d (saturated),
// 2 "shadow" f - d; prev then receives the frame as it was. Other types
// change nothing. A null frame means gfx_frame.
void difference_rgb(uint32_t* prev, int32_t type, uint32_t* frame);
// Grey form on the blue bytes through pfx_diff_table and gfx_mul_table: the
// deck's frame is the current frame, prev the deck's kept frame. Nothing
// changes while the table is missing.
void difference_gray(uint32_t* prev, int32_t type, uint32_t* frame);

// Mode 0 gives dark pixels blocks up to size + 1, mode 1 bright ones. The
// result goes to the deck's swap frame, which then changes places with
// *frame. The rgb form picks the block per channel and leaves the fourth
// byte as the swap frame held it.
void luma_pixel_luma(uint32_t** frame, int deck, int32_t mode, int32_t size);
void luma_pixel_rgb(uint32_t** frame, int deck, int32_t mode, int32_t size);
