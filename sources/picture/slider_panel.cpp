// The slider's panel pair: the shown deck's live preview, the bank's name,
// hold and cross-fade times, order and blend, the scroll and pause
// switches, and a keyboard of the 36 bank keys showing each bank's
// thumbnail, the selected key with the deck's live picture and a blinking
// letter. Everything acts on the template state and the selected bank.
//
// Each window of the pair serves one GUI side: its pre-update hook makes
// that side current, so gui_side picks the window's own selection record.
#include <cctype>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/text.h"
#include "core/decks/slots.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/thumb.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/windows/sources_windows.h"
#include "sources/picture/slider.h"
#include "sources/picture/sources.h"

namespace {

slider_state& sl = slider.templ;

// Indexed by grid cell, row by row with ten to a row, so cell 23 is 'F'. A '?' marks a cell
// without a key. The letters must agree with the columns and rows in slider_key_table, which
// decides the bank behind each cell while this string decides only the glyph.
constexpr const char SLIDER_KEY_CHARS[] = "1234567890QWERTYUIOPASDFGHJKL?ZXCVBNM???";
// Pixels added to a cell's x by its row. Drawing, hit test and overlay each add it themselves, so
// the positions passed between them stay unshifted.
constexpr int32_t SLIDER_ROW_SHIFT[SLIDER_GRID_ROWS] = {0, 0, 7, 28};
// One less than the size of bank_text, leaving a byte for the terminator.
constexpr int32_t SLIDER_TEXT = 33;
constexpr uint8_t SLIDER_WHITE[3] = {255, 255, 255}, SLIDER_BLACK[3] = {0, 0, 0};
// Down, up, right, master; the tool slots take the master's.
constexpr uint8_t SLIDER_DECK_COLOURS[4][3] = {{255, 170, 128}, {190, 240, 128}, {128, 190, 255}, {255, 255, 255}};

// Null when no bank is selected. The callbacks below go through this, so a bank number outside the
// table never becomes an index.
slider_bank* selected_bank() { return sl.bank >= 0 && sl.bank < SLIDER_BANKS ? &slider.banks[sl.bank] : nullptr; }

// The widgets the hook and the overlay drive.
wt_custom_def preview_area{0, slider_preview_draw, nullptr, nullptr, 0};
// Its picture is null until the hook points it at the shown deck's preview.
wt_picture_def preview_def{nullptr, "^HELP^", nullptr, nullptr, 0};
wt_custom_def overlay_def{0, slider_grid_overlay, nullptr, nullptr, 0};
wt_icon_grid_def grid_def{SLIDER_GRID_COLUMNS, SLIDER_GRID_ROWS, 0, 0, slider_cell_active, SLIDER_THUMB_W,
                          SLIDER_THUMB_H, slider_cell_draw, slider_cell_click, slider_cell_hit, "^HELP^", -1, -1, 0};

slider_window& this_window() { return slider.win[gui_side & 1]; }
const uint8_t* deck_colour() {
  // Slots 4 and 5, and a negative deck number, fall back to entry 3.
  const int32_t d = panel_shown_deck();
  return SLIDER_DECK_COLOURS[d >= 0 && d < 4 ? d : 3];
}

// The key glyph drawn in the deck's colour at (x + 13, y + 9).
void key_glyph(int32_t cell, int32_t x, int32_t y) {
  gui_blit8(x + 13, y + 9, -1, -1, &gui_glyph_pics[uint8_t(SLIDER_KEY_CHARS[cell])], 0, 0, 0, 255, deck_colour());
}

// The pointer outlines of a cell at (x, y).
void cell_outline(int32_t x, int32_t y) {
  // White outside and black one pixel further in, so one of the two stands out on a light or a
  // dark picture.
  gui_rect(x, y, SLIDER_THUMB_W, SLIDER_THUMB_H, SLIDER_WHITE);
  gui_rect(x + 1, y + 1, SLIDER_THUMB_W - 2, SLIDER_THUMB_H - 2, SLIDER_BLACK);
}

}  // namespace

// ---- callbacks ---------------------------------------------------------------------

int32_t slider_still_get() { return selected_bank() ? selected_bank()->still / 40 : 0; }
void slider_still_set(int32_t v) {
  if (slider_bank* b = selected_bank()) b->still = b->cross ? v * 40 : 40;
}
int32_t slider_cross_get() { return selected_bank() ? selected_bank()->cross / 40 : 0; }
void slider_cross_set(int32_t v) {
  if (slider_bank* b = selected_bank()) b->cross = b->still ? v * 40 : 40;
}
int32_t slider_rand_get() { return selected_bank() ? selected_bank()->rand : 0; }
void slider_rand_set(int32_t v) {
  if (slider_bank* b = selected_bank()) b->rand = uint8_t(v);
}
int32_t slider_blend_get() { return selected_bank() ? selected_bank()->blend : 0; }
void slider_blend_set(int32_t v) {
  if (slider_bank* b = selected_bank()) b->blend = uint8_t(v);
}

const char* slider_bank_text(uintptr_t, uint8_t*) {
  // One buffer serves every call, so the returned text lasts only until the next one.
  char* t = slider.bank_text;
  const slider_bank* b = selected_bank();
  if (!b) {
    // The text has 14 characters and gets 19 spaces, which fills the buffer exactly with the
    // terminator.
    std::snprintf(t, sizeof slider.bank_text, "%-33s", "~174~none~175~");
    return t;
  }
  size_t n = 0;
  // Longer names are cut at 33. The cast matters because toupper is undefined for a negative char,
  // which a non-ASCII folder name can hold.
  for (; n < b->name.size() && n < size_t(SLIDER_TEXT); ++n)
    t[n] = char(std::toupper(static_cast<unsigned char>(b->name[n])));
  for (; n < size_t(SLIDER_TEXT); ++n) t[n] = ' ';
  t[SLIDER_TEXT] = 0;
  return t;
}

void slider_preview_draw(int32_t x, int32_t y, wt_custom_def* def) {
  // Without a bank the pattern is drawn and no further redraw is requested here.
  if (!selected_bank()) {
    gui_fill_pattern(x, y, PANEL_PREVIEW_W, PANEL_PREVIEW_H, 10);
    return;
  }
  def->pixel_redraw += gui_redraw_frames;
}

int32_t slider_cell_active(int32_t i) { return i >= 0 && i < SLIDER_GRID_CELLS && slider.key_grid[i] != -1; }

int32_t slider_cell_hit(int32_t i, int32_t x, int32_t y) {
  // Takes the unshifted cell position. Cell 23 at x = 100 lies in row 2, so it is tested from 107
  // to 142, both ends included.
  const int32_t sx = x + SLIDER_ROW_SHIFT[(i / SLIDER_GRID_COLUMNS) & 3];
  return gui_hit(sx, y, sx + SLIDER_THUMB_W - 1, y + SLIDER_THUMB_H - 1);
}

void slider_cell_click(int32_t i, int32_t, int32_t) {
  // Inactive cells hold -1, which must not reach slider_select, as it expects a valid bank. The
  // window's highlighted cell is not touched here; the hook derives it from the new bank.
  if (!slider_cell_active(i)) return;
  slider_select(&sl, slider.key_grid[i]);
}

void slider_cell_draw(int32_t i, int32_t active, int32_t x, int32_t y, int32_t hovered) {
  // The selected cell is left to slider_grid_overlay, which would otherwise compete with the still
  // thumbnail for the same pixels.
  if (i < 0 || i >= SLIDER_GRID_CELLS || i == this_window().selected) return;
  x += SLIDER_ROW_SHIFT[i / SLIDER_GRID_COLUMNS];
  if (!active) {
    // A real key without a bank becomes a black cell, while a '?' cell is not painted at all.
    if (SLIDER_KEY_CHARS[i] != '?') gui_fill_rect(x, y, SLIDER_THUMB_W, SLIDER_THUMB_H, SLIDER_BLACK);
    return;
  }
  slider_bank& b = slider.banks[slider.key_grid[i]];
  if (b.thumb.pixels) gui_blit(x, y, SLIDER_THUMB_W, SLIDER_THUMB_H, &b.thumb, 0, 0);
  if (hovered) cell_outline(x, y);
  key_glyph(i, x, y);
}

void slider_grid_overlay(int32_t x, int32_t y, wt_custom_def* def) {
  slider_window& w = this_window();
  // Requested before the early return, so the overlay keeps redrawing while nothing is selected.
  def->pixel_redraw += gui_redraw_frames;
  const int32_t cell = w.selected;
  if (cell < 0 || cell >= SLIDER_GRID_CELLS || !w.pic.pixels) return;
  const int32_t c = cell % SLIDER_GRID_COLUMNS, r = cell / SLIDER_GRID_COLUMNS;
  // Cell 33 is column 3, row 3: cx is x + 108, cy is y + 81 and sx is x + 136.
  const int32_t cx = x + c * SLIDER_THUMB_W, cy = y + r * SLIDER_THUMB_H, sx = cx + SLIDER_ROW_SHIFT[r];
  gui_blit(sx, cy, SLIDER_THUMB_W, SLIDER_THUMB_H, &w.pic, 0, 0);
  // Passes cx and not sx, because the hit test adds the row shift itself.
  if (slider_cell_hit(cell, cx, cy)) cell_outline(sx, cy);
  // The letter shows in the first half of each second counted from the selection: 1200 ms after it
  // is visible, 1700 ms after it is hidden. Widening to 64 bits keeps the subtraction from
  // overflowing.
  if ((int64_t(rec_clock) - w.selected_at) % 1000 < 500) key_glyph(cell, sx, cy);
}

void slider_panel_hook(uint32_t) {
  slider_window& w = this_window();
  if (!selected_bank()) {
    preview_def.redraw = 0;
    w.selected = -1;
    return;
  }
  // Searching the grid on each update catches a bank changed by any route, not just by a click.
  // The cell stays -1 when the bank has no place in the grid.
  int32_t cell = -1;
  for (int32_t i = 0; i < SLIDER_GRID_CELLS && cell < 0; ++i)
    if (slider.key_grid[i] == sl.bank) cell = i;
  if (cell != w.selected) {
    w.selected = cell;
    w.selected_at = rec_clock;
    grid_def.hover = grid_def.previous = -11;  // every cell again
    grid_def.redraw = gui_redraw_frames;
  }
  preview_def.redraw = gui_redraw_frames;
  const int32_t d = panel_shown_deck();
  if (d >= 0 && d < SLIDER_SLOTS && slider.previews_made) {
    preview_def.pic = &slider.previews[d];
    if (!slider.fresh[d]) {
      // The deck did not render this frame: once into its own work buffer.
      if (uint32_t** work = slot_frame(FRAME_ROLE_WORK, d); work && *work) {
        // The deck's work buffer stands in for gfx_frame during the render. The second swap must
        // follow on the same path, or later drawing would land in the deck's buffer.
        swap_ptr(&gfx_frame, work);
        render_deck_plain(d, nullptr);
        swap_ptr(&gfx_frame, work);
      }
    }
    // Cleared once used, so a later update renders again unless the deck has set it in the
    // meantime.
    slider.fresh[d] = 0;
    if (w.selected >= 0 && w.pic.pixels && slider.previews[d].pixels) gfx_thumb_remap(&w.pic, &slider.previews[d]);
  }
  // Restarts the preview area's redraw after it has run out, as happens while no bank is selected.
  if (preview_area.pixel_redraw == 0) preview_area.pixel_redraw = gui_redraw_frames;
}

namespace {

wt_hook_def hook_def{HOOK_UPDATE, slider_panel_hook};
wt_label_def bank_label{"bank:"};
wt_text_line_def bank_line{{}, slider_bank_text, 0, nullptr, "^HELP^", SLIDER_TEXT};
// Units of 40 ms, so the range is 40 ms to 20 s. Knob and field share one getter and setter and
// therefore show the same value.
wt_knob_cb_def still_knob{"", 1, 500, slider_still_get, slider_still_set, -1, "^HELP^", 0, {}};
wt_int_cb_def still_field{"~169~~170~STILL", 1, 500, slider_still_get, slider_still_set, -1, "^HELP^"};
// Unlike the hold time this starts at 0, which gives a cut without a cross-fade.
wt_knob_cb_def cross_knob{"", 0, 500, slider_cross_get, slider_cross_set, -1, "^HELP^", 0, {}};
wt_int_cb_def cross_field{"~169~~170~CROSS", 0, 500, slider_cross_get, slider_cross_set, -1, "^HELP^"};
wt_choice_of<2> rand_choice{{2, -1, slider_rand_get, slider_rand_set},
                            {{"rand~166~#05#~160~~161~", "^HELP^"}, {"rand~166~#01#~162~~163~", "^HELP^"}}};
// The order of the entries is the stored blend value: 0, 1, 2.
wt_cycle_cb_of<3> blend_cycle{{3, slider_blend_get, slider_blend_set, -1},
                              {{"xfd", "^HELP^"}, {"ads", "^HELP^"}, {"lum", "^HELP^"}}};
// Both toggles write straight into the template state, so they work without a selected bank.
wt_toggle_def scroll_toggle = panel_toggle(&sl.scroll, "scroll~166~#05#~160~~161~", "scroll~166~#01#~162~~163~");
wt_toggle_def pause_toggle = panel_toggle(&sl.paused, "pause~166~#05#~160~~161~", "pause~166~#01#~162~~163~");

const gui_placement slider_rows[] = {
    {wt_hook, 0, 0, &hook_def},           {wt_custom, 1, 0, &preview_area},     {wt_picture, 1, 0, &preview_def},
    {wt_label, 12, 0, &bank_label},       {wt_text_line, 12, 1, &bank_line},    {wt_knob_cb, 12, 3, &still_knob},
    {wt_int_cb, 12, 6, &still_field},     {wt_knob_cb, 23, 3, &cross_knob},     {wt_int_cb, 23, 6, &cross_field},
    {wt_choice, 39, 3, &rand_choice},     {wt_cycle_cb, 39, 4, &blend_cycle},   {wt_toggle, 37, 5, &scroll_toggle},
    {wt_toggle, 38, 6, &pause_toggle},    {wt_custom, 1, 8, &overlay_def},      {wt_icon_grid, 1, 8, &grid_def},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// Frees the pixels only; both callers then assign empty pictures to the records.
void previews_release() {
  for (picture& p : slider.previews)
    if (p.pixels) free_loaded(&p);
  for (slider_window& w : slider.win)
    if (w.pic.pixels) free_loaded(&w.pic);
}

}  // namespace

void slider_panel_create(source_call* rec) {
  // The render reads the previews only while they are made.
  slider.previews_made = 0;
  // A repeated create would otherwise lose the pictures of the previous one.
  previews_release();
  for (int32_t d = 0; d < SLIDER_SLOTS; ++d) {
    slider.previews[d] = picture{};
    gfx_picture_alloc32(&slider.previews[d], PANEL_PREVIEW_W, PANEL_PREVIEW_H);
    slider.fresh[d] = 0;
  }
  slider.previews_made = 1;
  // The grid is built from the banks' keys, so the banks must be loaded first. A key at row 2,
  // column 3 fills cell 23; if two valid banks share a key, the higher bank number wins.
  for (int32_t& c : slider.key_grid) c = -1;
  for (int32_t b = 0; b < SLIDER_BANKS; ++b) {
    if (!slider.banks[b].valid) continue;
    for (const slider_key& k : slider_key_table)
      if (k.key == slider.banks[b].key) slider.key_grid[k.row * SLIDER_GRID_COLUMNS + k.column] = b;
  }
  for (slider_window& w : slider.win) {
    // With -1 here, the first update that finds the bank's cell counts as a change and starts the
    // blink and the grid redraw.
    w.selected = -1;
    w.selected_at = 0;
    w.pic = picture{};
    gfx_picture_alloc32(&w.pic, SLIDER_THUMB_W, SLIDER_THUMB_H);
  }
  panel_pair_build(rec, &slider.panel, "SLIDER", slider_rows);
}

void slider_panel_release() {
  // The panel goes first because its widgets draw from the pictures freed below; the flag is
  // cleared before them for the same reason, as the render reads it.
  panel_release(&slider.panel);
  slider.previews_made = 0;
  previews_release();
  for (picture& p : slider.previews) p = picture{};
  for (slider_window& w : slider.win) w = slider_window{};
  for (uint8_t& f : slider.fresh) f = 0;
  for (int32_t& c : slider.key_grid) c = -1;
}
