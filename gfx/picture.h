#pragma once
// The picture record every drawing routine works on, and the frame globals
// that give the size of every frame-sized buffer.
#include <cstdint>

struct picture {
  uint8_t type;             // 1 = 8-bit, 2 = 32-bit 0x00RRGGBB; 0 = no pixels yet
  int32_t width;
  int32_t height;
  uint8_t* pixels;          // rows top-down, exactly width pixels each
  uint8_t* palette_planes;  // 3 x 256 bytes: blue, green, red planes (colour-mapped TGA)
  uint8_t* palette_rgb;     // 256 x {r, g, b} (colour-mapped TGA)
  uint8_t alpha_mode;       // 2 = the file carried alpha
};

enum : uint8_t { PIC_NONE = 0, PIC_8BIT = 1, PIC_32BIT = 2 };

// Output frame size (640 x 480 until the engine applies the configured
// resolution) and the engine's default frame buffer.
extern int32_t gfx_frame_width;
extern int32_t gfx_frame_height;
extern uint32_t* gfx_frame;
// The finished frame the output displays show (the GUI cells' backdrop).
extern uint32_t* gfx_frame2;

// Top-left corner of the clip window of the single-pixel, circle and
// alpha-blit routines; the window reaches the frame's right and bottom edges.
extern int32_t gfx_clip_left;
extern int32_t gfx_clip_top;

// Picture memory. Pixels come from ALLOC_MEM with counting on and go back
// through free_loaded, so gfx_image_bytes stays exact. Each routine releases a
// non-null pixel pointer first: clear it after a free_loaded of your own.

// 1 = allocated; 0 = failed (the record then has the size and type but null
// pixels and must not be drawn).
int gfx_picture_alloc32(picture* pic, int32_t width, int32_t height);
int gfx_picture_alloc8(picture* pic, int32_t width, int32_t height);
// 8-bit value v becomes the grey pixel v * 0x010101; other types are left.
void gfx_picture_to_rgb(picture* pic);
// Resamples to gfx_frame_width columns keeping the aspect ratio, with black
// bands above and below when the result is shorter than the frame.
void gfx_picture_fit_frame(picture* pic);
void gfx_picture_set_alpha(picture* pic, uint8_t alpha);
// Alpha byte i of dst = byte i of src (dst width x height pixels). keep = 0
// releases src's pixels afterwards (fields left as they were).
void gfx_picture_alpha_copy8(picture* dst, picture* src, uint8_t keep);
// Alpha byte i of dst = table[byte i of src].
void gfx_picture_alpha_from8(picture* dst, const picture* src, const uint8_t table[256]);
