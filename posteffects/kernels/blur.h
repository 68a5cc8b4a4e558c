#pragma once
// Running-sum box blurs of a whole frame, for the motion blur's box modes
// and the gausian effect.
//
// A pass writes its result into the slot's swap frame (work slot 0..5) and
// exchanges that buffer with *frame, so the caller's frame pointer changes;
// blur_gausian runs both passes and so leaves both pointers where they were.
// Window n: each output pixel is the average of n neighbours along the pass
// (colour bytes only; the fourth byte keeps what the swap buffer held). The
// margins the window cannot reach are filled by mirroring. A window larger
// than the frame is cut to the frame, and n of 0 counts as 1.
#include <cstdint>

void blur_horizontal(uint32_t** frame, uint8_t n, int slot);
void blur_vertical(uint32_t** frame, uint8_t n, int slot);
void blur_gausian(uint32_t** frame, uint8_t n, int slot);

// The margin fills alone, in place, k = n / 2: columns 0..k-1 mirror
// columns k.., the last k + 1 columns the ones before them; likewise rows.
void blur_edges_h(uint32_t* frame, int n);
void blur_edges_v(uint32_t* frame, int n);
