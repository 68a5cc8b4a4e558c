// The panel pass, the state hooks around every pass over a side, and the
// choice of the deck a side shows.
#include <cstring>

#include "core/base/log.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/windows/pfx_windows.h"
#include "gui/windows/sources_windows.h"

// The side that the running pass or handler works on. The panel hooks and the deck selection set
// it, and shared callbacks read it instead of taking a side argument.
int32_t gui_side;
// 0..3 are the source decks, 4 the first side's tool and 5 the second side's.
int32_t side_deck[SIDES];
uint8_t gui_lock;
picture deck_tabs_art;
sources_side sources_sides[SIDES];

namespace {

constexpr uint32_t SIDE_BG[DECK_SLOTS] = {0xC00000, 0x008000, 0x0000C0, 0x808080, 0xFFA800, 0xFFA800};
constexpr uint8_t SIDES_SCAN_F1 = 0x3B;

// The tab rectangles of the tab picture, one per deck and the side's tool.
constexpr image_tab_item TAB_ITEMS[SIDE_TABS] = {
    {0, 0, 60, 7, "^HELP^"},    {65, 0, 125, 7, "^HELP^"},  {130, 0, 190, 7, "^HELP^"},
    {195, 0, 244, 7, "^HELP^"}, {255, 0, 283, 7, "^HELP^"},
};

// Runs at static initialisation, before the tab picture is loaded, so it stores the picture's
// address and not its contents.
wt_image_tabs_of<SIDE_TABS> tabs_of(void (*on_select)(int32_t)) {
  wt_image_tabs_of<SIDE_TABS> t{};
  t.head = wt_image_tabs_def{SIDE_TABS, 0, 0, &deck_tabs_art, 8, 0, on_select, -1};
  for (int32_t i = 0; i < SIDE_TABS; i++) t.items[i] = TAB_ITEMS[i];
  return t;
}

// Moves the tab without calling on_select, so the select functions can use it without calling
// themselves again.
void tab_show(int32_t side, int32_t index) {
  deck_tabs[side].head.selected = index;
  deck_tabs[side].head.redraw = gui_redraw_frames;
}

void panel_load(int32_t side) {
  gui_side = side;
  slot_state_save_default(side_deck[side]);
}
void panel_store(int32_t side) {
  gui_side = side;
  slot_state_load_default(side_deck[side]);
}

// The deck keys' choice for one side; the first side also links to the
// post-effect windows.
void key_choice(int32_t side, int32_t deck) {
  // A key for the tab already selected changes nothing, not even gui_side.
  if (deck == deck_tabs[side].head.selected) return;
  gui_side = side;
  side_deck[side] = deck;
  sources_show_side();
  if (side == 0 && gui_lock) pfx_select_deck(deck + 4);
  tab_show(side, deck);
}

}  // namespace

wt_image_tabs_of<SIDE_TABS> deck_tabs[SIDES] = {tabs_of(sources_select_deck), tabs_of(sources_select_deck2)};
wt_toggle_def gui_lock_def{&gui_lock, -1, "lock~166~#05#~160~~161~", "^HELP^", "lock~166~#01#~162~~163~", "^HELP^"};
wt_keys_def sources_deck_keys_def{sources_deck_keys, 0};

void sources_gui_build() {
  for (source_row* row = source_rows; row->entry; row++) {
    if (row->state == SOURCE_OFF) continue;
    source_call rec;
    // Nulled first, so an entry that builds no panel leaves null, which source_name_text answers
    // with the EFFECT NO GUI window.
    rec.panel = rec.panel2 = nullptr;
    row->entry(MSG_BUILD_GUI, &rec);
    if (rec.panel) gui_window_hooks(rec.panel, panel_load_deck, panel_store_deck);
    if (rec.panel2) gui_window_hooks(rec.panel2, panel_load_deck2, panel_store_deck2);
    row->panel = rec.panel;
    row->panel2 = rec.panel2;
  }
}

void panel_load_deck() { panel_load(0); }
void panel_store_deck() { panel_store(0); }
void panel_load_deck2() { panel_load(1); }
void panel_store_deck2() { panel_store(1); }

void sources_show_side() {
  const int32_t side = gui_side & 1;
  sources_side& s = sources_sides[side];
  const int32_t deck = side_deck[side];
  if (deck < 0 || deck >= DECK_SLOTS) return;
  // The background follows the deck even before the side's windows are built.
  gui_set_bg(7, SIDE_BG[deck]);
  if (!s.built) return;
  // Decks 4 and 5, the two tools, share the fifth window.
  gui_window* shown = &s.decks[deck < 4 ? deck : 4];
  for (gui_window& w : s.decks)
    if (&w != shown) gui_window_hide(&w);
  gui_window_show(shown);
}

void sources_select_deck(int32_t d) {
  // Only the tabs (0..4) and the linked post-effect selection (5..9) call.
  if (d < 0 || d > 9) return;
  // A linked 7 becomes deck 2. It did not come from the tabs, so the tab has to be moved here.
  const bool linked = d >= 5;
  if (linked) {
    log_line("dont get it");
    d -= 5;
    tab_show(0, d);
  }
  gui_side = 0;
  side_deck[0] = d;
  sources_show_side();
  // A linked call is not passed back, or the two selections would keep calling each other. The
  // tool tab has no linked partner.
  if (gui_lock && !linked && d < 4) pfx_select_deck(d + 4);
}

void sources_select_deck2(int32_t d) {
  if (d < 0 || d > 9) return;
  if (d >= 5) {
    log_line("dont get it");
    d -= 5;
    tab_show(1, d);
  }
  gui_side = 1;
  // Tab 4 of the second side stands for deck 5, its own tool slot.
  side_deck[1] = d == 4 ? 5 : d;
  sources_show_side();
}

void sources_deck_keys() {
  if (gui_in.event != 1 || !gui_in.alt) return;
  if (gui_in.scan < SIDES_SCAN_F1 || gui_in.scan > SIDES_SCAN_F1 + 3) return;
  const int32_t deck = gui_in.scan - SIDES_SCAN_F1;
  // F1 to F4 give decks 0 to 3: scan code 0x3D - 0x3B is 2. Ctrl means the second side, but
  // without a second column the key goes to the first.
  key_choice(gui_in.ctrl && gui_second_column ? 1 : 0, deck);
}
