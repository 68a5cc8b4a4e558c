/*
 * Lets window passes and input routing run an action on a node without knowing its type: the type
 * code indexes a table of handlers. A type without a registered handler ignores actions, and one
 * without a size function reports 0 bytes.
 */
#include "gui/core/widget.h"

namespace {

// Indexed by type code, so the order has to follow the widget_type enumeration.
constexpr const char* TYPE_NAMES[WIDGET_TYPES] = {
    "wt_bar", "wt_int", "wt_radio", "wt_button", "wt_choice", "wt_label", "wt_text_line", "wt_custom",
    "wt_image_tabs", "wt_text_menu", "wt_window", "wt_picture", "wt_hook", "wt_colour", "wt_scope",
    "wt_knob", "wt_toggle", "wt_xy", "wt_switch2", "wt_cycle", "wt_keys", "wt_text_input",
    "wt_icon_grid", "wt_int_cb", "wt_cycle_cb", "wt_button_grid", "wt_drag_strip", "wt_xy_cb",
    "wt_cycle_named", "wt_knob_cb", "wt_gen_link", "wt_bar_cb", "wt_none", "wt_int_fmt",
    "wt_cycle_list", "wt_float", "wt_menu", "wt_timeline", "wt_time", "wt_bar_pair", "wt_int_pair",
    "wt_cycle_pair"};

// The cast turns negative codes into large ones (-1 becomes 0xFFFFFFFF), so one comparison rejects
// both ends.
const widget_type_row* row_of(int32_t type) {
  return uint32_t(type) < uint32_t(WIDGET_TYPES) ? &widget_types[type] : nullptr;
}

}  // namespace

widget_type_row widget_types[WIDGET_TYPES + 1];

void widget_types_reset() {
  for (int t = 0; t < WIDGET_TYPES; t++) widget_types[t] = {TYPE_NAMES[t], nullptr, nullptr};
  widget_types[WIDGET_TYPES] = {nullptr, nullptr, nullptr};
}

void widget_type_register(int32_t type, widget_handler handler, widget_size_fn def_size) {
  if (uint32_t(type) >= uint32_t(WIDGET_TYPES) || type == wt_none) return;
  widget_types[type].handler = handler;
  widget_types[type].def_size = def_size;
}

void widget_dispatch(uint8_t action, gui_widget* node) {
  const widget_type_row* row = row_of(node->type);
  if (row && row->handler) row->handler(action, node);
}

uint32_t widget_def_size(const gui_widget* node) {
  const widget_type_row* row = row_of(node->type);
  return row && row->def_size ? row->def_size(node) : 0;
}

namespace {
// The table starts with every type named and inert.
struct table_init {
  // Runs during static initialisation; a registration made before it would be wiped.
  table_init() { widget_types_reset(); }
} init_types;
}  // namespace
