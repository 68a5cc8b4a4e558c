#pragma once
// The GUI's shared state: the pixel buffer of the frame, the current widget
// cell and window size that every pass publishes, the pointer, the drag
// capture, the input record of the current event; and the entry points the
// host calls (start-up, one input pass per event, one render per frame).
#include <cstdint>

#include "core/decks/slots.h"  // side_source
#include "core/input/gui_shared.h"
#include "gui/core/widget.h"

struct gui_window;

// What the input pass recorded when a drag capture started: the node with
// its absolute pixel position in x and y, and the window holding it.
struct gui_capture_record {
  gui_widget widget;
  gui_window* window;
};

struct gui_clip_rect {
  int32_t x1, y1, x2, y2;  // inclusive
};

extern uint32_t* gui_pixels;
extern int32_t gui_pitch;  // bytes
extern int32_t gui_cell_x;
extern int32_t gui_cell_y;
extern int32_t gui_win_w;
extern int32_t gui_win_h;
extern gui_clip_rect gui_clip;
extern int32_t gui_pointer_x;
extern int32_t gui_pointer_y;
extern uint8_t gui_dirty_on;
extern uint8_t gui_capture;
extern gui_capture_record gui_capture_widget;
extern uint8_t gui_capture_recorded;
extern int32_t gui_fx_deck;

// Records the node that started a capture at the published cell, unless
// this input pass already recorded one.
void gui_capture_note(const gui_widget* node, gui_window* win);

// Neighbours the GUI calls, bound to the real ones; tests put recording
// fakes in their place. setup_main builds the set-up screen (null: none).
struct gui_services {
  void (*dirty_rect)(int32_t x, int32_t y, int32_t w, int32_t h);
  void (*dirty_rect_merge)(int32_t x, int32_t y, int32_t w, int32_t h);
  void (*pfx_chain_get)(int deck);
  void (*pfx_chain_put)(int deck);
  void (*setup_main)();
};
extern gui_services gui_svc;
void gui_services_reset();

// Reports a changed pixel rectangle while gui_dirty_on is set.
void gui_report(int32_t x, int32_t y, int32_t w, int32_t h);

void gui_setup_init();
void gui_render(uint32_t* pixels, int32_t pitch);
void gui_input();
void gui_pointer_set(int32_t x, int32_t y);
int32_t gui_hit(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Clears the state of this module (tests); the size stays.
void gui_state_reset();
// Every module of the GUI's core back to its start: cells, drawing, the
// window list, the widget types, the services and this module (tests).
void gui_core_reset();
