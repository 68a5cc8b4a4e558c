#pragma once
// JPEG files through libjpeg. 1 on success, 0 on failure; a non-zero offset
// reads a JPEG that ends offset bytes before the end of path. libjpeg's
// errors and warnings are logged as "JPEG Error: %s".
#include <cstdint>

#include "gfx/picture.h"

int jpeg_load_file(const char* path, int32_t offset, picture* pic);
