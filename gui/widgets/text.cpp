// Text, button and choice widgets: labels, buttons, text lines supplied by
// a callback, item choices, on/off toggles and pairs of choices. All print
// at the widget cell and react at most to a left click on their text.
#include <cstdio>
#include <cstring>

#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/handlers.h"
#include "gui/widgets/widgets.h"

namespace {

bool left_click_on(const char* text) {
  // Cells are 8 pixels wide, so a 5-cell text is hit from x 0 to 39, on the one text row.
  return gui_in.left_click && gui_hit(0, 0, 8 * gui_text_len(text) - 1, 7);
}

void wt_label_run(uint8_t action, gui_widget* node) {
  if (action == WA_DRAW) gui_printf(0, 0, "%s", def_of<wt_label_def>(node)->text);
}

void wt_button_run(uint8_t action, gui_widget* node) {
  const wt_button_def* d = def_of<wt_button_def>(node);
  if (action == WA_DRAW) gui_printf(0, 0, "%s", d->text);
  else if (action == WA_INPUT && left_click_on(d->text) && d->on_click) d->on_click();
}

// The text of the callback, cut to the buffer.
void text_line_take(wt_text_line_def* d, char* out, uint8_t* force) {
  *force = 0;
  // The callback may set force to ask for a reprint even when its text is unchanged.
  const char* t = d->get_text(d->user, force);
  // Null becomes an empty line, and text past 511 characters is dropped, so a change beyond that
  // point does not trigger a reprint.
  std::snprintf(out, TEXT_LINE_BYTES, "%s", t ? t : "");
}

void text_line_print(wt_text_line_def* d, const char* text) {
  // The copy has a fixed size, so text must point to a full TEXT_LINE_BYTES array, not just to a
  // terminated string.
  if (text != d->buffer) std::memcpy(d->buffer, text, TEXT_LINE_BYTES);
  // Kept for the input case, which measures its hit area from the line last printed without
  // calling get_text again.
  d->length = gui_text_len(d->buffer);
  gui_printf(0, 0, "%s", d->buffer);
}

void wt_text_line_run(uint8_t action, gui_widget* node) {
  wt_text_line_def* d = def_of<wt_text_line_def>(node);
  char text[TEXT_LINE_BYTES];
  uint8_t force = 0;
  switch (action) {
    case WA_DRAW:
      text_line_take(d, text, &force);
      text_line_print(d, text);
      break;
    case WA_UPDATE:
      text_line_take(d, text, &force);
      if (std::strcmp(d->buffer, text) != 0 || force) text_line_print(d, text);
      break;
    case WA_INPUT:
      if (d->on_click && gui_hit(0, 0, 8 * d->length, 7)) d->on_click(d->user);
      break;
  }
}

// Guards the item lookups: current is -1 before the first draw, and get_index may return an index
// outside the list. It also rules out a zero count before the modulo steps.
bool in_range(const wt_choice_def* c, int32_t i) { return i >= 0 && i < c->count; }

void choice_print(const wt_choice_def* c) {
  if (in_range(c, c->current)) gui_printf(0, 0, "%s", items_behind<choice_item>(c)[c->current].name);
}

void choice_draw(wt_choice_def* c) {
  // Stored before printing, because later updates compare against it and input steps from it.
  c->current = c->get_index();
  choice_print(c);
}

// Draw and update of a choice record: whether the action was one of them.
bool choice_show(uint8_t action, wt_choice_def* c) {
  if (action == WA_DRAW || (action == WA_UPDATE && c->get_index() != c->current)) choice_draw(c);
  return action == WA_DRAW || action == WA_UPDATE;
}

void wt_choice_run(uint8_t action, gui_widget* node) {
  wt_choice_def* c = def_of<wt_choice_def>(node);
  // With no current item there is nothing to measure or step from.
  if (choice_show(action, c) || action != WA_INPUT || !in_range(c, c->current)) return;
  // The step wraps: with 3 items and current 2, on_select receives 0. current itself stays as it
  // is until an update finds that get_index has changed.
  if (left_click_on(items_behind<choice_item>(c)[c->current].name) && c->on_select)
    c->on_select((c->current + 1) % c->count);
}

void wt_toggle_run(uint8_t action, gui_widget* node) {
  wt_toggle_def* d = def_of<wt_toggle_def>(node);
  const char* text = *d->value ? d->on_text : d->off_text;
  switch (action) {
    case WA_UPDATE:
      // shown starts at -1, which no byte value equals, so a first update prints even without a
      // draw.
      if (*d->value == d->shown) break;
      [[fallthrough]];
    case WA_DRAW:
      d->shown = *d->value;
      gui_printf(0, 0, "%s", text);
      break;
    case WA_INPUT:
      // Only the value changes here; the next update sees that it differs from shown and prints
      // the other text.
      if (left_click_on(text)) *d->value ^= 1;
      break;
  }
}

void wt_cycle_pair_run(uint8_t action, gui_widget* node) {
  wt_cycle_pair_def* d = def_of<wt_cycle_pair_def>(node);
  wt_choice_def* c = d->selector ? d->second : d->first;
  if (choice_show(action, c) || action != WA_INPUT) return;
  if (!gui_in.left_click || !in_range(c, c->current)) return;
  const int32_t w = gui_text_len(items_behind<choice_item>(c)[c->current].name);
  // The last three cells step the choice and the rest swaps the pair: a 10-cell name swaps at x 0
  // to 55 and steps at 56 to 79. A name of three cells or fewer leaves no room to swap.
  if (gui_hit(0, 0, 8 * w - 25, 7)) {
    d->selector ^= 1;
    // Drawn at once, since an update would print the other choice only if its index had changed.
    choice_draw(d->selector ? d->second : d->first);
  } else if (gui_hit(0, 0, 8 * w - 1, 7) && c->on_select) {
    c->on_select((c->current + 1) % c->count);
  }
}

}  // namespace

void gui_widgets_register_text() {
  // Each record_size must name the same record type that the handler passes to def_of.
  widget_type_register(wt_label, wt_label_run, record_size<wt_label_def>);
  widget_type_register(wt_button, wt_button_run, record_size<wt_button_def>);
  widget_type_register(wt_text_line, wt_text_line_run, record_size<wt_text_line_def>);
  widget_type_register(wt_choice, wt_choice_run, record_size<wt_choice_def>);
  widget_type_register(wt_toggle, wt_toggle_run, record_size<wt_toggle_def>);
  widget_type_register(wt_cycle_pair, wt_cycle_pair_run, record_size<wt_cycle_pair_def>);
}
