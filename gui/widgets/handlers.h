#pragma once
// What the widget type files share: the typed definition of a node, the
// copy size of a whole record, and each file's registration.
#include <cstdint>

#include "gui/core/widget.h"

template <typename T>
T* def_of(gui_widget* node) {
  return static_cast<T*>(node->def);
}

template <typename T>
uint32_t record_size(const gui_widget*) {
  return sizeof(T);
}

void gui_widgets_register_text();
void gui_widgets_register_owner();
void gui_widgets_register_lists();
void gui_widgets_register_menu();
void gui_widgets_register_grids();
void gui_widgets_register_text_input();
void gui_widgets_register_timeline();
