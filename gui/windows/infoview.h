#pragma once
// The "INFOVIEW" window in the master panel's free corner: five tabs showing
// one at a time a colour histogram of the output, a blank page, the latest
// event records, the latest log lines and the MIDI controller monitor. Its
// hook redraws a page only when the page's source has changed.
#include <cstdint>

#include "gfx/picture.h"
#include "gui/widgets/widgets.h"

constexpr int INFOVIEW_TABS = 5;
constexpr int INFOVIEW_PAGE_W = 152, INFOVIEW_TEXT_H = 35, INFOVIEW_HIST_H = 42;
constexpr int INFOVIEW_RAMP = 148;    // histogram columns shown
constexpr int INFOVIEW_BAR_ROWS = 34;  // bar heights 0..33, display rows 0..33
constexpr intptr_t INFOVIEW_STAMP_NONE = -1;

struct infoview_block {
  int32_t tab;             // the tab shown, 0..4
  intptr_t shown_stamp;    // the shown page's source at its last drawing; -1 forces a redraw
  int32_t log_scroll;      // log lines back from the newest, never below 0
  picture text_page;       // 8-bit
  picture hist_page;       // 32-bit
  picture tabs_art;        // "winfoview_sel.tga"
  int32_t histogram[768];  // blue, green, red bins of the output
  wt_hook_def hook_def;
  wt_custom_def frame_def, page_def;
  wt_image_tabs_of<INFOVIEW_TABS> tabs;
};
extern infoview_block infoview;

// Entry c: the histogram bin shown in pixel column c, c x 255 / 147.
extern int32_t infoview_ramp[INFOVIEW_RAMP];
// The brightness of display row m (0 top) of a bar v high: [m][v].
extern uint8_t infoview_bar_shade[INFOVIEW_BAR_ROWS][INFOVIEW_BAR_ROWS];

void infoview_window_create();
// Fills infoview_ramp and infoview_bar_shade.
void infoview_tables_fill();
void infoview_tab_select(int32_t tab);
void infoview_hook(uint32_t bit);
void infoview_frame_draw(int32_t x, int32_t y, wt_custom_def* def);
void infoview_page_draw(int32_t x, int32_t y, wt_custom_def* def);
// Draws the current tab into its page (the page draw's first half).
void infoview_page_fill();

// The window and its pictures released, the state at its start.
void infoview_reset();
