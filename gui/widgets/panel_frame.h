#pragma once
// The source panels: the standard frame every panel starts with, the panel
// builders and the widget definitions the panels fill.
//
// The standard frame is one wt_custom widget at cell (0, 0) of the panel
// window whose callbacks are these two. The pixel callback blacks out the
// 374 x 187 pixels behind the panel, the cell callback clears the panel's
// 45 x 22 cells. Sources do not place it themselves: the panel builders
// below add it.
#include <cstdint>

#include "core/decks/source.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"

constexpr int32_t PANEL_COLUMNS = 45;  // cells right of the frame's column
constexpr int32_t PANEL_ROWS = 22;

// Fills black the 374 x 187 pixels whose top-left corner is (x + 1, y - 4),
// (x, y) being the widget's pixel position.
void gui_panel_backdrop(int32_t x, int32_t y, wt_custom_def* def);
// Clears the 45 x 22 cells whose top-left cell is (col + 1, row).
void gui_panel_clear(int32_t col, int32_t row, wt_custom_def* def);

// A fresh frame definition with both callbacks.
inline wt_custom_def gui_panel_frame() { return wt_custom_def{0, gui_panel_backdrop, gui_panel_clear, nullptr, 0}; }

// How a source (or a tool) builds its panel on message 11:
//  - its module state holds a source_panel and the widget definitions of the
//    panel (widget records of gui/widgets/widgets.h), each bound to a field
//    of the source's template state, never to a slot state: before the GUI
//    handles a panel it copies the slot state of the deck shown there into
//    the template, and copies it back after;
//  - a placement table lists the widgets ({type, cell x, cell y, &def}, ended
//    by {GUI_PLACEMENT_END}); cells lie in columns 0..45 and rows 0..21. The
//    standard frame (gui_panel_backdrop, gui_panel_clear) is not listed: the
//    builder puts it first, at (0, 0);
//  - a bound that depends on loaded data (a picture number up to count - 1)
//    is written into its definition before the build: the layout and the
//    clones take the definitions as they are then;
//  - on message 11 it calls panel_pair_build(rec, &panel, "TITLE", rows),
//    which builds two windows from the same definitions, each laid out and
//    cloned (each owns private copies, so a change in one leaves the other),
//    and reports them in rec->panel and rec->panel2. A source with one window
//    calls panel_single_build instead, which leaves rec->panel2 as it was;
//  - its module reset calls panel_release, which frees both windows with the
//    pictures their widgets hold (do it while the widget types are still
//    registered).
// Building again releases the windows built before.
struct source_panel {
  gui_window win[2];
  wt_custom_def frame;  // the standard frame's definition
};

void panel_pair_build(source_call* rec, source_panel* panel, const char* title, const gui_placement* rows);
// One window, laid out, cloned when clone is set, reported in rec->panel.
void panel_single_build(source_call* rec, source_panel* panel, const char* title, const gui_placement* rows,
                        bool clone);
void panel_release(source_panel* panel);

// Definitions as the panels fill them. A bar's style word holds its width
// and height in cells, low byte first: 2052 is a 4 x 8 vertical bar, 2053
// 5 x 8, 2050 2 x 8, 1027 3 x 4.
inline wt_bar_def panel_bar(const char* label, int32_t style, int32_t min, int32_t max, int32_t* field) {
  return wt_bar_def{0, label, uint8_t(style), uint8_t(style >> 8), min, max, field, -1, "", 0, nullptr, {}, 0};
}
inline wt_int_def panel_int(const char* label, int32_t min, int32_t max, int32_t* field) {
  return wt_int_def{label, min, max, field, -1, "^HELP^", -1};
}
// A pad of w x h pixels over x and y; the right button puts (x0, y0).
inline wt_xy_def panel_pad(int32_t w, int32_t h, int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max,
                           int32_t x0, int32_t y0, int32_t* x, int32_t* y, void (*backdrop)(wt_xy_def*) = nullptr) {
  return wt_xy_def{w, h, x_min, x_max, y_min, y_max, x0, y0, x, y, -1, -1, "^HELP^", backdrop, 0, {}};
}
// A pad backdrop: grey 128 along the middle column and the middle row
// (column and row 32 of a 65 x 65 pad).
void panel_pad_cross(wt_xy_def* pad);
// off and on: the labels shown while the byte is 0 and while it is not.
inline wt_toggle_def panel_toggle(uint8_t* field, const char* off, const char* on) {
  return wt_toggle_def{field, -1, off, "^HELP^", on, "^HELP^"};
}
// The "prev" (item 0) and "next" (item 1) of a picture menu over list
// entries: prev gives index - 1, or count - 1 below 0; next gives
// (index + 1) modulo count. Nothing while the list is empty.
void panel_list_step(int32_t* index, int32_t item, int32_t count);
// The menu of "prev" and "next", five cells apart; on_click gets the item.
inline wt_text_menu_of<2> panel_prev_next(void (*on_click)(int32_t item)) {
  return wt_text_menu_of<2>{{2, on_click}, {{0, 0, "prev", "^HELP^"}, {5, 0, "next", "^HELP^"}}};
}
