#pragma once
// What the value widget files share: the clamp and wheel rules, and the
// integer field and level bar actions that the paired widgets run on the
// definition their selector picks.
#include <cstdint>

#include "core/decks/input_state.h"
#include "gui/widgets/widgets.h"

// The maximum first, then the minimum: with min > max the minimum wins.
inline int32_t clamp_max_min(int64_t v, int32_t min, int32_t max) {
  if (v > max) v = max;
  if (v < min) v = min;
  return int32_t(v);
}

// Wheel steps of integer widgets: four times as many with left Ctrl.
inline int64_t wheel_steps(int32_t wheel) { return int64_t(wheel) * (input.lctrl ? 4 : 1); }

// The value of a definition bound to a variable, or read and written
// through its getter and setter.
template <typename D>
int32_t def_value(const D* d) {
  if constexpr (requires { *d->value; }) return *d->value;
  else return d->get();
}
template <typename D>
void def_store(D* d, int32_t v) {
  if constexpr (requires { *d->value; }) *d->value = v;
  else d->set(v);
}

// A widget picture allocated afresh by the layout. The pointer is dropped
// first: a window built again from cloned definitions would otherwise free
// the picture its other clone still holds.
void widget_picture_alloc(picture* pic, int32_t width, int32_t height, bool rgb);

void int_field_print(wt_int_def* d);  // "%03d" and the label; shown = value
void int_field_update(wt_int_def* d);
void int_field_input(wt_int_def* d);

void bar_draw(wt_bar_def* d);
void bar_update(wt_bar_def* d);
void bar_layout(wt_bar_def* d);
void bar_free(wt_bar_def* d);

void gui_widgets_register_numbers();
void gui_widgets_register_bars();
void gui_widgets_register_sources();
void gui_widgets_register_pairs();
void gui_widgets_register_dials();
void gui_widgets_register_scopes();

// The shared dial table and picker backdrop, built by the registration.
void knob_angle_table_reset();
void colour_picker_backdrop_reset();
