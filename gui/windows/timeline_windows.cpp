#include "gui/windows/timeline_windows.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/confman.h"
#include "core/startup/clock.h"
#include "core/time/music.h"
#include "core/time/timeline.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/presets.h"

timeline_windows_module tlw = {0, 0, 16, 0, 300000, {}, {}, {}, {}, {}};

namespace {

constexpr int32_t STRIP_W = 1552;  // pixels of the ruler and the marker strips
constexpr int32_t TIMELINE_PLAYER = 7;
constexpr int32_t BUTTON = 11;     // a button's side, pixels
constexpr uint32_t TL_MARK_KEY = 0x808080;
constexpr uint32_t BLACK_KEY = 0;
constexpr uint8_t TL_FRAME_RGB[3] = {0xF9, 0xD1, 0x57};
constexpr uint8_t CURSOR_RGB[3] = {0xFF, 0xA0, 0x00};
constexpr uint8_t LOOP_START_RGB[3] = {0xA0, 0xFF, 0xCD};
constexpr uint8_t LOOP_END_RGB[3] = {0xA0, 0xE0, 0xFF};

// The selected entry, or null when the selection names none.
timeline_entry* selected() {
  const int32_t i = tl.timeline_selected;
  return i >= 0 && i < tl.timeline_count ? &tl.timeline[i] : nullptr;
}

// ---- the ruler ----

int32_t entry_count() { return tl.timeline_count; }

void entry_get(int32_t i, timeline_event* out) {
  picture* icon = tl.timeline[i].thumb;
  // Without its own thumbnail an entry shows the presets window's
  // placeholder; before that window loads it, no icon at all.
  if (!icon || !icon->pixels) icon = pst.noicon.pixels ? &pst.noicon : nullptr;
  *out = timeline_event{i, tl.timeline[i].time, icon};
}

void entry_move(int32_t i, int32_t t) {
  if (i >= 0 && i < tl.timeline_count) tl.timeline[i].time = t;
}

void entry_mark(timeline_event* e, int32_t x, int32_t y) {
  if (e->id != tl.timeline_selected) return;
  gui_blit_keyed(x, y, -1, -1, &pst.marked, 0, 0, TL_MARK_KEY);
  tlw.tl_edit_time = e->time;
}

wt_window_def preset_row_def = {&tlw.preset_row};

void entry_click(timeline_event* e) {
  if (e->id == tl.timeline_selected || e->id < 0 || e->id >= tl.timeline_count) return;
  tl.timeline_selected = e->id;
  tlw.tl_edit_time = tl.timeline[e->id].time;
  tlw.tl_edit_fade_time = tl.timeline[e->id].fade_time;
  gui_widget_show(&tlw.window, &preset_row_def);
}

wt_timeline_def ruler_def = {194, 8, &tlw.tl_duration, &tlw.tl_scale, &tlw.tl_position, entry_count, entry_get,
                             entry_move, entry_mark, entry_click, "^desc^", 0, 0, 0, -1, 0, 0, 0, {}};

void ruler_refresh() { ruler_def.redraw = gui_redraw_frames; }

// The loop never ends before it starts: a loop of negative length would
// restart the timeline, and add its records again, every frame.
void loop_order() {
  if (tl.timeline_loop_end < tl.timeline_loop_start) tl.timeline_loop_end = tl.timeline_loop_start;
}
void loop_changed() {
  loop_order();
  ruler_refresh();
}

// ---- markers: times as strip pixels and back, over the ruler's view ----

int32_t pixel_of(int32_t t, int32_t width) {
  const int64_t start = timeline_view_start(&ruler_def), span = timeline_view_span(&ruler_def);
  if (t < start || t >= start + span) return -1;
  return int32_t((t - start) * width / span);
}

int32_t time_of(int32_t p, int32_t width) {
  const int64_t start = timeline_view_start(&ruler_def), span = timeline_view_span(&ruler_def);
  return int32_t(start + span * p / (width > 0 ? width : 1));
}

int32_t cursor_get(int32_t width) { return pixel_of(timeline_cursor, width); }
void cursor_set(int32_t p, int32_t width) {
  timeline_cursor = time_of(p, width);
  ruler_refresh();
}
int32_t loop_start_get(int32_t width) { return pixel_of(tl.timeline_loop_start, width); }
void loop_start_set(int32_t p, int32_t width) {
  tl.timeline_loop_start = time_of(p, width);
  loop_changed();
}
int32_t loop_end_get(int32_t width) { return pixel_of(tl.timeline_loop_end, width); }
void loop_end_set(int32_t p, int32_t width) {
  tl.timeline_loop_end = time_of(p, width);
  loop_changed();
}

int32_t marker_height() { return tlw.markers.height; }

void cursor_draw(int32_t x, int32_t y) {
  gui_blit_keyed(x - 4, y, 9, marker_height(), &tlw.markers, 0, 0, BLACK_KEY);
  gui_line(x, y + 4, x, y + 56, CURSOR_RGB);
}
void loop_start_draw(int32_t x, int32_t y) {
  gui_blit_keyed(x - 5, y + 58, 6, marker_height(), &tlw.markers, 9, 0, BLACK_KEY);
  gui_line(x, y, x, y + 60, LOOP_START_RGB);
}
void loop_end_draw(int32_t x, int32_t y) {
  gui_blit_keyed(x, y + 58, 6, marker_height(), &tlw.markers, 15, 0, BLACK_KEY);
  gui_line(x, y, x, y + 60, LOOP_END_RGB);
}

int32_t cursor_hit(int32_t p, int32_t) { return gui_hit(p - 4, -7, p + 4, 60); }
int32_t cursor_band_hit() { return gui_hit(4, -4, 1548, 7); }
int32_t loop_hit(int32_t p, int32_t) { return gui_hit(p - 4, 57, p + 4, 68); }

wt_drag_strip_def loop_start_def = {STRIP_W, loop_start_get, loop_start_set, loop_start_draw, loop_hit, nullptr,
                                    "^HELP^", -1, 0, 0};
wt_drag_strip_def loop_end_def = {STRIP_W, loop_end_get, loop_end_set, loop_end_draw, loop_hit, nullptr,
                                  "^HELP^", -1, 0, 0};
wt_drag_strip_def cursor_def = {STRIP_W, cursor_get, cursor_set, cursor_draw, cursor_hit, cursor_band_hit,
                                "^HELP^", -1, 0, 0};

// ---- the window's own rows ----

void backdrop_draw(int32_t x, int32_t y, wt_custom_def*) {
  gui_fill_rect(x, y, 1568, 120, BLACK);
  gui_rect(x, y + 8, 1568, 120, TL_FRAME_RGB);
  gui_blit(x, y, -1, -1, &tlw.ruler, 0, 0);
}
wt_custom_def backdrop_def = {0, backdrop_draw, nullptr, nullptr, 0};

void cursor_follow(uint32_t) {
  if (tl.timeline_running) timeline_cursor = rec_clock;
}
wt_hook_def follow_def = {HOOK_UPDATE, cursor_follow};

int32_t button_lit(int32_t i) { return i == 0 && tl.timeline_running ? 1 : 0; }
void button_click(int32_t i) {
  switch (i) {
    case 0: timeline_start(); break;
    case 1: timeline_stop(); break;
    case 2: tl.timeline_loop_start = timeline_cursor; break;
    case 3: tl.timeline_loop_end = timeline_cursor; break;
  }
  loop_order();
}
wt_button_grid_of<4> buttons_def = {{4, 0, 0, &tlw.buttons, BUTTON, -1, nullptr, button_lit, button_click},
                                    {{0, 0, BUTTON, BUTTON, -1, 0, "^HELP^", -1, 0},
                                     {11, 0, BUTTON, BUTTON, -1, 0, "^HELP^", -1, 0},
                                     {22, 0, BUTTON, BUTTON, -1, 0, "^HELP^", -1, 0},
                                     {33, 0, BUTTON, BUTTON, -1, 0, "^HELP^", -1, 0}}};

int32_t music_get() { return tl.timeline_music_on; }
void music_set(int32_t on) {
  if (!tl.timeline_music_ready) return;
  tl.timeline_music_on = uint8_t(on);
  if (!on) music_stop(TIMELINE_PLAYER);
}
wt_choice_of<2> music_def = {{2, -1, music_get, music_set},
                             {{"~14~~166~#05#~160~~161~", "^HELP^"}, {"~14~~166~#01#~162~~163~", "^HELP^"}}};
wt_toggle_def loop_def = {&tl.timeline_loop, -1, "loop~166~#05#~160~~161~", "^HELP^", "loop~166~#01#~162~~163~",
                          "^HELP^"};
wt_time_def loop_start_time_def = {&tl.timeline_loop_start, "-", -1, -1, 0, loop_changed, "^desc^", -1, 0, 0, 0, 0};
wt_time_def loop_end_time_def = {&tl.timeline_loop_end, "", -1, -1, 0, loop_changed, "^desc^", -1, 0, 0, 0, 0};
wt_time_def cursor_time_def = {&timeline_cursor, " CURSOR", -1, -1, 0, ruler_refresh, "^desc^", -1, 0, 0, 0, 0};
wt_time_def duration_def = {&tlw.tl_duration, " DURATION", -1, -1, 0, ruler_refresh, "^desc^", -1, 0, 0, 0, 0};
wt_bar_def scale_def = {BAR_HORIZONTAL, "scale ", 8, 1, 16, 1000, &tlw.tl_scale, -1, "^HELP^", 0, nullptr, {}, 0};
wt_bar_def position_def = {BAR_HORIZONTAL, "position ", 64, 1, 0, 2048, &tlw.tl_position, -1, "^HELP^", 0, nullptr,
                           {}, 0};
wt_button_def tl_save_def = {"#09#~175~save~134~", timeline_save, "^desc^"};

const gui_placement timeline_table[] = {
    {wt_custom, 0, 0, &backdrop_def},
    {wt_hook, 0, 0, &follow_def},
    {wt_button_grid, 1, 2, &buttons_def},
    {wt_choice, 8, 2, &music_def},
    {wt_toggle, 13, 2, &loop_def},
    {wt_time, 21, 2, &loop_start_time_def},
    {wt_time, 34, 2, &loop_end_time_def},
    {wt_window, 64, 2, &preset_row_def},
    {wt_timeline, 1, 4, &ruler_def},
    {wt_drag_strip, 1, 4, &loop_start_def},
    {wt_drag_strip, 1, 4, &loop_end_def},
    {wt_drag_strip, 1, 4, &cursor_def},
    {wt_time, 174, 2, &cursor_time_def},
    {wt_time, 174, 14, &duration_def},
    {wt_bar, 7, 14, &scale_def},
    {wt_bar, 25, 14, &position_def},
    {wt_button, 128, 14, &tl_save_def},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// ---- the preset row: edits of the selected entry ----

void entry_step(int32_t item) {
  const int32_t n = tl.timeline_count;
  if (!selected()) return;
  int32_t i = tl.timeline_selected;
  if (item == 1)
    i = (i + 1) % n;
  else if (item == 0)
    i = i == 0 ? n - 1 : i - 1;
  tl.timeline_selected = i;
  ruler_refresh();
  tlw.tl_edit_time = tl.timeline[i].time;
  tlw.tl_edit_fade_time = tl.timeline[i].fade_time;
}
wt_text_menu_of<2> step_def = {{2, entry_step}, {{0, 0, "#0a#~17~", "^HELP^"}, {2, 0, "#0a#~16~", "^HELP^"}}};

// The item field reaches the entries there are, or none.
wt_int_def item_def = {"#02#~169~~170~item", -1, 999, &tl.timeline_selected, -1, "^HELP^", -1};
void preset_row_bounds() { item_def.max = tl.timeline_count - 1; }

void entry_time_set() {
  if (timeline_entry* e = selected()) {
    e->time = tlw.tl_edit_time;
    ruler_refresh();
  }
}
wt_time_def edit_time_def = {&tlw.tl_edit_time, "~169~~170~PRESET", -1, -1, 0, entry_time_set, "^desc^",
                             -1, 0, 0, 0, 0};

int32_t fade_get() {
  const timeline_entry* e = selected();
  return e ? e->fade : 0;
}
void fade_set(int32_t v) {
  if (timeline_entry* e = selected()) e->fade = uint8_t(v);
}
wt_choice_of<2> tl_fade_def = {{2, -1, fade_get, fade_set},
                            {{"#02#xfade~166~#05#~160~~161~", "^desc^"}, {"#02#xfade~166~#01#~162~~163~", "^desc^"}}};

void entry_fade_time_set() {
  if (timeline_entry* e = selected()) e->fade_time = tlw.tl_edit_fade_time;
}
wt_time_def tl_fade_time_def = {&tlw.tl_edit_fade_time, "#02#~169~~170~time", 0, 59999, 1, entry_fade_time_set,
                             "^desc^", -1, 0, 0, 0, 0};

int32_t kind_get() {
  const timeline_entry* e = selected();
  return e ? e->fade_kind : -1;
}
void kind_set(int32_t v) {
  if (timeline_entry* e = selected()) e->fade_kind = uint8_t(v);
}
wt_cycle_cb_of<SCENE_FADE_KINDS> kind_def =
    with_scene_fade_kinds<wt_cycle_cb_of<SCENE_FADE_KINDS>>({SCENE_FADE_KINDS, kind_get, kind_set, -1});

void entry_delete() {
  const int32_t i = tl.timeline_selected;
  if (!selected()) return;
  if (tl.name_owned[i]) std::free(tl.timeline[i].name);
  const int32_t after = tl.timeline_count - 1 - i;
  std::memmove(&tl.timeline[i], &tl.timeline[i + 1], sizeof(timeline_entry) * size_t(after));
  std::memmove(&tl.name_owned[i], &tl.name_owned[i + 1], size_t(after));
  tl.timeline_count -= 1;
  tl.timeline[tl.timeline_count] = timeline_entry{};
  tl.name_owned[tl.timeline_count] = 0;
  ruler_def.active = -1;
  tl.timeline_selected = -1;
  gui_widget_hide(&tlw.window, &preset_row_def);
  ruler_refresh();
}
wt_button_def tl_delete_def = {"#09#~175~delete~134~", entry_delete, "^desc^"};

int32_t active_get() {
  const timeline_entry* e = selected();
  return e ? e->active : 0;
}
void active_set(int32_t v) {
  if (timeline_entry* e = selected()) e->active = uint8_t(v);
}
wt_choice_of<2> active_def = {{2, -1, active_get, active_set},
                              {{"active~166~#05#~160~~161~", "^HELP^"}, {"active~166~#01#~162~~163~", "^HELP^"}}};

const gui_placement preset_row_table[] = {
    {wt_text_menu, 0, 0, &step_def},
    {wt_int, 4, 0, &item_def},
    {wt_time, 14, 0, &edit_time_def},
    {wt_choice, 35, 0, &tl_fade_def},
    {wt_time, 44, 0, &tl_fade_time_def},
    {wt_cycle_cb, 57, 0, &kind_def},
    {wt_button, 68, 0, &tl_delete_def},
    {wt_choice, 77, 0, &active_def},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// ---- the list file ----

char save_kind[16];
char no_name[] = "";  // an entry without a preset name saves an empty field

void save_row(int32_t i) {
  timeline_entry& e = tl.timeline[i];
  field_n(timeline_fade_kinds, save_kind, e.fade_kind, '|', 1);
  void* dests[] = {e.name ? e.name : no_name, &e.time, &e.fade, &e.fade_time, save_kind, &e.active};
  for (int c = 0; confman_timeline_cols[c].type != CONFMAN_END; ++c) confman_timeline_cols[c].dest = dests[c];
}

}  // namespace

void timeline_ruler_refresh() { ruler_refresh(); }

int32_t& timeline_redraw = ruler_def.redraw;

void timeline_windows_create() {
  tl.timeline_selected = -1;
  load_picture("lumenvortex\\gui\\tml.tga", &tlw.ruler, 0, -1);
  load_picture("lumenvortex\\gui\\tml_cur.tga", &tlw.markers, 0, -1);
  load_picture("lumenvortex\\gui\\tml_buttons.tga", &tlw.buttons, 0, -1);
  gui_window_create(&tlw.window, "TIMELINE", 0, 96, 196, 16);
  gui_window_create(&tlw.preset_row, "TIMELINE PRESET", 0, 0, 64, 1);
  gui_window_add_table(&tlw.window, timeline_table);
  gui_window_add_table(&tlw.preset_row, preset_row_table);
  gui_window_hooks(&tlw.preset_row, preset_row_bounds, nullptr);
  gui_window_register(&tlw.window);
  gui_window_layout(&tlw.window);
  gui_window_layout(&tlw.preset_row);
  gui_widget_hide(&tlw.window, &preset_row_def);
  gui_window_show(&tlw.window);
  tlw.tl_scale = 16;
  tlw.tl_duration = 300000;
  tl.timeline_loop_end = 60000;
}

void timeline_save() {
  const bool written = confman_save(&confman_timeline, confman_timeline_cols, tl.timeline_count, save_row);
  for (int c = 0; confman_timeline_cols[c].type != CONFMAN_END; ++c) confman_timeline_cols[c].dest = nullptr;
  if (written) log_line("timeline saved");
}

void timeline_windows_reset() {
  gui_window_release(&tlw.window);
  gui_window_release(&tlw.preset_row);
  gui_image_free(&ruler_def.label_picture);
  ruler_def.label_picture = picture{};
  ruler_def.redraw = 0;
  ruler_def.active = -1;
  gui_windows_picture_release(&tlw.ruler);
  gui_windows_picture_release(&tlw.markers);
  gui_windows_picture_release(&tlw.buttons);
  tlw = timeline_windows_module{0, 0, 16, 0, 300000, {}, {}, {}, {}, {}};
  timeline_cursor = 0;
}
