#pragma once
// Pixel drawing into the GUI buffer of the frame: lines, outlines, filled
// rectangles, six clipped picture blits, widget pictures and 16 x 16 pattern
// fills. Colours are three bytes R, G, B; every primitive reports the
// rectangle it changed while gui_dirty_on is set.
#include <cstdint>

#include "gfx/picture.h"

// 32 tiles of 16 x 16 pixels side by side in rows of 512; pixel 0 is
// transparent.
extern picture gui_pattern_atlas;
constexpr int GUI_PATTERN_TILES = 32;
// Generates the atlas (once; the GUI start-up calls it).
void gui_pattern_atlas_build();

void gui_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);
void gui_line_dotted(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step, const uint8_t* rgb);
void gui_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);
void gui_rect_dotted(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, const uint8_t* rgb);
// Drawn only when x >= 0, y >= 0, x + w < gui_width and y + h < gui_height.
void gui_fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);

// w or h of -1: the picture's size. Clipped to gui_clip.
void gui_blit(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t src_x, int32_t src_y);
void gui_blit_keyed(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t src_x, int32_t src_y,
                    uint32_t key);
void gui_blit8_grey(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t src_x, int32_t src_y);
void gui_blit8_keyed(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t src_x, int32_t src_y,
                     uint8_t key);
void gui_blit8_tint(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t src_x, int32_t src_y,
                    const uint8_t* rgb);
void gui_blit8(int32_t x, int32_t y, int32_t w, int32_t h, picture* pic, int32_t src_x, int32_t src_y, uint8_t key,
               uint8_t index, const uint8_t* rgb);

void gui_draw_image(int32_t dx, int32_t dy, picture* pic);
void gui_image_free(picture* pic);
void gui_image_cross(picture* pic, int32_t n);

void gui_fill_pattern(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n);
void gui_pattern_frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n);

// Frees the atlas (tests).
void gui_draw_reset();
