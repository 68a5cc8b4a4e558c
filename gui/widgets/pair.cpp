// Paired widgets show one of two level bars or integer fields, chosen by a
// selector variable that a click on the shown label flips; pairs bound to
// one selector follow each other. The time field shows milliseconds as
// hh:mm:ss.mmm or ss.mmm and steps each part with the wheel.
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/fields.h"
#include "gui/widgets/handlers.h"

namespace {

template <typename P>
auto chosen(const P* d) {
  return *d->selector ? d->second : d->first;
}

// A selector changed since the pair last acted: show its choice afresh.
// The draw shows it anyway; layout and free run without a widget cell.
template <typename P, typename Show>
void follow_selector(P* d, uint8_t action, Show show) {
  if ((action != WA_UPDATE && action != WA_INPUT) || *d->selector == d->shown_selector) return;
  d->shown_selector = *d->selector;
  show(chosen(d));
}

void wt_bar_pair_run(uint8_t action, gui_widget* node) {
  wt_bar_pair_def* d = def_of<wt_bar_pair_def>(node);
  follow_selector(d, action, bar_draw);
  switch (action) {
    case WA_DRAW:
      bar_draw(chosen(d));
      d->shown_selector = *d->selector;
      break;
    case WA_UPDATE:
      bar_update(chosen(d));
      break;
    case WA_INPUT:
      // The next action shows the new bar once more.
      if (gui_bar_input(chosen(d), true)) {
        *d->selector ^= 1;
        bar_draw(chosen(d));
      }
      break;
    case WA_LAYOUT:
      bar_layout(d->first);
      bar_layout(d->second);
      break;
    case WA_FREE:
      bar_free(d->first);
      bar_free(d->second);
      break;
  }
}

void wt_int_pair_run(uint8_t action, gui_widget* node) {
  wt_int_pair_def* d = def_of<wt_int_pair_def>(node);
  follow_selector(d, action, int_field_print);
  switch (action) {
    case WA_DRAW:
      int_field_print(chosen(d));
      d->shown_selector = *d->selector;
      break;
    case WA_UPDATE:
      int_field_update(chosen(d));
      break;
    case WA_INPUT: {
      wt_int_def* cur = chosen(d);
      const bool label_click = gui_in.left_click && gui_hit(24, 0, 8 * gui_text_len(cur->label) + 23, 7);
      int_field_input(cur);
      if (label_click) {
        *d->selector ^= 1;
        int_field_print(chosen(d));
      }
      break;
    }
  }
}

// ---- time field ----

constexpr int32_t MS_HOUR = 3600000, MS_MINUTE = 60000, MS_SECOND = 1000;

int32_t time_bounded(const wt_time_def* d, int64_t v) {
  if (d->min != -1 && v < d->min) v = d->min;
  if (d->max != -1 && v > d->max) v = d->max;
  return int32_t(v);
}

void time_print(const wt_time_def* d) {
  if (d->short_form)
    gui_printf(0, 0, "^+#0a#%02d#00#.#0a#%03d#00#%s", d->seconds, d->millis, d->label);
  else
    gui_printf(0, 0, "^+#0a#%02d#00#:#0a#%02d#00#:#0a#%02d#00#.#0a#%03d#00#%s", d->hours, d->minutes, d->seconds,
               d->millis, d->label);
}

// Borrows set the lower part to its top, carries to 0; nothing goes below
// 00:00:00.000 and hours stop at 99.
void time_carry(wt_time_def* d) {
  if (d->millis < 0) {
    if (d->seconds > 0 || d->minutes > 0 || d->hours > 0) {
      d->seconds--;
      d->millis = 999;
    } else {
      d->millis = 0;
    }
  } else if (d->millis > 999) {
    d->seconds++;
    d->millis = 0;
  }
  if (d->seconds < 0) {
    if (d->minutes > 0 || d->hours > 0) {
      d->minutes--;
      d->seconds = 59;
    } else {
      d->seconds = 0;
    }
  } else if (d->seconds > 59) {
    d->minutes++;
    d->seconds = 0;
  }
  if (d->minutes < 0) {
    if (d->hours > 0) {
      d->hours--;
      d->minutes = 59;
    } else {
      d->minutes = 0;
    }
  } else if (d->minutes > 59) {
    d->hours++;
    d->minutes = 0;
  }
  d->hours = d->hours < 0 ? 0 : d->hours > 99 ? 99 : d->hours;
}

// The part under the pointer, and how much one step moves it.
struct time_area {
  int32_t x1, x2;
  int32_t wt_time_def::*part;
  bool millis;
};
constexpr time_area LONG_AREAS[] = {{0, 15, &wt_time_def::hours, false},
                                    {24, 39, &wt_time_def::minutes, false},
                                    {48, 63, &wt_time_def::seconds, false},
                                    {72, 103, &wt_time_def::millis, true}};
constexpr time_area SHORT_AREAS[] = {{0, 15, &wt_time_def::seconds, false}, {24, 47, &wt_time_def::millis, true}};

void time_input(wt_time_def* d) {
  if (gui_in.wheel == 0 || !gui_hit(0, 0, 95, 7)) return;
  const int32_t dir = gui_in.wheel > 0 ? 1 : -1;
  const int32_t step = input.lctrl ? 100 : input.lalt ? 10 : 1;
  const time_area* areas = d->short_form ? SHORT_AREAS : LONG_AREAS;
  const int n = d->short_form ? 2 : 4;
  for (int k = 0; k < n; k++) {
    if (!gui_hit(areas[k].x1, 0, areas[k].x2, 7)) continue;
    d->*areas[k].part += areas[k].millis ? dir * step : dir;
    break;
  }
  time_carry(d);
  *d->value = time_bounded(d, int64_t(d->hours) * MS_HOUR + int64_t(d->minutes) * MS_MINUTE +
                                  int64_t(d->seconds) * MS_SECOND + d->millis);
}

void wt_time_run(uint8_t action, gui_widget* node) {
  wt_time_def* d = def_of<wt_time_def>(node);
  switch (action) {
    case WA_DRAW:
      d->shown = -1;
      break;
    case WA_UPDATE: {
      if (*d->value == d->shown) break;
      const int32_t v = *d->value = time_bounded(d, *d->value);
      d->shown = v;
      d->hours = v / MS_HOUR;
      d->minutes = v % MS_HOUR / MS_MINUTE;
      d->seconds = v % MS_MINUTE / MS_SECOND;
      d->millis = v % MS_SECOND;
      time_print(d);
      if (d->on_change) d->on_change();
      break;
    }
    case WA_INPUT:
      time_input(d);
      break;
  }
}

}  // namespace

void gui_widgets_register_pairs() {
  widget_type_register(wt_bar_pair, wt_bar_pair_run, record_size<wt_bar_pair_def>);
  widget_type_register(wt_int_pair, wt_int_pair_run, record_size<wt_int_pair_def>);
  widget_type_register(wt_time, wt_time_run, record_size<wt_time_def>);
}
