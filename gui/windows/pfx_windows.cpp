// The post-effect deck windows: their tabs, page keys and deck selection,
// the controls every page shares, the page frames, and the pipeline page
// whose diagram fixes the order in which a deck's effects run.
#include "gui/windows/pfx_windows.h"

#include <cstdlib>
#include <cstring>

#include "core/base/asset.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/windows/pfx_build.h"
#include "posteffects/effects.h"
#include "posteffects/pipeline.h"
#include "posteffects/posteffects.h"

// Runs four deck windows around one shared set of five pages. pfx_windows_create loads the
// artwork, builds windows and pages from the tables, then shows the window of the current GUI
// deck. Afterwards pfx_select_deck changes the visible window along with the work copy, and
// tab_select changes the page embedded in a deck window. On the pipeline page, diagram_input moves
// effect labels and has pipeline_sort derive the order from their positions, which diagram_draw
// then joins with lines. Pictures, drag state and preview caches live in pfxw, whose caches need
// -1 and not zero as their idle value, so caches_reset must follow any clearing of it.
pfx_windows_block pfxw;
pfx_windows_services pfx_win_svc = {sources_select_deck};

const uint8_t pfx_deck_colour[4][3] = {{192, 0, 0}, {0, 128, 0}, {0, 0, 192}, {192, 192, 192}};

namespace {

constexpr uint32_t DECK_TINT[4] = {0xFFD8D8, 0xD8FFD8, 0xD8D8FF, 0xC8C8C8};
constexpr int32_t DECK_TILE[4] = {3, 4, 5, 9};
constexpr const char* DECK_TITLES[4] = {"POSTEFFECTS 1", "POSTEFFECTS 2", "POSTEFFECTS 3", "MASTER POSTEFFECTS"};
constexpr const char* PAGE_TITLES[PFX_PAGES] = {"POSTEFFECTS SET 1", "POSTEFFECTS SET 2", "POSTEFFECTS SET 3",
                                                "POSTEFFECTS PIPELINE", "POSTEFFECTS COMBO"};
// Scan codes of F9, F10, F11 and F12 and the page each shows.
constexpr uint8_t PAGE_KEYS[4][2] = {{0x43, PFX_PAGE_SET1}, {0x44, PFX_PAGE_SET2}, {0x57, PFX_PAGE_SET3},
                                     {0x58, PFX_PAGE_COMBO}};
// F5 to F8 have consecutive codes, so deck_keys can subtract this one to get a deck: F7 is 0x41
// and gives 2.
constexpr uint8_t SCAN_F5 = 0x3F;
constexpr uint8_t JOIN_GREY[3] = {200, 200, 200};
constexpr uint8_t ON_TINT[3] = {255, 160, 0};
// The diagram: labels inside 360 x 362 from (8, 31) of the widget.
constexpr int32_t DIAGRAM_X = 8, DIAGRAM_Y = 31;
// DIAGRAM_BOTTOM is the lowest top edge a label may have: the area is 362 high and a label 9, and
// 362 - 9 = 353.
constexpr int32_t DIAGRAM_W = 360, DIAGRAM_BOTTOM = 353;

posteffect_settings& work() { return pfx.pfx_template; }
// The mask keeps the result within 0 to 3, since it indexes the four-entry deck tables without
// further checks.
int32_t deck_now() { return gui_fx_deck & 3; }

// ---- deck windows ----

struct deck_defs {
  wt_keys_def keys;
  wt_image_tabs_of<PFX_PAGES> tabs;
  wt_custom_def frame;
  wt_window_def child;
};
// The window tables hold pointers into these definitions, so they need static storage and must not
// move.
deck_defs decks[4];

// The order matters because the pages are shared: the child is hidden while it still refers to the
// old page, then pointed at the new one and shown. The tab strip is not touched here, so a caller
// other than the strip has to update its selection too.
void tab_select(int32_t d, int32_t t) {
  pfxw.deck_page[d] = t;
  gui_widget_hide(&pfxw.decks[d], &decks[d].child);
  decks[d].child.child = &pfxw.pages[t];
  gui_widget_show(&pfxw.decks[d], &decks[d].child);
}
template <int D>
void tab_select_of(int32_t t) {
  // The tab callback receives the tab number alone, so the deck is fixed by the template argument,
  // with one instance per deck in TAB_CALLBACKS.
  tab_select(D, t);
}
constexpr void (*TAB_CALLBACKS[4])(int32_t) = {tab_select_of<0>, tab_select_of<1>, tab_select_of<2>,
                                              tab_select_of<3>};

void page_keys() {
  if (gui_in.event != 1 || !gui_in.alt) return;
  for (const auto& k : PAGE_KEYS) {
    if (gui_in.scan != k[0]) continue;
    const int32_t d = deck_now();
    if (pfxw.deck_page[d] == k[1]) return;
    tab_select(d, k[1]);
    // A key press bypasses the tab strip, so its selected tab is set by hand and a repaint
    // requested; otherwise the strip would go on marking the old page.
    decks[d].tabs.head.selected = k[1];
    decks[d].tabs.head.redraw = gui_redraw_frames;
    return;
  }
}

void deck_keys() {
  if (gui_in.event != 1 || !gui_in.alt) return;
  if (gui_in.scan >= SCAN_F5 && gui_in.scan < SCAN_F5 + 4) pfx_select_deck(gui_in.scan - SCAN_F5);
}

void deck_frame_pixels(int32_t x, int32_t y, wt_custom_def*) {
  gui_fill_rect(x, y + 8, 376, 424, BLACK);
  gui_rect(x, y + 8, 376, 424, pfx_deck_colour[deck_now()]);
}
void deck_frame_cells(int32_t col, int32_t row, wt_custom_def*) { gui_fill(col + 1, row + 2, 45, 51); }

deck_defs deck_defaults(int32_t d) {
  deck_defs w{};
  w.keys = wt_keys_def{page_keys, 0};
  // Deck d's tabs are row 16 d of the artwork, drawn at the widget's cell.
  w.tabs.head = wt_image_tabs_def{PFX_PAGES, 0, -16 * d, &pfxw.tabs_art, 8, 0, TAB_CALLBACKS[d], -1};
  // Tab rectangles are in artwork coordinates, and the -16 * d offset above brings them back to
  // the widget's top. Tab 1 of deck 2, for example, spans x 48 to 91 and y 32 to 39, and its
  // offset is -32.
  for (int32_t t = 0; t < PFX_PAGES; t++) w.tabs.items[t] = {48 * t, 16 * d, 48 * t + 43, 16 * d + 7, "^HELP^"};
  w.frame = wt_custom_def{0, deck_frame_pixels, deck_frame_cells, nullptr, 0};
  w.child = wt_window_def{nullptr};
  return w;
}

// ---- controls on every page ----

void rst_click() {
  // RST edits no field itself; it sends MSG_ATTACH to the deck whose window is shown.
  source_call rec;
  pfx_deck_call(deck_now(), MSG_ATTACH, &rec);
}
int32_t plus_pos_get() { return work().plusfx_pos & 3; }
void plus_pos_set(int32_t i) { work().plusfx_pos = uint8_t(i & 3); }

wt_button_def rst_def{"#09#~175~RST~134~", rst_click, "^HELP^"};
wt_toggle_def plus_on_def{&pfx.pfx_template.plusfx_on, -1, "+#0e#~159~~166~#05#~160~~161~", "^HELP^",
                          "+#0e#~159~~166~#01#~162~~163~", "^HELP^"};
wt_choice_of<4> plus_pos_def{{4, -1, plus_pos_get, plus_pos_set},
                             {{"#09#~175~p~159~1~134~", "^HELP^"},
                              {"#09#~175~p~159~2~134~", "^HELP^"},
                              {"#09#~175~p~159~3~134~", "^HELP^"},
                              {"#09#~175~mpe~134~", "^HELP^"}}};
wt_toggle_def allfx_def{&pfx.pfx_template.allfx_on, -1, "p#0e#~159~~166~#05#~160~~161~", "^HELP^",
                        "p#0e#~159~~166~#01#~162~~163~", "^HELP^"};

// ---- pipeline page ----

void pipeline_hook(uint32_t);
// These are declared ahead because the definitions below need the functions' addresses, while
// pipeline_hook in turn needs diagram_def.
void pipeline_frame(int32_t x, int32_t y, wt_custom_def*);
void diagram_draw(int32_t x, int32_t y, wt_custom_def*);
void diagram_input(int32_t x, int32_t y, wt_custom_def*);

wt_hook_def pipeline_hook_def{HOOK_UPDATE, pipeline_hook};
void pipeline_cells(int32_t col, int32_t row, wt_custom_def*) { pfx_page_cells(col, row); }
wt_custom_def pipeline_frame_def{0, pipeline_frame, pipeline_cells, nullptr, 0};
wt_custom_def diagram_def{0, diagram_draw, nullptr, diagram_input, 0};

const gui_placement pipeline_rows[] = {
    {wt_hook, 0, 0, &pipeline_hook_def},
    {wt_custom, 0, 0, &pipeline_frame_def},
    {wt_custom, 0, 0, &diagram_def},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void pipeline_hook(uint32_t) {
  // The poll comes first and handles changes made outside the windows; pipeline_gui_dirty is a
  // separate request that concerns the diagram alone.
  pfx_refresh_poll();
  if (!pipeline_gui_dirty) return;
  diagram_def.pixel_redraw = gui_redraw_frames;
  pipeline_gui_dirty = 0;
}

void pipeline_frame(int32_t x, int32_t y, wt_custom_def*) {
  pfx_page_frame(x, y);
  gui_blit(x + 166, y + 2, -1, -1, &pfxw.pipe_in, 0, 0);
  gui_blit(x + 166, y + 401, -1, -1, &pfxw.pipe_out, 0, 0);
  gui_blit(x + 334, y + 7, -1, -1, &pfxw.pipe_order, 0, 0);
}

void thick_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
  gui_line(x1, y1, x2, y2, rgb);
  // The second line lies one pixel below a horizontal line and one pixel to the right of any
  // other, so a vertical line gets thicker too.
  if (y1 == y2) gui_line(x1, y1 + 1, x2, y2 + 1, rgb);
  else gui_line(x1 + 1, y1, x2 + 1, y2, rgb);
}

void diagram_draw(int32_t ox, int32_t oy, wt_custom_def*) {
  const posteffect_settings& s = work();
  const pfx_position* p = s.pipeline_pos;
  const int32_t* w = pfxw.label_width;
  gui_fill_rect(ox + 8, oy + 23, 360, 378, BLACK);
  const int32_t bx = ox + DIAGRAM_X, by = oy + DIAGRAM_Y;
  // The remainder keeps each stored pipeline entry a valid index into the positions and widths,
  // whatever the settings contain.
  const uint32_t first = s.pipeline[0] % PFX_EFFECTS, last = s.pipeline[PFX_EFFECTS - 1] % PFX_EFFECTS;
  thick_line(ox + 186, oy + 23, bx + p[first].x + w[first] / 2, by - 1 + p[first].y, JOIN_GREY);
  thick_line(bx + p[last].x + w[last] / 2, by + 9 + p[last].y, ox + 186, oy + 401, JOIN_GREY);
  for (int32_t k = 0; k + 1 < PFX_EFFECTS; k++) {
    const uint32_t a = s.pipeline[k] % PFX_EFFECTS, b = s.pipeline[k + 1] % PFX_EFFECTS;
    const int32_t xa = p[a].x, ya = p[a].y, xb = p[b].x, yb = p[b].y;
    // The join depends on how the two boxes lie. If b is wholly to the right or left, the line
    // runs between the facing sides at mid-height, y + 4; otherwise it goes from the bottom centre
    // of a to the top centre of b. With a at x 10 and 40 wide, b at x 100 is joined from 50 to
    // 100, while a 40-wide b at x 30 is joined from centre 30 to centre 50.
    if (xb > xa + w[a]) thick_line(bx + xa + w[a], by + ya + 4, bx + xb, by + yb + 4, JOIN_GREY);
    else if (xb + w[b] < xa) thick_line(bx + xa, by + ya + 4, bx + xb + w[b], by + yb + 4, JOIN_GREY);
    else thick_line(bx + xa + w[a] / 2, by + ya + 9, bx + xb + w[b] / 2, by + yb - 1, JOIN_GREY);
  }
  // Labels are drawn after the lines so that their boxes cover any line passing behind them.
  for (int32_t e = 0; e < PFX_EFFECTS; e++) {
    const int32_t x = bx + p[e].x, y = by + p[e].y;
    // An effect without an is_on function is drawn grey, as one that is off.
    if (posteffect_rows[e].is_on && posteffect_rows[e].is_on(&s))
      gui_blit8_tint(x, y, -1, -1, &pfxw.label_on[e], 0, 0, ON_TINT);
    else gui_blit8_grey(x, y, -1, -1, &pfxw.label_normal[e], 0, 0);
  }
}

// Whether effect e may sit at (x, y): no other label on that row, and no
// other box (grown by one pixel on each side) overlapping it.
bool place_free(int32_t e, int32_t x, int32_t y) {
  const pfx_position* p = work().pipeline_pos;
  const int32_t w = pfxw.label_width[e];
  for (int32_t o = 0; o < PFX_EFFECTS; o++) {
    if (o == e) continue;
    // An equal y is refused however far apart the labels are sideways.
    if (p[o].y == y) return false;
    const int32_t ox1 = p[o].x - 1, ox2 = p[o].x + pfxw.label_width[o] + 1;
    // A box is 9 high, so y + 10 is its lower edge plus the one-pixel margin. For a label at y 50
    // that overlaps sideways, the nearest free places are y 40 and y 60, each leaving one empty
    // row between the boxes.
    const int32_t oy1 = p[o].y - 1, oy2 = p[o].y + 10;
    if (x < ox2 && x + w > ox1 && y < oy2 && y + 9 > oy1) return false;
  }
  return true;
}

void diagram_input(int32_t, int32_t, wt_custom_def*) {
  posteffect_settings& s = work();
  const int32_t px = gui_in.x - DIAGRAM_X, py = gui_in.y - DIAGRAM_Y;
  // While no label is held, a click looks for the one under the pointer. The capture taken then
  // lasts until the button is released, and in between each call moves the held label.
  if (pfxw.drag < 0) {
    if (!gui_in.left_click || !gui_hit(8, 31, 368, 392)) return;
    for (int32_t e = 0; e < PFX_EFFECTS; e++) {
      const pfx_position& q = s.pipeline_pos[e];
      if (px < q.x || px >= q.x + pfxw.label_width[e] || py < q.y || py >= q.y + 9) continue;
      pfxw.drag = e;
      // The grip point inside the label is remembered so that the label does not jump to put its
      // corner under the pointer.
      pfxw.drag_dx = px - q.x;
      pfxw.drag_dy = py - q.y;
      gui_capture = 1;
      return;
    }
    return;
  }
  if (!gui_in.left) {
    pfxw.drag = -1;
    gui_capture = 0;
    return;
  }
  const int32_t e = pfxw.drag;
  int32_t x = px - pfxw.drag_dx, y = py - pfxw.drag_dy;
  // The right edge is limited before the left, so a label wider than the area would end at x 0 and
  // not at a negative position.
  x = x > DIAGRAM_W - pfxw.label_width[e] ? DIAGRAM_W - pfxw.label_width[e] : x;
  x = x < 0 ? 0 : x;
  y = y > DIAGRAM_BOTTOM ? DIAGRAM_BOTTOM : y < 0 ? 0 : y;
  // A blocked place leaves the label at its last accepted position. The next try is computed from
  // the pointer again, so the label can skip past an obstacle once the pointer is beyond it.
  if (!place_free(e, x, y)) return;
  s.pipeline_pos[e] = pfx_position{x, y};
  // The sort has to come after the new position is stored, as it is given the whole settings
  // block. It runs on each accepted move, so the order changes during the drag and not just on
  // release.
  pipeline_sort(uint8_t(deck_now()), &s);
  diagram_def.pixel_redraw = gui_redraw_frames;
}

// ---- the labels of the diagram ----

void labels_build() {
  for (int32_t e = 0; e < PFX_EFFECTS; e++) {
    const char* text = posteffect_rows[e].display;
    int32_t w = 0, h = 0;
    font_text_size(&w, &h, 0, "%s", text);
    const int32_t bw = w + 3;
    // The width is stored before the allocation can fail, since drawing, overlap tests and hit
    // tests all rely on it.
    pfxw.label_width[e] = bw;
    picture& n = pfxw.label_normal[e];
    picture& on = pfxw.label_on[e];
    // Any earlier pictures are freed first, so the labels can be built again without leaking them.
    gui_image_free(&n);
    gui_image_free(&on);
    if (!gfx_picture_alloc8(&n, bw, 9) || !gfx_picture_alloc8(&on, bw, 9)) continue;
    std::memset(n.pixels, 0, size_t(bw) * 9);
    // The normal label is an outline of 200 around text of 255: rows 0 and 8 are filled whole,
    // rows 1 to 7 at their two end pixels. The on label reverses this, with text of 0 on solid
    // 255.
    std::memset(n.pixels, 200, size_t(bw));
    std::memset(n.pixels + size_t(bw) * 8, 200, size_t(bw));
    for (int32_t r = 1; r <= 7; r++) n.pixels[r * bw] = n.pixels[r * bw + bw - 1] = 200;
    std::memset(on.pixels, 255, size_t(bw) * 9);
    font_printf_pic(&n, 255, 2, 2, 0, "%s", text);
    font_printf_pic(&on, 0, 2, 2, 0, "%s", text);
  }
}

void picture_release(picture* pic) {
  gui_image_free(pic);
  *pic = picture{};
}

void caches_reset() {
  // Zero would mean that effect 0 is being dragged, so the idle value is -1. The preview indexes
  // use -1 likewise, because 0 is a real selection.
  pfxw.drag = -1;
  pfxw.zoom_shown_x = pfxw.zoom_shown_y = -1;
  pfxw.offset_shown = pfxw.fader_map_shown = pfxw.overlay_shown = pfxw.gamma_shown = -1;
  pfxw.font_name_shown[0] = 0;
}

}  // namespace

wt_keys_def pfx_deck_keys_def{deck_keys, 0};
int32_t gui_pfx_refresh;

const gui_placement pfx_rst_rows[] = {
    {wt_button, 41, 52, &rst_def},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};
const gui_placement pfx_set_shared_rows[] = {
    {wt_toggle, 41, 47, &plus_on_def},
    {wt_choice, 41, 48, &plus_pos_def},
    {wt_toggle, 41, 50, &allfx_def},
    {wt_button, 41, 52, &rst_def},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void pfx_table_append(gui_placement* dst, int32_t* n, const gui_placement* src) {
  // The count excludes the end row, so each call overwrites the previous end and writes a new one.
  // dst must have room for that extra row, which is not checked.
  for (; src->type != GUI_PLACEMENT_END; src++) dst[(*n)++] = *src;
  dst[*n] = gui_placement{GUI_PLACEMENT_END, 0, 0, nullptr};
}

void pfx_deck_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  thick_line(x1, y1, x2, y2, pfx_deck_colour[deck_now()]);
}

void pfx_page_frame(int32_t x, int32_t y, uint8_t bottom_strip) {
  const int32_t tile = DECK_TILE[deck_now()];
  const uint8_t* colour = pfx_deck_colour[deck_now()];
  gui_fill_rect(x + 1, y + 1, 374, 422, BLACK);
  gui_fill_pattern(x + 1, y + 1, 374, 4, tile);
  gui_fill_pattern(x + 1, y + 1, 4, 422, tile);
  // The right strip ends at y + 411 and the bottom strip at x + 320, exactly where the lines of
  // the corner box begin.
  gui_fill_pattern(x + 371, y + 1, 4, 410, tile);
  if (bottom_strip) gui_fill_pattern(x + 1, y + 419, 319, 4, tile);
  gui_line(x + 320, y + 411, x + 375, y + 411, colour);
  gui_line(x + 320, y + 411, x + 320, y + 423, colour);
  gui_line(x + 320, y + 423, x + 375, y + 423, colour);
  gui_line(x + 375, y + 411, x + 375, y + 423, colour);
  pfx_deck_line(x + 1, y + 371, x + 374, y + 371);
}

void pfx_refresh_poll() {
  if (!gui_pfx_refresh) return;
  gui_pfx_refresh = 0;
  pfx_win_svc = pfx_windows_services{sources_select_deck};
  diagram_def.pixel_redraw = gui_redraw_frames;
  pfx_combo_refresh();
}

void pfx_page_cells(int32_t col, int32_t row) { gui_fill(col + 1, row + 1, 45, 52); }

void pfx_select_deck(int32_t v) {
  if (v < 0 || v > 7) return;
  const int32_t deck = v & 3;
  // The old deck's chain must be put back while gui_fx_deck still names it; changing the number
  // first would store the work copy under the wrong deck.
  gui_svc.pfx_chain_put(gui_fx_deck);
  gui_fx_deck = deck;
  gui_svc.pfx_chain_get(deck);
  gui_set_fg(14, DECK_TINT[deck]);
  for (int32_t d = 0; d < 4; d++)
    if (d != deck) gui_window_hide(&pfxw.decks[d]);
  gui_window_show(&pfxw.decks[deck]);
  // Values 5 to 8 tell the sources window that the call is a linked one. Selecting with v 4 to 7
  // skips this step, so v 6 shows deck 2 without calling back.
  if (v < 4 && gui_lock) pfx_win_svc.sources_select_deck(v + 5);
}

void pfx_windows_create() {
  load_picture("lumenvortex\\gui\\wpesel_sub.tga", &pfxw.tabs_art, -1, -1);
  load_picture("lumenvortex\\gui\\wpe_pipe_in.tga", &pfxw.pipe_in, -1, -1);
  load_picture("lumenvortex\\gui\\wpe_pipe_out.tga", &pfxw.pipe_out, -1, -1);
  load_picture("lumenvortex\\gui\\wpe_pipe_order.tga", &pfxw.pipe_order, -1, -1);
  load_picture("lumenvortex\\gui\\wpe_combo_sel.tga", &pfxw.combo_sel, -1, -1);
  load_picture("lumenvortex\\gui\\wpe_combo_seln.tga", &pfxw.combo_seln, -1, -1);
  gfx_picture_alloc8(&pfxw.zoom_preview, 32, 24);
  gfx_picture_alloc8(&pfxw.gamma_preview, 24, 24);
  caches_reset();

  for (int32_t d = 0; d < 4; d++) {
    decks[d] = deck_defaults(d);
    gui_window* win = &pfxw.decks[d];
    gui_window_create(win, DECK_TITLES[d], 81, 5, 47, 54);
    gui_window_register(win);
    const gui_placement rows[] = {
        {wt_keys, 0, 0, &decks[d].keys},
        {wt_image_tabs, 16, 0, &decks[d].tabs},
        {wt_custom, 0, 0, &decks[d].frame},
        {wt_window, 0, 1, &decks[d].child},
        {GUI_PLACEMENT_END, 0, 0, nullptr},
    };
    gui_window_add_table(win, rows);
  }

  const gui_placement* tables[PFX_PAGES] = {pfx_set1_table(), pfx_set2_table(), pfx_set3_table(), nullptr,
                                            pfx_combo_table()};
  // Three pipeline rows, the RST row and the end row take five of the eight places.
  static gui_placement pipeline_table[8];
  int32_t n = 0;
  pfx_table_append(pipeline_table, &n, pipeline_rows);
  pfx_table_append(pipeline_table, &n, pfx_rst_rows);
  tables[PFX_PAGE_PIPELINE] = pipeline_table;
  for (int32_t t = 0; t < PFX_PAGES; t++) {
    gui_window_create(&pfxw.pages[t], PAGE_TITLES[t], 0, 0, 0, 0);
    gui_window_add_table(&pfxw.pages[t], tables[t]);
  }

  for (int32_t d = 0; d < 4; d++) {
    // deck_defaults leaves the child null, so each deck gets its first page here, before anything
    // is laid out or shown.
    decks[d].child.child = &pfxw.pages[PFX_PAGE_SET1];
    pfxw.deck_page[d] = PFX_PAGE_SET1;
  }
  for (gui_window& w : pfxw.decks) gui_window_layout(&w);
  for (gui_window& w : pfxw.pages) gui_window_layout(&w);

  // The deck already selected is kept, and its window is shown directly, without the chain
  // exchange that pfx_select_deck performs.
  const int32_t deck = deck_now();
  gui_set_fg(14, DECK_TINT[deck]);
  for (int32_t d = 0; d < 4; d++)
    if (d != deck) gui_window_hide(&pfxw.decks[d]);
  gui_window_show(&pfxw.decks[deck]);

  labels_build();
  pfx_gui_ranges();
  // The ranges come last because they act on widgets that exist only once the page tables have
  // been built.
  pfx_set_ranges();
}

void pfx_windows_reset() {
  // Windows go before the pictures and definitions that their widgets point to. The pictures must
  // in turn be released before pfxw is cleared, as it holds the only handles to them.
  for (gui_window& w : pfxw.decks) gui_window_release(&w);
  for (gui_window& w : pfxw.pages) gui_window_release(&w);
  for (picture* p : {&pfxw.tabs_art, &pfxw.pipe_in, &pfxw.pipe_out, &pfxw.pipe_order, &pfxw.combo_sel,
                     &pfxw.combo_seln, &pfxw.zoom_preview, &pfxw.gamma_preview})
    picture_release(p);
  for (int32_t e = 0; e < PFX_EFFECTS; e++) {
    picture_release(&pfxw.label_normal[e]);
    picture_release(&pfxw.label_on[e]);
  }
  pfx_def_pool_release();
  pfx_combo_reset();
  pfxw = pfx_windows_block{};
  caches_reset();
  gui_pfx_refresh = 0;
  diagram_def.pixel_redraw = 0;
}
