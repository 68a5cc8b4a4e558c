#pragma once
// A 2r x 2r box average of gfx_frame into the slot's swap frame, which then
// changes places with gfx_frame. Output (y0 + r, x0 + r) is the mean of the
// box whose top-left pixel is (x0, y0), for H - 2r - 1 rows and W - 2r
// columns; colour bytes only, the fourth byte 0, divided through
// box_divide_tables for r up to 16. The first argument is not read. A box
// larger than the frame, or r < 1, does nothing.
void box_blur_table(int ignored, int slot, int r);
