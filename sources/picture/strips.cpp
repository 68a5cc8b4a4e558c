/*
 * Trims a photo rectangle to what both photo and frame contain, widens 8-bit pixels to 32-bit
 * where needed, then makes a single blit call.
 */
#include "sources/picture/strips.h"

#include <algorithm>

#include "gfx/raster/blit.h"

void photo_blit_alpha(uint32_t* buf, int64_t x, int64_t y, int64_t w, int64_t h, const picture* pic, int64_t sx,
                      int64_t sy, int32_t opacity, uint8_t accum, uint32_t* scratch) {
  if (!buf || !pic || !pic->pixels || (pic->type != PIC_8BIT && pic->type != PIC_32BIT)) return;
  // Clipped in 64 bits against the photo's start and the frame, so what
  // reaches the blit fits 32 bits.
  if (sx < 0) x -= sx, w += sx, sx = 0;
  if (sy < 0) y -= sy, h += sy, sy = 0;
  // The source start moves with the clipped edge, so the picture doesn't shift: x = -10, w = 100,
  // sx = 0 becomes x = 0, w = 90, sx = 10.
  if (x < 0) sx -= x, w += x, x = 0;
  if (y < 0) sy -= y, h += y, y = 0;
  w = std::min({w, int64_t(gfx_frame_width) - x, int64_t(pic->width) - sx});
  h = std::min({h, int64_t(gfx_frame_height) - y, int64_t(pic->height) - sy});
  if (w <= 0 || h <= 0) return;
  picture src = *pic;
  if (pic->type == PIC_8BIT) {
    // Only 8-bit photos need scratch; 32-bit ones may pass null.
    if (!scratch) return;
    // Rows are packed w apart; the clipping above keeps w x h within a frame-sized scratch.
    for (int64_t j = 0; j < h; ++j) {
      const uint8_t* row = pic->pixels + (sy + j) * pic->width + sx;
      // Grey 0x80 becomes 0xFF808080.
      for (int64_t i = 0; i < w; ++i) scratch[j * w + i] = uint32_t(row[i]) * 0x010101u | 0xFF000000u;
    }
    src = {PIC_32BIT, int32_t(w), int32_t(h), reinterpret_cast<uint8_t*>(scratch), nullptr, nullptr, 0};
    sx = sy = 0;
  }
  (accum ? gfx_blit_alpha_accum : gfx_blit_alpha)(buf, int32_t(x), int32_t(y), int32_t(w), int32_t(h), &src,
                                                  int32_t(sx), int32_t(sy), 1, 0, opacity);
}
