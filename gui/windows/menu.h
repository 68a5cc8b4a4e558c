#pragma once
// The "MENU" page of runtime settings and commands, and the "ABOUT" page.
// The upbar shows and hides both.
#include <cstdint>

#include "gui/widgets/widgets.h"

constexpr int MENU_DIR_BYTES = 256;

struct menu_page_defs {
  wt_custom_def page;
  wt_toggle_def fps_nolimit, log, auto_snap;
  wt_int_fmt_def fps_max, snap_period, fps_video, stripe_top, stripe_bottom, shift_x, shift_y, row_first, row_last;
  wt_toggle_def stripes;
  wt_text_input_def avi_dir, snap_dir, state_dir;
  wt_text_menu_of<3> commands;
  wt_custom_def about;
  wt_text_line_def memory, average_fps;
};
extern menu_page_defs menu_defs;

void menu_window_create();
void about_window_create();
void menu_page_draw(int32_t col, int32_t row, wt_custom_def* def);
void about_page_draw(int32_t col, int32_t row, wt_custom_def* def);
// 0 MIXER RESET, 1 RESET ALL, 2 MIDI INIT; others nothing.
void menu_command(int32_t item);
const char* memory_text(uintptr_t user, uint8_t* force);
const char* average_fps_text(uintptr_t user, uint8_t* force);

// Both windows released, the definitions back to their data.
void menu_reset();
