#pragma once
// The character-cell grid laid over the GUI pixel buffer: five byte planes,
// the two 16-colour palettes, the caret, the GUI font with its outlined glyph
// pictures, and the renderer that draws the cells that changed.
#include <cstdint>

#include "core/input/gui_shared.h"
#include "gfx/picture.h"

struct gui_cells_block {
  int32_t cols = 128;
  int32_t rows = 96;
  int32_t count = 0;
  uint8_t* chars = nullptr;          // wanted glyph
  uint8_t* colours = nullptr;        // wanted colour: bg << 4 | fg
  uint8_t* shown_chars = nullptr;    // glyph last taken for drawing
  uint8_t* shown_colours = nullptr;  // colour last taken for drawing
  uint8_t* flags = nullptr;          // bits 0-5 countdown, 6 darken, 7 see-through
};
extern gui_cells_block gui_cells;

extern uint32_t fg_palette[16];
extern uint32_t bg_palette[16];

struct gui_caret_block {
  int32_t col, row;
  int32_t enabled;
  int32_t state;  // 0 not drawn, 1 drawn, 2 to be erased
  int32_t prev_col, prev_row;
};
extern gui_caret_block gui_caret;

constexpr int GUI_FONT_BYTES = 2048;
extern uint8_t gui_font_bits[GUI_FONT_BYTES];
extern picture gui_glyph_pics[256];

// A cell-aligned picture: w x h cells, w * 8 pixels a row.
struct gui_cell_picture {
  int32_t w, h;
  uint32_t* pixels;
};
struct gui_cell_overlay {
  int32_t col, row;
  gui_cell_picture* pic;
  int32_t countdown;
  gui_cell_overlay* next;
};
extern gui_cell_overlay* gui_cell_overlays;

void gui_font_load(int32_t width, int32_t height);
void gui_cells_render(uint8_t* pixels, int32_t pitch);
void gui_set_fg(int32_t n, uint32_t rgb);
void gui_set_bg(int32_t n, uint32_t rgb);
void gui_fill_char(int32_t col, int32_t row, int32_t w, int32_t h, uint8_t ch, uint8_t colour);
void gui_fill(int32_t col, int32_t row, int32_t w, int32_t h);
void gui_invalidate(int32_t col, int32_t row, int32_t w, int32_t h);
void gui_darken_rect(int32_t col, int32_t row, int32_t w, int32_t h);
void gui_caret_move(int32_t col, int32_t row);
void gui_caret_move_rel(int32_t dx, int32_t dy);
void gui_caret_on();
void gui_caret_off();
void gui_overlay_touch(gui_cell_picture* pic);
void gui_overlays_draw();

// Frees the grid and the glyph pictures; default palettes, caret off.
void gui_cells_reset();
