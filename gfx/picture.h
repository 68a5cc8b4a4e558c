#pragma once
// The picture record every drawing routine works on (core/base/picture.h),
// and the frame globals that give the size of every frame-sized buffer.
#include <cstdint>

#include "core/base/picture.h"

// Output frame size (640 x 480 until the engine applies the configured
// resolution) and the engine's default frame buffer.
extern int32_t gfx_frame_width;
extern int32_t gfx_frame_height;
extern uint32_t* gfx_frame;

// The frame size the drawing routines (fills, blits, clipping, pixels,
// circles, polygons and the kernels) use on the calling thread: the output
// size, unless a gfx_size_scope of this thread stands. A source that draws
// into a larger private canvas sets one for the length of its drawing;
// decks rendered on other threads meanwhile keep the output size. Lines and
// triangles keep their output-sized row tables and must not be drawn under
// a scope taller than the output.
extern thread_local int32_t gfx_scope_width;
extern thread_local int32_t gfx_scope_height;
inline int32_t gfx_width() { return gfx_scope_width ? gfx_scope_width : gfx_frame_width; }
inline int32_t gfx_height() { return gfx_scope_height ? gfx_scope_height : gfx_frame_height; }

class gfx_size_scope {
 public:
  gfx_size_scope(int32_t w, int32_t h) : w_(gfx_scope_width), h_(gfx_scope_height) {
    gfx_scope_width = w, gfx_scope_height = h;
  }
  ~gfx_size_scope() { gfx_scope_width = w_, gfx_scope_height = h_; }
  gfx_size_scope(const gfx_size_scope&) = delete;
  gfx_size_scope& operator=(const gfx_size_scope&) = delete;

 private:
  int32_t w_, h_;
};
// The finished frame the output displays show (the GUI cells' backdrop).
extern uint32_t* gfx_frame2;

// Top-left corner of the clip window of the single-pixel, circle and
// alpha-blit routines; the window reaches the frame's right and bottom edges.
extern int32_t gfx_clip_left;
extern int32_t gfx_clip_top;

// Picture memory. Pixels come from picture_pixels_alloc with counting on and
// go back through free_loaded, so gfx_image_bytes and the held picture pixels
// stay exact; past the picture ceiling an allocation fails as on no memory. Each routine releases a
// non-null pixel pointer first: clear it after a free_loaded of your own.

// 1 = allocated; 0 = failed (the record then has the size and type but null
// pixels and must not be drawn).
int gfx_picture_alloc32(picture* pic, int32_t width, int32_t height);
int gfx_picture_alloc8(picture* pic, int32_t width, int32_t height);
// gfx_picture_alloc32 for a source's work picture, which it sizes from the
// pictures it draws: kept outside the picture ceiling like the frame buffers,
// so that a list whose pictures reached the ceiling still draws those it kept.
int gfx_work_picture_alloc32(picture* pic, int32_t width, int32_t height);
int gfx_work_picture_alloc8(picture* pic, int32_t width, int32_t height);
// 8-bit value v becomes the grey pixel v * 0x010101; other types are left.
void gfx_picture_to_rgb(picture* pic);
// Resamples to gfx_frame_width columns keeping the aspect ratio, with black
// bands above and below when the result is shorter than the frame.
void gfx_picture_fit_frame(picture* pic);
// The same for a picture decoded below its own size full_w x full_h (a
// reduced JPEG): it gets the rows the full-size picture would.
void gfx_picture_fit_frame_from(picture* pic, int32_t full_w, int32_t full_h);
// The same for a frame of fw x fh given here, for a thread other than the
// one that may change the frame's size. 1 when the picture is fw columns wide
// now; 0 when it could not be fitted (no pixels, a side below 1, no memory)
// and -1 when its fitted rows would pass gfx_picture_fit_rows' bound: both
// leave the picture as it was.
int gfx_picture_fit_to(picture* pic, int32_t full_w, int32_t full_h, int32_t fw, int32_t fh);
// The rows a picture of full_w x full_h takes fitted to fw columns with its
// aspect kept (at least one: a picture far wider than the frame still gets a
// row), or -1 for a side below 1 or rows past TGA_MAX_SIDE, the side limit
// the picture readers keep: a fit makes no picture taller than a reader
// would hand over, where a picture one pixel wide and a few hundred bytes
// long would otherwise be stretched into gigabytes.
int32_t gfx_picture_fit_rows(int32_t full_w, int32_t full_h, int32_t fw);
void gfx_picture_set_alpha(picture* pic, uint8_t alpha);
// Alpha byte i of dst = byte i of src (dst width x height pixels). keep = 0
// releases src's pixels afterwards (fields left as they were).
void gfx_picture_alpha_copy8(picture* dst, picture* src, uint8_t keep);
// Alpha byte i of dst = table[byte i of src].
void gfx_picture_alpha_from8(picture* dst, const picture* src, const uint8_t table[256]);
