// The sources windows of a side: the list of loaded sources (or tools) put
// into the shown deck, the deck's title and name line, the none/init menu,
// the time speed and "drs", the copy, swap and roll requests, and the panel
// of the deck's source embedded below, or the NONE and EFFECT NO GUI
// crosses in its place.
#include <cstdio>
#include <cstring>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/base/asset.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/windows/presets.h"
#include "gui/windows/sources_windows.h"
#include "posteffects/pipeline.h"

// Row numbers of source_rows by list item, closed by -1. The extra element keeps room for the -1
// when the list is full.
int32_t source_list[SOURCE_LIST_MAX + 1] = {-1};
int32_t tool_list[SOURCE_LIST_MAX + 1] = {-1};

namespace {

constexpr const char* SIDE_DECK_TITLES[SIDE_DECK_WINDOWS] = {"SOURCE 1", "SOURCE 2", "SOURCE 3", "SOURCE M", "TOOL"};
constexpr uint8_t DECK_LINE[DECK_SLOTS][3] = {{0xC0, 0, 0},       {0, 0x80, 0},       {0, 0, 0xC0},
                                              {0xFF, 0xFF, 0xFF}, {0xFF, 0xA8, 0x00}, {0xFF, 0xA8, 0x00}};
constexpr int32_t SIDE_DECK_TILE[DECK_SLOTS] = {6, 7, 8, 9, 17, 17};
constexpr const char* NONE_NAME = "~151~#05#~174~none~175~    ";
constexpr int32_t SHORT_NAME_SHOWN = 10;
constexpr uint8_t GLYPH_NAME = 151, GLYPH_PAD = 165;

int32_t side_now() { return gui_side & 1; }
sources_side& side_block() { return sources_sides[side_now()]; }
sources_side_defs& side_defs() { return side_block().defs; }
int32_t side_deck_now() { return side_deck[side_now()]; }
bool deck_valid(int32_t d) { return d >= 0 && d < DECK_SLOTS; }
// An empty deck has a negative source. The range test comes first so that deck_slots is not read
// outside its slots.
bool deck_loaded(int32_t d) { return deck_valid(d) && deck_slots[d].source >= 0; }
// The deck's line colour and tile; a deck outside the slots draws as the
// master.
int32_t deck_look(int32_t d) { return deck_valid(d) ? d : DECK_MASTER; }
// The window of the shown deck: its SOURCE window, or TOOL.
gui_window* deck_window(int32_t d) { return &side_block().decks[d >= 0 && d < 4 ? d : 4]; }

// ---- lists ----

// The item of the side's list naming the shown deck's source, or -1.
int32_t list_index(const wt_radio_of<SOURCE_LIST_MAX>& list) {
  // Finds the item by its text, which lists_build took from the row's short name. With two equal
  // names the first one is marked; a source that is not in this list, such as a tool in the source
  // list, gives -1.
  const int32_t d = side_deck_now();
  if (!deck_loaded(d)) return -1;
  const char* name = source_rows[deck_slots[d].source].short_name;
  for (int32_t i = 0; i < list.head.count; i++)
    if (name && std::strcmp(list.items[i].label, name) == 0) return i;
  return -1;
}
// The getter takes no argument, so the side's list is fixed by the template. The deck still comes
// from gui_side, which the window's load hook sets.
template <int S>
int32_t source_list_get_of() {
  return list_index(sources_sides[S].defs.sources);
}
template <int S>
int32_t tool_list_get_of() {
  return list_index(sources_sides[S].defs.tools);
}

// ---- deck values ----

int32_t speed_get() {
  const int32_t d = side_deck_now();
  return deck_valid(d) ? deck_slots[d].level : 0;
}
void speed_set(int32_t v) {
  const int32_t d = side_deck_now();
  // The widget's range of 1..255 fits the byte; a deck outside the slots is left alone, as in the
  // getters.
  if (deck_valid(d)) deck_slots[d].level = uint8_t(v);
}
int32_t drs_get() {
  const int32_t d = side_deck_now();
  return deck_valid(d) ? deck_slots[d].changed : 0;
}
void drs_set(int32_t v) {
  const int32_t d = side_deck_now();
  if (deck_valid(d)) deck_slots[d].changed = uint8_t(v);
}

void request(int32_t side, int32_t i) {
  deck_request_entry& r = deck_request.req[side];
  if (i < 0 || i > 2) return;
  // Copy (0) and swap (1) need two different decks, so equal ones are ignored; roll (2) goes ahead
  // whatever from and to say.
  if (i < 2 && r.from == r.to) return;
  // The kinds are stored as 1..3, one above the menu's item number.
  r.kind = uint8_t(i + 1);
  if (r.with_fx) pipeline_gui_dirty = 1;
  deck_request.channel = uint8_t(side);
}

// ---- drawings ----

void sources_frame_draw(int32_t x, int32_t y, wt_custom_def*) {
  const uint8_t* colour = DECK_LINE[deck_look(side_deck_now())];
  gui_fill_rect(x, y, 377, 264, BLACK);
  gui_rect(x, y, 376, 264, colour);
  gui_line_dotted(x, y + 43, x + 375, y + 43, 2, colour);
  // Lines at 80, 152, 224 and 296 pixels are cells 10, 19, 28 and 37. They fall between the list's
  // five columns, which start at cells 2, 11, 20, 29 and 38.
  for (int32_t i = 0; i < 4; i++) gui_line_dotted(x + 80 + 72 * i, y, x + 80 + 72 * i, y + 43, 4, colour);
  gui_line_dotted(x + 204, y + 43, x + 204, y + 75, 4, colour);
  gui_line_dotted(x, y + 75, x + 375, y + 75, 2, colour);
}
void sources_frame_clear(int32_t c, int32_t r, wt_custom_def*) { gui_fill(c + 1, r + 1, 45, 31); }

void sources_border_draw(int32_t x, int32_t y, wt_custom_def*) {
  const int32_t tile = SIDE_DECK_TILE[deck_look(side_deck_now())];
  gui_fill_pattern(x + 1, y + 1, 374, 4, tile);
  gui_fill_pattern(x + 1, y + 259, 374, 4, tile);
  gui_fill_pattern(x + 1, y + 1, 4, 262, tile);
  gui_fill_pattern(x + 371, y + 1, 4, 262, tile);
}

// The black box of the NONE and EFFECT NO GUI panels, with the side's
// border drawn again over it.
void panel_box(int32_t x, int32_t y) {
  // The panel sits at cell row 10, pixel 80, so the box covers 76 to 262: from just below the
  // dotted line at 75 to just above the outline's bottom line at 263.
  gui_fill_rect(x + 1, y - 4, 374, 187, BLACK);
  // The box paints over parts of the border's strips, so the border has to be drawn once more.
  side_defs().border.pixel_redraw = gui_redraw_frames;
}
void none_panel_draw(int32_t x, int32_t y, wt_custom_def*) {
  panel_box(x, y);
  const uint8_t* colour = DECK_LINE[deck_look(side_deck_now())];
  gui_line_dotted(x, y - 3, x + 374, y + 182, 2, colour);
  gui_line_dotted(x + 1, y + 182, x + 375, y - 3, 2, colour);
}
void nogui_panel_draw(int32_t x, int32_t y, wt_custom_def*) {
  panel_box(x, y);
  gui_line(x + 16, y + 16, x + 360, y + 168, WHITE);
  gui_line(x + 16, y + 168, x + 360, y + 16, WHITE);
}
void panel_blank(int32_t c, int32_t r, wt_custom_def*) { gui_fill(c + 1, r + 1, 45, 22); }

// ---- the definitions ----

void request_click_of0(int32_t i) { deck_request_click(i); }
void request_click_of1(int32_t i) { deck_request_click2(i); }

// The request widgets point into this side's deck_request entry, so they edit the request itself.
// Nothing points into d, which is why the result can be copied into the side's block; the
// addresses of its widgets may be taken after that copy.
sources_side_defs defaults_of(int32_t side) {
  sources_side_defs d{};
  deck_request_entry& r = deck_request.req[side];
  d.frame = wt_custom_def{0, sources_frame_draw, sources_frame_clear, nullptr, 0};
  d.sources.head = wt_radio_def{1, 0, -1, side ? source_list_get_of<1> : source_list_get_of<0>, source_list_set,
                                0x70, 0x00};
  d.tools.head = wt_radio_def{1, 0, -1, side ? tool_list_get_of<1> : tool_list_get_of<0>, tool_list_set, 0x77, 0x00};
  d.title = wt_text_line_def{{}, source_title_text, uintptr_t(side), nullptr, "selected source", 0};
  d.bullet = wt_label_def{"~155~"};
  d.name = wt_text_line_def{{}, source_name_text, uintptr_t(side), nullptr, "^HELP^", 0};
  // The item order is the index source_none_init tests: 0 is none, 1 is init. The requests menu
  // below depends on its order in the same way.
  d.none_init.head = wt_text_menu_def{2, source_none_init};
  d.none_init.items[0] = {0, 0, "#09#~132~none~175~", "^HELP^"};
  d.none_init.items[1] = {0, 2, "#09#~135~init~134~", "^HELP^"};
  d.speed = wt_int_cb_def{"#02#~169~ts", 1, 255, speed_get, speed_set, -1, "^HELP^"};
  d.drs.head = wt_choice_def{2, -1, drs_get, drs_set};
  d.drs.items[0] = {"#02#drs~166~#05#~160~~161~", "^HELP^"};
  d.drs.items[1] = {"#02#drs~166~#01#~162~~163~", "^HELP^"};
  d.arrows_top = wt_label_def{"      ~148~      ~148~"};
  d.arrows_mid = wt_label_def{"~129~    ~26~ ~29~    ~130~"};
  d.requests.head = wt_text_menu_def{3, side ? request_click_of1 : request_click_of0};
  d.requests.items[0] = {0, 0, "#09#~133~copy~134~", "^HELP^"};
  d.requests.items[1] = {7, 0, "#09#~133~swap~134~", "^HELP^"};
  d.requests.items[2] = {14, 0, "#09#~133~roll~134~", "^HELP^"};
  const choice_item decks[4] = {{"#00#s1", "^HELP^"}, {"#00#s2", "^HELP^"}, {"#00#s3", "^HELP^"},
                                {"#00#sm", "^HELP^"}};
  // The selected index is the deck number in the request, so the four names have to stay in deck
  // order.
  d.from.head = wt_cycle_def{4, &r.from, -1};
  d.to.head = wt_cycle_def{4, &r.to, -1};
  for (int32_t i = 0; i < 4; i++) d.from.items[i] = d.to.items[i] = decks[i];
  d.with_master = wt_toggle_def{&r.rotate_mode, -1, "+sm~166~#05#~160~~161~", "^HELP^", "+sm~166~#01#~162~~163~",
                                "^HELP^"};
  d.with_fx = wt_toggle_def{&r.with_fx, -1, "+p~159~~166~#05#~160~~161~", "^HELP^", "+p~159~~166~#01#~162~~163~",
                            "^HELP^"};
  // Empty for now; sources_windows_create sets the child, and source_name_text changes it as the
  // deck's source changes.
  d.panel = wt_window_def{nullptr};
  d.border = wt_custom_def{0, sources_border_draw, nullptr, nullptr, 0};
  d.none_cross = wt_custom_def{0, none_panel_draw, panel_blank, nullptr, 0};
  d.nogui_cross = wt_custom_def{0, nogui_panel_draw, panel_blank, nullptr, 0};
  return d;
}

// Fills the two lists from the loaded rows: sources first while they have
// room, then tools; each list five columns of 9 cells.
void lists_build(sources_side_defs& d) {
  int32_t sources = 0, tools = 0;
  for (int32_t i = 0; source_rows[i].entry; i++) {
    const source_row& row = source_rows[i];
    if (row.state == SOURCE_OFF) continue;
    int32_t* list = nullptr;
    int32_t* n = nullptr;
    label_item* items = nullptr;
    // A row that is both kinds goes into one list: the sources while they have room, else the
    // tools. A row that fits neither is left out.
    if ((row.kind & SOURCE_KIND_SOURCE) && sources < SOURCE_LIST_MAX) {
      list = source_list, n = &sources, items = d.sources.items;
    } else if ((row.kind & SOURCE_KIND_TOOL) && tools < SOURCE_LIST_MAX) {
      list = tool_list, n = &tools, items = d.tools.items;
    } else {
      continue;
    }
    list[*n] = i;
    // The eighth item, n = 7, lands at column 9 * (7 % 5) = 18 and row 7 / 5 = 1. A row without a
    // short name gets an empty label, and list_index does not match it.
    items[*n] = label_item{9 * (*n % 5), *n / 5, row.short_name ? row.short_name : "", "^HELP^"};
    (*n)++;
  }
  // Both sides fill the same two global lists from the same rows, so item numbers mean the same on
  // either side.
  source_list[sources] = -1;
  tool_list[tools] = -1;
  d.sources.head.count = sources;
  d.tools.head.count = tools;
}

}  // namespace

void source_list_set(int32_t i) {
  const int32_t d = side_deck_now();
  // The -1 that closes the list is refused here too, so it cannot be used as a row number.
  if (!deck_valid(d) || i < 0 || i >= SOURCE_LIST_MAX || source_list[i] < 0) return;
  const int32_t row = source_list[i];
  char args[64];
  // The record names the deck and the source in text, separated by a comma, so it does not depend
  // on row numbers.
  std::snprintf(args, sizeof args, "%s,%s", deck_slots[d].name, source_rows[row].name);
  record_add(rec_clock_load(), "source", args, 1);
  slot_put(d, row);
}

void tool_list_set(int32_t i) {
  const int32_t d = side_deck_now();
  if (!deck_valid(d) || i < 0 || i >= SOURCE_LIST_MAX || tool_list[i] < 0) return;
  // Unlike source_list_set, this adds no record itself.
  slot_put(d, tool_list[i]);
}

void source_none_init(int32_t i) {
  const int32_t d = side_deck_now();
  if (!deck_valid(d)) return;
  if (i == 0) {
    slot_clear(d);
    // The -1 is what deck_loaded reads as empty; source_name_text then switches to the NONE panel
    // the next time it runs.
    deck_slots[d].source = -1;
  } else if (i == 1) {
    // Init starts the same source afresh: its number is kept aside, the slot cleared, the number
    // put back and the source attached again. An empty deck has nothing to start.
    const int32_t source = deck_slots[d].source;
    if (source < 0) return;
    slot_clear(d);
    deck_slots[d].source = source;
    slot_attach(d);
  }
}

void deck_request_click(int32_t i) { request(0, i); }
void deck_request_click2(int32_t i) { request(1, i); }

const char* source_title_text(uintptr_t, uint8_t*) {
  // The loaded texts have one glyph 165 for each trailing blank of the empty ones, two after
  // "source 1" and six after "tool", so the title keeps its length.
  static constexpr const char* EMPTY[DECK_SLOTS] = {"~152~source 1  ", "~152~source 2  ", "~152~source 3  ",
                                                    "~152~source 4  ", "~152~tool      ", "~152~tool      "};
  static constexpr const char* LOADED[DECK_SLOTS] = {
      "~152~source 1~165~~165~", "~152~source 2~165~~165~", "~152~source 3~165~~165~", "~152~source 4~165~~165~",
      "~152~tool~165~~165~~165~~165~~165~~165~", "~152~tool~165~~165~~165~~165~~165~~165~"};
  const int32_t d = side_deck_now();
  if (!deck_valid(d)) return "???";
  return deck_loaded(d) ? LOADED[d] : EMPTY[d];
}

const char* source_name_text(uintptr_t, uint8_t*) {
  // This text callback also swaps the embedded panel. side_source remembers which source the side
  // shows, -1 for none, so the swap runs when the source changes and not at each call. If the text
  // line is not drawn, the panel does not follow the deck.
  const int32_t side = side_now();
  sources_side& s = sources_sides[side];
  const int32_t d = side_deck_now();
  gui_window* w = deck_window(d);
  if (!deck_loaded(d)) {
    if (side_source[side] != -1) {
      // The panel widget is hidden while its child is exchanged and shown afterwards, so hiding
      // applies to the old child and showing to the new one. The change to a loaded source below
      // keeps the same order.
      gui_widget_hide(w, &s.defs.panel);
      s.side_panel = &s.none;
      s.defs.panel.child = s.side_panel;
      gui_widget_show(w, &s.defs.panel);
      gui_widget_hide(w, &s.defs.none_init);
      side_source[side] = -1;
    }
    return NONE_NAME;
  }
  const int32_t source = deck_slots[d].source;
  // Nothing changed: the text built earlier is returned. The none/init menu appears here, so after
  // a change of source it shows from the following call on.
  if (source == side_source[side]) {
    gui_widget_show(w, &s.defs.none_init);
    return s.side_name_text;
  }
  const source_row& row = source_rows[source];
  gui_widget_hide(w, &s.defs.panel);
  // Each side embeds its own panel of the source; a row without one gets the EFFECT NO GUI window.
  s.side_panel = row.panel ? (side == 0 ? row.panel : row.panel2) : &s.nogui;
  s.defs.panel.child = s.side_panel;
  gui_widget_show(w, &s.defs.panel);
  const char* short_name = row.short_name ? row.short_name : "";
  // Capped at 10, so the pad length cannot go negative: a name of 6 characters gets 4 pad glyphs,
  // one of 10 or more gets none. pad is zeroed and one byte longer, so it stays terminated.
  const int32_t len = int32_t(strnlen(short_name, SHORT_NAME_SHOWN));
  char pad[SHORT_NAME_SHOWN + 1] = {};
  std::memset(pad, GLYPH_PAD, size_t(SHORT_NAME_SHOWN - len));
  std::snprintf(s.side_name_text, sizeof s.side_name_text, "%c#01#%.*s#00#%s", GLYPH_NAME, SHORT_NAME_SHOWN,
                short_name, pad);
  // Runs over the finished text. The colour marks contain digits alone, and the glyph codes lie
  // outside a to z, so just the name changes.
  for (char* c = s.side_name_text; *c; c++)
    if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
  // Stored last, once panel and text both belong to the new source; later calls then take the
  // short path.
  side_source[side] = source;
  return s.side_name_text;
}

void sources_windows_create(int32_t side) {
  side &= 1;
  sources_side& s = sources_sides[side];
  sources_side_defs& d = s.defs;
  // Both sides share the tab picture, so the second call finds it loaded.
  if (!deck_tabs_art.pixels) load_picture("lumenvortex\\gui\\wsrc_tabs.tga", &deck_tabs_art, -1, -1);
  gui_side = side;
  // Has to precede the tables and the panel's child below: a later assignment would wipe the child
  // again.
  d = defaults_of(side);
  // Without a shift the sides start at 81 and 129. The windows are 47 wide, which leaves one
  // column between them.
  const int32_t x = 81 + 48 * side + 20 * gui_shift;
  for (int32_t k = 0; k < SIDE_DECK_WINDOWS; k++) {
    gui_window_create(&s.decks[k], SIDE_DECK_TITLES[k], x, 62, 47, 33);
    gui_window_register(&s.decks[k]);
  }
  // These two are not registered: they serve as children of the panel widget and appear inside a
  // deck window.
  gui_window_create(&s.none, "NONE", 0, 0, 0, 0);
  gui_window_create(&s.nogui, "EFFECT NO GUI", 0, 0, 0, 0);
  s.side_panel = &s.none;
  d.panel.child = s.side_panel;
  lists_build(d);

  // The tables last for this call, but the definitions they point at live in sources_sides. The
  // four source windows get the same table and so share one set of widgets.
  const gui_placement source_rows_table[] = {
      {wt_custom, 0, 0, &d.frame},
      {wt_radio, 2, 1, &d.sources},
      {wt_text_line, 1, 6, &d.title},
      {wt_label, 1, 7, &d.bullet},
      {wt_text_line, 1, 8, &d.name},
      {wt_text_menu, 12, 6, &d.none_init},
      {wt_int_cb, 19, 6, &d.speed},
      {wt_choice, 19, 8, &d.drs},
      {wt_label, 26, 6, &d.arrows_top},
      {wt_label, 26, 7, &d.arrows_mid},
      {wt_text_menu, 26, 6, &d.requests},
      {wt_cycle, 26, 8, &d.from},
      {wt_cycle, 33, 8, &d.to},
      {wt_toggle, 40, 7, &d.with_master},
      {wt_toggle, 40, 8, &d.with_fx},
      {wt_window, 0, 10, &d.panel},
      {wt_custom, 0, 0, &d.border},
      {GUI_PLACEMENT_END, 0, 0, nullptr},
  };
  const gui_placement tool_rows_table[] = {
      {wt_custom, 0, 0, &d.frame},
      {wt_radio, 2, 1, &d.tools},
      {wt_text_line, 1, 6, &d.title},
      {wt_label, 1, 7, &d.bullet},
      {wt_text_line, 1, 8, &d.name},
      {wt_text_menu, 12, 6, &d.none_init},
      {wt_window, 0, 10, &d.panel},
      {wt_custom, 0, 0, &d.border},
      {GUI_PLACEMENT_END, 0, 0, nullptr},
  };
  for (int32_t k = 0; k < 4; k++) gui_window_add_table(&s.decks[k], source_rows_table);
  gui_window_add_table(&s.decks[4], tool_rows_table);
  gui_window_add_widget(&s.none, 0, 0, &d.none_cross, wt_custom);
  gui_window_add_widget(&s.nogui, 0, 0, &d.nogui_cross, wt_custom);

  for (gui_window& w : s.decks) {
    gui_window_layout(&w);
    // The load hook sets gui_side before the callbacks of this window read it. There is no store
    // hook for these windows.
    gui_window_hooks(&w, side ? panel_load_deck2 : panel_load_deck, nullptr);
  }
  gui_window_layout(&s.none);
  gui_window_layout(&s.nogui);
  // The menu starts hidden; source_name_text shows it once a loaded source is on display.
  for (gui_window& w : s.decks) gui_widget_hide(&w, &d.none_init);
  // Has to be set before sources_show_side, which returns before showing a window while it is 0.
  s.built = 1;
  sources_show_side();
}

void sources_windows_reset() {
  for (sources_side& s : sources_sides) {
    // The windows are released before the block is zeroed, since the block holds their records.
    for (gui_window& w : s.decks) gui_window_release(&w);
    gui_window_release(&s.none);
    gui_window_release(&s.nogui);
    s = sources_side{};
  }
  gui_windows_picture_release(&deck_tabs_art);
  gui_side = 0;
  side_deck[0] = side_deck[1] = 0;
  // Matches the none windows that sources_windows_create embeds at first; 0 would claim that row 0
  // is already on display.
  side_source[0] = side_source[1] = -1;
  gui_lock = 0;
  source_list[0] = tool_list[0] = -1;
  // The tabs lie outside sources_sides and are built once at static initialisation, so just their
  // changing fields are put back.
  for (int32_t side = 0; side < SIDES; side++) deck_tabs[side].head.selected = 0, deck_tabs[side].head.redraw = -1;
}
