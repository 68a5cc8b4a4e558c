#pragma once
// Pictures in the formats of the stb_image decoder (PNG, GIF, PSD, PIC, HDR,
// BMP). Readers return 0 or -1; pixels come from the decoder's allocation.
// Pictures above TGA_MAX_SIDE a side, or with more pixels than their file's
// length can hold, PNGs whose image data does not end within what their size
// can hold or whose chunks run past the file, and 16-bit PNM files asked for
// other channels than their own are refused before decoding. A BMP stored
// top-down (a negative height) is measured by its height's magnitude. A
// palette BMP shows the colours its palette stores (three bytes an entry
// after a 12-byte header) and opaque black for an index past them; one
// without a colour is refused. The pixels a GIF's first image leaves
// undrawn show the background colour the file names, or stay transparent
// where the background index is the transparent one or names no entry of a
// global palette (a background index 0 leaves them transparent); the file
// is decoded once.
#include <cstdint>

#include "gfx/picture.h"

// A file (offset 0) or a file that ends offset bytes before the end of path.
int pic_load_stb(const char* path, int32_t offset, picture* pic);
// Width, height, type and alpha mode through the decoder's information call.
int pic_info_stb(const char* path, int32_t offset, picture* pic);
// Decodes a whole file image held in memory.
int pic_decode_stb(const uint8_t* image, int32_t length, picture* pic);

// The decoder's file calls, the file first positioned offset bytes before its
// end when offset is not 0. image_load_file refuses what the readers above
// refuse (null).
uint8_t* image_load_file(const char* path, int* width, int* height, int* channels_in_file,
                         int requested_channels, int32_t offset);
int image_info_file(const char* path, int* width, int* height, int* channels, int32_t offset);
