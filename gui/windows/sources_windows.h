#pragma once
// The GUI's two sides of source windows. Every registry row may build a
// panel for each side with message 11; a side shows one deck at a time in
// its own window ("SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M" or "TOOL"),
// with the list of loaded sources or tools, the deck's title, name, speed
// and requests, and the panel of the deck's source embedded below. While a
// side's windows or panels run, the shown deck's private state sits in its
// source's template state, so one panel serves every deck holding the
// source.
#include <cstdint>

#include "gfx/picture.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"

constexpr int SIDES = 2;
constexpr int SIDE_TABS = 5;
constexpr int SOURCE_LIST_MAX = 20;

// The side (0 first, 1 second) whose windows or panels run now, and the deck
// each side shows: 0 down, 1 up, 2 right, 3 master, 4 tool (side 0), 5 tool2
// (side 1).
extern int32_t gui_side;
extern int32_t side_deck[SIDES];
// A deck chosen in the first side is chosen in the post-effect windows too,
// and the reverse.
extern uint8_t gui_lock;

// The deck tab strips of the two sides, the lock switch and the deck keys:
// definitions that no window of this build places.
extern wt_image_tabs_of<SIDE_TABS> deck_tabs[SIDES];
extern wt_toggle_def gui_lock_def;
extern wt_keys_def sources_deck_keys_def;
// Loaded by the first sources_windows_create; the tabs cut it.
extern picture deck_tabs_art;

// The registry indices listed by the last build, each ended by -1.
extern int32_t source_list[SOURCE_LIST_MAX + 1];
extern int32_t tool_list[SOURCE_LIST_MAX + 1];

// The definitions of one side's windows, in the order they are added.
struct sources_side_defs {
  wt_custom_def frame;
  wt_radio_of<SOURCE_LIST_MAX> sources;
  wt_radio_of<SOURCE_LIST_MAX> tools;
  wt_text_line_def title;
  wt_label_def bullet;
  wt_text_line_def name;
  wt_text_menu_of<2> none_init;
  wt_int_cb_def speed;
  wt_choice_of<2> drs;
  wt_label_def arrows_top, arrows_mid;
  wt_text_menu_of<3> requests;
  wt_cycle_of<4> from, to;
  wt_toggle_def with_master, with_fx;
  wt_window_def panel;
  wt_custom_def border;
  wt_custom_def none_cross, nogui_cross;
};

constexpr int SIDE_DECK_WINDOWS = 5;  // SOURCE 1, 2, 3, M, then TOOL
struct sources_side {
  gui_window decks[SIDE_DECK_WINDOWS];
  gui_window none;   // "NONE": an empty deck
  gui_window nogui;  // "EFFECT NO GUI": a source without a panel
  gui_window* side_panel;
  char side_name_text[32];
  uint8_t built;
  sources_side_defs defs;
};
extern sources_side sources_sides[SIDES];

// Message 11 to every loaded row; each panel returned gets the hooks of its
// side, and the row keeps both replies.
void sources_gui_build();
// Pre- and post-hooks of the sides' panels: the shown deck's private state
// over its source's template state, and back.
void panel_load_deck();
void panel_store_deck();
void panel_load_deck2();
void panel_store_deck2();

// Deck selection of side 0 (d 0..4; 5..9 from the post-effect windows'
// linked selection) and of side 1 (d 0..4, 4 being its tool deck 5).
void sources_select_deck(int32_t d);
void sources_select_deck2(int32_t d);
// Palette entry 7 and the window of the deck gui_side shows.
void sources_show_side();
// Alt+F1..F4 choose decks 0..3 in side 0; with Ctrl while the second column
// is shown, in side 1.
void sources_deck_keys();

// Builds one side's windows after the panel pass.
void sources_windows_create(int32_t side);

// The windows' callbacks, on the deck side_deck[gui_side].
void source_list_set(int32_t i);
void tool_list_set(int32_t i);
void source_none_init(int32_t i);
void deck_request_click(int32_t i);
void deck_request_click2(int32_t i);
const char* source_title_text(uintptr_t, uint8_t*);
const char* source_name_text(uintptr_t, uint8_t*);

// Releases both sides' windows and the tab picture and returns every value
// here to its start (tests).
void sources_windows_reset();
