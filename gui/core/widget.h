#pragma once
// The widget node of a window's list, the six actions, the 42 type codes and
// the dispatcher that runs one action on one node through the type table.
#include <cstdint>

struct gui_widget {
  int32_t type;
  int32_t x, y;  // cells from the window origin (absolute pixels in a capture record)
  uint8_t enabled;
  void* def;          // the shared definition
  void* copy;         // private copy of a cloned window, else null
  int32_t copy_size;
  gui_widget* next;
};

enum widget_action : uint8_t {
  WA_DRAW = 0,
  WA_UPDATE = 1,
  WA_INPUT = 2,
  WA_HIDE = 3,
  WA_LAYOUT = 4,
  WA_FREE = 5,
};

enum widget_type : int32_t {
  wt_bar, wt_int, wt_radio, wt_button, wt_choice, wt_label, wt_text_line, wt_custom,
  wt_image_tabs, wt_text_menu, wt_window, wt_picture, wt_hook, wt_colour, wt_scope, wt_knob,
  wt_toggle, wt_xy, wt_switch2, wt_cycle, wt_keys, wt_text_input, wt_icon_grid, wt_int_cb,
  wt_cycle_cb, wt_button_grid, wt_drag_strip, wt_xy_cb, wt_cycle_named, wt_knob_cb, wt_gen_link,
  wt_bar_cb, wt_none, wt_int_fmt, wt_cycle_list, wt_float, wt_menu, wt_timeline, wt_time,
  wt_bar_pair, wt_int_pair, wt_cycle_pair,
  WIDGET_TYPES
};

// One row of the type table: the name, the type's handling of an action on
// a node (its shared definition), and the bytes a private copy holds.
using widget_handler = void (*)(uint8_t action, gui_widget* node);
using widget_size_fn = uint32_t (*)(const gui_widget* node);
struct widget_type_row {
  const char* name;
  widget_handler handler;  // null: the type is inert
  widget_size_fn def_size;  // null: 0 bytes
};
extern widget_type_row widget_types[WIDGET_TYPES + 1];

// The module that builds a type registers its handling here; wt_none and
// codes outside the table are refused.
void widget_type_register(int32_t type, widget_handler handler, widget_size_fn def_size);
// Every type inert again (tests).
void widget_types_reset();

void widget_dispatch(uint8_t action, gui_widget* node);
uint32_t widget_def_size(const gui_widget* node);
