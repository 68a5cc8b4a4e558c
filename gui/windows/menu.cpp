/*
 * Builds and draws two full-page windows, the runtime setup menu and the about page. Their widget
 * definitions sit together in menu_defs and point straight at the live settings, so the widgets
 * work on the engine's own values with no separate apply step. Creating a window fills the
 * definitions and hands their addresses over in a placement table, so menu_defs has to stay in
 * place as long as the windows exist. Text lines are produced on demand by callbacks, and the
 * command row goes through menu_command.
 */
#include "gui/windows/menu.h"

#include <cstdio>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/input/midi_in.h"
#include "gfx/picture.h"
#include "gui/core/cells.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/windows/main_screen.h"
#include "gui/windows/upbar.h"
#include "mixer/control/hotkeys.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"

menu_page_defs menu_defs;

namespace {

// The about page's lines, one a row.
const char* const ABOUT_TEXT[] = {
    "#21#LUMENVORTEX",
    "#20#real-time visuals for live performance",
    "#22#version #20#%s",
    nullptr,
};

// Provisional upper limit for values that depend on the output size; menu_window_create replaces
// it with limits taken from the frame.
constexpr int32_t UNSET_MAX = 255;

wt_int_fmt_def int_fmt(const char* format, int32_t min, int32_t max, int32_t* value) {
  return wt_int_fmt_def{format, min, max, 4, value, -1, "^HELP^", -1};
}

wt_text_input_def dir_input(const char* label, char* text) {
  wt_text_input_def d{};
  d.label = label;
  d.text = text;
  d.visible = 55;
  // One byte of the buffer is kept for the terminating zero.
  d.max_length = MENU_DIR_BYTES - 1;
  d.help = "^HELP^";
  return d;
}

// Builds a complete fresh set by value. Fields not named here stay zero, including the undo
// pointers that menu_reset frees.
menu_page_defs defs_of() {
  engine_settings_block& es = engine_settings;
  menu_page_defs d{};
  d.page = wt_custom_def{-1, nullptr, menu_page_draw, nullptr, -1};
  d.fps_nolimit = {&es.fps_nolimit, -1, "#23#fps no limit~166~#15#~160~~161~", "^HELP^",
                   "#23#fps no limit~166~#11#~162~~163~", "^HELP^"};
  d.fps_max = int_fmt("#20#%04d#22#~169~~170~fps max", 1, 99, &es.fps_max);
  d.log = {&es.log_on, -1, "#23#log~166~#15#~160~~161~", "^HELP^", "#23#log~166~#11#~162~~163~", "^HELP^"};
  d.auto_snap = {&es.auto_snap, -1, "#23#auto snap~166~#15#~160~~161~", "^HELP^", "#23#auto snap~166~#11#~162~~163~",
                 "^HELP^"};
  d.snap_period = int_fmt("#20#%03d#22#~169~~170~snap period", 1, 999, &es.snap_period);
  d.fps_video = int_fmt("#20#%04d#22#~169~~170~video fps", 1, 1000, &es.fps_video);
  d.stripes = {&mixer.scanline_blank, -1, "#23#stripes~166~#15#~160~~161~", "^HELP^", "#20#stripes~166~#11#~162~~163~",
               "^HELP^"};
  d.stripe_top = int_fmt("#20#%04d#22#~169~~170~top height", 0, UNSET_MAX, &mixer.scanline_blank_top);
  d.stripe_bottom = int_fmt("#20#%04d#22#~169~~170~bottom height", 0, UNSET_MAX, &mixer.scanline_blank_bottom);
  d.shift_x = int_fmt("#20#%04d#22#~169~~170~shift x", 0, UNSET_MAX, &output_shift_x);
  d.shift_y = int_fmt("#20#%04d#22#~169~~170~shift y", 0, UNSET_MAX, &output_shift_y);
  d.row_first = int_fmt("#20#%04d#22#~169~~170~scanline start", 0, UNSET_MAX, &es.output_row_first);
  d.row_last = int_fmt("#20#%04d#22#~169~~170~scanline end", 0, UNSET_MAX, &es.output_row_last);
  d.avi_dir = dir_input("#2b#  avi dir", es.avi_dir);
  d.snap_dir = dir_input("#2b# snap dir", es.snap_dir);
  d.state_dir = dir_input("#2b#state dir", es.state_dir);
  // The position in this list is the item number that menu_command receives, so entries and cases
  // must be reordered together.
  d.commands = {{3, menu_command},
                {{0, 0, "#29#~175~MIXER RESET~134~", ""},
                 {23, 0, "#29#~175~RESET ALL~134~", ""},
                 {45, 0, "#29#~175~MIDI INIT~134~", ""}}};
  d.about = wt_custom_def{-1, nullptr, about_page_draw, nullptr, -1};
  d.memory = wt_text_line_def{};
  d.memory.get_text = memory_text;
  d.memory.help = "^HELP^";
  d.average_fps = wt_text_line_def{};
  d.average_fps.get_text = average_fps_text;
  d.average_fps.help = "^HELP^";
  return d;
}

// A full page's frame: the window's cells blank, a w x h panel and its rule.
void page_frame(int32_t col, int32_t row, int32_t dx, int32_t dy, int32_t w, int32_t h) {
  gui_fill(col, row, 80, 60);
  gui_fill_char(col + dx, row + dy, w, h, 32, 0x20);
}

// Builds a line of left rule characters, the title and right rule characters. Only the visible
// title counts towards the width: 28 + 15 + 27 fills the menu's 70 cells, and 10 + 19 + 11 the
// about page's 40. Each rule character takes 5 bytes of text, so 55 of them use 275 of the 512;
// much longer rules would need a larger buffer.
void rule_print(int32_t dx, int32_t dy, int left, const char* title, int right) {
  char text[512] = "#20#";
  for (int i = 0; i < left; i++) std::strcat(text, "~196~");
  std::strcat(text, title);
  for (int i = 0; i < right; i++) std::strcat(text, "~196~");
  gui_printf(dx, dy, "%s", text);
}

}  // namespace

void menu_window_create() {
  // Rebuilds the shared definitions, the about page's included, which puts the size limits back to
  // 255. The real limits are therefore set at the end of this function.
  menu_defs = defs_of();
  menu_page_defs& d = menu_defs;
  gui_window_create(&menu_window, "MENU", 20 * gui_shift, 0, 80, 60);
  gui_window_register(&menu_window);
  const gui_placement rows[] = {
      {wt_custom, 0, 0, &d.page},           {wt_toggle, 30, 20, &d.fps_nolimit},  {wt_int_fmt, 7, 20, &d.fps_max},
      {wt_toggle, 67, 20, &d.log},          {wt_toggle, 7, 23, &d.auto_snap},     {wt_int_fmt, 30, 23, &d.snap_period},
      {wt_int_fmt, 7, 28, &d.fps_video},    {wt_toggle, 7, 36, &d.stripes},       {wt_int_fmt, 30, 36, &d.stripe_top},
      {wt_int_fmt, 52, 36, &d.stripe_bottom}, {wt_int_fmt, 7, 39, &d.shift_x},    {wt_int_fmt, 30, 39, &d.shift_y},
      {wt_int_fmt, 7, 41, &d.row_first},    {wt_int_fmt, 30, 41, &d.row_last},    {wt_text_input, 7, 30, &d.avi_dir},
      {wt_text_input, 7, 25, &d.snap_dir},  {wt_text_input, 7, 33, &d.state_dir}, {wt_text_menu, 7, 44, &d.commands},
      {GUI_PLACEMENT_END, 0, 0, nullptr},
  };
  gui_window_add_table(&menu_window, rows);
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  // Shifts and scanlines are positions counted from 0, so the last valid one is the size less one:
  // 1919 for a width of 1920.
  d.shift_x.max = W - 1;
  d.shift_y.max = H - 1;
  // Half the height for each stripe, so that top and bottom together cannot exceed the frame: 540
  // each for 1080 rows.
  d.stripe_top.max = H >> 1;
  d.stripe_bottom.max = H >> 1;
  d.row_first.max = H - 1;
  d.row_last.max = H - 1;
}

void about_window_create() {
  // A null draw_cells means the definitions have not been filled yet. If the menu was created
  // first they are kept, because a rebuild would undo its size limits.
  if (!menu_defs.about.draw_cells) menu_defs = defs_of();
  menu_page_defs& d = menu_defs;
  gui_window_create(&about_window, "ABOUT", 20 * gui_shift, 0, 80, 60);
  gui_window_register(&about_window);
  const gui_placement rows[] = {
      {wt_custom, 0, 0, &d.about},
      {wt_text_line, 23, 30, &d.memory},
      {wt_text_line, 39, 30, &d.average_fps},
      {GUI_PLACEMENT_END, 0, 0, nullptr},
  };
  gui_window_add_table(&about_window, rows);
}

void menu_page_draw(int32_t col, int32_t row, wt_custom_def*) {
  page_frame(col, row, 5, 15, 70, 32);
  rule_print(5, 17, 28, " #21#RUNTIME SETUP #20#", 27);
}

void about_page_draw(int32_t col, int32_t row, wt_custom_def*) {
  page_frame(col, row, 20, 14, 40, 32);
  rule_print(20, 17, 10, " #21#ABOUT LUMENVORTEX #20#", 11);
  // The list ends at the null entry, so lines can be added without changing a count.
  for (int i = 0; ABOUT_TEXT[i]; i++) {
    char line[256];
    // Each line serves as the format and gets the version as its argument. Lines without %s ignore
    // it; a literal percent sign in the list would have to be doubled.
    std::snprintf(line, sizeof line, ABOUT_TEXT[i], lv_build_version);
    gui_printf(22, 19 + i, "%s", line);
  }
  gui_printf(23, 28, "#20#%dx%d~169~~170~#22#RESOLUTION", gfx_frame_width, gfx_frame_height);
  const int cores = engine_settings.render_mode;
  // A render_mode of 0 is shown as one core; other values are shown as they are.
  gui_printf(49, 28, "#20#%d~169~~170~#22#CORES", cores == 0 ? 1 : cores);
  const char* config = ini_get_str("%config");
  // A missing config name prints as empty text, as a null must not reach %s.
  gui_printf(23, 32, "#22#CONFIG: #20#%s", config ? config : "");
}

void menu_command(int32_t item) {
  switch (item) {
    case 0:
      hotkeys_mixer_reset();
      break;
    case 1:
      hotkeys_reset_all();
      break;
    case 2:
      midi_in_close();
      break;
    default:
      break;
  }
}

const char* memory_text(uintptr_t, uint8_t*) {
  // Static because the pointer is returned to the widget. The next call overwrites the text, so it
  // must be used or copied before then.
  static char text[64];
  // The byte count is divided by 1024 * 1024: 3145728 bytes appear as 3.0 mb.
  std::snprintf(text, sizeof text, "#20#%.1f mb~169~~170~#22#MEM", double(gfx_image_bytes.load()) / 1048576.0);
  return text;
}

const char* average_fps_text(uintptr_t, uint8_t*) {
  static char text[96];
  // No frame counted yet: 0.0 rather than a division by zero.
  const float average = frame_count > 0 ? fps_sum / float(frame_count) : 0.0f;
  fps_text(text, "#20#%s#2d#%s#20#~169~~170~#22#AVERAGE FPS", average);
  return text;
}

void menu_reset() {
  // The undo buffers belong to the text inputs and are reachable only from here, so they are freed
  // before menu_defs is overwritten.
  for (wt_text_input_def* t : {&menu_defs.avi_dir, &menu_defs.snap_dir, &menu_defs.state_dir}) {
    std::free(t->undo);
    t->undo = nullptr;
  }
  gui_window_release(&menu_window);
  gui_window_release(&about_window);
  // Leaves draw_cells null, which makes a later about_window_create build the definitions again.
  menu_defs = menu_page_defs{};
}
