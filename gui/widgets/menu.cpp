// The pull-down menu: a bar of titles with drop-down boxes below them, or a
// list of titles with the boxes to its right. An item may name a sub-menu,
// which cascades from it while the item is highlighted, to any depth. The
// widget calls nothing: the open menu and each menu's highlighted item lie
// in the definition for its owner to read.
#include <algorithm>
#include <cstring>

#include "gui/core/cells.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/handlers.h"
#include "gui/widgets/widgets.h"

namespace {

constexpr uint8_t BLANK = ' ';
constexpr uint8_t SEPARATOR = 0xc4;
// The title, box and highlight colours appear again as hex text in the markups of box_draw and
// titles_print (20, 10 and f7), so a colour has to be changed in both places.
constexpr uint8_t TITLE_COLOUR = 0x20;
constexpr uint8_t BOX_COLOUR = 0x10;
constexpr uint8_t HOVER_COLOUR = 0xf7;

// MENU_DRAW works on the open menu, the other two on the one last shown. MENU_CLEAR also wipes the
// titles.
enum menu_mode { MENU_DRAW = 0, MENU_ERASE = 1, MENU_CLEAR = 2 };

// The definition with its menu list: top is the number of top-level menus,
// total the number of all menus. A cascade deeper than total must repeat a
// menu, so the walks stop there.
struct menu_view {
  wt_menu_def* def;
  menu_record* const* menus;
  int32_t top;
  int32_t total;
};

// The list ends with a null pointer, and the leading menus without a name are the top-level ones.
// For menu_main that gives top = 8 and total = 11.
menu_view view_of(wt_menu_def* d) {
  menu_view v{d, items_behind<menu_record*>(d), 0, 0};
  while (v.menus[v.total]) v.total++;
  while (v.top < v.total && !v.menus[v.top]->name) v.top++;
  return v;
}

int32_t item_count(const menu_record* m) {
  int32_t n = 0;
  while (m->items[n].text) n++;
  return n;
}

int32_t item_width(const menu_record* m) {
  int32_t w = 0;
  for (const menu_item* it = m->items; it->text; ++it) w = std::max(w, gui_text_len(it->text));
  return w;
}

bool separator(const menu_item& it) { return it.text[0] == '-'; }

// The first sub-menu named by an item's link.
menu_record* sub_menu(const menu_view& v, const char* link) {
  if (!link) return nullptr;
  // The search starts at top because the menus before it have no name to compare. For the same
  // reason a nameless menu must not follow the first named one: strcmp would get a null pointer.
  for (int32_t k = v.top; k < v.total; k++)
    if (std::strcmp(v.menus[k]->name, link) == 0) return v.menus[k];
  return nullptr;
}

int32_t titles_width(const menu_view& v) {
  int32_t tw = 0;
  for (int32_t k = 0; k < v.top; k++) tw = std::max(tw, gui_text_len(v.menus[k]->title));
  return tw;
}

// First column of title k in the bar.
int32_t title_column(const menu_view& v, int32_t k) {
  // Each title takes two cells more than its text, for the spaces titles_print puts around it.
  // With lumenvortex (11) and vj set (6) in front, the third title starts at 11 + 2 + 6 + 2 = 21.
  // For k = top the result is the width of the whole bar.
  int32_t x = 0;
  for (int32_t j = 0; j < k; j++) x += gui_text_len(v.menus[j]->title) + 2;
  return x;
}

// In cells relative to the widget. gui_printf takes them as they are, while gui_fill and
// gui_fill_char need gui_cell_x and gui_cell_y added.
struct box_pos {
  int32_t col, row;
};

// The box of a top-level menu; false for a menu that is not one.
bool top_box(const menu_view& v, const menu_record* m, box_pos* at) {
  for (int32_t k = 0; k < v.top; k++) {
    if (v.menus[k] != m) continue;
    *at = v.def->vertical ? box_pos{titles_width(v) + 2, 0} : box_pos{title_column(v, k), 1};
    return true;
  }
  return false;
}

// The box of the sub-menu that item i of a box opens.
box_pos sub_box(const menu_view& v, const menu_record* parent, box_pos at, int32_t i) {
  // A bar's sub-menu starts level with its item, a list's at the top of the parent box. In the bar
  // the setup box stands at column 21, row 1, and its widest text has 7 characters, so engine
  // (item 2) opens its box at column 21 + 7 + 2 = 30, row 1 + 1 + 2 = 4.
  return {at.col + item_width(parent) + 2, v.def->vertical ? at.row : at.row + 1 + i};
}

// The box has a blank row above and below its n items, so item i lies i + 1 rows down; box_erase
// and box_test count on the same layout. The background goes first, then the highlight bar, then
// the texts on top.
void box_draw(const menu_view& v, menu_record* m, box_pos at, int32_t depth) {
  const int32_t n = item_count(m), w = item_width(m) + 2;
  const int32_t col = gui_cell_x + at.col, row = gui_cell_y + at.row;
  gui_fill_char(col, row, w, n + 2, BLANK, BOX_COLOUR);
  const bool lit = m->hovered >= 0 && m->hovered < n;
  if (lit) gui_fill_char(col, row + 1 + m->hovered, w, 1, BLANK, HOVER_COLOUR);
  for (int32_t i = 0; i < n; i++) {
    const menu_item& it = m->items[i];
    if (separator(it)) {
      gui_fill_char(col, row + 1 + i, w, 1, SEPARATOR, BOX_COLOUR);
      continue;
    }
    gui_printf(at.col + 1, at.row + 1 + i, "%s%s", i == m->hovered ? "#f7#^A" : "#10#", it.text);
    // Just the highlighted item cascades; box_test follows the same rule, which keeps hit areas
    // and drawn boxes in step.
    if (i != m->hovered || depth >= v.total) continue;
    if (menu_record* sub = sub_menu(v, it.id)) box_draw(v, sub, sub_box(v, m, at, i), depth + 1);
  }
}

// Clears a box and every box its items can open; those not opened by the
// highlighted item lose their highlight.
void box_erase(const menu_view& v, menu_record* m, box_pos at, int32_t depth) {
  const int32_t n = item_count(m);
  gui_fill(gui_cell_x + at.col, gui_cell_y + at.row, item_width(m) + 2, n + 2);
  if (depth >= v.total) return;
  // By the time of the erase box_test may already have moved the highlight, so hovered no longer
  // tells which box was opened before. That is why the boxes of all items are cleared, not just
  // that of the highlighted one.
  for (int32_t i = 0; i < n; i++) {
    menu_record* sub = sub_menu(v, m->items[i].id);
    if (!sub) continue;
    box_erase(v, sub, sub_box(v, m, at, i), depth + 1);
    if (i != m->hovered) sub->hovered = -1;
  }
}

void titles_print(const menu_view& v, const menu_record* lit) {
  if (!v.def->vertical) {
    for (int32_t k = 0, x = 0; k < v.top; k++) {
      const char* title = v.menus[k]->title;
      gui_printf(x, 0, "%s %s ", v.menus[k] == lit ? "#14#^A" : "#20#", title);
      x += gui_text_len(title) + 2;
    }
    return;
  }
  const int32_t tw = titles_width(v);
  gui_fill_char(gui_cell_x, gui_cell_y, tw + 2, v.top + 2, BLANK, TITLE_COLOUR);
  for (int32_t k = 0; k < v.top; k++) {
    const bool on = v.menus[k] == lit;
    if (on) gui_fill_char(gui_cell_x, gui_cell_y + k + 1, tw + 2, 1, BLANK, BOX_COLOUR);
    gui_printf(1, k + 1, "%s%s", on ? "#13#^A" : "#20#", v.menus[k]->title);
  }
}

void menu_pass(const menu_view& v, menu_mode mode) {
  menu_record* m = mode == MENU_DRAW ? v.def->open : v.def->shown;
  titles_print(v, m);
  box_pos at{};
  if (m && top_box(v, m, &at)) {
    if (mode == MENU_DRAW)
      box_draw(v, m, at, 0);
    else
      box_erase(v, m, at, 0);
  }
  if (mode != MENU_CLEAR) return;
  // The bar clears its title row; the list its frame.
  if (v.def->vertical)
    gui_fill(gui_cell_x, gui_cell_y, titles_width(v) + 2, v.top + 2);
  else
    gui_fill(gui_cell_x, gui_cell_y, title_column(v, v.top), 1);
}

// The pointer over the items of a box and of the boxes cascading from its
// highlighted item: true when it highlighted one.
bool box_test(const menu_view& v, menu_record* m, box_pos at, int32_t depth) {
  const int32_t w = item_width(m);
  for (int32_t i = 0; m->items[i].text; i++) {
    const menu_item& it = m->items[i];
    if (separator(it)) continue;
    const int32_t y = 8 * (at.row + i) + 8;
    if (gui_hit(8 * at.col, y, 8 * at.col + 8 * w + 16, y + 8)) {
      m->hovered = i;
      // The highlight can move while open stays the same, so this flag is what makes WA_UPDATE
      // repaint.
      v.def->changed = 1;
      return true;
    }
    if (i != m->hovered || depth >= v.total) continue;
    menu_record* sub = sub_menu(v, it.id);
    if (sub && box_test(v, sub, sub_box(v, m, at, i), depth + 1)) return true;
  }
  return false;
}

bool title_hit(const menu_view& v, int32_t k) {
  if (v.def->vertical) return gui_hit(0, 8 * k + 8, 8 * titles_width(v) + 15, 8 * k + 15);
  const int32_t x = title_column(v, k);
  // Title 1 of the main bar, at column 13 with 6 characters, covers pixels 104 to 167; the next
  // one starts at 168.
  return gui_hit(8 * x, 0, 8 * x + 8 * gui_text_len(v.menus[k]->title) + 15, 7);
}

// Runs while the left button is down and not just on the click, so dragging over titles and items
// works too. A press that hits neither a title nor an item changes nothing, and the menu stays
// open.
void menu_input(const menu_view& v) {
  wt_menu_def* d = v.def;
  for (int32_t k = 0; k < v.top; k++) {
    menu_record* m = v.menus[k];
    if (title_hit(v, k)) {
      for (int32_t j = 0; j < v.total; j++) v.menus[j]->hovered = -1;
      // A fresh click on the title of the open menu closes it; a click on another title, or a held
      // button moved onto one, opens that menu.
      d->open = !gui_in.left_click || d->open != m ? m : nullptr;
      return;
    }
    box_pos at{};
    if (d->open == m && top_box(v, m, &at) && box_test(v, m, at, 0)) return;
  }
}

void wt_menu_run(uint8_t action, gui_widget* node) {
  const menu_view v = view_of(def_of<wt_menu_def>(node));
  wt_menu_def* d = v.def;
  switch (action) {
    case WA_DRAW:
      menu_pass(v, MENU_DRAW);
      break;
    case WA_UPDATE:
      if (d->open == d->shown && !d->changed) break;
      // The erase has to run before shown is updated, since it clears the boxes of shown; the open
      // menu is then drawn over the cleared area.
      menu_pass(v, MENU_ERASE);
      d->shown = d->open;
      d->changed = 0;
      menu_pass(v, MENU_DRAW);
      break;
    case WA_INPUT:
      if (gui_in.left) menu_input(v);
      break;
    case WA_HIDE:
      menu_pass(v, MENU_CLEAR);
      break;
  }
}

constexpr const char* DESC = "^desc^";

const menu_item items_lumenvortex[] = {{"about", "id-about"}, {"monoscope", "id-monoscope"},
                                       {"lock", "id-lock"},   {"-", ""},
                                       {"quit", "id-quit"},   {nullptr, nullptr}};
const menu_item items_vjset[] = {
    {"new", "id-wp-new"}, {"load", "id-wp-new"}, {"save", "id-wp-save"}, {nullptr, nullptr}};
// An item opens a sub-menu when its id equals the name of a menu in menus_main: here engine
// (id-setup-engine) and output (id-setup-output) do.
const menu_item items_setup[] = {{"folders", "id-setup-folders"}, {"-", ""},
                                 {"engine", "id-setup-engine"},   {"output", "id-setup-output"},
                                 {"gui", "id-setup-gui"},         {"midi", "id-setup-midi"},
                                 {"record", "id-setup-record"},   {"-", "-"},
                                 {"sources", "id-setup-sources"}, {nullptr, nullptr}};
const menu_item items_record[] = {
    {"video", "id-setupgui"}, {"picture", "id-setupconfig"}, {"preset", "id-ss"}, {nullptr, nullptr}};
const menu_item items_engine[] = {{"reset mixer", "id-engine-reset-mixer"},
                                  {"refresh midi", "id-engine-refresh-midi"},
                                  {"-", ""},
                                  {"console", "id-engine-show-console"},
                                  {nullptr, nullptr}};
const menu_item items_timeline[] = {{"record", "id-timeline-record"},
                                    {"-", ""},
                                    {"load", "id-timeline-load"},
                                    {"save", "id-timeline-save"},
                                    {"-", ""},
                                    {"reset", "id-timeline-reset"},
                                    {"restart", "id-timeline-restart"},
                                    {"loop", "id-timeline-loop"},
                                    {nullptr, nullptr}};
const menu_item items_audio[] = {
    {"bpm", "id-bpm"}, {"replay music", "id-music-replay"}, {"midi sync", "id-midi-sync"}, {nullptr, nullptr}};
const menu_item items_help[] = {{"structure", "id-help-structure"},
                                {"tutorial", "id-help-tutorial"},
                                {"keyboard", "id-help-keyboard"},
                                {nullptr, nullptr}};
const menu_item items_engine_sub[] = {{"resolution", ""}, {"multi-thread", ""}, {nullptr, nullptr}};
const menu_item items_displays[] = {{"gui windowed", "id-guiwindowed"},
                                    {"secondary output", "id-second-output"},
                                    {"output", "id-setup-output"},
                                    {nullptr, nullptr}};

// Not const, because hovered is written at run time. The eight top-level menus have to come before
// the named sub-menus, or view_of would cut the top-level list short.
menu_record menus_main[] = {
    {"lumenvortex", "id-lumenvortex", nullptr, DESC, 1, items_lumenvortex},
    {"vj set", "id-vjset", nullptr, DESC, 1, items_vjset},
    {"setup", "id-setup", nullptr, DESC, -1, items_setup},
    {"record", "id-record", nullptr, DESC, -1, items_record},
    {"engine", "id-file", nullptr, DESC, -1, items_engine},
    {"timeline", "id-timeline", nullptr, DESC, -1, items_timeline},
    {"audio", "id-file", nullptr, DESC, -1, items_audio},
    {"help", "id-file", nullptr, DESC, -1, items_help},
    {"engine", "id-engine-sub", "id-setup-engine", DESC, -1, items_engine_sub},
    {"displays", "id-displays-sub", "id-displays", DESC, -1, items_displays},
    {"engine", "id-setup-output-sub", "id-setup-output", DESC, -1, items_engine_sub},
};

}  // namespace

// The 12 slots are the 11 menus and the null pointer that ends the list for view_of; another menu
// needs a larger number here.
wt_menu_of<12> menu_main = {
    {nullptr, nullptr, 0, 1},
    {&menus_main[0], &menus_main[1], &menus_main[2], &menus_main[3], &menus_main[4], &menus_main[5], &menus_main[6],
     &menus_main[7], &menus_main[8], &menus_main[9], &menus_main[10], nullptr}};

void gui_widgets_register_menu() { widget_type_register(wt_menu, wt_menu_run, record_size<wt_menu_def>); }
