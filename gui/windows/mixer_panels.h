#pragma once
// The widget definitions of the mixer panels and the builders' steps that
// the fader and master files share.
#include <cstdint>

#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/mixer_bind.h"
#include "gui/windows/mixer_gen.h"

constexpr int FADER_PANEL_ROWS = 35;  // FADER1; FADER2 and FADER3 hold 32

struct fader_panel {
  wt_custom_def backdrop;  // FADER1
  wt_bar_def level_bar;
  wt_int_def level_int;
  wt_text_line_def mode_text;
  wt_label_def mode_mark, title;
  mixer_choice gen_on, seq;
  wt_radio_of<16> modes;
  mixer_choice outline;
  wt_label_def outline_mark;
  wt_colour_def outline_colour;
  mixer_choice outline_fade, outline_dir, mix;
  wt_bar_def key_level;
  wt_text_menu_of<4> glyphs;  // FADER1
  wt_int_def map;
  mixer_choice map_3rd;       // FADER1, in map_pair
  wt_cycle_pair_def map_pair;  // FADER1
  mixer_choice rotate_gen;
  wt_int_def rotate_add;
  mixer_choice rotate, rotate_dir;
  wt_picture_def thumb;
  wt_button_def invert;  // FADER1
  gen_block gen;
  gui_placement rows[FADER_PANEL_ROWS + 1];
  int row_count;
};
extern fader_panel fader_panels[3];

constexpr int MASTER_PANEL_ROWS = 56;

struct master_panel {
  wt_bar_def contrast_bar, brightness_bar, colorize_bar, colour_bar, blur_bar, distort_bar;
  wt_int_def contrast_int, brightness_int, colorize_int, colour_int, blur_int, distort_int, distort_map;
  mixer_choice contrast_gen, brightness_gen, colorize_gen, gray, colour_gen, blur_seq, blur_gen, distort_on,
      distort_gen, key_clear;
  wt_radio_of<6> blur_modes;
  wt_radio_of<3> distort_types;
  gen_block mouse, global;
  wt_bar_def key_down_bar, key_up_bar, key_colour_bar, gen_level, master_level;
  wt_label_def key_label;
  wt_int_def key_down_int, key_up_int, key_colour_int;
  gui_placement rows[MASTER_PANEL_ROWS + 1];
};
extern master_panel mixer_master;

// Fills fader f's definitions and placement table (no window yet).
void fader_panel_build(int f);
// The "FMAP" maxima from the loaded map list.
void fader_maps_bound();
void master_panel_build();
