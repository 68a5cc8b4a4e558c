// The GUI sides and the sources windows over a table of counting fake rows
// on a 1920 x 1080 GUI: the panel pass, the state hooks, the deck
// selection, the windows' callbacks, name line and lists, and the requests
// served by the frame tick.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/startup/services.h"
#include "core/startup/timing.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/pfx_windows.h"
#include "gui/windows/sources_windows.h"
#include "posteffects/pipeline.h"
#include "tests/core/script/script_fixture.h"
#include "tests/gui/core/gui_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/assetgen/assetgen.h"

namespace {

// Each fake row has its own entry function, which logs (row, message) in calls and answers with a
// template and panels from the arrays below. The tests fill a table with rows(), run the panel
// pass and create both sides with build(), then act through pointer events, keys or direct
// callbacks. Results are read from the call log, from byte 4 of the deck states and from the drawn
// pixels. rows() does not check its list against this limit, so a list may hold at most 48 rows.
constexpr int MAX_ROWS = 48;
// Bytes in every row's template and in every deck's state. Byte 0 of a template is the row's
// index, byte 4 is the mark that tests use to tell copies apart.
constexpr uint32_t STATE = 16;

// What row r answers to message 11: no panel, a first-side panel only, or
// one for each side.
enum panels_of : uint8_t { NO_PANEL, ONE_PANEL, TWO_PANELS };

struct fake_row {
  std::string name, short_name;
  uint8_t kind = SOURCE_KIND_SOURCE;
  uint8_t state = SOURCE_LOADED;
  panels_of panels = NO_PANEL;
};

// rows() and build() both empty this, so a test sees only the messages that its own steps cause.
std::vector<std::pair<int, int>> calls;  // (row, message)
bool panel_fields_null = true;           // every message 11 arrived with both panels null
// There is one template per row, not per deck. Decks holding the same source share it, which is
// why the panel hooks must copy state in and out.
uint8_t templ[MAX_ROWS][STATE];
// Second index 0 is the first side's panel, 1 the second side's. These outlive a test, so TearDown
// releases them.
gui_window panels[MAX_ROWS][2];
panels_of panel_kind[MAX_ROWS];
int bump_row = 0;

// The panels' one button adds 1 to byte 4 of bump_row's template.
void bump() { templ[bump_row][4]++; }
// The widget only knows a plain callback without arguments, so bump finds its row through
// bump_row.
wt_button_def bump_def{"bump", bump, "^HELP^"};

// The button's cell (2, 2) is relative to the panel. The click test adds it to the panel's screen
// position, so moving it here means changing the click there.
void build_panel(gui_window* w) {
  gui_window_create(w, "TEST", 0, 0, 0, 0);
  gui_window_add_widget(w, 2, 2, &bump_def, wt_button);
  gui_window_layout(w);
  gui_window_clone(w);
}

// Logs first, then answers. Panels are built for MSG_BUILD_GUI alone, but the template and its
// size are filled in for every message.
void handle(int r, uint8_t msg, source_call* rec) {
  calls.emplace_back(r, msg);
  if (msg == MSG_BUILD_GUI) {
    // Tested before the fields are filled below. The &= keeps a single failure until rows() sets
    // the flag to true again.
    panel_fields_null &= rec->panel == nullptr && rec->panel2 == nullptr;
    if (panel_kind[r] != NO_PANEL) {
      build_panel(&panels[r][0]);
      rec->panel = &panels[r][0];
    }
    if (panel_kind[r] == TWO_PANELS) {
      build_panel(&panels[r][1]);
      rec->panel2 = &panels[r][1];
    }
  }
  rec->default_state = templ[r];
  rec->state_size = STATE;
}

// A source_entry receives no row index, so each row needs a function of its own with the index
// compiled in.
template <int R>
void entry(uint8_t msg, source_call* rec) {
  handle(R, msg, rec);
}
// Expands to {entry<0>, entry<1>, ...}, so element i logs as row i and uses templ[i] and
// panels[i].
template <size_t... R>
constexpr std::array<source_entry, sizeof...(R)> entries_of(std::index_sequence<R...>) {
  return {entry<int(R)>...};
}
constexpr auto ENTRIES = entries_of(std::make_index_sequence<MAX_ROWS>());

class SourcesWindowsTest : public GuiTest {
 protected:
  // The default table gives each case a fixed index that the tests rely on: 0 two panels, 1 no
  // panel, 2 switched off, 3 one panel, 4 a tool.
  void SetUp() override {
    GuiTest::SetUp();
    sources_windows_reset();  // other suites' windows may have chosen decks
    decks_reset();
    records_reset();
    rec_clock_store(0);
    start(1920, 1080, nullptr, true,
          {{"lumenvortex\\gui\\wsrc_tabs.tga", assetgen_sources_tabs(), PACK_FORM_PACKED}});
    gui_widgets_register();
    // Gives every deck a zeroed buffer as large as the templates, which put() and mark_of() write
    // and read directly.
    for (deck_slot& s : deck_slots) s.state = std::calloc(1, STATE);
    swap_state = std::calloc(1, STATE);
    // Four bytes per chain are enough: the copy test marks byte 0 of chain 0 and looks for it in
    // chain 1.
    fx_chain_size = 4;
    for (void*& c : fx_chain) c = std::calloc(1, fx_chain_size);
    deck_svc.posteffects_handler = [](uint8_t, source_call*) {};
    rows({{"noise", "noise", SOURCE_KIND_SOURCE, SOURCE_LOADED, TWO_PANELS},
          {"black", "black", SOURCE_KIND_SOURCE, SOURCE_LOADED, NO_PANEL},
          {"off", "off", SOURCE_KIND_SOURCE, SOURCE_OFF, TWO_PANELS},
          {"render", "render", SOURCE_KIND_SOURCE, SOURCE_LOADED, ONE_PANEL},
          {"clipboard", "clip", SOURCE_KIND_TOOL, SOURCE_LOADED, TWO_PANELS}});
  }
  // The sides are reset before the panels they embed are released. The request block and the GUI
  // flags are globals and would otherwise carry over into the next test.
  void TearDown() override {
    sources_windows_reset();
    for (auto& p : panels)
      for (gui_window& w : p) gui_window_release(&w);
    decks_reset();
    records_reset();
    deck_request = deck_request_block{};
    pipeline_gui_dirty = 0;
    gui_second_column = 0;
    GuiTest::TearDown();
  }

  // A fresh test registry; every row's template byte 0 holds its index.
  void rows(const std::vector<fake_row>& list) {
    // The table stores c_str() pointers, so the names must live in this member copy and not in the
    // caller's list.
    table_rows = list;
    // One row more than the list, left zeroed: its null entry ends the table.
    table.assign(list.size() + 1, source_row{});
    for (size_t i = 0; i < list.size(); i++) {
      const fake_row& f = table_rows[i];
      table[i] = source_row{ENTRIES[i], f.name.c_str(), f.short_name.c_str(), f.kind, f.state,
                            nullptr, nullptr, templ[i], STATE};
      panel_kind[i] = f.panels;
      std::memset(templ[i], 0, STATE);
      templ[i][0] = uint8_t(i);
    }
    // Set after assign(), which may have moved the table's storage.
    source_rows = table.data();
    calls.clear();
    panel_fields_null = true;
  }

  // The panel pass and both sides, forgetting the calls.
  void build() {
    // The panel pass comes first because it stores in the rows the panels that the sides then
    // embed.
    sources_gui_build();
    sources_windows_create(0);
    sources_windows_create(1);
    calls.clear();
  }

  // Puts row r into deck d with byte 4 of the deck's state set to mark.
  static void put(int d, int r, uint8_t mark = 0) {
    // The mark is written after slot_put, so byte 4 ends up as mark whatever slot_put leaves in
    // the state.
    slot_put(d, r);
    static_cast<uint8_t*>(deck_slots[d].state)[4] = mark;
  }
  static uint8_t mark_of(int d) { return static_cast<uint8_t*>(deck_slots[d].state)[4]; }

  void pointer(int x, int y, int left, int left_click) { gui_pointer_event(x, y, left, left_click); }
  // A press carrying the click flag, then a release at the same point.
  void click(int x, int y) {
    pointer(x, y, 1, 1);
    pointer(x, y, 0, 0);
  }
  // Alt is held in every call. Scan codes 0x3B, 0x3C and 0x3D are F1, F2 and F3. The record is
  // filled by hand and sources_deck_keys called directly, so no GUI event is involved.
  static void key(uint8_t scan, uint8_t ctrl) {
    gui_in = gui_input_record{};
    gui_in.event = 1;
    gui_in.scan = scan;
    gui_in.alt = 1;
    gui_in.ctrl = ctrl;
    sources_deck_keys();
  }
  // Called for its effect as well as its text: producing the name line also updates the side's
  // side_panel and side_source. It leaves gui_side set to the given side.
  static const char* name_line(int side) {
    gui_side = side;
    return source_name_text(0, nullptr);
  }
  // Returns null when no window of the side is shown, and fails the test when more than one is.
  static gui_window* shown_window(int side) {
    gui_window* shown = nullptr;
    for (gui_window& w : sources_sides[side].decks)
      if (w.shown) {
        EXPECT_EQ(shown, nullptr) << "two windows shown on side " << side;
        shown = &w;
      }
    return shown;
  }

  std::vector<fake_row> table_rows;
  std::vector<source_row> table;
};

TEST_F(SourcesWindowsTest, PanelPassAsksLoadedRowsOnlyAndHooksEachSidesPanel) {
  table[0].panel = table[2].panel2 = &panels[40][0];  // stale values the pass replaces
  sources_gui_build();
  // Row 2 is off and gets no message. Row 1 is asked although it has no panel to give.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 11}, {1, 11}, {3, 11}, {4, 11}}));
  // Row 0 held a stale pointer, so this also shows that the pass sends empty fields and not the
  // row's old ones.
  EXPECT_TRUE(panel_fields_null);
  EXPECT_EQ(table[0].panel, &panels[0][0]);
  EXPECT_EQ(table[0].panel2, &panels[0][1]);
  EXPECT_EQ(table[0].panel->pre_hook, panel_load_deck);
  EXPECT_EQ(table[0].panel->post_hook, panel_store_deck);
  EXPECT_EQ(table[0].panel2->pre_hook, panel_load_deck2);
  EXPECT_EQ(table[0].panel2->post_hook, panel_store_deck2);
  EXPECT_EQ(table[1].panel, nullptr);
  EXPECT_EQ(table[1].panel2, nullptr);
  EXPECT_EQ(table[2].panel2, &panels[40][0]);  // off: not asked, kept
  EXPECT_EQ(table[3].panel, &panels[3][0]);
  EXPECT_EQ(table[3].panel2, nullptr);
}

// Decks 1 and 2 hold the same source and so share one panel and one template. With deck 2 shown,
// its 20 is loaded into the template, the button makes it 21, and the result is stored in deck 2
// alone.
TEST_F(SourcesWindowsTest, ClickOnAPanelChangesTheShownDeckOnly) {
  put(1, 0, 10);
  put(2, 0, 20);
  bump_row = 0;
  build();
  sources_select_deck(2);
  render();
  ASSERT_EQ(sources_sides[0].side_panel, &panels[0][0]);
  // The panel sits at cell (0, 10) of the window at (81, 62); its button at (2, 2).
  click(83 * 8 + 4, 74 * 8 + 4);
  EXPECT_EQ(mark_of(2), 21);
  EXPECT_EQ(mark_of(1), 10);

  // An empty deck shown: the hooks copy nothing either way.
  std::memset(templ[0] + 4, 7, 1);
  sources_select_deck(0);
  panel_load_deck();
  panel_store_deck();
  // Still 7, so the load hook copied nothing in. The deck's mark staying 0 shows that the store
  // hook copied nothing out.
  EXPECT_EQ(templ[0][4], 7);
  EXPECT_EQ(deck_slots[0].source, -1);
  EXPECT_EQ(mark_of(0), 0);
}

// Both sides' hooks work on the same template and differ in the side they select. Deck 3's 9 goes
// in, 33 goes back to deck 3, and side 0's load then replaces the 33 with deck 0's 5.
TEST_F(SourcesWindowsTest, HooksCopyTheShownDecksStateOfTheirSide) {
  put(0, 0, 5);
  put(3, 0, 9);
  side_deck[0] = 0;
  side_deck[1] = 3;
  panel_load_deck2();
  EXPECT_EQ(gui_side, 1);
  EXPECT_EQ(templ[0][4], 9);
  templ[0][4] = 33;
  panel_store_deck2();
  EXPECT_EQ(mark_of(3), 33);
  panel_load_deck();
  EXPECT_EQ(gui_side, 0);
  EXPECT_EQ(templ[0][4], 5);
}

// Each row runs one way of choosing a deck from the same starting point and checks everything the
// choice touches. Numbers from 5 up mean linked tabs: 7 gives deck 2 and 6 gives deck 1. Number 4
// is the tool deck, which is deck 4 on side 0 and deck 5 on side 1.
TEST_F(SourcesWindowsTest, DeckSelection) {
  put(0, 0, 1);
  put(1, 1, 2);
  build();
  struct row {
    const char* name;
    void (*act)();
    uint8_t lock;
    int side, deck, tab;  // tab -1: not set by the call
    uint32_t bg;
    std::vector<std::string> chain;  // the post-effect selector's calls
    bool logged;
  };
  // The post-effect chain follows only when the lock is on and side 0 picks a source deck
  // directly: chain 0 is put back, then the new deck's chain is fetched. Tool decks, side 1 and
  // linked choices leave it alone.
  const row rows_[] = {
      {"select 7 linked", [] { sources_select_deck(7); }, 1, 0, 2, 2, 0x0000C0, {}, true},
      {"select 1 locked", [] { sources_select_deck(1); }, 1, 0, 1, -1, 0x008000, {"put0", "get1"}, false},
      {"select 3 unlocked", [] { sources_select_deck(3); }, 0, 0, 3, -1, 0x808080, {}, false},
      {"select 4 locked", [] { sources_select_deck(4); }, 1, 0, 4, -1, 0xFFA800, {}, false},
      {"select2 4", [] { sources_select_deck2(4); }, 1, 1, 5, -1, 0xFFA800, {}, false},
      {"select2 6 linked", [] { sources_select_deck2(6); }, 1, 1, 1, 1, 0x008000, {}, true},
      {"Alt+F3", [] { key(0x3D, 0); }, 0, 0, 2, 2, 0x0000C0, {}, false},
      {"Alt+F1 locked", [] { key(0x3B, 0); }, 1, 0, 0, 0, 0xC00000, {"put0", "get0"}, false},
      {"Ctrl+Alt+F2 second column", [] {
         // Switched on for this one action. The next row sends the same key without the second
         // column and expects side 0 to take it.
         gui_second_column = 1;
         key(0x3C, 1);
         gui_second_column = 0;
       }, 0, 1, 1, 1, 0x008000, {}, false},
      {"Ctrl+Alt+F2 without it", [] { key(0x3C, 1); }, 0, 0, 1, 1, 0x008000, {}, false},
  };
  for (const row& r : rows_) {
    side_deck[0] = side_deck[1] = 0;
    // With -1 as the start value, a tab that the call did not set can be told from one set to 0.
    for (auto& t : deck_tabs) t.head.selected = -1;
    gui_lock = r.lock;
    // Chain 0 is the current one at the start of each row, hence "put0" in the expected calls.
    gui_fx_deck = 0;
    chain_calls.clear();
    log_capture cap;
    r.act();
    EXPECT_EQ(side_deck[r.side], r.deck) << r.name;
    EXPECT_EQ(side_deck[1 - r.side], 0) << r.name;
    EXPECT_EQ(gui_side, r.side) << r.name;
    EXPECT_EQ(deck_tabs[r.side].head.selected, r.tab) << r.name;
    if (r.tab >= 0) {
      EXPECT_EQ(deck_tabs[r.side].head.redraw, gui_redraw_frames) << r.name;
    }
    EXPECT_EQ(bg_palette[7], r.bg) << r.name;
    EXPECT_EQ(chain_calls, r.chain) << r.name;
    EXPECT_EQ(cap.has("dont get it"), r.logged) << r.name;
    // A side has five windows for six deck numbers: decks 4 and 5 both use window 4.
    EXPECT_EQ(shown_window(r.side), &sources_sides[r.side].decks[r.deck < 4 ? r.deck : 4]) << r.name;
  }
  // Choosing what a side shows changes no deck.
  EXPECT_EQ(deck_slots[0].source, 0);
  EXPECT_EQ(deck_slots[1].source, 1);
  EXPECT_EQ(mark_of(0), 1);
  EXPECT_EQ(mark_of(1), 2);
  // A key for the deck the strip already shows does nothing.
  side_deck[0] = 4;
  // Tab 2 is already selected while the side shows the tool deck. Had Alt+F3 acted, side_deck[0]
  // would now be 2.
  deck_tabs[0].head.selected = 2;
  key(0x3D, 0);
  EXPECT_EQ(side_deck[0], 4);
}

// Items 0, 1 and 2 are copy, swap and roll, and an accepted one sets kind to item + 1. Copy and
// swap between a deck and itself are dropped.
TEST_F(SourcesWindowsTest, CopyAndSwapNeedTwoDecksRollAlwaysGoes) {
  build();
  struct row {
    int side, item, from, to, fx;
    int kind, channel, dirty;
  };
  const row rows_[] = {
      {0, 0, 1, 1, 1, 0, 7, 0},  // same deck: nothing at all
      {0, 1, 2, 2, 1, 0, 7, 0},
      {0, 0, 0, 1, 0, 1, 0, 0},
      {1, 1, 3, 0, 1, 2, 1, 1},  // "+p": the post-effect windows redraw
      {0, 2, 2, 2, 0, 3, 0, 0},  // roll whatever the decks
      {1, 2, 1, 1, 1, 3, 1, 1},
  };
  for (const row& r : rows_) {
    deck_request = deck_request_block{};
    // 7 is no side's number, so it survives only when the click was ignored. An accepted request
    // stores the side, 0 or 1.
    deck_request.channel = 7;
    pipeline_gui_dirty = 0;
    deck_request_entry& e = deck_request.req[r.side];
    e.from = uint8_t(r.from);
    e.to = uint8_t(r.to);
    e.with_fx = uint8_t(r.fx);
    (r.side ? deck_request_click2 : deck_request_click)(r.item);
    EXPECT_EQ(e.kind, r.kind) << r.side << " " << r.item;
    EXPECT_EQ(deck_request.channel, r.channel) << r.side << " " << r.item;
    EXPECT_EQ(pipeline_gui_dirty, r.dirty) << r.side << " " << r.item;
    // The sides have separate requests, and a click on one must not start the other's.
    EXPECT_EQ(deck_request.req[1 - r.side].kind, 0);
  }
}

TEST_F(SourcesWindowsTest, TheRequestWidgetsReachTheFrameTick) {
  put(0, 0, 4);
  put(1, 1);
  put(2, 3);
  put(3, 1, 8);
  static_cast<uint8_t*>(fx_chain[0])[0] = 55;
  build();
  // Handlers that do nothing, so that frame_tick can run here without the engine behind these
  // services.
  for (auto* f : {&engine_svc.midi_input, &engine_svc.rec_mixer_changes, &engine_svc.input_reset})
    *f = [] {};
  engine_svc.triggers_check = [](uint8_t, trigger_check_fn) {};
  engine_svc.presets_tick = [](int32_t) {};
  engine_svc.mixer_frame = [](int32_t) {};

  // Copy s1 to s2 with "+p", chosen by clicks on the side's cycles and toggle.
  render();
  const int wx = 81 * 8, wy = 62 * 8;
  // "to" has to be moved first: source and target both start at deck 0, and copying a deck to
  // itself is ignored. The point is (648 + 264 + 36, 496 + 64 + 4), or (948, 564).
  click(wx + 33 * 8 + 36, wy + 8 * 8 + 4);  // "to" one step on: s2
  click(wx + 40 * 8 + 4, wy + 8 * 8 + 4);   // "+p" on
  click(wx + 26 * 8 + 12, wy + 6 * 8 + 4);  // "copy"
  EXPECT_EQ(deck_request.req[0].to, 1);
  EXPECT_EQ(deck_request.req[0].with_fx, 1);
  EXPECT_EQ(deck_request.req[0].kind, 1);
  EXPECT_EQ(pipeline_gui_dirty, 1);
  // The click only leaves a request. The copy happens in this tick, which also sets kind back to 0
  // so that it is served once.
  frame_tick();
  EXPECT_EQ(deck_request.req[0].kind, 0);
  EXPECT_EQ(deck_slots[1].source, 0);
  EXPECT_EQ(mark_of(1), 4);
  // "+p" was on, so the deck's post-effect chain was copied along with its state.
  EXPECT_EQ(static_cast<uint8_t*>(fx_chain[1])[0], 55);

  // Roll with "+sm" off: decks 0-2 turn, the master stays.
  deck_request_click(2);
  frame_tick();
  // Decks 0 to 3 held sources 0, 0, 3, 1. Each of the first three moves up by one and deck 2 wraps
  // round to deck 0, giving 3, 0, 0, 1.
  EXPECT_EQ(deck_slots[0].source, 3);
  EXPECT_EQ(deck_slots[1].source, 0);
  EXPECT_EQ(deck_slots[2].source, 0);
  EXPECT_EQ(deck_slots[3].source, 1);
  EXPECT_EQ(mark_of(3), 8);
  EXPECT_EQ(deck_request.req[0].kind, 0);
}

TEST_F(SourcesWindowsTest, ListChoicesPutRowsIntoTheShownDeck) {
  put(0, 1);
  build();
  rec_clock_store(1234);
  gui_side = 0;
  side_deck[0] = 0;
  // The argument is a position in the list, not a row. Row 2 is off and not listed, so item 2 is
  // row 3.
  source_list_set(2);  // render
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, MSG_LEAVE}, {3, MSG_ATTACH}}));
  EXPECT_EQ(deck_slots[0].source, 3);
  // The choice is recorded at the clock's 1234, with the new source's name.
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{1234, "source", "down,render", 1}}));

  calls.clear();
  side_deck[0] = 4;
  tool_list_set(0);
  // Deck 4 was empty, so there is no source to send MSG_LEAVE to. The record list stays at one
  // entry: this tool choice adds none.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{4, MSG_ATTACH}}));
  EXPECT_EQ(deck_slots[4].source, 4);
  EXPECT_EQ(list_rows().size(), 1u);

  // "init" sends the same source 7, then 1, and its template state again.
  side_deck[0] = 0;
  static_cast<uint8_t*>(deck_slots[0].state)[4] = 99;
  calls.clear();
  source_none_init(1);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3, MSG_LEAVE}, {3, MSG_ATTACH}}));
  EXPECT_EQ(deck_slots[0].source, 3);
  EXPECT_EQ(mark_of(0), 0);
  // "none" empties the deck.
  calls.clear();
  source_none_init(0);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3, MSG_LEAVE}}));
  EXPECT_EQ(deck_slots[0].source, -1);

  // The getters find the shown deck's row by its short name.
  put(1, 0);
  side_deck[0] = 1;
  // The getter returns a list position, or -1 when the shown deck is empty.
  EXPECT_EQ(sources_sides[0].defs.sources.head.get(), 0);
  side_deck[0] = 0;
  EXPECT_EQ(sources_sides[0].defs.sources.head.get(), -1);
  side_deck[1] = 5;
  put(5, 4);
  gui_side = 1;
  // The tool is row 4 of the table but item 0 of the tool list.
  EXPECT_EQ(sources_sides[1].defs.tools.head.get(), 0);
}

// The name is cut to ten letters or filled up to ten: "abcdefghijkl" loses its last two, "abc"
// gets seven fill characters. Every check of side_panel follows a call of name_line, since that
// call is what switches the panel.
TEST_F(SourcesWindowsTest, NameLineAndEmbeddedPanelFollowTheDeck) {
  rows({{"longname", "abcdefghijkl", SOURCE_KIND_SOURCE, SOURCE_LOADED, TWO_PANELS},
        {"short", "abc", SOURCE_KIND_SOURCE, SOURCE_LOADED, NO_PANEL},
        {"render", "render", SOURCE_KIND_SOURCE, SOURCE_LOADED, ONE_PANEL}});
  build();
  sources_side& s0 = sources_sides[0];
  sources_side& s1 = sources_sides[1];
  EXPECT_STREQ(name_line(0), "~151~#05#~174~none~175~    ");
  EXPECT_EQ(s0.side_panel, &s0.none);

  put(0, 0);
  EXPECT_STREQ(name_line(0), "\x97#01#ABCDEFGHIJ#00#");
  EXPECT_EQ(s0.side_panel, &panels[0][0]);
  EXPECT_EQ(s0.defs.panel.child, &panels[0][0]);
  EXPECT_EQ(side_source[0], 0);

  put(0, 1);
  EXPECT_STREQ(name_line(0), "\x97#01#ABC#00#\xA5\xA5\xA5\xA5\xA5\xA5\xA5");
  // A source without a panel gets the nogui window, while an empty deck gets none.
  EXPECT_EQ(s0.side_panel, &s0.nogui);

  side_deck[1] = 0;
  EXPECT_STREQ(name_line(1), "\x97#01#ABC#00#\xA5\xA5\xA5\xA5\xA5\xA5\xA5");
  put(0, 2);  // a one-panel source: side 1 embeds nothing
  name_line(1);
  EXPECT_EQ(s1.side_panel, nullptr);
  name_line(0);
  EXPECT_EQ(s0.side_panel, &panels[2][0]);

  slot_clear(0);
  EXPECT_STREQ(name_line(0), "~151~#05#~174~none~175~    ");
  EXPECT_EQ(s0.side_panel, &s0.none);
  EXPECT_EQ(side_source[0], -1);

  // Titles are also ten characters wide, padded with blanks for an empty deck and with code 165
  // for a filled one: "source 4" takes two, "tool" takes six.
  struct title_row {
    int deck;
    int row;  // -1 empty
    const char* text;
  };
  const title_row titles[] = {
      {0, -1, "~152~source 1  "},
      {3, 0, "~152~source 4~165~~165~"},
      {4, -1, "~152~tool      "},
      {5, 0, "~152~tool~165~~165~~165~~165~~165~~165~"},
      {6, -1, "???"},
  };
  for (const title_row& t : titles) {
    if (t.deck < DECK_SLOTS) slot_clear(t.deck);
    if (t.row >= 0) put(t.deck, t.row);
    gui_side = 0;
    side_deck[0] = t.deck;
    EXPECT_STREQ(source_title_text(0, nullptr), t.text) << t.deck;
  }
  // The last title row left side 0 on deck 6, which does not exist.
  side_deck[0] = 0;
}

// One render is enough for the side to find its source and show the panel, at row 62 + 10 = 72.
TEST_F(SourcesWindowsTest, ASideShowsItsDecksPanelAtTheFirstUpdate) {
  put(0, 0);
  build();
  render();
  sources_side& s = sources_sides[0];
  EXPECT_EQ(s.side_panel, &panels[0][0]);
  EXPECT_TRUE(panels[0][0].shown);
  EXPECT_EQ(panels[0][0].x, 81);
  EXPECT_EQ(panels[0][0].y, 72);
  EXPECT_FALSE(s.none.shown);
  // The same source found again shows the none/init menu.
  const gui_widget* menu = s.decks[0].widgets;
  while (menu && menu->def != &s.defs.none_init) menu = menu->next;
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->enabled);
}

// Of 25 sources one is off, leaving 24 for 20 places: rows 0 to 2 and 4 to 20 are listed, and 21
// to 24 appear in neither list.
TEST_F(SourcesWindowsTest, ListsTakeTwentyEachAndMixedRowsFillTheSourceListFirst) {
  std::vector<fake_row> list;
  for (int i = 0; i < 25; i++) list.push_back({"s" + std::to_string(i), "s" + std::to_string(i)});
  list[3].state = SOURCE_OFF;
  for (int i = 0; i < 3; i++)
    list.push_back({"m" + std::to_string(i), "m" + std::to_string(i),
                    uint8_t(SOURCE_KIND_SOURCE | SOURCE_KIND_TOOL)});
  list.push_back({"t", "t", SOURCE_KIND_TOOL});
  rows(list);
  build();
  const auto& src = sources_sides[0].defs.sources;
  const auto& tools = sources_sides[0].defs.tools;
  ASSERT_EQ(src.head.count, 20);
  for (int i = 0; i < 20; i++) {
    // From item 3 on the rows are shifted by the one that is off. Item 5, for example, is row 6
    // and starts the second line at x 0, y 1.
    EXPECT_EQ(source_list[i], i < 3 ? i : i + 1) << i;
    EXPECT_EQ(src.items[i].x, 9 * (i % 5)) << i;
    EXPECT_EQ(src.items[i].y, i / 5) << i;
  }
  EXPECT_EQ(source_list[20], -1);
  // The mixed rows come after the source list is full: tools then.
  ASSERT_EQ(tools.head.count, 4);
  EXPECT_EQ((std::vector<int>(tool_list, tool_list + 5)), (std::vector<int>{25, 26, 27, 28, -1}));
  EXPECT_STREQ(tools.items[3].label, "t");
  EXPECT_EQ(tools.items[3].x, 27);

  // With room, a mixed row joins the source list.
  rows({{"a", "a"}, {"m", "m", uint8_t(SOURCE_KIND_SOURCE | SOURCE_KIND_TOOL)}});
  // The windows already exist from the first build, so they are reset before being created over
  // the new table.
  sources_windows_reset();
  build();
  EXPECT_EQ(sources_sides[1].defs.sources.head.count, 2);
  EXPECT_EQ(sources_sides[1].defs.tools.head.count, 0);
  EXPECT_EQ(tool_list[0], -1);
}

TEST_F(SourcesWindowsTest, BothSidesBuildAndDrawWithNoRowsAndWithFortyFive) {
  // With 45 rows, every third is a tool, which makes 30 sources and 15 tools. The source list
  // stops at its limit of 20, and the tools all fit.
  for (int n : {0, 45}) {
    std::vector<fake_row> list;
    for (int i = 0; i < n; i++)
      list.push_back({"row" + std::to_string(i), "r" + std::to_string(i),
                      uint8_t(i % 3 == 2 ? SOURCE_KIND_TOOL : SOURCE_KIND_SOURCE), SOURCE_LOADED,
                      panels_of(i % 3)});
    sources_windows_reset();
    // Panels and the window list are emptied as well, so the second round starts from nothing, as
    // the first did.
    for (auto& p : panels)
      for (gui_window& w : p) gui_window_release(&w);
    gui_window_list_reset();
    rows(list);
    if (n) {
      put(0, 1);
      put(4, 2);
      // Row 44 is the last of the table, and 44 % 3 = 2 makes it a tool, as deck 5 needs.
      put(5, 44);
    }
    build();
    gui_second_column = 1;
    for (int d = 0; d < 5; d++) {
      sources_select_deck(d);
      sources_select_deck2(d);
      render();
      render();
    }
    EXPECT_EQ(sources_sides[0].defs.sources.head.count, n ? 20 : 0);
    EXPECT_EQ(sources_sides[0].defs.tools.head.count, n ? 15 : 0);
  }
}

TEST_F(SourcesWindowsTest, EmptyAndPanelLessDecksDrawTheirCrosses) {
  put(1, 1);  // black: no panel
  build();
  // Pixels of a colour inside the embedded panel's area.
  auto count = [this](uint32_t colour) {
    // The area is x 658 to 1007 and y 586 to 745, starting 10 pixels inside the panel's corner at
    // (648, 576).
    int n = 0;
    for (int y = 72 * 8 + 10; y < 72 * 8 + 170; y++)
      for (int x = 81 * 8 + 10; x < 81 * 8 + 360; x++) n += px(x, y) == colour;
    return n;
  };
  render();
  render();
  EXPECT_EQ(sources_sides[0].side_panel, &sources_sides[0].none);
  EXPECT_GT(count(0xC00000), 100);  // empty deck 0: the dotted cross in its colour
  // No white, so the cross for a source without a panel is not drawn here.
  EXPECT_EQ(count(0xFFFFFF), 0);
  sources_select_deck(1);
  render();
  render();
  EXPECT_EQ(sources_sides[0].side_panel, &sources_sides[0].nogui);
  EXPECT_GT(count(0xFFFFFF), 300);  // the white cross
  // 0x008000 is deck 1's colour. Its absence shows that the dotted cross of an empty deck is gone.
  EXPECT_EQ(count(0x008000), 0);
}

}  // namespace
