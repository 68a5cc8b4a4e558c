// The master panel with its colour bars, "MIXER ALL" and the builder of the
// mixer area.
#include <cstring>

#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/base/alloc.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/windows/mixer_panels.h"
#include "gui/windows/mixer_windows.h"
#include "mixer/finish/colour.h"
#include "mixer/finish/mblur.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/pipeline.h"

// Builds the master panel as a table of widget rows bound to mixer parameters and fields, paints
// its colour bars and sets the fader and master windows side by side in one window.
// master_panel_build fills mixer_master first; mixer_windows_create then hands the rows to the
// window, lays out the inner windows before the outer one and shows the result. The fill functions
// are callbacks of the bars and read the loaded pictures and the mixer's current colour values.
// Rows and definitions are globals that the windows point into, so mixer_windows_reset releases
// the windows before it clears them.
gui_window mixer_master_window;
gui_window mixer_all_window;
picture mixer_ccol_picture;
picture mixer_keycl_picture;
// The rows inside point at the widget definitions beside them, so the panel has to stay at this
// address while its window exists; a copy would still point here.
master_panel mixer_master;

namespace {

constexpr int32_t GREY = 48;

struct all_panel {
  wt_window_def children[4];
  gui_placement rows[5];
};
all_panel mixer_all;

// The bar has no label of its own because the caption goes on the number field that level places
// with it.
wt_bar_def plain_level(const char* param, int32_t max) { return mixer_bar(param, BAR_VERTICAL, 5, 4, 0, max, ""); }

wt_bar_def owner_drawn(const char* param, uint8_t w, int32_t max, const char* label, void (*fill)(wt_bar_def*)) {
  wt_bar_def b = mixer_bar(param, BAR_OWNER_DRAWN, w, 4, 0, max, label);
  b.draw_picture = fill;
  return b;
}

// Bound straight to a field by address, without a parameter name. The shown value starts at -1,
// outside 0..max, so it matches no real level.
wt_bar_def plain_bar(int32_t* value, int32_t max, const char* label) {
  return wt_bar_def{BAR_HORIZONTAL, label, 8, 1, 0, max, value, -1, "", 0, nullptr, {}, 0};
}

// The bar pictures are used only at the size and type the fills assume.
void load_bar_picture(const char* name, picture* pic, int32_t w, int32_t h) {
  *pic = picture{};
  // A picture that fails here or in the check below ends up zeroed, and its null pixels make
  // colour_bar_fill return without painting.
  if (load_picture(name, pic, w, -1) != 0) {
    log_line("gui mixer: %s not loaded", name);
    *pic = picture{};
    return;
  }
  // The fills copy whole rows at four bytes a pixel, so another depth or size cannot be used. The
  // pixels are freed before the struct is zeroed, which would lose the pointer.
  if (pic->type != PIC_32BIT || pic->width != w || pic->height != h || !pic->pixels) {
    log_line("gui mixer: %s is not a %d x %d 32-bit picture", name, w, h);
    free_loaded(pic);
    *pic = picture{};
  }
}

// A colour bar: the picture darkened to a quarter, with the value's row lit.
void colour_bar_fill(wt_bar_def* def, const picture* src) {
  picture* dst = &def->pic;
  // The same byte offsets index both pictures, so their sizes have to agree.
  if (!src->pixels || !dst->pixels || dst->type != PIC_32BIT || dst->width != src->width ||
      dst->height != src->height)
    return;
  const size_t row_bytes = size_t(src->width) * 4;
  const size_t bytes = row_bytes * size_t(src->height);
  for (size_t i = 0; i < bytes; i++) dst->pixels[i] = uint8_t(src->pixels[i] / 4);
  const int64_t size = int64_t(def->height) * 8;
  // High values sit at the top. With a height of 4 cells and a range of 0..255, size is 32: value
  // 0 gives row 32, value 100 gives 32 - 3200 / 256 = 20 and value 255 gives 1. The + 1 in the
  // divisor keeps the top value from reaching row 0.
  int64_t r = size - (int64_t(*def->value) - def->min) * size / (int64_t(def->max) - def->min + 1);
  // Rows count from 1 here; the clamp keeps the copy inside the picture when the value lies
  // outside its range.
  r = r < 1 ? 1 : r > src->height ? src->height : r;
  std::memcpy(dst->pixels + size_t(r - 1) * row_bytes, src->pixels + size_t(r - 1) * row_bytes, row_bytes);
}

template <typename F>
void each_gen_block(F f) {
  f(mixer_master.mouse);
  f(mixer_master.global);
}

}  // namespace

// Fills from the bottom up: the top h - lit rows turn grey and the rest takes one colour, the
// wheel entry of colorize_color faded towards white as the colorize level falls.
void colorize_bar_fill(wt_bar_def* def) {
  picture* pic = &def->pic;
  if (!pic->pixels || pic->type != PIC_32BIT) return;
  const int64_t h = pic->height, w = pic->width;
  // A cell is 8 pixels high: at 4 cells and 0..127 a value of 64 lights 64 * 32 / 127 = 16 rows.
  // The divisor is the bare range, so max must differ from min.
  int64_t lit = (int64_t(*def->value) - def->min) * 8 * def->height / (int64_t(def->max) - def->min);
  lit = lit < 0 ? 0 : lit > h ? h : lit;
  std::memset(pic->pixels, GREY, size_t((h - lit) * w * 4));
  const uint8_t* t = colour_wheel[mixer.colorize_color & 255];
  uint8_t rgb[3];
  // Level 0 gives white and level 127 the full wheel colour; a channel of 55 at level 64 becomes
  // 255 - 200 * 64 / 127 = 155.
  for (int c = 0; c < 3; c++) rgb[c] = uint8_t(255 - (255 - t[c]) * int64_t(mixer.colorize) / 127);
  const uint32_t px = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  uint32_t* p = reinterpret_cast<uint32_t*>(pic->pixels) + (h - lit) * w;
  for (int64_t i = 0; i < lit * w; i++) p[i] = px;
}

void colorize_color_bar_fill(wt_bar_def* def) {
  colour_bar_fill(def, &mixer_ccol_picture);
  // The colorize bar is painted in the colour chosen here, so it has to be redrawn although its
  // own value is unchanged.
  mixer_master.colorize_bar.redraw = gui_redraw_frames;
}

void key_color_bar_fill(wt_bar_def* def) { colour_bar_fill(def, &mixer_keycl_picture); }

int32_t blur_mode_get() { return mblur_index(mixer.blur_mode); }

// An index outside the table is ignored. The mode is selected and recorded by name, so a record
// does not depend on the order of the table.
void blur_mode_set(int32_t index) {
  if (index < 0 || index >= MBLUR_MODE_ROWS) return;
  const char* name = mblur_modes[index].name;
  blur_select(name);
  record_add(rec_clock_load(), "blur", name, 1);
}

// Type 0, or a value above 3, returns -1, which is no item of the radio.
int32_t time_distort_type_get() {
  const int32_t t = mixer.time_distort_type;
  return t >= 1 && t <= 3 ? t - 1 : -1;
}

void time_distort_type_set(int32_t index) {
  if (index >= 0 && index <= 2) mixer.time_distort_type = index + 1;
}

void master_panel_build() {
  master_panel& m = mixer_master;
  int n = 0;
  auto add = [&](int32_t type, int32_t x, int32_t y, void* def) { m.rows[n++] = {uint32_t(type), x, y, def}; };

  auto switch_at = [&](mixer_choice* c, const char* param, choice_rule rule, choice_labels labels, int32_t col,
                       int32_t row) {
    // mixer_bound takes the range pointers along with the name; a switch has no use for the range,
    // so it is dropped.
    int32_t min = INT32_MIN, max = INT32_MAX;
    mixer_choice_bind(c, mixer_bound(param, &min, &max), rule, labels);
    add(wt_choice, col, row, c);
  };
  // A level: its bar, and its number field one cell right and four down.
  auto level = [&](wt_bar_def* bar, wt_bar_def def, wt_int_def* field, const char* param, int32_t col, int32_t row,
                   const char* label) {
    *bar = def;
    add(wt_bar, col, row, bar);
    *field = mixer_int(param, def.min, def.max, label);
    // Bar and field share the parameter and the limits of def, so both edit one value between the
    // same bounds.
    add(wt_int, col + 1, row + 4, field);
  };
  level(&m.contrast_bar, plain_level("contrast", 127), &m.contrast_int, "contrast", 1, 1,
        "~169~~167~~167~~167~~167~~170~#08#CONTRAST");
  switch_at(&m.contrast_gen, "contrast_gen", RULE_SWITCH, LABELS_GEN, 7, 1);
  level(&m.brightness_bar, plain_level("brightness", 127), &m.brightness_int, "brightness", 21, 1,
        "~169~~167~~167~~170~#08#BRIGHTNESS");
  switch_at(&m.brightness_gen, "brightness_gen", RULE_SWITCH, LABELS_GEN, 27, 1);
  level(&m.colorize_bar, owner_drawn("colorize", 5, 127, "", colorize_bar_fill), &m.colorize_int, "colorize", 1, 7,
        "~169~~167~~167~~167~~167~~170~#08#COLORIZE");
  switch_at(&m.colorize_gen, "colorize_gen", RULE_SWITCH, LABELS_GEN, 7, 7);
  switch_at(&m.gray, "gray", RULE_SWITCH, {"#03#gray~166~#05#~160~~161~", "#03#gray~166~#01#~162~~163~"}, 7, 9);
  level(&m.colour_bar, owner_drawn("colorize_color", 5, 255, "", colorize_color_bar_fill), &m.colour_int,
        "colorize_color", 21, 7, "~169~~167~~167~~170~#08#CLRZ COLOR");
  switch_at(&m.colour_gen, "colorize_color_gen", RULE_SWITCH, LABELS_GEN, 27, 7);
  level(&m.blur_bar, plain_level("blur", 127), &m.blur_int, "blur", 1, 13,
        "~169~~167~~167~~167~~167~~167~~167~~167~~167~~170~#08#BLUR");
  // The items have to follow the row order of mblur_modes, because blur_mode_set uses the item
  // index as a row number.
  m.blur_modes = {{0, 6, -1, blur_mode_get, blur_mode_set, 1, 0},
                  {{0, 0, "mt", ""}, {4, 0, "ls", ""}, {8, 0, "lm", ""}, {0, 1, "hr", ""}, {4, 1, "vr", ""},
                   {8, 1, "gs", ""}}};
  add(wt_radio, 7, 13, &m.blur_modes);
  switch_at(&m.blur_seq, "blur_seq_play", RULE_SWITCH, LABELS_SEQ, 7, 15);
  switch_at(&m.blur_gen, "blur_gen", RULE_SWITCH, LABELS_GEN, 7, 16);
  level(&m.distort_bar, plain_level("time_distort", 127), &m.distort_int, "time_distort", 21, 13,
        "~169~~170~#08#TIME DISTORT");
  m.distort_types = {{0, 3, -1, time_distort_type_get, time_distort_type_set, 1, 0},
                     {{0, 0, "aa", ""}, {4, 0, "fs", ""}, {8, 0, "fm", ""}}};
  add(wt_radio, 27, 13, &m.distort_types);
  // Map numbers start at 0, so 12 maps give a maximum of 11; without maps the field is held at 0.
  m.distort_map = mixer_int("time_distort_map", 0, fadermap_count > 0 ? fadermap_count - 1 : 0, "#02#~169~map");
  add(wt_int, 27, 14, &m.distort_map);
  switch_at(&m.distort_on, "time_distort_type", RULE_SWITCH,
            {"#08#~159~~166~#05#~160~~161~", "~159~~166~#01#~162~~163~"}, 27, 15);
  switch_at(&m.distort_gen, "time_distort_gen", RULE_SWITCH, LABELS_GEN, 32, 15);
  // The 128 stands unless mixer_bound writes another maximum through the pointer. Both variables
  // are set again before the second generator, since this call may have changed them.
  int32_t min = 0, freq_max = 128;
  mixer_bound("mouse_gen_freq", &min, &freq_max);
  gen_block_build(&m.mouse, m.rows + n, &mixer.mouse_gen, 1, 27, "#04#MOUSE~241~", freq_max);
  // gen_block_build has put its rows straight into the table, so n must skip them or the next add
  // would overwrite them.
  n += GEN_BLOCK_ROWS;
  min = 0, freq_max = 128;
  mixer_bound("gen_freq", &min, &freq_max);
  gen_block_build(&m.global, m.rows + n, &mixer.global_gen, 1, 19, "#04#GEN~241~", freq_max);
  n += GEN_BLOCK_ROWS;
  m.key_down_bar = mixer_bar("key_down", BAR_VERTICAL, 2, 4, 0, 255, "#02#dw");
  add(wt_bar, 21, 19, &m.key_down_bar);
  m.key_up_bar = mixer_bar("key_up", BAR_VERTICAL, 2, 4, 0, 255, "#02#up");
  add(wt_bar, 24, 19, &m.key_up_bar);
  m.key_colour_bar = owner_drawn("key_color", 2, 255, "#02#cl", key_color_bar_fill);
  add(wt_bar, 27, 19, &m.key_colour_bar);
  m.key_label = {"KEY"};
  add(wt_label, 30, 19, &m.key_label);
  m.key_down_int = mixer_int("key_down", 0, 255, "#02#~169~down");
  add(wt_int, 30, 20, &m.key_down_int);
  m.key_up_int = mixer_int("key_up", 0, 255, "#02#~169~up");
  add(wt_int, 30, 21, &m.key_up_int);
  m.key_colour_int = mixer_int("key_color", 0, 255, "#02#~169~color");
  add(wt_int, 30, 22, &m.key_colour_int);
  switch_at(&m.key_clear, "key_level_clear", RULE_SWITCH,
            {"#03#clear~166~#05#~160~~161~", "#03#clear~166~#01#~162~~163~"}, 30, 23);
  m.gen_level = plain_bar(&mixer.generators_master_level, 127, "#04#GEN lvl ");
  add(wt_bar, 9, 25, &m.gen_level);
  m.master_level = plain_bar(&mixer.master_level, 255, "#00#MST #08#lvl ");
  add(wt_bar, 29, 25, &m.master_level);
  // The array has 57 entries, so n may be 56 at most here; a longer panel needs a larger
  // MASTER_PANEL_ROWS.
  m.rows[n] = {GUI_PLACEMENT_END, 0, 0, nullptr};
}

void mixer_windows_create() {
  const bool wide = gui_shift != 0;
  for (picture& t : fader_thumbs) gfx_picture_alloc8(&t, 32, 24);
  load_bar_picture("lumenvortex\\gui\\wmix_ccol.tga", &mixer_ccol_picture, 40, 32);
  load_bar_picture("lumenvortex\\gui\\wmix_keycl.tga", &mixer_keycl_picture, 16, 32);
  for (int32_t& shown : fader_thumb_shown) shown = -1;

  static const char* const titles[3] = {"MIXER FADER1", "MIXER FADER2", "MIXER FADER3"};
  for (int f = 0; f < 3; f++) {
    fader_panel_build(f);
    gui_window_create(&mixer_fader_windows[f], titles[f], 0, 0, 0, 0);
    gui_window_add_table(&mixer_fader_windows[f], fader_panels[f].rows);
  }
  master_panel_build();
  gui_window_create(&mixer_master_window, "MIXER MASTER", 0, 0, 0, 0);
  gui_window_add_table(&mixer_master_window, mixer_master.rows);

  // At shift 0 the width of 80 holds two faders of 20 and the master's 40; shift 1 gives 100, with
  // room for the third fader.
  gui_window_create(&mixer_all_window, "MIXER ALL", 0, 62, 80 + 20 * gui_shift, 34);
  gui_window_register(&mixer_all_window);
  all_panel& a = mixer_all;
  for (int k = 0; k < 4; k++) a.rows[k] = {wt_window, 20 * k, 0, &a.children[k]};
  a.rows[4] = {GUI_PLACEMENT_END, 0, 0, nullptr};
  // Without the third fader the master panel moves from column 60 to 40 and closes the gap.
  if (!wide) a.rows[3].x -= 20;
  gui_window_add_table(&mixer_all_window, a.rows);
  a.children[0].child = &mixer_fader_windows[0];
  a.children[1].child = &mixer_fader_windows[1];
  a.children[2].child = wide ? &mixer_fader_windows[2] : nullptr;
  a.children[3].child = &mixer_master_window;

  for (gui_window& w : mixer_fader_windows) gui_window_layout(&w);
  gui_window_layout(&mixer_master_window);
  gui_window_layout(&mixer_all_window);
  gui_window_show(&mixer_all_window);
  fader_maps_bound();
}

// The windows go first, while the tables and definitions they point at still exist; then the
// pictures, and last the bindings and panels return to their initial state.
void mixer_windows_reset() {
  for (gui_window* w : {&mixer_fader_windows[0], &mixer_fader_windows[1], &mixer_fader_windows[2],
                        &mixer_master_window, &mixer_all_window, &infoline_window})
    gui_window_release(w);
  for (picture* p : {&fader_thumbs[0], &fader_thumbs[1], &fader_thumbs[2], &mixer_ccol_picture,
                     &mixer_keycl_picture}) {
    if (p->pixels) free_loaded(p);
    *p = picture{};
  }
  mixer_bind_reset();
  for (fader_panel& p : fader_panels) p = fader_panel{};
  mixer_master = master_panel{};
  mixer_all = all_panel{};
}
