/*
 * Draws and steers the main screen around a 640 x 480 preview. A tab click or a Shift+F-key sets
 * view_mode through page_view_modes and asks for the frame to be redrawn in that mode's colour.
 * The pointer markers map each channel's position from output pixels to the preview or the deck
 * column, using a letter-box size that is worked out once and kept in mscr. main_windows_show
 * brings all windows back in a fixed order, with the full pages after the panels they cover.
 */
#include "gui/windows/main_screen.h"

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/config/engine_settings.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/input/pointer.h"
#include "core/input/winmsg.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/windows/mixer_windows.h"
#include "gui/windows/pfx_windows.h"
#include "gui/windows/presets.h"
#include "gui/windows/sources_windows.h"
#include "gui/windows/timeline_windows.h"
#include "mixer/control/hotkeys.h"

gui_window upbar_window;
gui_window infoview_window;
gui_window menu_window;
gui_window structure_window;
gui_window about_window;
uint8_t gui_timeline_shown;

main_screen_block mscr;

// Indexed by tab, giving the view mode: tab 1 shows mode 7, the four-way view, and tab 4 shows
// mode 1. The order must match the tab items below.
const int32_t page_view_modes[VIEW_PAGES] = {0, 7, 5, 6, 1, 2, 3, 4, 8};

namespace {

struct rgb3 {
  uint8_t c[3];
};
// Frame colour of each view mode; 7 is the four-way view, drawn in the
// colours of 1..4 together.
constexpr rgb3 MODE_COLOURS[9] = {{{255, 255, 255}}, {{192, 0, 0}},   {{0, 128, 0}},
                                  {{0, 0, 192}},     {{255, 255, 255}}, {{192, 128, 0}},
                                  {{128, 128, 128}}, {{0, 0, 0}},       {{255, 168, 0}}};

// Quarter-size picture offsets of channels 0..5 in the four-way view.
constexpr int32_t QUAD_X[6] = {320, 320, 320, 0, 0, 320};
// Read together with QUAD_X: channel 4 is top left, 5 top right, 3 bottom left, and 0, 1 and 2
// share the bottom right quarter.
constexpr int32_t QUAD_Y[6] = {240, 240, 240, 240, 0, 0};

constexpr uint8_t SCAN_F1 = 0x3B;
constexpr uint8_t SCAN_F8 = 0x42;
constexpr uint8_t SCAN_F12 = 0x58;

wt_image_tabs_of<VIEW_PAGES> page_tabs_of() {
  constexpr image_tab_item ITEMS[VIEW_PAGES] = {
      {0, 0, 51, 8, "^HELP^"},    {56, 0, 108, 8, "^HELP^"},  {113, 0, 159, 8, "^HELP^"},
      {164, 0, 210, 8, "^HELP^"}, {215, 0, 279, 8, "^HELP^"}, {284, 0, 348, 8, "^HELP^"},
      {353, 0, 417, 8, "^HELP^"}, {422, 0, 475, 8, "^HELP^"}, {480, 0, 518, 8, "^HELP^"},
  };
  wt_image_tabs_of<VIEW_PAGES> t{};
  t.head = wt_image_tabs_def{VIEW_PAGES, 3, 3, &mscr.page_tabs, 9, 0, view_page_select, -1};
  for (int i = 0; i < VIEW_PAGES; i++) t.items[i] = ITEMS[i];
  return t;
}

void page_show(int32_t page) {
  view_mode = static_cast<uint8_t>(page_view_modes[page]);
  // Makes the next frame draw skip the page strip, as only the lines change colour. The draw
  // clears the flag again, so it holds for one drawing.
  mscr.frame_strip_hold = 1;
  preview_frame_def.pixel_redraw = gui_redraw_frames;
}

// Markers are 11 pixels wide and lie side by side in the strip. Callers subtract 5 from the
// position to put the middle of the marker on it.
void marker_draw(int32_t c, int32_t x, int32_t y) {
  gui_blit_keyed(x, y, 11, mscr.marker_strip.height, &mscr.marker_strip, 11 * c, 0, 0);
}

bool any_page_open() { return menu_open || structure_open || about_open; }

}  // namespace

wt_custom_def preview_frame_def{-1, preview_frame_draw, nullptr, nullptr, -1};
wt_image_tabs_of<VIEW_PAGES> view_page_tabs = page_tabs_of();
wt_keys_def view_page_keys_def{view_page_keys, 0};
wt_custom_def preview_pointers_def{-1, preview_pointers_draw, nullptr, preview_pointer_click, -1};
wt_hook_def preview_pointers_hook_def{2, preview_pointers_hook};

int32_t preview_height() {
  // Computed once and kept until main_screen_reset, so a new frame size counts only after that. A
  // 1280 x 640 frame has aspect 2, giving height 320 and top row 80.
  if (!mscr.preview_known) {
    const float aspect = static_cast<float>(gfx_frame_width) / static_cast<float>(gfx_frame_height);
    mscr.preview_h = static_cast<int32_t>(640.0f / aspect);
    mscr.preview_top = (480 - mscr.preview_h) >> 1;
    mscr.preview_known = 1;
  }
  return mscr.preview_h;
}

int32_t preview_top_row() {
  preview_height();
  return mscr.preview_top;
}

void preview_frame_draw(int32_t x, int32_t y, wt_custom_def*) {
  if (!mscr.frame_strip_hold && mscr.page_strip.pixels)
    gui_blit(0, y + 488, mscr.page_strip.width, mscr.page_strip.height, &mscr.page_strip, 0, 0);
  if (view_mode == 7) {
    const uint8_t* c1 = MODE_COLOURS[1].c;
    const uint8_t* c2 = MODE_COLOURS[2].c;
    const uint8_t* c3 = MODE_COLOURS[3].c;
    const uint8_t* c4 = MODE_COLOURS[4].c;
    // Each border line is drawn twice in steps of 2, the second time starting one pixel later, so
    // that two mode colours alternate along it.
    gui_line_dotted(x + 641, y, x + 641, y + 481, 2, c2);
    gui_line_dotted(x + 641, y + 1, x + 641, y + 481, 2, c1);
    gui_line_dotted(x + 642, y, x + 642, y + 481, 2, c3);
    gui_line_dotted(x + 642, y + 1, x + 642, y + 481, 2, c4);
    gui_line_dotted(x, y + 481, x + 640, y + 481, 2, c2);
    gui_line_dotted(x + 1, y + 481, x + 640, y + 481, 2, c3);
    gui_line_dotted(x, y + 482, x + 642, y + 482, 2, c1);
    gui_line_dotted(x + 1, y + 482, x + 642, y + 482, 2, c4);
  } else {
    // The colour table ends at mode 8; a higher mode is drawn black instead of reading past it.
    const uint8_t* c = view_mode <= 8 ? MODE_COLOURS[view_mode].c : BLACK;
    gui_line(x + 641, y, x + 641, y + 481, c);
    gui_line(x + 642, y, x + 642, y + 481, c);
    gui_line(x, y + 481, x + 640, y + 481, c);
    gui_line(x, y + 482, x + 642, y + 482, c);
  }
  mscr.frame_strip_hold = 0;
}

void view_page_select(int32_t tab) {
  // An index outside the tabs keeps the current view, but the frame is still redrawn.
  if (tab >= 0 && tab < VIEW_PAGES) view_mode = static_cast<uint8_t>(page_view_modes[tab]);
  mscr.frame_strip_hold = 1;
  preview_frame_def.pixel_redraw = gui_redraw_frames;
}

void view_page_keys() {
  if (gui_in.event != 1 || !gui_in.shift) return;
  const uint8_t scan = gui_in.scan;
  // F1 to F8 choose pages 0 to 7, so the ninth page can be reached only by its tab. Pressing the
  // key of the selected page changes nothing.
  if (scan >= SCAN_F1 && scan <= SCAN_F8) {
    const int32_t page = scan - SCAN_F1;
    if (page == view_page_tabs.head.selected) return;
    view_page_tabs.head.selected = page;
    page_show(page);
    view_page_tabs.head.redraw = gui_redraw_frames;
  } else if (scan == SCAN_F12) {
    hotkeys_state.gui_hidden ^= 1;
    // Coming back from hidden needs a full repaint, which gui_frame_compose carries out while this
    // counter is not zero.
    if (!hotkeys_state.gui_hidden) gui_repaint_frames = static_cast<uint8_t>(gui_redraw_frames);
  }
}

void preview_pointers_draw(int32_t, int32_t, wt_custom_def* def) {
  // The size test also guards the divisions below and keeps preview_height from storing a result
  // taken from an empty frame.
  if (!mscr.marker_strip.pixels || gfx_frame_width <= 0 || gfx_frame_height <= 0) return;
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  const int32_t ph = preview_height(), top = preview_top_row();
  if ((pointer_region == 2 || pointer_capture > 9) && all_decks) {
    // The deck column is 160 wide with 120 rows a channel, channel 6 at the top and channel 3 from
    // row 360. At half of a 1920 wide frame x is 960 * 160 / 1920 - 5 = 75.
    for (int32_t c = 3; c <= 6; c++)
      marker_draw(c, input.chan_x[c] * 160 / W - 5,
                  top / 4 + 715 + (ph / 4) * input.chan_y[c] / H - 360 - 120 * (c - 3));
  }
  const int32_t view = view_channel();
  // A capture value of 10 or more stands for channel + 10, so a drag begun in the deck column also
  // moves the marker in the preview when that channel is the one viewed.
  if (pointer_region == 1 || (pointer_region == 2 && view + 10 == pointer_capture)) {
    const int32_t ox = 160 * gui_shift;
    // Markers near the edge must not spill over the neighbouring panels, so drawing is clipped to
    // the preview and the full clip is put back afterwards.
    gui_clip = {ox, 0, ox + 639, 479};
    // For -1 all six channels are drawn at half scale, each moved to its quarter of the preview.
    if (view == -1) {
      for (int32_t c = 0; c < 6; c++)
        marker_draw(c, ox + QUAD_X[c] - 5 + (input.chan_x[c] * 640 / W) / 2,
                    top / 2 + QUAD_Y[c] - 5 + (ph * input.chan_y[c] / H) / 2);
    } else if (view >= 0 && view < INPUT_CHANNELS) {
      marker_draw(view, ox - 5 + input.chan_x[view] * 640 / W, top - 5 + ph * input.chan_y[view] / H);
    }
    gui_clip = {0, 0, gui_width - 1, gui_height - 1};
    // Asks for its own next drawing, so the markers keep following while the pointer stays here.
    def->pixel_redraw = gui_redraw_frames;
  }
}

void preview_pointer_click(int32_t, int32_t, wt_custom_def* def) {
  const int32_t ox = 160 * gui_shift;
  if (gui_hit(ox, 0, ox + 639, 479) && !any_page_open()) {
    def->pixel_redraw = gui_redraw_frames;
    gui_capture = gui_in.left_click || gui_in.right_click ? 1 : 0;
  } else if (gui_capture && !gui_in.left && !gui_in.right) {
    gui_capture = 0;
  }
}

void preview_pointers_hook(uint32_t bit) {
  if (bit == 2 && pointer_region != 0) preview_pointers_def.pixel_redraw = gui_redraw_frames;
}

void main_screen_pictures_load() {
  const struct {
    const char* name;
    picture* pic;
  } files[] = {{"lumenvortex\\gui\\wmain_pages.tga", &mscr.page_strip},
               {"lumenvortex\\gui\\wmain_tabs.tga", &mscr.page_tabs},
               {"lumenvortex\\gui\\wmain_markers.tga", &mscr.marker_strip}};
  for (const auto& f : files) {
    // Frees what an earlier call loaded, so the pictures can be loaded again without a leak.
    if (f.pic->pixels) free_loaded(f.pic);
    if (load_picture(f.name, f.pic, -1, -1) != 0) *f.pic = picture{};
  }
}

void main_windows_show() {
  side_source[0] = side_source[1] = -30584;
  gui_window_show(&mixer_all_window);
  gui_window_show(&upbar_window);
  if (gui_second_column) gui_window_show(&pst.window);
  if (gui_timeline_shown) gui_window_show(&tlw.window);
  gui_window_show(&infoview_window);
  if (menu_open) gui_window_show(&menu_window);
  if (structure_open) gui_window_show(&structure_window);
  if (about_open) gui_window_show(&about_window);
  if (gui_fx_deck >= 0 && gui_fx_deck < 4) gui_window_show(&pfxw.decks[gui_fx_deck]);
  for (int32_t side = 0; side < SIDES; side++) {
    const sources_side& s = sources_sides[side];
    const int32_t deck = side_deck[side];
    // Decks 0 to 3 have a window each and all higher ones share the fifth: deck 2 uses index 2,
    // deck 6 uses index 4.
    if (s.built && deck >= 0 && deck < DECK_SLOTS) gui_window_show(&sources_sides[side].decks[deck < 4 ? deck : 4]);
  }
}

void main_screen_reset() {
  for (picture* p : {&mscr.page_strip, &mscr.page_tabs, &mscr.marker_strip})
    if (p->pixels) free_loaded(p);
  // Follows the frees, since it overwrites the picture pointers. It also clears preview_known, so
  // the letter-box is computed anew.
  mscr = main_screen_block{};
  view_page_tabs = page_tabs_of();
  preview_frame_def.pixel_redraw = preview_pointers_def.pixel_redraw = -1;
  menu_open = structure_open = about_open = 0;
  gui_timeline_shown = 0;
}
