/*
 * Allocates, converts and rescales the pixels of picture records, and holds the frame size that
 * the fitting reads. The allocators pass through picture_alloc, which first releases what the
 * record held. The routines that replace existing pixels, the grey conversion and the fit, build
 * the new buffer before they free the old one, so a failed allocation leaves the picture usable.
 * The alpha routines write in place and take the destination to be 32-bit.
 */
#include "gfx/picture.h"

#include <climits>

#include "core/base/alloc.h"
#include "gfx/files/tga.h"
#include "gfx/raster/resample.h"

int32_t gfx_frame_width = 640;
int32_t gfx_frame_height = 480;
uint32_t* gfx_frame = nullptr;
thread_local int32_t gfx_scope_width = 0;
thread_local int32_t gfx_scope_height = 0;
uint32_t* gfx_frame2 = nullptr;
int32_t gfx_clip_left = 0;
int32_t gfx_clip_top = 0;

namespace {

// A zeroed, counted pixel buffer of width x height x bpp bytes, held against
// the picture ceiling unless it is a work picture, or null.
uint8_t* alloc_pixels(int64_t width, int64_t height, int bpp, bool held = true) {
  // The product is taken in 64 bits because the allocators take a 32-bit count. 40000 x 30000 x 4
  // is 4,800,000,000 bytes, past INT32_MAX, and is refused instead of wrapping to a small block.
  int64_t bytes = width * height * bpp;
  void* p = nullptr;
  if (width < 0 || height < 0 || bytes > INT32_MAX) return nullptr;
  const int32_t ok = held ? picture_pixels_alloc(&p, static_cast<int32_t>(bytes), 1)
                          : ALLOC_MEM(&p, static_cast<int32_t>(bytes), 1);
  if (!ok) return nullptr;
  return static_cast<uint8_t*>(p);
}

int picture_alloc(picture* pic, int32_t width, int32_t height, uint8_t type, bool held = true) {
  if (pic->pixels) free_loaded(pic);
  pic->pixels = alloc_pixels(width, height, type == PIC_32BIT ? 4 : 1, held);
  pic->type = type;
  pic->width = width;
  pic->height = height;
  return pic->pixels ? 1 : 0;
}

}  // namespace

int gfx_picture_alloc32(picture* pic, int32_t width, int32_t height) {
  return picture_alloc(pic, width, height, PIC_32BIT);
}

int gfx_work_picture_alloc32(picture* pic, int32_t width, int32_t height) {
  return picture_alloc(pic, width, height, PIC_32BIT, false);
}

int gfx_picture_alloc8(picture* pic, int32_t width, int32_t height) {
  return picture_alloc(pic, width, height, PIC_8BIT);
}

int gfx_work_picture_alloc8(picture* pic, int32_t width, int32_t height) {
  return picture_alloc(pic, width, height, PIC_8BIT, false);
}

void gfx_picture_to_rgb(picture* pic) {
  if (pic->type != PIC_8BIT) return;
  int64_t n = static_cast<int64_t>(pic->width) * pic->height;
  auto* out = reinterpret_cast<uint32_t*>(alloc_pixels(pic->width, pic->height, 4));
  if (!out) return;
  // The grey lands in the three low bytes, 0x80 giving 0x00808080, so alpha is left at 0.
  for (int64_t i = 0; i < n; ++i) out[i] = pic->pixels[i] * 0x010101u;
  free_loaded(pic);
  pic->pixels = reinterpret_cast<uint8_t*>(out);
  pic->type = PIC_32BIT;
}

void gfx_picture_fit_frame(picture* pic) { gfx_picture_fit_frame_from(pic, pic->width, pic->height); }

void gfx_picture_fit_frame_from(picture* pic, int32_t full_w, int32_t full_h) {
  gfx_picture_fit_to(pic, full_w, full_h, gfx_frame_width, gfx_frame_height);
}

int32_t gfx_picture_fit_rows(int32_t full_w, int32_t full_h, int32_t fw) {
  if (full_w < 1 || full_h < 1) return -1;
  // The full size sets the aspect, in 64 bits so the product cannot overflow. 1920 x 1080 fitted
  // to 640 columns gives 1080 * 640 / 1920 = 360 rows.
  const int64_t n = static_cast<int64_t>(full_h) * fw / full_w;
  if (n > TGA_MAX_SIDE) return -1;
  return n < 1 ? 1 : static_cast<int32_t>(n);
}

int gfx_picture_fit_to(picture* pic, int32_t full_w, int32_t full_h, int32_t W, int32_t H) {
  const int32_t w = pic->width, h = pic->height;
  // A picture already of the target size is accepted before its pixels or full size are looked at.
  if (w == W && h == H) return 1;
  if (w < 1 || h < 1 || full_w < 1 || full_h < 1 || !pic->pixels) return 0;
  const int32_t n = gfx_picture_fit_rows(full_w, full_h, W);
  if (n < 0) return -1;
  // A result taller than the frame keeps all its rows rather than being cropped, so the fitted
  // picture may be higher than H.
  int32_t rows = n > H ? n : H;
  int bpp = pic->type == PIC_32BIT ? 4 : 1;
  uint8_t* out = alloc_pixels(W, rows, bpp);
  if (!out) return 0;  // the picture keeps its old pixels
  // The bands are black because the buffer comes zeroed and the resample starts below the upper
  // one. With n = 360 and H = 480, band is 60 rows; when H - n is odd, the lower band gets the
  // extra row.
  int32_t band = n < H ? (H - n) / 2 : 0;
  if (bpp == 4)
    gfx_resample_bilinear_rgb(reinterpret_cast<uint32_t*>(out) + static_cast<int64_t>(band) * W,
                              W, n, reinterpret_cast<const uint32_t*>(pic->pixels), w, h, w, W);
  else
    gfx_resample_bilinear8(out + static_cast<int64_t>(band) * W, W, n, pic->pixels, w, h, w, W);
  free_loaded(pic);
  pic->type = bpp == 4 ? PIC_32BIT : PIC_8BIT;
  pic->width = W;
  pic->height = rows;
  pic->pixels = out;
  return 1;
}

void gfx_picture_set_alpha(picture* pic, uint8_t alpha) {
  int64_t n = static_cast<int64_t>(pic->width) * pic->height;
  for (int64_t i = 0; i < n; ++i) pic->pixels[i * 4 + 3] = alpha;
}

void gfx_picture_alpha_copy8(picture* dst, picture* src, uint8_t keep) {
  int64_t n = static_cast<int64_t>(dst->width) * dst->height;
  // src must hold at least as many bytes as dst has pixels, since only dst's size bounds the loop.
  for (int64_t i = 0; i < n; ++i) dst->pixels[i * 4 + 3] = src->pixels[i];
  if (!keep) free_loaded(src);
}

void gfx_picture_alpha_from8(picture* dst, const picture* src, const uint8_t table[256]) {
  const int64_t n = static_cast<int64_t>(dst->width) * dst->height;
  // Whole pixels through pointers held here: a byte stored through the
  // picture's own pointer may alias it, which reloads it for every pixel.
  uint32_t* px = reinterpret_cast<uint32_t*>(dst->pixels);
  const uint8_t* level = src->pixels;
  // The cast comes before the shift because a table value of 128 or more would reach the sign bit
  // of an int. A pixel 0x11223344 whose table value is 0x80 becomes 0x80223344.
  for (int64_t i = 0; i < n; ++i) px[i] = (px[i] & 0x00FFFFFFu) | uint32_t(table[level[i]]) << 24;
}
