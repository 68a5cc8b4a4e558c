#pragma once
// What the two "AVIPLAY" panels show and do, on the template state that
// stands for the deck of the panel slot being drawn: title and timecode
// texts, the transport buttons, the scratch pad, the position bar and its
// handles, the bank's keyboard of clips and the bank controls. The windows
// bind these to their widgets (panel_window.cpp).
#include <cstdint>
#include <vector>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int AVIPLAY_CELLS = 30;
constexpr int AVIPLAY_PANEL_TEXT = 64;

struct aviplay_panel_slot {
  // Flash counters of the buttons step back, step forward, set loop start
  // and set loop end: lit while counting down, once a query.
  int32_t flash[4];
  int32_t bank_shown;  // -1 none
  int32_t cells[AVIPLAY_CELLS];  // clip of each keyboard cell, -1 empty
  int32_t current_cell;          // -1 none
  int32_t cell_time;             // rec_clock when the current cell became current
  uint8_t redraw;                // the keyboard changed
  picture timecode;              // 8-bit 80 x 8
  picture live;                  // 36 x 27: the deck's output in the current cell
  char timecode_shown[AVIPLAY_PANEL_TEXT];
};

enum : int32_t {
  AVIPLAY_SKIN_BUTTONS,
  AVIPLAY_SKIN_ICONS,
  AVIPLAY_SKIN_BANKS,
  AVIPLAY_SKIN_INFO,
  AVIPLAY_SKIN_CORRUPT,
  AVIPLAY_SKINS
};

// The panel slot of a pass is the GUI side being handled (gui_side); its
// deck is the deck that side shows (panel_shown_deck).
struct aviplay_panels {
  aviplay_panel_slot slot[2];
  picture skin[AVIPLAY_SKINS];  // one set for both windows
  // The 80 x 60 preview of each deck; done[d] is its fresh flag, set by the
  // render of the deck a panel shows and cleared by the panel.
  panel_previews previews;
  uint8_t previews_made;
  char title[AVIPLAY_PANEL_TEXT];
  source_panel panel;
  std::vector<uint32_t> spare;  // a frame for the preview's own render
};
extern aviplay_panels aviplay_panel;

// Both slots' behaviour state cleared (bank and cells -1); pictures stay.
void aviplay_panel_reset();

// Message 11: previews, skin pictures (a failed clip without thumbnail
// shows the corrupt picture, its pixels shared), both slots' pictures, and
// the "AVIPLAY" pair in rec->panel and rec->panel2.
void aviplay_panel_create(source_call* rec);
// The windows, previews and pictures freed (the module reset; thumbnails
// first, as failed clips may share the corrupt picture).
void aviplay_panel_release();
// The render's last step: the frame of the deck a panel shows sampled into
// that deck's preview, flagged fresh. Only while the GUI runs.
void aviplay_preview_take(uint8_t deck, const uint32_t* frame);
// Whether a clip thumbnail shares the corrupt picture (not its own pixels).
bool aviplay_thumb_shared(const picture* thumb);

// "~181~" and the clip's display name cut or padded to 20 characters, or
// "~181~no video" padded alike.
void aviplay_panel_title(char* out);
// "hh : mm : ss . mmm" of the deck's position, or "-- : -- : -- . ---".
void aviplay_panel_timecode(char* out);

int32_t aviplay_transport_lit(int32_t button);
void aviplay_transport_click(int32_t button);

// Scratch pad: x the nudges, y the touch offset, both 0..127.
int32_t aviplay_pad_x();
int32_t aviplay_pad_y();
void aviplay_pad_set(int32_t x, int32_t y);

// The loop range on the 160-pixel position bar; false without clip.
bool aviplay_bar_span(int32_t* s, int32_t* e);
// Drag-strip handles: 0 position, 1 loop start, 2 loop end. Pixel of the
// handle (-1 without clip) and a drag to a pixel.
int32_t aviplay_handle_pos(int32_t handle, int32_t width);
void aviplay_handle_set(int32_t handle, int32_t pixel, int32_t width);

// The wheel over the preview or the strips sets the scratch step.
void aviplay_panel_wheel(int32_t x, int32_t y, int32_t wheel);

// Keyboard cell of a key letter (-1 none) and the cell's place in pixels.
int32_t aviplay_cell_of(char key);
void aviplay_cell_place(int32_t cell, int32_t* x, int32_t* y);
// The keyboard's update pass: the cell map of the deck's bank and the
// current cell.
void aviplay_keyboard_update();
// A click on a cell opens its clip on the deck.
void aviplay_cell_click(int32_t cell);

// Bank controls: tens selector, unit buttons, stepper.
int32_t aviplay_bank_tens();
void aviplay_bank_tens_set(int32_t choice);
int32_t aviplay_bank_unit_lit(int32_t unit);
void aviplay_bank_unit_click(int32_t unit);
void aviplay_bank_step(int32_t delta);

// The shown clip's ping-pong and loop flags (0 without clip).
int32_t aviplay_clip_flag(int32_t which);  // 0 ping-pong, 1 loop
void aviplay_clip_flag_set(int32_t which, int32_t on);

// What the widgets draw and run (panel_window.cpp): the preview hook, the
// keyboard hook, the timecode picture's update, the position bar, the
// scratch pad's dead zone, and the cells of the bank's keyboard.
void aviplay_preview_update();
void aviplay_keyboard_refresh();
void aviplay_timecode_update(wt_picture_def* def);
void aviplay_bar_draw(int32_t x, int32_t y, wt_custom_def* def);
void aviplay_pad_backdrop(wt_xy_cb_def* def);
int32_t aviplay_cell_exists(int32_t cell);
int32_t aviplay_cell_hit(int32_t cell, int32_t x, int32_t y);
void aviplay_cell_grid_click(int32_t cell, int32_t hit, int32_t button);
void aviplay_cell_draw(int32_t cell, int32_t exists, int32_t x, int32_t y, int32_t hovered);
void aviplay_current_cell_draw(int32_t x, int32_t y, wt_custom_def* def);
