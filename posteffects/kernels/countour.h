#pragma once
// The post effect "countour": level lines where the picture crosses a ladder
// of brightness thresholds, drawn into the slot's swap frame and then shown
// alone (mode 0, the frames change places), added (1) or subtracted (2).
// Neighbours are taken in linear order, so row ends see the next row.
#include <cstdint>

// Sums of blue, green and red against 3 step, 6 step, ... below 768; the
// right, upper and lower neighbours are tested; whole pixels are copied.
void countour_luma(uint32_t** frame, uint8_t slot, int32_t step, uint8_t mode);
// Each channel against step, 2 step, ... below 256 with all four
// neighbours; only the channel's byte is copied.
void countour_rgb(uint32_t** frame, uint8_t slot, int32_t step, uint8_t mode);
