// Arrow selectors (a name between a left and a right arrow, stepped with
// wrap-around by the arrows and the wheel) and label lists (radio labels
// with one selected, clickable menu labels). The four selectors share one
// algorithm; a row per type says where the index lives and where the names
// come from.
#include <cstdio>

#include "gui/core/cells.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/handlers.h"
#include "gui/widgets/widgets.h"

namespace {

// Runs the index selectors and the label lists of the panels. Each widget type registers one run
// function that the GUI calls with an action; the four selector types share selector_run, which
// reaches their differing records through the function pointers in selector_rows. Input only
// stores the new index, and a later update notices that it differs from the shown one and prints
// it. That way a change made elsewhere, through the bound variable or getter, appears by the same
// path. The text menu has no selection and so needs no update.
constexpr char ARROWS_FMT[] = "#0a#~17~~181~#00#%s#0a#~181~~16~";

// Where one selector type keeps its count, shown index, current index and
// names. name() gives null for an index outside the list.
struct selector_row {
  int32_t type;
  int32_t (*count)(const void* def);
  int32_t* (*shown)(void* def);
  int32_t (*index)(const void* def);
  const char* (*name)(const void* def, int32_t i);
  void (*store)(void* def, int32_t i);
  // The name whose length sizes the wheel area, given the current index.
  const char* (*wheel_name)(const void* def, int32_t i);
};

// The cast is unchecked: the row's type has to match the record behind the pointer.
template <typename T>
const T* as(const void* def) {
  return static_cast<const T*>(def);
}
template <typename T>
T* as(void* def) {
  return static_cast<T*>(def);
}

template <typename T>
const char* item_name(const void* def, int32_t i) {
  const T* d = as<T>(def);
  // The names sit in an array behind the record, so count must match the number of items placed
  // there.
  return i >= 0 && i < d->count ? items_behind<choice_item>(d)[i].name : nullptr;
}

const char* named_name(const void* def, int32_t i) {
  const wt_cycle_named_def* d = as<wt_cycle_named_def>(def);
  return i >= 0 && i < d->count ? d->name_of(i) : nullptr;
}

const char* list_name(const void* def, int32_t i) {
  const wt_cycle_list_def* d = as<wt_cycle_list_def>(def);
  // The index is checked against CYCLE_LIST_MAX as well as count, since the record's array has a
  // fixed size. Entries point at name pointers, so the text is looked up at each call.
  return i >= 0 && i < d->count && i < CYCLE_LIST_MAX && d->names[i] ? *d->names[i] : nullptr;
}

// Rows that store through value narrow the index to a byte, so 256 would come back as 0. The
// callback selector sizes its wheel area by entry 0, whatever the current entry is. The last row's
// null count ends the search.
const selector_row selector_rows[] = {
    {wt_cycle, [](const void* d) { return as<wt_cycle_def>(d)->count; },
     [](void* d) { return &as<wt_cycle_def>(d)->shown; },
     [](const void* d) { return int32_t(*as<wt_cycle_def>(d)->value); }, item_name<wt_cycle_def>,
     [](void* d, int32_t i) { *as<wt_cycle_def>(d)->value = uint8_t(i); }, item_name<wt_cycle_def>},
    {wt_cycle_cb, [](const void* d) { return as<wt_cycle_cb_def>(d)->count; },
     [](void* d) { return &as<wt_cycle_cb_def>(d)->shown; }, [](const void* d) { return as<wt_cycle_cb_def>(d)->get(); },
     item_name<wt_cycle_cb_def>, [](void* d, int32_t i) { as<wt_cycle_cb_def>(d)->set(i); },
     [](const void* d, int32_t) { return item_name<wt_cycle_cb_def>(d, 0); }},
    {wt_cycle_named, [](const void* d) { return as<wt_cycle_named_def>(d)->count; },
     [](void* d) { return &as<wt_cycle_named_def>(d)->shown; },
     [](const void* d) {
       const wt_cycle_named_def* n = as<wt_cycle_named_def>(d);
       // A record without a bound variable must supply both get and set.
       return n->value ? int32_t(*n->value) : n->get();
     },
     named_name,
     [](void* d, int32_t i) {
       wt_cycle_named_def* n = as<wt_cycle_named_def>(d);
       if (n->value) *n->value = uint8_t(i);
       else n->set(i);
     },
     named_name},
    {wt_cycle_list, [](const void* d) { return as<wt_cycle_list_def>(d)->count; },
     [](void* d) { return &as<wt_cycle_list_def>(d)->shown; },
     [](const void* d) { return int32_t(*as<wt_cycle_list_def>(d)->value); }, list_name,
     [](void* d, int32_t i) { *as<wt_cycle_list_def>(d)->value = uint8_t(i); }, list_name},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const selector_row* selector_of(int32_t type) {
  for (const selector_row* r = selector_rows; r->count; ++r)
    if (r->type == type) return r;
  return nullptr;
}

int32_t name_len(const char* name) { return name ? gui_text_len(name) : 0; }

void selector_run(uint8_t action, gui_widget* node) {
  const selector_row* r = selector_of(node->type);
  void* d = node->def;
  switch (action) {
    case WA_DRAW:
      *r->shown(d) = -1;
      break;
    case WA_UPDATE: {
      const int32_t i = r->index(d);
      // Printing only on a change also keeps name callbacks, which may have side effects, from
      // running on idle updates. An index without a name prints nothing but is still recorded as
      // shown.
      if (i == *r->shown(d)) break;
      if (const char* name = r->name(d, i)) gui_printf(0, 0, ARROWS_FMT, name);
      *r->shown(d) = i;
      break;
    }
    case WA_INPUT: {
      // An empty list, or an index outside it, leaves nothing to step.
      const int32_t count = r->count(d);
      int32_t i = r->index(d);
      if (count <= 0 || !r->name(d, i)) break;
      if (gui_in.left_click) {
        const int32_t w = name_len(r->name(d, i));
        // The name starts at pixel 16, after two cells of 8 pixels for the left arrow. With a
        // 6-character name the right arrow's area is 64 to 77. It never overlaps the left area of
        // 0 to 13, so one click steps at most once.
        if (gui_hit(8 * w + 16, 0, 8 * w + 29, 7)) {
          i = (i + 1) % count;
          r->store(d, i);
        }
        if (gui_hit(0, 0, 13, 7)) {
          i = i == 0 ? count - 1 : i - 1;
          r->store(d, i);
        }
      }
      if (gui_in.wheel != 0) {
        // Read again, because a click in the same event may have moved the index and a setter may
        // have kept a different one.
        i = r->index(d);
        if (!r->name(d, i)) break;
        const int32_t w = name_len(r->wheel_name(d, i));
        // The remainder of a negative number is negative in C++, hence the added count. With 5
        // entries, index 1 and wheel -3, -2 % 5 gives -2, and adding 5 gives entry 3.
        if (gui_hit(16, 0, 8 * w + 16, 7)) r->store(d, ((i + gui_in.wheel) % count + count) % count);
      }
      break;
    }
  }
}

bool label_hit(const label_item& it) {
  // Cells are 8 pixels wide and high: a 4-character label at cell 2, 1 is hit from 16 to 47 across
  // and 8 to 15 down.
  return gui_hit(8 * it.x, 8 * it.y, 8 * it.x + 8 * gui_text_len(it.label) - 1, 8 * it.y + 7);
}

void radio_print_selected(const wt_radio_def* d, const label_item& it) {
  // gui_text_glyph_digits works on the text in place, so it gets a copy and the item's label stays
  // as it was. Labels longer than the buffer are cut.
  char text[RADIO_LABEL_BYTES];
  std::snprintf(text, sizeof text, "%s", it.label);
  gui_text_glyph_digits(text);
  if (d->style == 0) gui_printf(it.x, it.y, "#%02x#%s#00#%c", d->selected_colour, text, 251);
  else gui_printf(it.x, it.y, "#%02x#%s", d->selected_colour, text);
}

void wt_radio_run(uint8_t action, gui_widget* node) {
  wt_radio_def* d = static_cast<wt_radio_def*>(node->def);
  const label_item* items = items_behind<label_item>(d);
  switch (action) {
    case WA_DRAW:
      d->shown = d->get();
      for (int32_t i = 0; i < d->count; i++) {
        if (i == d->shown) radio_print_selected(d, items[i]);
        else gui_printf(items[i].x, items[i].y, "#%02x#%s", d->other_colour, items[i].label);
      }
      break;
    case WA_UPDATE: {
      if (d->get() == d->shown) break;
      if (d->shown >= 0 && d->shown < d->count) {
        const label_item& old = items[d->shown];
        // In style 0 the trailing space erases the mark that radio_print_selected put behind the
        // label.
        gui_printf(old.x, old.y, d->style == 0 ? "#%02x#%s " : "#%02x#%s", d->other_colour, old.label);
      }
      d->shown = d->get();
      // An index outside the list is allowed and leaves no label highlighted.
      if (d->shown >= 0 && d->shown < d->count) radio_print_selected(d, items[d->shown]);
      break;
    }
    case WA_INPUT:
      if (!gui_in.left_click || d->count <= 0) break;
      // The loop does not stop at a hit, so overlapping labels would each call set and the last
      // would win. The highlight moves at the next update, once get returns the new index.
      for (int32_t i = 0; i < d->count; i++)
        if (label_hit(items[i])) d->set(i);
      break;
  }
}

void wt_text_menu_run(uint8_t action, gui_widget* node) {
  const wt_text_menu_def* d = static_cast<const wt_text_menu_def*>(node->def);
  const label_item* items = items_behind<label_item>(d);
  switch (action) {
    case WA_DRAW:
      for (int32_t i = 0; i < d->count; i++) gui_printf(items[i].x, items[i].y, "%s", items[i].label);
      break;
    case WA_INPUT:
      if (!gui_in.left_click) break;
      for (int32_t i = 0; i < d->count; i++)
        if (label_hit(items[i]) && d->on_click) d->on_click(i);
      break;
    case WA_HIDE:
      for (int32_t i = 0; i < d->count; i++)
        gui_fill_char(gui_cell_x + items[i].x, gui_cell_y + items[i].y, gui_text_len(items[i].label), 1, 255, 0);
      break;
  }
}

}  // namespace

// A type registered with selector_run also needs a row in selector_rows, because selector_run uses
// the row it looks up without testing for null.
void gui_widgets_register_lists() {
  widget_type_register(wt_cycle, selector_run, record_size<wt_cycle_def>);
  widget_type_register(wt_cycle_cb, selector_run, record_size<wt_cycle_cb_def>);
  widget_type_register(wt_cycle_named, selector_run, record_size<wt_cycle_named_def>);
  widget_type_register(wt_cycle_list, selector_run, record_size<wt_cycle_list_def>);
  widget_type_register(wt_radio, wt_radio_run, record_size<wt_radio_def>);
  widget_type_register(wt_text_menu, wt_text_menu_run, record_size<wt_text_menu_def>);
}
