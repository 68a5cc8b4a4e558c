#pragma once
// Captured pixels into the 32-bit frame layout (byte 0 blue, 1 green,
// 2 red; byte 3 left as the destination held it, except by the 32-bit
// copy). Frames are whole, without row padding. The YUV converters go
// through fixed-point BT.601 tables built by yuv_tables_init: per pixel only
// look-ups, additions and shifts, the clamp a table too.
#include <cstdint>

struct yuv_tables {
  int32_t luma[256];
  int32_t red_cr[256];
  int32_t blue_cb[256];
  int32_t green_cb[256];
  int32_t green_cr[256];
  uint8_t clamp[1024];  // indices -384..639 from clamp + 384
};
extern yuv_tables yuv;

void yuv_tables_init();

// Packed 4:2:2, Y0 U Y1 V (uyvy 0) or U Y0 V Y1 (uyvy 1); rows keep their
// order; the odd last pixel of a row is not written.
void yuv422_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t uyvy);
// Planar 4:2:0 (Y, then U, then V); the rows come out reversed.
void i420_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height);

// The same conversions through the tables a pixel at a time: the reference
// the vector path above matches byte for byte.
void yuv422_to_rgb32_table(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t uyvy);
void i420_to_rgb32_table(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height);

// Uncompressed RGB, rows kept: a copy of 32-bit pixels, and 24-bit
// B G R or 16-bit x R5 G5 B5 words expanded.
void rgb32_copy(const uint8_t* src, uint8_t* dst, int32_t pixels);
void rgb24_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t pixels);
void rgb16_to_rgb32(const uint8_t* src, uint8_t* dst, int32_t pixels);

// Bytes a frame of the format needs: the most any converter above reads
// (0 for a format none of them takes).
int64_t capture_frame_bytes(int32_t code, int32_t bits, int32_t width, int32_t height);
