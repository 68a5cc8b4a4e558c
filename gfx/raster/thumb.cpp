/*
 * Shrinks frames and pictures to small previews, and crops or pads a picture to the frame without
 * scaling. The point samplers derive their steps from the current frame size, so their sources
 * must be whole frames. An 80 x 60 preview shrinks further to 36 x 27 through an index table.
 */
#include "gfx/raster/thumb.h"

#include <algorithm>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"

// Whole-number steps leave a remainder unsampled at the right and bottom: at W = 1000, sx is 31
// and the last column read is 961.
void gfx_thumb32x24_8(const uint8_t* src, uint8_t* dst) {
  const int32_t W = gfx_width(), sx = W >> 5, sy = gfx_height() / 24;
  for (int32_t j = 0; j < 24; ++j) {
    const uint8_t* row = src + static_cast<int64_t>(j * sy) * W;
    for (int32_t i = 0; i < 32; ++i) dst[j * 32 + i] = row[i * sx];
  }
}

void gfx_thumb80x60(uint32_t* dst, const uint32_t* src) {
  const int32_t W = gfx_width(), sx = W / 80, sy = gfx_height() / 60;
  for (int32_t j = 0; j < 60; ++j) {
    const uint32_t* row = src + static_cast<int64_t>(j * sy) * W;
    for (int32_t i = 0; i < 80; ++i) dst[j * 80 + i] = row[i * sx];
  }
}

void gfx_make_thumb36x27(const uint32_t* src, int32_t w, int32_t h, picture* pic, int32_t flip) {
  if (!gfx_picture_alloc32(pic, 36, 27)) return;
  auto* px = reinterpret_cast<uint32_t*>(pic->pixels);
  gfx_resample_bilinear_opaque(px, 36, 27, src, w, h, w);
  if (!flip) return;
  // Rows 0 to 12 trade places with 26 down to 14; row 13 is the middle and stays.
  for (int32_t r = 0; r < 13; ++r) std::swap_ranges(px + r * 36, px + r * 36 + 36, px + (26 - r) * 36);
}

void gfx_thumb_remap(picture* dst, const picture* src) {
  auto* d = reinterpret_cast<uint32_t*>(dst->pixels);
  const auto* s = reinterpret_cast<const uint32_t*>(src->pixels);
  // Without a GUI display the shared table is not built; the indexes are the
  // same either way.
  if (gfx_thumb_index) {
    for (int32_t k = 0; k < 36 * 27; ++k) d[k] = s[gfx_thumb_index[k]];
  } else {
    int32_t index[36 * 27];
    gfx_thumb_index_fill(index);
    for (int32_t k = 0; k < 36 * 27; ++k) d[k] = s[index[k]];
  }
}

void gfx_thumb_index_fill(int32_t* table) { gfx_thumb_index_init(table, 80, 60, 0); }

void fit640480(picture* pic) {
  const int32_t W = gfx_width(), H = gfx_height();
  const int32_t pw = pic->width, ph = pic->height;
  if (pw == W && ph == H) return;
  log_line("fit640480");
  void* p = nullptr;
  if (!picture_pixels_alloc(&p, W * H * 4, 1)) return;
  auto* out = static_cast<uint32_t*>(p);
  // A negative offset pads and a positive one crops, separately for each axis. The shift rounds
  // down: 637 columns in a frame of 640 give ox = -2, leaving 2 blank on the left and 1 on the
  // right.
  int32_t ox = (pw - W) >> 1, oy = (ph - H) >> 1;
  int32_t sx = ox >= 0 ? ox : 0, dx = ox >= 0 ? 0 : -ox, cols = ox >= 0 ? W : pw;
  int32_t sy = oy >= 0 ? oy : 0, dy = oy >= 0 ? 0 : -oy, rows = oy >= 0 ? H : ph;
  for (int32_t r = 0; r < rows; ++r) {
    uint32_t* drow = out + static_cast<int64_t>(dy + r) * W + dx;
    int64_t srow = static_cast<int64_t>(sy + r) * pw + sx;
    if (pic->type == PIC_32BIT) {
      std::memcpy(drow, reinterpret_cast<const uint32_t*>(pic->pixels) + srow,
                  static_cast<size_t>(cols) * 4);
    } else {
      for (int32_t c = 0; c < cols; ++c) drow[c] = pic->pixels[srow + c] * 0x010101u;
    }
  }
  // The old pixels are released only after the loop has read them; a failed allocation above
  // leaves pic unchanged.
  if (pic->pixels) free_loaded(pic);
  pic->pixels = reinterpret_cast<uint8_t*>(out);
  pic->width = W;
  pic->height = H;
  pic->type = PIC_32BIT;
}
