#pragma once
// Blits: a rectangle of a picture into a frame-sized 32-bit buffer, clipped
// against the frame and the picture, combined with the destination in one
// fixed way per routine. Arguments common to all (but gfx_blit_add_fold,
// which draws into gfx_frame): buf, x, y (destination of the top-left pixel,
// negative allowed), w, h (-1 = the picture's width/height; other values
// below 1 draw nothing), pic, sx, sy (top-left pixel in the picture, 0 or
// more). The caller picks the 8-bit or 32-bit routine matching the picture.
#include <cstdint>

#include "gfx/picture.h"

// 32-bit pictures.
void gfx_blit(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
              int32_t sx, int32_t sy);
void gfx_blit_add(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                  int32_t sx, int32_t sy);
void gfx_blit_add_scaled(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                         const picture* pic, int32_t sx, int32_t sy, int32_t k);
void gfx_blit_multiply(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                       const picture* pic, int32_t sx, int32_t sy);
void gfx_blit_add_fold(int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                       int32_t sx, int32_t sy);
void gfx_blit_key(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                  int32_t sx, int32_t sy, int32_t key);

// 8-bit pictures.
void gfx_blit8(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
               int32_t sx, int32_t sy);
void gfx_blit8_add(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                   int32_t sx, int32_t sy, int32_t k, const uint8_t* rgb);
void gfx_blit8_alpha(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                     const picture* pic, int32_t sx, int32_t sy, int32_t alpha);
void gfx_blit8_tint(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                    int32_t sx, int32_t sy, const uint8_t* rgb);
void gfx_blit8_key(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                   int32_t sx, int32_t sy, int32_t key);

// Alpha blits of 32-bit pictures, clipped on the left and top at the clip
// window (gfx_clip_left, gfx_clip_top). A picture without pixels draws
// nothing. use_alpha weighs each pixel by the picture's alpha byte; tint is
// 0x00RRGGBB (0 = none); only the low byte of opacity is used.
void gfx_blit_alpha(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                    const picture* pic, int32_t sx, int32_t sy, uint8_t use_alpha, int32_t tint,
                    int32_t opacity);
void gfx_blit_alpha_accum(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                          const picture* pic, int32_t sx, int32_t sy, uint8_t use_alpha,
                          int32_t tint, int32_t opacity);
// The layer that holds pic's pixels made opaque (alpha 255) where key's byte
// lies in lo..hi and clear (all 0) elsewhere, alpha-blitted whole at x, y by
// weight (gfx_blit_alpha with use_alpha 1, no tint, opacity 255): the same
// bytes without building the layer. key has a byte per pixel of pic, in
// pic's rows; pic is a 32-bit picture.
void gfx_blit_alpha_band(uint32_t* buf, int32_t x, int32_t y, const picture* pic, const uint8_t* key, uint8_t lo,
                         uint8_t hi);
