// Modulation-source selectors: a three-letter source name and an on/off
// lamp editing a parameter's modulation byte (0 off, else the source's
// code). A click on the name steps to the next source the parameter
// accepts, a click on the lamp switches the modulation.
#include "core/input/touchpad.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/fields.h"
#include "gui/widgets/handlers.h"
#include "posteffects/posteffects.h"

namespace {

struct mod_source {
  const char* name;
  uint8_t code;
};

constexpr int MOD_SOURCES = 12;
// Single generators, the touchpad's axes, generator pairs, the touchpad.
constexpr mod_source mod_sources[MOD_SOURCES] = {
    {"gn1", 1},  {"gn2", 2},   {"gn3", 3},   {"gn4", 4},   {"gn5", 5},   {"gn6", 6},
    {"tpx", 76}, {"tpy", 77}, {"g12", 12}, {"g34", 34}, {"g56", 56}, {"txy", 75},
};

constexpr const char* LAMP_ON = "#01#~162~~163~";
constexpr const char* LAMP_OFF = "#05#~160~~161~";

// An index kept in a definition, read into the table.
int32_t wrap(int32_t i, int32_t n) { return (i % n + n) % n; }

void print_selector(const char* name, int32_t on) { gui_printf(0, 0, "#03#%s~166~%s", name, on ? LAMP_ON : LAMP_OFF); }

// The click areas after a name of w visible cells.
bool name_clicked(int32_t w) { return gui_in.left_click && gui_hit(0, 0, 8 * w - 1, 7); }
bool lamp_clicked(int32_t w) { return gui_in.left_click && gui_hit(8 * w + 8, 0, 8 * w + 23, 7); }

bool pair_code(int32_t c) { return c == 12 || c == 34 || c == 56; }

// Whether a parameter with codes a and b takes table entry e.
bool accepts(int32_t e, int32_t a, int32_t b) {
  const bool singles = a < 10 && b < 10;
  if (e <= 5) return (pfx.pfx_gens_all && singles) || e == a - 1 || e == b - 1;
  if (e <= 7) return touchpad.enabled && singles;
  if (e <= 10) return pair_code(a);
  return touchpad.enabled && (a == 12 || a == 34 || b == 12 || b == 34);
}

void gen_link_store(wt_gen_link_def* d) {
  *d->value = d->on ? mod_sources[wrap(d->index, MOD_SOURCES)].code : 0;
}

void wt_gen_link_run(uint8_t action, gui_widget* node) {
  wt_gen_link_def* d = def_of<wt_gen_link_def>(node);
  switch (action) {
    case WA_DRAW: {
      d->on = *d->value != 0;
      const int32_t code = d->on ? *d->value : (d->code_a & 0xff);
      for (int32_t e = 0; e < MOD_SOURCES; e++)
        if (mod_sources[e].code == code) {
          d->index = e;
          break;
        }
      d->shown_value = d->shown_index = -1;
      break;
    }
    case WA_UPDATE:
      if (*d->value == d->shown_value && d->index == d->shown_index) break;
      print_selector(mod_sources[wrap(d->index, MOD_SOURCES)].name, d->on);
      d->shown_value = *d->value;
      d->shown_index = d->index;
      break;
    case WA_INPUT: {
      const int32_t w = gui_text_len(mod_sources[wrap(d->index, MOD_SOURCES)].name);
      if (name_clicked(w)) {
        // Twelve tries at most: a parameter that takes no entry keeps its own.
        for (int32_t k = 1; k <= MOD_SOURCES; k++) {
          const int32_t e = wrap(d->index + k, MOD_SOURCES);
          if (!accepts(e, d->code_a, d->code_b)) continue;
          d->index = e;
          break;
        }
        gen_link_store(d);
      }
      if (lamp_clicked(w)) {
        d->on = 1 - d->on;
        gen_link_store(d);
      }
      break;
    }
  }
}

constexpr uint8_t TOUCHPAD_X = 76, TOUCHPAD_Y = 77;

const char* switch_name(const wt_switch2_def* d, int32_t i) {
  const char* const names[4] = {d->label_a, d->label_b, "#03#tpx", "#03#tpy"};
  return names[wrap(i, 4)];
}

void switch_store(wt_switch2_def* d) {
  const int32_t codes[4] = {d->code_a, d->code_b, TOUCHPAD_X, TOUCHPAD_Y};
  *d->value = d->on ? uint8_t(codes[wrap(d->index, 4)]) : 0;
}

void wt_switch2_run(uint8_t action, gui_widget* node) {
  wt_switch2_def* d = def_of<wt_switch2_def>(node);
  switch (action) {
    case WA_DRAW: {
      const int32_t v = *d->value;
      if (v == 0) d->index = 0;
      else if (v == d->code_a) d->index = 0;
      else if (v == d->code_b) d->index = 1;
      else if (v == TOUCHPAD_X) d->index = 2;
      else if (v == TOUCHPAD_Y) d->index = 3;
      d->on = v != 0;
      d->shown_value = d->shown_index = -1;
      break;
    }
    case WA_UPDATE:
      if (*d->value == d->shown_value && d->index == d->shown_index) break;
      print_selector(switch_name(d, d->index), d->on);
      d->shown_value = *d->value;
      d->shown_index = d->index;
      break;
    case WA_INPUT: {
      // Touchpad entries are measured by the label of their parity.
      const int32_t w = gui_text_len(d->index % 2 == 0 ? d->label_a : d->label_b);
      if (name_clicked(w)) {
        d->index = wrap(d->index + 1, touchpad.enabled ? 4 : 2);
        switch_store(d);
      }
      if (lamp_clicked(w)) {
        d->on = 1 - d->on;
        switch_store(d);
      }
      break;
    }
  }
}

}  // namespace

void gui_widgets_register_sources() {
  widget_type_register(wt_gen_link, wt_gen_link_run, record_size<wt_gen_link_def>);
  widget_type_register(wt_switch2, wt_switch2_run, record_size<wt_switch2_def>);
}
