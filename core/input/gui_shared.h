#pragma once
// The GUI's state that the layers below it fill or read: the input record
// the input routing fills before each gui_input call, the GUI's size, its
// layout switches, its redraw count, whether the set-up screen runs and the
// open flags of its full pages. The GUI (gui/core/state.h, gui/core/cells.h,
// gui/setup/setup.h, gui/windows/upbar.h) gives them their meaning and
// resets them.
#include <cstdint>

// The input record the host fills before each gui_input call.
struct gui_input_record {
  int32_t event;  // 0 pointer, 1 key down, 3 application command, 4 typed character, 5 MIDI controller
  int32_t x;      // GUI pixels; during a widget's input action relative to its cell
  int32_t y;
  int32_t left;
  int32_t right;
  int32_t left_click;
  int32_t right_click;
  int32_t wheel;
  int32_t middle;
  uint8_t vkey;
  uint8_t scan;
  uint8_t text_ch;
  uint8_t ctrl;
  uint8_t alt;
  uint8_t shift;
  uint8_t midi_cc;  // event 5
  uint8_t midi_value;
};

inline gui_input_record gui_in;
inline int32_t gui_width;
inline int32_t gui_height;
// Layout switches of the window builders, 0 until something sets them (in
// this build nothing does): gui_shift 1 is the wide layout, whose extra
// 20-cell column at the left moves the windows placed after it 20 cells and
// the main preview 160 pixels right; gui_second_column shows the second
// column of windows (second sources side and presets).
inline int32_t gui_shift;
inline uint8_t gui_second_column;
// Renders a changed cell (and a widget picture) keeps being drawn; 0..63.
inline int32_t gui_redraw_frames = 2;
// The set-up screen runs (the display output leaves its windows alone).
inline uint8_t gui_setup_active;
// Open flags of the full pages "MENU", "STRUCTURE" and "ABOUT".
inline uint8_t menu_open;
inline uint8_t structure_open;
inline uint8_t about_open;
