// Number fields: integers bound to a variable (dragged or stepped by the
// wheel), through a getter and a setter, through an owner's format, and
// floats with a wheel for the integer part and one for the fraction.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/fields.h"
#include "gui/widgets/handlers.h"

namespace {

// One pass of a running drag: the pointer's move since the last pass (up
// adds), or the end of the drag once the button is up.
void drag_step(int32_t* value, int32_t* anchor, int32_t min, int32_t max) {
  if (!gui_in.left) {
    gui_capture = 0;
    *anchor = -1;
    return;
  }
  *value = clamp_max_min(int64_t(*value) + *anchor - gui_in.y, min, max);
  *anchor = gui_in.y;
}

// The wheel over the field's area steps it; the left button starts a drag.
void field_press(int32_t* value, int32_t* anchor, int32_t min, int32_t max, int32_t x2) {
  if (!gui_hit(0, 0, x2, 7)) return;
  if (gui_in.wheel != 0) {
    *value = clamp_max_min(*value + wheel_steps(gui_in.wheel), min, max);
  } else if (gui_in.left) {
    gui_capture = 1;
    *anchor = gui_in.y;
  }
}

void wt_int_run(uint8_t action, gui_widget* node) {
  wt_int_def* d = def_of<wt_int_def>(node);
  if (action == WA_DRAW) int_field_print(d);
  else if (action == WA_UPDATE) int_field_update(d);
  else if (action == WA_INPUT) int_field_input(d);
}

void wt_int_cb_run(uint8_t action, gui_widget* node) {
  wt_int_cb_def* d = def_of<wt_int_cb_def>(node);
  switch (action) {
    case WA_DRAW:
      d->shown = d->get();
      gui_printf(0, 0, "%03d%s", d->shown, d->label);
      break;
    case WA_UPDATE: {
      const int32_t v = d->get();
      if (v != d->shown) gui_printf(0, 0, "%03d", v);
      d->shown = v;
      break;
    }
    case WA_INPUT:
      if (gui_in.wheel != 0 && gui_hit(0, 0, 24, 7))
        d->set(clamp_max_min(d->get() + wheel_steps(gui_in.wheel), d->min, d->max));
      break;
  }
}

void wt_int_fmt_run(uint8_t action, gui_widget* node) {
  wt_int_fmt_def* d = def_of<wt_int_fmt_def>(node);
  switch (action) {
    case WA_UPDATE:
      if (*d->value == d->shown) break;
      [[fallthrough]];
    case WA_DRAW:
      d->shown = *d->value;
      gui_printf(0, 0, d->format, d->shown, d->shown);
      break;
    case WA_INPUT:
      // The wheel and a new press still count while a drag runs.
      if (gui_capture) drag_step(d->value, &d->anchor, d->min, d->max);
      field_press(d->value, &d->anchor, d->min, d->max, 8 * d->width);
      break;
  }
}

// ---- floats ----

constexpr int32_t FLOAT_DECIMALS_MAX = 8;  // the fraction text has eight digits

// Truncated toward zero and held inside the i32 range (NaN gives 0).
int32_t float_int(float v) {
  const double t = std::trunc(double(v));
  if (!(t == t)) return 0;
  if (t < double(INT32_MIN)) return INT32_MIN;
  if (t > double(INT32_MAX)) return INT32_MAX;
  return int32_t(t);
}

int32_t digit_count(int32_t v) { return std::snprintf(nullptr, 0, "%d", v); }

// Fraction digits that show a step: one more for every tenth the step is
// below 0.1, in single precision. A step of 0 or less (or NaN) shows none.
int32_t step_decimals(float step) {
  if (!(step > 0.0f)) return 0;
  int32_t d = 0;
  for (float t = 0.1f; t > step && d < FLOAT_DECIMALS_MAX; t = t / 10.0f) d++;
  return d;
}

void float_print(const wt_float_def* d, float v) {
  char int_fmt[16], int_part[48], frac[48];
  std::snprintf(int_fmt, sizeof int_fmt, "%%+0%dd", d->int_width);
  std::snprintf(int_part, sizeof int_part, int_fmt, float_int(v));
  if (v < 0.0f) int_part[0] = '-';  // -0.5 shows -0
  double f = std::fabs(double(v) - std::trunc(double(v)));
  if (!(f < 1.0)) f = 0.0;  // NaN and infinities
  std::snprintf(frac, sizeof frac, "%.8f", f);
  const int32_t decimals = d->decimals < 0 ? 0 : d->decimals > FLOAT_DECIMALS_MAX ? FLOAT_DECIMALS_MAX : d->decimals;
  frac[2 + decimals] = 0;  // "0." and the digits; shown without the "0"
  gui_printf(0, 0, "%s%s%s", int_part, frac + 1, d->label);
}

float clamp_float(float v, float min, float max) {
  if (v > max) v = max;
  if (v < min) v = min;
  return v;
}

void wt_float_run(uint8_t action, gui_widget* node) {
  wt_float_def* d = def_of<wt_float_def>(node);
  switch (action) {
    case WA_DRAW: {
      const int32_t lo = digit_count(float_int(d->min)), hi = digit_count(float_int(d->max));
      d->int_width = lo > hi ? lo : hi;
      d->decimals = step_decimals(d->step);
      d->shown = *d->value;
      float_print(d, d->shown);
      break;
    }
    case WA_UPDATE:
      if (*d->value == d->shown) break;  // a NaN always differs
      d->shown = *d->value;
      float_print(d, d->shown);
      break;
    case WA_INPUT: {
      if (gui_in.wheel == 0) break;
      const float times = input.lctrl ? 10.0f : 1.0f;
      const int32_t edge = 8 * d->int_width;
      if (gui_hit(0, 0, edge, 7))
        *d->value = clamp_float(*d->value + float(gui_in.wheel) * times, d->min, d->max);
      if (d->step > 0.0f && gui_hit(edge, 0, 8 * (d->int_width + d->decimals) + 8, 7))
        *d->value = clamp_float(*d->value + float(gui_in.wheel) * (d->step * times), d->min, d->max);
      break;
    }
  }
}

}  // namespace

void int_field_print(wt_int_def* d) {
  d->shown = *d->value;
  gui_printf(0, 0, "%03d%s", d->shown, d->label);
}

void int_field_update(wt_int_def* d) {
  if (*d->value == d->shown) return;
  d->shown = *d->value;
  gui_printf(0, 0, "%03d", d->shown);
}

void int_field_input(wt_int_def* d) {
  if (gui_capture) drag_step(d->value, &d->anchor, d->min, d->max);
  else field_press(d->value, &d->anchor, d->min, d->max, 24);
}

void gui_widgets_register_numbers() {
  widget_type_register(wt_int, wt_int_run, record_size<wt_int_def>);
  widget_type_register(wt_int_cb, wt_int_cb_run, record_size<wt_int_cb_def>);
  widget_type_register(wt_int_fmt, wt_int_fmt_run, record_size<wt_int_fmt_def>);
  widget_type_register(wt_float, wt_float_run, record_size<wt_float_def>);
}
