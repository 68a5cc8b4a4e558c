/*
 * Triggers a preset and shows the result, and builds the window that drives it. Grid clicks and
 * MIDI notes meet in preset_activate, which triggers the slot, keeps it in pst.preset_last for the
 * replace and update buttons, prints its name into the label picture and, with the fade on, adds a
 * record. Many widget definitions point straight into preset_fade_settings, so the window edits
 * the live settings. presets_window_create has to run first: it allocates the label and fills the
 * note names the window shows.
 */
#include "gui/windows/presets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "core/time/timeline.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/widgets/widgets.h"
#include "mixer/control/presets.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"

presets_module pst;

namespace {

constexpr int32_t GRID_SIDE = 8;     // cells a row and rows
constexpr int32_t GRID_PITCH = 46;   // pixels from cell to cell
constexpr int32_t ICON = 40;         // a cell's picture, pixels
constexpr int32_t EMPTY_TILE = 10;   // pattern of an empty slot
constexpr int32_t BACK_PATTERN = 16; // pattern behind the window
constexpr int32_t NO_NOTE_ITEM = 128;
constexpr uint32_t PRESETS_MARK_KEY = 0x808080;
constexpr uint8_t PRESETS_FRAME_RGB[3] = {192, 0, 255};
constexpr int32_t PRESETS_LABEL_W = 246, PRESETS_LABEL_H = 8;

preset_fade_block& fs() { return preset_fade_settings; }

// The window's frame: a black box, the pattern, the title and the outline
// with the line above the settings.
void presets_frame_pixels(int32_t x, int32_t y, wt_custom_def*) {
  // 376 by 432 pixels are the window's 47 by 54 cells of 8 pixels. The line at y + 384 is
  // therefore cell row 48, just above the settings rows 49 to 52.
  gui_fill_rect(x, y, 376, 432, BLACK);
  gui_fill_pattern(x, y + 8, 376, 424, BACK_PATTERN);
  gui_blit(x, y, -1, -1, &pst.title, 0, 0);
  gui_rect(x, y + 8, 376, 424, PRESETS_FRAME_RGB);
  gui_line(x, y + 384, x + 375, y + 384, PRESETS_FRAME_RGB);
  gui_line(x, y + 385, x + 375, y + 385, PRESETS_FRAME_RGB);
}
// Clears the inside in cells: 45 of 47 columns and 51 of 54 rows, leaving the outline's cells and
// the title row alone.
void presets_frame_cells(int32_t col, int32_t row, wt_custom_def*) { gui_fill(col + 1, row + 2, 45, 51); }

// ---- the grid over bank presets_page ----

int32_t grid_exists(int32_t cell) { return preset_used(pst.presets_page, cell); }

// An empty slot returns early, so it gets neither mark nor highlight. For a used one the order
// matters: the mark and the two nested outlines lie on the same square as the picture and would
// vanish under it.
void grid_draw(int32_t cell, int32_t exists, int32_t x, int32_t y, int32_t highlighted) {
  if (!exists) {
    gui_fill_pattern(x, y, ICON, ICON, EMPTY_TILE);
    return;
  }
  picture* thumb = preset_thumb(pst.presets_page, cell);
  gui_blit(x, y, -1, -1, thumb->pixels ? thumb : &pst.noicon, 0, 0);
  if (preset_autochange_flag(pst.presets_page, cell)) gui_blit_keyed(x, y, -1, -1, &pst.marked, 0, 0, PRESETS_MARK_KEY);
  if (highlighted) {
    gui_rect(x, y, ICON, ICON, WHITE);
    gui_rect(x + 1, y + 1, ICON - 2, ICON - 2, WHITE);
  }
}

// Button 0 activates the preset and, in TIMELINE mode, also enters it in the timeline; button 1
// flips its automatic change flag. Other buttons do nothing.
void grid_click(int32_t cell, int32_t, int32_t button) {
  const int32_t bank = pst.presets_page;
  if (button == 0) {
    preset_activate(bank, cell);
    if (fs().timeline_mode) timeline_add_preset(bank, cell);
  } else if (button == 1) {
    preset_set_autochange_flag(bank, cell, preset_autochange_flag(bank, cell) ? 0 : 1);
  }
}

// The far corner is x + 39, the picture's last pixel, so the 6 pixels left of the 46 pixel pitch
// belong to no cell.
int32_t grid_hit(int32_t, int32_t x, int32_t y) {
  return gui_hit(x, y, x + ICON - 1, y + ICON - 1);
}

wt_custom_def presets_frame_def = {0, presets_frame_pixels, presets_frame_cells, nullptr, 0};
// Seven pitches and one picture span 7 * 46 + 40 = 362 pixels, which leaves 7 on either side of
// the 376 pixel frame. A change of pitch or icon size has to keep that sum.
wt_icon_grid_def presets_grid_def = {GRID_SIDE, GRID_SIDE, 7, 3, grid_exists, GRID_PITCH, GRID_PITCH, grid_draw, grid_click,
                             grid_hit, "^HELP^", -1, -1, 0};

// ---- the settings rows ----

int32_t autochange_get() { return fs().autochange_on; }
// Switching on restarts the elapsed time and sets the last slot to -1, the value the window
// builder also starts with. Switching off leaves both as they are.
void autochange_set(int32_t on) {
  fs().autochange_on = uint8_t(on);
  if (on) {
    fs().autochange_elapsed = 0;
    fs().autochange_last = -1;
  }
}
wt_choice_of<2> autochange_def = {{2, -1, autochange_get, autochange_set},
                                  {{"#00#autochange~166~#05#~160~~161~", "^HELP^"},
                                   {"#00#autochange~166~#01#~162~~163~", "^HELP^"}}};
wt_time_def autochange_time_def = {&preset_fade_settings.autochange_time, "#02#~169~~170~time", 15, 59999, 1, nullptr,
                                   "^HELP^", -1, 0, 0, 0, 0};

int32_t presets_mode_get() { return fs().autochange_mode; }
void presets_mode_set(int32_t m) { fs().autochange_mode = m; }
wt_cycle_cb_of<4> presets_mode_def = {{4, presets_mode_get, presets_mode_set, -1},
                              {{"#0a#~183~#00#~24~#0a#~182~", "^HELP^"},
                               {"#0a#~183~#00#~25~#0a#~182~", "^HELP^"},
                               {"~24~+~25~", "^HELP^"},
                               {"rnd", "^HELP^"}}};

int32_t presets_page_get() { return pst.presets_page; }
// The page is the bank number from 0, while the texts count from 1. The cells' contents all depend
// on the bank, so the grid has to be drawn again or the old bank's pictures would stay.
void presets_page_set(int32_t page) {
  pst.presets_page = page;
  scene_fade_gui_refresh();
}
wt_cycle_cb_of<8> presets_page_def = {{8, presets_page_get, presets_page_set, -1},
                              {{"PAGE ~1~", "^HELP^"},
                               {"PAGE ~2~", "^HELP^"},
                               {"PAGE ~3~", "^HELP^"},
                               {"PAGE ~4~", "^HELP^"},
                               {"PAGE ~5~", "^HELP^"},
                               {"PAGE ~6~", "^HELP^"},
                               {"PAGE ~7~", "^HELP^"},
                               {"PAGE ~8~", "^HELP^"}}};

// Bound straight to the field: no setter runs, unlike the autochange choice, which has a timer to
// restart.
wt_toggle_def fade_def = {&preset_fade_settings.fade_on, -1, "#02#xfade~166~#05#~160~~161~", "^HELP^",
                          "#02#xfade~166~#01#~162~~163~", "^HELP^"};
wt_time_def presets_fade_time_def = {&preset_fade_settings.fade_time, "#02#~169~~170~time", 15, 59999, 1, nullptr,
                             "^HELP^", -1, 0, 0, 0, 0};
wt_cycle_of<SCENE_FADE_KINDS> fade_kind_def =
    with_scene_fade_kinds<wt_cycle_of<SCENE_FADE_KINDS>>({SCENE_FADE_KINDS, &preset_fade_settings.fade_kind, -1});

wt_label_def last_text_def = {"#0b#last~181~"};
wt_picture_def last_def = {&preset_fade_settings.last_label, "^HELP^", nullptr, nullptr, 0};
wt_label_def midi_text_def = {"#02#midi"};

wt_toggle_def timeline_mode_def = {&preset_fade_settings.timeline_mode, -1, "#05#TIMELINE mode~166~#05#~160~~161~",
                                   "^HELP^", "#0a#TIMELINE mode~166~#01#~162~~163~", "^HELP^"};

// Both buttons need an activation first: before it there is no preset to
// give the timeline entry and no name to write the snapshot under.
void replace_click() {
  if (!pst.preset_last.name) {
    log_line("presets: replace needs an activated preset");
    return;
  }
  timeline_set_preset(pst.preset_last.bank, pst.preset_last.slot);
}
void update_click() {
  if (!pst.preset_last.name) {
    log_line("presets: update needs an activated preset");
    return;
  }
  // Keeps the pointer, not a copy. The name is set before the request flag, so whoever acts on the
  // flag finds it in place.
  state_snap_name = pst.preset_last.name;
  state_snap_request = 1;
}
wt_button_def replace_def = {"#09#~175~replace~134~", replace_click, "^HELP^"};
wt_button_def update_def = {"#09#~175~update~134~", update_click, "^HELP^"};

// The "midi" selector over the mixer parameter: items 0..127 the notes,
// 128 "none", stored as 255.
const char* midi_name(int32_t i) { return pst.midi_names[i]; }
// Anything outside 0..127 shows as "none": 60 stays item 60, while 255 or a negative value gives
// item 128. midi_set is the way back.
int32_t midi_get() { return mixer.midi_note >= 0 && mixer.midi_note < NO_NOTE_ITEM ? mixer.midi_note : NO_NOTE_ITEM; }
void midi_set(int32_t i) { mixer.midi_note = i == NO_NOTE_ITEM ? PRESET_NO_NOTE : i; }
wt_cycle_named_def midi_def = {NO_NOTE_ITEM + 1, nullptr, -1, midi_name, midi_get, midi_set};

// Note 60 gives 60 / 12 - 2 = 3 and 60 % 12 = 0, so "c  3"; note 0 gives "c -2" and note 127 "g
// 8". The longest text is three characters of note and two of octave, which with the terminator
// fits the 8 bytes.
void midi_names_build() {
  static const char* const notes[12] = {"c ", "c##", "d ", "d##", "e ", "f ", "f##", "g ", "g##", "a ", "a##", "b "};
  for (int v = 0; v < NO_NOTE_ITEM; ++v) {
    const int8_t octave = static_cast<int8_t>(v / 12 - 2);  // -2..8: the narrow type shows the text fits
    std::snprintf(pst.midi_names[v], sizeof pst.midi_names[v], "%s%2d", notes[v % 12], octave);
  }
  std::snprintf(pst.midi_names[NO_NOTE_ITEM], sizeof pst.midi_names[NO_NOTE_ITEM], "none");
}

const gui_placement presets_table[] = {
    {wt_custom, 0, 0, &presets_frame_def},
    {wt_icon_grid, 0, 2, &presets_grid_def},
    {wt_choice, 1, 49, &autochange_def},
    {wt_time, 15, 49, &autochange_time_def},
    {wt_cycle_cb, 28, 49, &presets_mode_def},
    {wt_cycle_cb, 36, 49, &presets_page_def},
    {wt_toggle, 1, 50, &fade_def},
    {wt_time, 10, 50, &presets_fade_time_def},
    {wt_cycle, 23, 50, &fade_kind_def},
    {wt_label, 1, 51, &last_text_def},
    {wt_picture, 6, 51, &last_def},
    {wt_label, 39, 51, &midi_text_def},
    {wt_toggle, 1, 52, &timeline_mode_def},
    {wt_button, 18, 52, &replace_def},
    {wt_button, 28, 52, &update_def},
    {wt_cycle_named, 37, 52, &midi_def},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// Does nothing until the label's pixels are allocated. The picture keeps its address when the text
// changes, so the redraw count is what gets the new name onto the screen.
void label_print(const char* text) {
  picture* label = &preset_fade_settings.last_label;
  if (!label->pixels) return;
  // One byte a pixel. Without the clearing, a short name would leave the tail of a longer one
  // behind it.
  std::memset(label->pixels, 0, size_t(label->width) * size_t(label->height));
  font_printf_pic(label, 255, 0, 1, 0, "%s", text);
  last_def.redraw = gui_redraw_frames;
}

}  // namespace

// The order has to follow the fade_kind numbers, because the selector's item index is the kind.
// The texts are padded to six characters so the field keeps its width.
const choice_item scene_fade_kind_items[SCENE_FADE_KINDS] = {
    {"cross ", "^HELP^"}, {"addsat", "^HELP^"}, {" blow ", "^HELP^"}, {"shift ", "^HELP^"},
    {"block ", "^HELP^"}, {"motion", "^HELP^"}, {"adsblr", "^HELP^"},
};

// The zeroed record leaves pixels null, which label_print and the tab picture's loader test for
// "no picture".
void gui_windows_picture_release(picture* pic) {
  free_loaded(pic);
  *pic = picture{};
}

void preset_activate(int32_t bank, int32_t slot) {
  // The range test comes first, so preset_used is not asked about a slot outside the banks. It
  // also makes the uint8_t casts below lossless.
  if (bank < 0 || bank >= PRESET_BANKS || slot < 0 || slot >= PRESET_SLOTS || !preset_used(bank, slot)) return;
  const preset_fade_block& f = fs();
  // With the motion fade and the default fade time of 1000 the preset is triggered with a delay of
  // 500; the other kinds pass 0.
  preset_trigger(bank, slot, f.fade_kind == TIMELINE_FADE_MOTION ? f.fade_time / 2 : 0);
  const char* name = preset_name(bank, slot);
  pst.preset_last = {name, uint8_t(bank), uint8_t(slot)};
  label_print(name);
  // The last preset and its label are already updated here; the fade setting decides just about
  // the record.
  if (!f.fade_on) return;
  char kind[32];
  // The record carries the kind as text, not as a number: with the default time and parameter the
  // arguments read "1000,<kind>,10".
  option_name(kind, nullptr, f.fade_kind, timeline_fade_kinds);
  char args[64];
  std::snprintf(args, sizeof args, "%d,%s,%d", f.fade_time, kind, f.fade_param);
  record_add(rec_clock, "fx_scene_fade", args, 0);
}

void preset_activate_note(uint8_t note) {
  int32_t bank = 0, slot = 0;
  // A non-zero result means no preset has the note; bank and slot are then not used.
  if (preset_find_note(note, &bank, &slot) != 0) return;
  preset_activate(bank, slot);
}

void timeline_rec_note(const char* name) {
  if (fs().timeline_mode && name) timeline_add_named(name);
}

void scene_fade_gui_refresh() {
  // Cells run from 0 to 63, so -11 equals none of them. Nothing is drawn here; the redraw count
  // leaves that to the GUI passes.
  presets_grid_def.previous = -11;
  presets_grid_def.redraw = gui_redraw_frames;
}

void presets_window_create() {
  preset_fade_block& f = fs();
  // Has to come before the block is cleared: the block holds the pointer to the label's pixels,
  // which would be lost. On the first run the record is still zero.
  gui_windows_picture_release(&f.last_label);
  f = preset_fade_block{};
  f.autochange_time = 1000;
  f.autochange_last = -1;
  f.fade_time = 1000;
  f.fade_param = 10;
  load_picture("lumenvortex\\gui\\pst.tga", &pst.title, 0, -1);
  load_picture("lumenvortex\\gui\\pst_sel.tga", &pst.marked, 0, -1);
  load_picture("lumenvortex\\gui\\pst_noicon.tga", &pst.noicon, 0, -1);
  // The label must be allocated before label_print, which otherwise returns without drawing "no
  // preset".
  gfx_picture_alloc8(&f.last_label, PRESETS_LABEL_W, PRESETS_LABEL_H);
  label_print("no preset");
  midi_names_build();

  gui_window* w = &pst.window;
  gui_window_create(w, "PRESETS", 129, 5, 47, 54);
  gui_window_add_table(w, presets_table);
  gui_window_register(w);
  gui_window_layout(w);
  gui_window_show(w);
}

void presets_window_reset() {
  // The pictures and the window are released before their records are overwritten, since the
  // records hold the pointers. The settings end up zero, not at their defaults;
  // presets_window_create sets those.
  gui_windows_picture_release(&pst.title);
  gui_windows_picture_release(&pst.marked);
  gui_windows_picture_release(&pst.noicon);
  gui_windows_picture_release(&preset_fade_settings.last_label);
  preset_fade_settings = preset_fade_block{};
  gui_window_release(&pst.window);
  pst = presets_module{};
  // The grid definition lies outside pst, so clearing the module does not reach its hover state.
  presets_grid_def.hover = presets_grid_def.previous = -1;
  presets_grid_def.redraw = 0;
}
