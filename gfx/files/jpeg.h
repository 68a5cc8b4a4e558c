#pragma once
// JPEG files through libjpeg. 1 on success, 0 on failure; a non-zero offset
// reads a JPEG that ends offset bytes before the end of path. libjpeg's
// errors and warnings are logged as "JPEG Error: %s".
#include <cstdint>

#include "gfx/picture.h"

int jpeg_load_file(const char* path, int32_t offset, picture* pic);

// jpeg_load_file for a caller that scales the picture down to min_w x min_h
// or more itself: the picture is decoded at the smallest of 1/2, 1/4 and
// 1/8 of its size whose exact share (width / n, height / n) still holds
// min_w x min_h, at full size when none does or both are below 1 (a bound
// below 1 holds anything). The decoded size is the picture's; *full_w and
// *full_h (when not null) get the file's own. Files are refused by their
// own size, whatever the scale.
int jpeg_load_reduced(const char* path, int32_t offset, picture* pic, int32_t min_w, int32_t min_h,
                      int32_t* full_w, int32_t* full_h);
