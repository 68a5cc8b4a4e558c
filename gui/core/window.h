#pragma once
// GUI windows: a record owning a list of widget nodes placed in cells, the
// list of registered top-level windows, the placement tables builders add
// widgets from, and the window passes. Every operation puts back the state
// it publishes (cell, window size, pointer) before it returns.
#include <cstdint>

#include "gui/core/widget.h"

using gui_hook = void (*)();

struct gui_window {
  char* title;
  int32_t x, y;  // origin, cells
  int32_t w, h;  // size, cells
  int32_t shown;
  int32_t cloned;
  gui_hook pre_hook;
  gui_hook post_hook;
  gui_widget* widgets;
};

struct gui_window_node {
  gui_window* window;
  gui_window_node* next;
};
extern gui_window_node* gui_window_list;

// One placement row; type -1 ends a table.
struct gui_placement {
  uint32_t type;
  int32_t x, y;
  void* def;
};
constexpr uint32_t GUI_PLACEMENT_END = 0xFFFFFFFFu;

void gui_window_create(gui_window* win, const char* title, int32_t x, int32_t y, int32_t w, int32_t h);
void gui_window_add_widget(gui_window* win, int32_t x, int32_t y, void* def, int32_t type);
// Adds the rows of a table up to its end row (the first row always).
void gui_window_add_table(gui_window* win, const gui_placement* table);
void gui_window_register(gui_window* win);
void gui_window_hooks(gui_window* win, gui_hook pre, gui_hook post);
void gui_window_layout(gui_window* win);
void gui_window_clone(gui_window* win);
void gui_window_load(gui_window* win);
void gui_window_store(gui_window* win);
void gui_window_show(gui_window* win);
void gui_window_hide(gui_window* win);
void gui_window_update(gui_window* win);
void gui_update_all();
void gui_window_mouse(gui_window* win);
void gui_widget_show(gui_window* win, void* def);
void gui_widget_hide(gui_window* win, void* def);
void gui_window_free(gui_window* win);
// gui_window_free, then the widget nodes, their private copies and the
// title: the record is blank again (tests and the set-up screen's close).
void gui_window_release(gui_window* win);

// Forgets the registered windows (tests; the windows themselves stay).
void gui_window_list_reset();
