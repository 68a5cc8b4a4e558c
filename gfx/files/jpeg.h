#pragma once
// JPEG files through libjpeg. 1 on success, 0 on failure. Offset 0 reads the
// whole file path; a non-zero offset reads the size bytes that begin offset
// bytes before the end of path (a pack entry), and no byte past them: the
// picture is measured and decoded by those bytes alone. libjpeg's errors and
// warnings, and each refusal with the check that refused it (a side, the
// bytes, the decoder's memory), are logged as "JPEG Error: %s".
#include <cstdint>

#include "gfx/picture.h"

int jpeg_load_file(const char* path, int32_t offset, int32_t size, picture* pic);

// jpeg_load_file for a caller that scales the picture down to min_w x min_h
// or more itself: the picture is decoded at the smallest of 1/2, 1/4 and
// 1/8 of its size whose exact share (width / n, height / n) still holds
// min_w x min_h, at full size when none does or both are below 1 (a bound
// below 1 holds anything). The decoded size is the picture's; *full_w and
// *full_h (when not null) get the file's own. Files are refused by their
// own size, whatever the scale.
int jpeg_load_reduced(const char* path, int32_t offset, int32_t size, picture* pic, int32_t min_w, int32_t min_h,
                      int32_t* full_w, int32_t* full_h);
