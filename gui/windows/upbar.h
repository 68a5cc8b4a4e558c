#pragma once
// The "UPBAR" strip at the top of the GUI: the frame-rate graph and text,
// the wall clock, the fixed-step and test-card switches, video recording,
// screen and state snapshots with their click animation, the switches of
// the three full pages (opened one at a time), the quit icon with its
// blinking Y/N question, and the tempo lights and fields.
#include <cstdint>

#include "core/input/gui_shared.h"
#include "gfx/picture.h"
#include "gui/widgets/widgets.h"

// The snapshot icons' click animations (0 idle), started by the engine's
// snapshot requests too.
extern int32_t gui_snap_notice;
extern int32_t gui_state_snap_notice;

constexpr int UPBAR_GRAPH_W = 80, UPBAR_GRAPH_H = 31;
constexpr int UPBAR_ICON_FILES = 12;

struct upbar_block {
  picture graph;
  picture fixed_icon, record_icon, snap_icon, state_icon, quit_icon;
  // As loaded: fps25_off, fps25_on, rec_on, rec_off, snap, preset, off,
  // monoscope, tavrel, setup, structure, lock.
  picture files[UPBAR_ICON_FILES];
  uint8_t fixed_step_shown;
  uint8_t record_shown;
  int32_t quit_prompt_time;  // -1 no question open
  int32_t quit_fade_step;
  uint8_t quit_fading;
  int32_t quit_level;
  wt_custom_def cells;
  wt_text_line_def fps, clock, record_count, beat, tap;
  wt_picture_def graph_def, fixed_def, monoscope_def, record_def, snap_def, state_def, menu_def, structure_def,
      about_def, quit_def;
  wt_int_def bpm;
  wt_toggle_def bpm_sync;
};
extern upbar_block upbar;

void upbar_window_create();
// The frame rate as text: fps capped at 999.0, "%.1f", padded to five
// characters with zeros handed to the format's first %s.
void fps_text(char* out, const char* format, float fps);
// One update of the scrolling frame-rate graph.
void fps_graph_update(wt_picture_def* def);
// The click animation of a 17 x 16 snapshot icon from its source.
void snap_icon_animate(int32_t* counter, picture* icon, const picture* source, wt_picture_def* def);
void quit_icon_update(wt_picture_def* def);
void quit_click(wt_picture_def* def);
void menu_switch_click(wt_picture_def* def);
void structure_switch_click(wt_picture_def* def);
void about_switch_click(wt_picture_def* def);
void record_click(wt_picture_def* def);
void snapshot_click(wt_picture_def* def);
void state_snapshot_click(wt_picture_def* def);
void fixed_step_click(wt_picture_def* def);
void monoscope_click(wt_picture_def* def);
const char* upbar_fps_text(uintptr_t user, uint8_t* force);
const char* record_count_text(uintptr_t user, uint8_t* force);
const char* beat_light_text(uintptr_t user, uint8_t* force);
const char* tap_light_text(uintptr_t user, uint8_t* force);
void tap_light_click(uintptr_t user);

void upbar_reset();
