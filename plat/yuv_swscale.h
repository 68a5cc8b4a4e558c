#pragma once
// libswscale's conversion of a captured frame into 32-bit pixels (B G R x),
// as a yardstick for the engine's own converters (benchmarks).
#include <cstdint>

// code and bits as the capture formats give them: 1 YUYV, 3 UYVY, 2 I420,
// 0 with 24 (B G R) or 16 (RGB555) bits. 0 when converted, -1 when the
// format has no conversion or libswscale failed.
int swscale_to_bgr32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t code, int32_t bits);
// Frees the cached conversion context.
void swscale_release();
