// Stand-in for the mix-mode blend: every mode runs as "cross". With swap
// the frames exchange roles as in the real blend, so the result is formed
// in the source frame before it is copied into the destination. The blend
// module replaces this file.
#include <cstring>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "posteffects/kernels/blend.h"

void pfx_blend(uint32_t** dst, uint32_t** src, int32_t level, uint8_t, uint8_t swap) {
  if (!swap) {
    pix_xfade(*dst, *src, level, -1);
    return;
  }
  pix_xfade(*src, *dst, 255 - level, -1);
  std::memcpy(*dst, *src, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
}
