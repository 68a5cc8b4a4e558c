// The two "AVIPLAY" windows: the widgets of the panel placed and bound to
// the panel behaviour (panel.cpp), and what those widgets draw: the preview,
// the timecode picture, the position bar and its handles, the bank's cells
// and the current cell with the deck's live picture.
#include <cstdio>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/runstate.h"
#include "core/decks/slots.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/thumb.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/windows/sources_windows.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/aviplay/panel.h"

namespace {

// In the order of the AVIPLAY_SKIN_ values, because aviplay_panel_create loads entry k into skin
// k.
constexpr const char* SKIN_FILES[AVIPLAY_SKINS] = {
    "lumenvortex\\gui\\aviplay\\buttons.tga", "lumenvortex\\gui\\aviplay\\icons.tga",
    "lumenvortex\\gui\\aviplay\\banks.tga",   "lumenvortex\\gui\\aviplay\\info.tga",
    "lumenvortex\\gui\\aviplay\\corrupt.tga"};

// Also the size of the live picture; aviplay_cell_place in panel.cpp spells out the same 36 and
// 27, so they must change together.
constexpr int32_t CELL_W = 36, CELL_H = 27;
// The band is 10 pixels wider than the bar because the end handle at pixel 159 is drawn out to
// pixel 165.
constexpr int32_t BAR_W = 160, BAR_BAND = 170, BAR_ROW = 8;
constexpr int32_t TIMECODE_W = 80, TIMECODE_H = 8;
// The preview sits 11 cells left of the position bar.
constexpr int32_t PREVIEW_LEFT_OF_BAR = 88;
// Must stay equal to CELL_KEYS in panel.cpp, which decides the cell a clip lands in; otherwise the
// letter drawn would not be the clip's key.
constexpr const char AVI_CELL_KEYS[] = "QWERTYUIOPASDFGHJKL?ZXCVBNM???";
// The same row shifts as ROW_OFFSET in panel.cpp. Drawing and hit testing both add them here, as
// the grid itself has straight columns.
constexpr int32_t AVI_ROW_SHIFT[3] = {0, 7, 28};
constexpr uint8_t AVI_DECK_COLOURS[4][3] = {{0xFF, 0xAA, 0x80}, {0xBE, 0xF0, 0x80}, {0x80, 0xBE, 0xFF}, {0xFF, 0xFF, 0xFF}};
constexpr uint8_t AVI_LOOP_COLOURS[4][3] = {{0x9B, 0x19, 0x19}, {0x19, 0x78, 0x19}, {0x19, 0x19, 0xAA}, {0xAA, 0xAA, 0xAA}};
constexpr uint8_t AVI_GREY[3] = {0x80, 0x80, 0x80}, AVI_BLACK[3] = {0, 0, 0}, AVI_WHITE[3] = {0xFF, 0xFF, 0xFF};
constexpr int32_t AVI_PATTERN = 10;

aviplay_panel_slot& this_slot() { return aviplay_panel.slot[gui_side & 1]; }
picture* skin(int32_t k) { return &aviplay_panel.skin[k]; }

// A deck outside 0 to 3 falls back to 3, which keeps the index inside the colour tables.
int32_t deck_index() {
  const int32_t d = panel_shown_deck();
  return d >= 0 && d < 4 ? d : 3;
}

avi_clip* deck_clip() {
  const int32_t i = aviplay.templ.clip;
  return i >= 0 && i < avi_clip_count ? &avi_clip_table[i] : nullptr;
}

// Clearing the whole struct after the free makes a second release harmless. A picture whose pixels
// are shared must not be released through more than one of its holders.
void release_picture(picture* p) {
  if (p->pixels) free_loaded(p);
  *p = picture{};
}

// The outlines of a cell under the pointer.
void cell_outline(int32_t x, int32_t y) {
  // White outside and black inside, so one of the two stands out on light and dark pictures alike.
  gui_rect(x, y, CELL_W, CELL_H, AVI_WHITE);
  gui_rect(x + 1, y + 1, CELL_W - 2, CELL_H - 2, AVI_BLACK);
}

// The key letter and the info marks of clip c in the cell at (x, y).
void cell_marks(const avi_clip& c, int32_t cell, int32_t x, int32_t y, bool letter) {
  // The cell indexes the key string, so callers pass 0 to 29. A failed clip gets no letter, and
  // the current cell passes letter as false for half of its blink.
  if (letter && !c.failed)
    gui_blit8(x + 13, y + 9, -1, -1, &gui_glyph_pics[uint8_t(AVI_CELL_KEYS[cell])], 0, 0, 0, 255,
              AVI_DECK_COLOURS[deck_index()]);
  picture* info = skin(AVIPLAY_SKIN_INFO);
  // Without the info picture the marks are skipped. Otherwise each has its own corner: sound top
  // right, previous bottom left, next bottom right, group top left.
  if (!info->pixels) return;
  if (c.has_sound) gui_blit_keyed(x + 25, y + 2, 9, 9, info, 0, 0, 0);
  if (c.prev[0]) gui_blit_keyed(x + 2, y + 17, 5, 9, info, 9, 0, 0);
  if (c.next[0]) gui_blit_keyed(x + 29, y + 17, 5, 9, info, 13, 0, 0);
  if (c.group[0]) gui_blit_keyed(x + 2, y + 2, 6, 7, info, 18, 1, 0);
}

// ---- widget definitions -------------------------------------------------------------

void preview_hook(uint32_t) { aviplay_preview_update(); }
void keyboard_hook(uint32_t) { aviplay_keyboard_refresh(); }
// The text lives in the global panel because the returned pointer must outlast this call; both
// windows refill the same buffer.
const char* title_text(uintptr_t, uint8_t*) {
  aviplay_panel_title(aviplay_panel.title);
  return aviplay_panel.title;
}
void preview_input(wt_picture_def*) {
  if (gui_in.wheel) aviplay_panel_wheel(gui_in.x, gui_in.y, gui_in.wheel);
}
void pad_get(wt_xy_cb_def* d) {
  d->x = aviplay_pad_x();
  d->y = aviplay_pad_y();
}
void pad_set(wt_xy_cb_def* d) { aviplay_pad_set(d->x, d->y); }
int32_t pingpong_get() { return aviplay_clip_flag(0); }
void pingpong_set(int32_t on) { aviplay_clip_flag_set(0, on); }
int32_t loop_get() { return aviplay_clip_flag(1); }
void loop_set(int32_t on) { aviplay_clip_flag_set(1, on); }
// The stepper shows its one name at index 1: the arrows step to 0 or 2.
int32_t stepper_get() { return 1; }
// Index 0 becomes a step of -1 and index 2 a step of +1. As stepper_get keeps answering 1, both
// arrows stay available after every step.
void stepper_set(int32_t i) {
  if (i != 1) aviplay_bank_step(i - 1);
}

// The strip callbacks receive no handle number, so it is fixed at compile time: 0 position, 1 loop
// start, 2 loop end.
template <int32_t H>
int32_t strip_get(int32_t width) {
  return aviplay_handle_pos(H, width);
}
template <int32_t H>
void strip_set(int32_t pixel, int32_t width) {
  aviplay_handle_set(H, pixel, width);
}
// Centred on its pixel, x - 4 to x + 4, which is also the range position_handle_grab tests.
void position_handle_draw(int32_t x, int32_t y) { gui_blit_keyed(x - 4, y + 4, 9, 16, skin(AVIPLAY_SKIN_ICONS), 20, 0, 0); }
// The start handle lies wholly left of its pixel and the end handle wholly right of it, so they do
// not cover each other even on the same pixel.
void start_handle_draw(int32_t x, int32_t y) { gui_blit_keyed(x - 6, y + 2, 6, 19, skin(AVIPLAY_SKIN_ICONS), 10, 0, 0); }
void end_handle_draw(int32_t x, int32_t y) { gui_blit_keyed(x + 1, y + 2, 6, 19, skin(AVIPLAY_SKIN_ICONS), 0, 0, 0); }
int32_t position_handle_grab(int32_t p, int32_t) { return gui_hit(p - 4, 0, p + 4, 23); }
int32_t start_handle_grab(int32_t p, int32_t) { return gui_hit(p - 6, 0, p, 23); }
int32_t end_handle_grab(int32_t p, int32_t) { return gui_hit(p, 0, p + 6, 23); }

wt_hook_def preview_hook_def{HOOK_UPDATE, preview_hook};
// The picture is null until aviplay_preview_update points it at the preview of the shown deck.
wt_picture_def preview_def{nullptr, "^HELP^", preview_input, nullptr, 0};
wt_text_line_def title_def{{}, title_text, 0, nullptr, "^HELP^", 21};
wt_label_def fps_label{"FPS"};
// Bound to a fixed address in the template state. One definition serves both windows because the
// deck of the side being handled is copied into the template before its pass.
wt_bar_def fps_bar = panel_bar("", 2050, -128, 128, &aviplay.templ.fps_scale);
// An entry's place in the list is the button number given to aviplay_transport_lit and
// aviplay_transport_click, so reordering entries means renumbering the cases there; entry 7, for
// example, unloads the clip.
wt_button_grid_of<10> transport_def{
    {10, 0, 0, nullptr, 11, -1, nullptr, aviplay_transport_lit, aviplay_transport_click},
    {{0, 0, 11, 11, 0, 0, "^HELP^", -1, 0},
     {11, 0, 11, 11, 14, 0, "^HELP^", -1, 0},
     {22, 0, 11, 11, 28, 0, "^HELP^", -1, 0},
     {33, 0, 11, 11, 39, 0, "^HELP^", -1, 0},
     {44, 0, 11, 11, 50, 0, "^HELP^", -1, 0},
     {55, 0, 11, 11, 64, 0, "^HELP^", -1, 0},
     {66, 0, 11, 11, 78, 0, "^HELP^", -1, 0},
     {77, 0, 11, 11, 92, 0, "^HELP^", -1, 0},
     {88, 0, 11, 11, 106, 0, "^HELP^", -1, 0},
     {99, 0, 11, 11, 117, 0, "^HELP^", -1, 0}}};
wt_custom_def bar_def{0, aviplay_bar_draw, nullptr, nullptr, 0};
// The three strips share one placement on top of the bar and differ only in handle number, drawing
// and grab range.
wt_drag_strip_def start_strip{BAR_W, strip_get<1>, strip_set<1>, start_handle_draw, start_handle_grab, nullptr,
                              "^HELP^", -1, 0, 0};
wt_drag_strip_def end_strip{BAR_W, strip_get<2>, strip_set<2>, end_handle_draw, end_handle_grab, nullptr, "^HELP^", -1,
                            0, 0};
wt_drag_strip_def position_strip{BAR_W, strip_get<0>, strip_set<0>, position_handle_draw, position_handle_grab,
                                 nullptr, "^HELP^", -1, 0, 0};
wt_toggle_def rand_toggle =
    panel_toggle(&aviplay.templ.rand_frame, "#03#rnd~166~#05#~160~~161~", "#03#rnd~166~#01#~162~~163~");
wt_label_def xfade_label{"X"};
wt_bar_def xfade_bar = panel_bar("", 2050, 0, 5000, &aviplay.templ.xfade_ms);
wt_toggle_def xfade_toggle =
    panel_toggle(&aviplay.templ.xfade, "#03#xfd~166~#05#~160~~161~", "#03#xfd~166~#01#~162~~163~");
wt_toggle_def mpos_toggle =
    panel_toggle(&aviplay.templ.mouse_pos, "#03#mpos~166~#05#~160~~161~", "#03#mpos~166~#01#~162~~163~");
wt_label_def scratch_label{"scratch"};
// Both axes run 0 to 127 and rest at 64, matching what aviplay_pad_x and aviplay_pad_y return for
// a deck without nudge or offset.
wt_xy_cb_def pad_def{53, 53, 0, 127, 0, 127, 64, 64, pad_get, pad_set, "^HELP^", aviplay_pad_backdrop, 0, {}, 64, 64,
                     -1, -1};
wt_picture_def timecode_def{nullptr, "^HELP^", nullptr, aviplay_timecode_update, 0};
// The choice index is stored directly as the flag: 0 is NORM, 1 is PONG.
wt_choice_of<2> pingpong_def{{2, -1, pingpong_get, pingpong_set},
                             {{"#00#NORM#03#~166~loop", "^HELP^"}, {"#00#PONG#03#~166~loop", "^HELP^"}}};
wt_choice_of<2> loop_def{{2, -1, loop_get, loop_set},
                         {{"#03#~166~#05#~160~~161~", "^HELP^"}, {"#03#~166~#01#~162~~163~", "^HELP^"}}};
wt_hook_def keyboard_hook_def{HOOK_UPDATE, keyboard_hook};
wt_custom_def current_def{0, aviplay_current_cell_draw, nullptr, nullptr, 0};
// Ten by three must equal AVIPLAY_CELLS, and the cell number counts along the rows.
wt_icon_grid_def grid_def{10, 3, 0, 0, aviplay_cell_exists, CELL_W, CELL_H, aviplay_cell_draw,
                          aviplay_cell_grid_click, aviplay_cell_hit, "^HELP^", -1, -1, 0};
// The entry index is the unit digit of the bank, 0 to 9.
wt_button_grid_of<10> units_def{
    {10, 0, 0, nullptr, 11, -1, nullptr, aviplay_bank_unit_lit, aviplay_bank_unit_click},
    {{0, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {11, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {22, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {33, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {44, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {55, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {66, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {77, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {88, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
     {99, 0, 11, 11, -1, 0, "^HELP^", -1, 0}}};
wt_cycle_cb_of<10> tens_def{{10, aviplay_bank_tens, aviplay_bank_tens_set, -1},
                            {{"#01#00+", "^HELP^"},
                             {"#01#10+", "^HELP^"},
                             {"#01#20+", "^HELP^"},
                             {"#01#30+", "^HELP^"},
                             {"#01#40+", "^HELP^"},
                             {"#01#50+", "^HELP^"},
                             {"#01#60+", "^HELP^"},
                             {"#01#70+", "^HELP^"},
                             {"#01#80+", "^HELP^"},
                             {"#01#90+", "^HELP^"}}};
// All three names are the same text, so the selector looks unchanged whichever index it holds.
wt_cycle_cb_of<3> stepper_def{{3, stepper_get, stepper_set, -1},
                              {{"#01#-#00#/#01#+", "^HELP^"},
                               {"#01#-#00#/#01#+", "^HELP^"},
                               {"#01#-#00#/#01#+", "^HELP^"}}};

// The preview is in column 1 and the bar in column 12, which is the 88 pixels of
// PREVIEW_LEFT_OF_BAR at 8 pixels a column; moving either means changing that constant. The
// current cell and the grid share an origin, as both work out cell places from it. The last entry
// ends the table.
const gui_placement aviplay_rows[] = {
    {wt_hook, 0, 0, &preview_hook_def},   {wt_picture, 1, 0, &preview_def},    {wt_text_line, 11, 6, &title_def},
    {wt_label, 33, 0, &fps_label},        {wt_bar, 33, 1, &fps_bar},           {wt_button_grid, 14, 3, &transport_def},
    {wt_custom, 12, 0, &bar_def},         {wt_drag_strip, 12, 0, &start_strip}, {wt_drag_strip, 12, 0, &end_strip},
    {wt_drag_strip, 12, 0, &position_strip}, {wt_toggle, 25, 8, &rand_toggle}, {wt_label, 37, 0, &xfade_label},
    {wt_bar, 37, 1, &xfade_bar},          {wt_toggle, 32, 8, &xfade_toggle},   {wt_toggle, 39, 8, &mpos_toggle},
    {wt_label, 39, 0, &scratch_label},    {wt_xy_cb, 39, 1, &pad_def},         {wt_picture, 1, 8, &timecode_def},
    {wt_choice, 12, 8, &pingpong_def},    {wt_choice, 21, 8, &loop_def},       {wt_hook, 0, 0, &keyboard_hook_def},
    {wt_custom, 1, 12, &current_def},     {wt_icon_grid, 1, 12, &grid_def},    {wt_button_grid, 9, 10, &units_def},
    {wt_cycle_cb, 1, 10, &tens_def},      {wt_cycle_cb, 24, 10, &stepper_def}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// The flag goes down first; aviplay_preview_take and aviplay_preview_update both test it before
// they touch a preview.
void previews_free() {
  aviplay_panel.previews_made = 0;
  panel_previews_release(&aviplay_panel.previews);
}

}  // namespace

// ---- what the widgets draw ----------------------------------------------------------

void aviplay_preview_update() {
  // Without a clip the preview is not drawn, and aviplay_bar_draw fills its area with the pattern
  // instead.
  if (!deck_clip()) {
    preview_def.redraw = 0;
    return;
  }
  const int32_t d = panel_shown_deck();
  if (d < 0 || d > 3 || !aviplay_panel.previews_made) return;
  picture* pic = &aviplay_panel.previews.pic[d];
  // Pointed anew on each update, since the one definition serves both windows and they may show
  // different decks.
  preview_def.pic = pic;
  preview_def.redraw = gui_redraw_frames;
  if (!aviplay_panel.previews.done[d]) {
    // The deck did not render with its preview this frame: once into a
    // spare frame, which the render samples into the preview.
    std::vector<uint32_t>& spare = aviplay_panel.spare;
    // Zeroed each time and one row taller than the frame; keeping the vector in the panel lets its
    // memory be reused.
    spare.assign(size_t(gfx_frame_width) * size_t(gfx_frame_height + 1), 0);
    uint32_t* target = spare.data();
    render_deck_plain(d, &target);
  }
  // The flag is used up here, so the next update needs a new render, either the deck's own or the
  // one above.
  aviplay_panel.previews.done[d] = 0;
  aviplay_panel_slot& s = this_slot();
  // Done after the preview is fresh, so the current cell shows the same frame as the preview.
  if (s.current_cell >= 0 && s.live.pixels && pic->pixels) gfx_thumb_remap(&s.live, pic);
  // The position moves with the frames, so the bar is redrawn along with the preview.
  bar_def.pixel_redraw = gui_redraw_frames;
}

void aviplay_keyboard_refresh() {
  aviplay_panel_slot& s = this_slot();
  aviplay_keyboard_update();
  if (!s.redraw) return;
  // The flag belongs to one side's slot, so a change on one side does not redraw the other.
  s.redraw = 0;
  grid_def.hover = grid_def.previous = -11;  // every cell again
  grid_def.redraw = gui_redraw_frames;
  current_def.pixel_redraw = gui_redraw_frames;
}

void aviplay_timecode_update(wt_picture_def* def) {
  aviplay_panel_slot& s = this_slot();
  // Set before the early return, because the definition is shared and may still point at the other
  // side's picture.
  def->pic = &s.timecode;
  char text[AVIPLAY_PANEL_TEXT];
  aviplay_panel_timecode(text);
  // Rendering text is skipped while it is unchanged; aviplay_panel_reset empties the stored copy
  // to force one drawing.
  if (!s.timecode.pixels || std::strcmp(text, s.timecode_shown) == 0) return;
  std::snprintf(s.timecode_shown, sizeof s.timecode_shown, "%s", text);
  // The picture holds one byte a pixel, so 80 x 8 clears it all and no old digits show through.
  std::memset(s.timecode.pixels, 0, size_t(TIMECODE_W) * TIMECODE_H);
  // The small proportional font: the 16-pixel one does not fit 8 rows.
  font_printf_pic(&s.timecode, 255, deck_clip() ? 1 : 2, 1, 0, "%s", text);
  def->redraw = gui_redraw_frames;
}

void aviplay_bar_draw(int32_t x, int32_t y, wt_custom_def* def) {
  // The bar is the middle of three 8-pixel rows. The outer two are blacked because the handles
  // reach into them and would leave trails when moved.
  gui_fill_rect(x, y, BAR_BAND, BAR_ROW, AVI_BLACK);
  gui_fill_rect(x, y + 2 * BAR_ROW, BAR_BAND, BAR_ROW, AVI_BLACK);
  int32_t s, e;
  if (!aviplay_bar_span(&s, &e)) {
    gui_fill_pattern(x, y + BAR_ROW, BAR_W, BAR_ROW, AVI_PATTERN);
    gui_fill_pattern(x - PREVIEW_LEFT_OF_BAR, y, PANEL_PREVIEW_W, PANEL_PREVIEW_H, AVI_PATTERN);
    return;
  }
  const int32_t row = y + BAR_ROW;
  if (s > 1) gui_fill_rect(x, row, s, BAR_ROW, AVI_GREY);
  // The loop range includes both ends: with s 40 and e 119 it is 80 pixels wide, after 40 grey
  // ones and before 40 more, 160 in all.
  if (e >= s) gui_fill_rect(x + s, row, e - s + 1, BAR_ROW, AVI_LOOP_COLOURS[deck_index()]);
  if (e < BAR_W - 1) gui_fill_rect(x + e + 1, row, BAR_W - 1 - e, BAR_ROW, AVI_GREY);
  def->pixel_redraw += gui_redraw_frames;
}

void aviplay_pad_backdrop(wt_xy_cb_def* d) {
  picture& p = d->pic;
  if (!p.pixels || p.type != PIC_8BIT) return;
  // The values that leave the speeds and the offset at 0 (x 60..67, y
  // 48..80) in grey.
  auto px = [](int32_t v, int32_t n) { return v * (n - 1) / 127; };
  // The value ranges are scaled to pixels and form a cross: in a 53 x 53 picture columns 24 to 27
  // and rows 19 to 32 turn grey.
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      if ((x >= px(60, p.width) && x <= px(67, p.width)) || (y >= px(48, p.height) && y <= px(80, p.height)))
        p.pixels[y * p.width + x] = 128;
}

int32_t aviplay_cell_exists(int32_t cell) {
  // The map can be older than the clip table, so the stored index is checked against the present
  // count too.
  return cell >= 0 && cell < AVIPLAY_CELLS && this_slot().cells[cell] >= 0 && this_slot().cells[cell] < avi_clip_count;
}

int32_t aviplay_cell_hit(int32_t cell, int32_t x, int32_t y) {
  // Expects the unshifted cell corner and adds the row shift itself.
  const int32_t sx = x + AVI_ROW_SHIFT[(cell / 10) % 3];
  return gui_hit(sx, y, sx + CELL_W - 1, y + CELL_H - 1);
}

void aviplay_cell_grid_click(int32_t cell, int32_t, int32_t button) {
  if (button == 0) aviplay_cell_click(cell);
}

void aviplay_cell_draw(int32_t cell, int32_t exists, int32_t x, int32_t y, int32_t hovered) {
  // The current cell is left to aviplay_current_cell_draw, which would otherwise be painted over
  // by the still thumbnail.
  if (cell < 0 || cell >= AVIPLAY_CELLS || cell == this_slot().current_cell) return;
  x += AVI_ROW_SHIFT[cell / 10];
  if (!exists || !aviplay_cell_exists(cell)) {
    // Places without a key stay unpainted; a key without a clip is blacked to remove a thumbnail
    // of the bank shown before.
    if (AVI_CELL_KEYS[cell] != '?') gui_fill_rect(x, y, CELL_W, CELL_H, AVI_BLACK);
    return;
  }
  avi_clip& c = avi_clip_table[this_slot().cells[cell]];
  if (c.thumbnail.pixels) gui_blit(x, y, CELL_W, CELL_H, &c.thumbnail, 0, 0);
  if (hovered) cell_outline(x, y);
  cell_marks(c, cell, x, y, true);
}

void aviplay_current_cell_draw(int32_t x, int32_t y, wt_custom_def* def) {
  aviplay_panel_slot& s = this_slot();
  // Asks for its own redraw on every call, as the live picture and the blinking letter change
  // without any event.
  def->pixel_redraw += gui_redraw_frames;
  const int32_t cell = s.current_cell;
  const avi_clip* c = deck_clip();
  if (cell < 0 || cell >= AVIPLAY_CELLS || !c || !s.live.pixels) return;
  // Two corners are kept: aviplay_cell_hit needs cx without the row shift, the drawing needs sx
  // with it. For cell 12 they are x + 72 and x + 79.
  const int32_t cx = x + (cell % 10) * CELL_W, cy = y + (cell / 10) * CELL_H;
  const int32_t sx = cx + AVI_ROW_SHIFT[cell / 10];
  gui_blit(sx, cy, CELL_W, CELL_H, &s.live, 0, 0);
  if (aviplay_cell_hit(cell, cx, cy)) cell_outline(sx, cy);
  // The letter shows for the first 500 of every 1000 clock units since the cell became current, so
  // it starts visible.
  cell_marks(*c, cell, sx, cy, (int64_t(rec_clock_load()) - s.cell_time) % 1000 < 500);
}

// ---- building and releasing ---------------------------------------------------------

void aviplay_panel_create(source_call* rec) {
  aviplay_panel_reset();
  // Frees what an earlier create left before allocating again.
  previews_free();
  panel_previews_alloc(&aviplay_panel.previews);
  aviplay_panel.previews_made = 1;
  // Skins already loaded are kept, so thumbnails that share the corrupt picture stay valid when
  // the panel is created again.
  for (int32_t k = 0; k < AVIPLAY_SKINS; ++k)
    if (!aviplay_panel.skin[k].pixels) load_picture(SKIN_FILES[k], skin(k), -1, -1);
  const picture& corrupt = aviplay_panel.skin[AVIPLAY_SKIN_CORRUPT];
  // The assignment copies the struct but not the pixels, so these thumbnails must not free them;
  // aviplay_thumb_shared tells them apart.
  if (corrupt.pixels)
    for (int32_t i = 0; i < avi_clip_count; ++i)
      if (avi_clip_table[i].failed && !avi_clip_table[i].thumbnail.pixels) avi_clip_table[i].thumbnail = corrupt;
  for (aviplay_panel_slot& s : aviplay_panel.slot) {
    release_picture(&s.timecode);
    release_picture(&s.live);
    gfx_picture_alloc8(&s.timecode, TIMECODE_W, TIMECODE_H);
    gfx_picture_alloc32(&s.live, CELL_W, CELL_H);
  }
  // The old pointer may refer to a preview freed above; the next update sets it again.
  preview_def.pic = nullptr;
  // The artwork can only be attached here, after the skins are loaded, and before the windows are
  // built from the definitions.
  transport_def.head.artwork = skin(AVIPLAY_SKIN_BUTTONS);
  units_def.head.artwork = skin(AVIPLAY_SKIN_BANKS);
  panel_pair_build(rec, &aviplay_panel.panel, "AVIPLAY", aviplay_rows);
}

void aviplay_panel_release() {
  // The windows go first, since their widgets refer to the pictures freed below.
  panel_release(&aviplay_panel.panel);
  previews_free();
  for (aviplay_panel_slot& s : aviplay_panel.slot) {
    release_picture(&s.timecode);
    release_picture(&s.live);
  }
  for (picture& p : aviplay_panel.skin) release_picture(&p);
  // Assigning a new vector gives the memory back, which clear would not do.
  aviplay_panel.spare = std::vector<uint32_t>();
  aviplay_panel_reset();
}

void aviplay_preview_take(uint8_t deck, const uint32_t* frame) {
  // Other decks are turned away, so sampling costs nothing for a deck that no panel is showing in
  // this pass.
  if (!gui_active || !aviplay_panel.previews_made || deck > 3 || deck != panel_shown_deck()) return;
  picture& p = aviplay_panel.previews.pic[deck];
  if (!p.pixels) return;
  gfx_thumb80x60(reinterpret_cast<uint32_t*>(p.pixels), frame);
  // Tells aviplay_preview_update that it need not render the deck a second time.
  aviplay_panel.previews.done[deck] = 1;
}

bool aviplay_thumb_shared(const picture* thumb) {
  // Compares addresses, not contents; the first test keeps two empty pictures from counting as
  // shared.
  return thumb->pixels && thumb->pixels == aviplay_panel.skin[AVIPLAY_SKIN_CORRUPT].pixels;
}
