/*
 * Builds windows from widget nodes and runs actions over them. A window is created, given widgets,
 * then hooked and cloned as needed; once registered and shown, it takes part in gui_update_all.
 * Passes that draw, update or take input hand a widget its position through shared globals, and a
 * scope object restores these on return. A cloned window keeps private copies of definitions it
 * may share with others; gui_update_all loads them before the handlers run and stores them after.
 */
#include "gui/core/window.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"

namespace {

// The published state, saved on entry and put back on return.
struct published {
  // Taken at construction, so an instance has to exist before anything is published; the
  // destructor then covers early returns too.
  int32_t cell_x = gui_cell_x, cell_y = gui_cell_y, win_w = gui_win_w, win_h = gui_win_h;
  int32_t px = gui_in.x, py = gui_in.y;
  ~published() {
    gui_cell_x = cell_x;
    gui_cell_y = cell_y;
    gui_win_w = win_w;
    gui_win_h = win_h;
    gui_in.x = px;
    gui_in.y = py;
  }
};

void publish(const gui_window* win, const gui_widget* n) {
  gui_win_w = win->w;
  gui_win_h = win->h;
  gui_cell_x = win->x + n->x;
  gui_cell_y = win->y + n->y;
}

void run_enabled(gui_window* win, uint8_t action) {
  published keep;
  for (gui_widget* n = win->widgets; n; n = n->next) {
    if (!n->enabled) continue;
    publish(win, n);
    widget_dispatch(action, n);
  }
}

// Disabled widgets are included and no cell is published. The next link is read after the handler
// returns, so a handler must not free its own node.
void run_all(gui_window* win, uint8_t action) {
  for (gui_widget* n = win->widgets; n; n = n->next) widget_dispatch(action, n);
}

bool registered(const gui_window* win) {
  for (gui_window_node* w = gui_window_list; w; w = w->next)
    if (w->window == win) return true;
  return false;
}

void widget_toggle(gui_window* win, void* def, bool show) {
  if (!registered(win)) return;
  published keep;
  if (win->pre_hook) win->pre_hook();
  if (win->cloned) gui_window_load(win);
  // If several nodes share def, the first one is switched.
  gui_widget* n = win->widgets;
  while (n && n->def != def) n = n->next;
  if (n && bool(n->enabled) != show) {
    publish(win, n);
    widget_dispatch(show ? WA_DRAW : WA_HIDE, n);
    n->enabled = show ? 1 : 0;
    return;
  }
  if (win->cloned) gui_window_store(win);
  if (win->post_hook) win->post_hook();
}

}  // namespace

gui_window_node* gui_window_list;

void gui_window_list_reset() {
  while (gui_window_list) {
    gui_window_node* next = gui_window_list->next;
    std::free(gui_window_list);
    gui_window_list = next;
  }
}

// The old title is freed, so a new record must be zeroed before its first build. Hooks and the
// cloned flag are left alone; if the allocation fails, the title stays null.
void gui_window_create(gui_window* win, const char* title, int32_t x, int32_t y, int32_t w, int32_t h) {
  const size_t len = std::strlen(title);
  std::free(win->title);  // a window built again keeps one title
  win->title = nullptr;
  if (ALLOC_MEM(&win->title, int32_t(len + 1), 0)) std::memcpy(win->title, title, len + 1);
  win->x = x;
  win->y = y;
  win->w = w;
  win->h = h;
  win->shown = 0;
  win->widgets = nullptr;
}

void gui_window_add_widget(gui_window* win, int32_t x, int32_t y, void* def, int32_t type) {
  gui_widget* n = nullptr;
  if (!ALLOC_MEM(&n, int32_t(sizeof(gui_widget)), 0)) return;
  *n = gui_widget{type, x, y, 1, def, nullptr, 0, nullptr};
  // Appending keeps the list in the order of adding, which is the order the passes run in.
  gui_widget** tail = &win->widgets;
  while (*tail) tail = &(*tail)->next;
  *tail = n;
}

void gui_window_add_table(gui_window* win, const gui_placement* table) {
  const gui_placement* row = table;
  do {
    gui_window_add_widget(win, row->x, row->y, row->def, int32_t(row->type));
    row++;
  } while (row->type != GUI_PLACEMENT_END);
}

void gui_window_register(gui_window* win) {
  gui_window_node* node = nullptr;
  if (!ALLOC_MEM(&node, int32_t(sizeof(gui_window_node)), 0)) return;
  node->window = win;
  gui_window_node** tail = &gui_window_list;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
}

void gui_window_hooks(gui_window* win, gui_hook pre, gui_hook post) {
  win->pre_hook = pre;
  win->post_hook = post;
}

void gui_window_layout(gui_window* win) {
  published keep;
  run_all(win, WA_LAYOUT);
}

// Snapshots the definitions as they stand; a second call replaces the copies. Widgets whose type
// reports size 0, or that are added later, have no copy and go on using the shared definition
// directly.
void gui_window_clone(gui_window* win) {
  win->cloned = 1;
  for (gui_widget* n = win->widgets; n; n = n->next) {
    const uint32_t size = widget_def_size(n);
    std::free(n->copy);
    n->copy = nullptr;
    n->copy_size = 0;
    if (!size || !n->def) continue;
    if (!ALLOC_MEM(&n->copy, int32_t(size), 0)) continue;
    std::memcpy(n->copy, n->def, size);
    n->copy_size = int32_t(size);
  }
}

void gui_window_load(gui_window* win) {
  for (gui_widget* n = win->widgets; n; n = n->next)
    if (n->copy && n->def) std::memcpy(n->def, n->copy, size_t(n->copy_size));
}

void gui_window_store(gui_window* win) {
  for (gui_widget* n = win->widgets; n; n = n->next)
    if (n->copy && n->def) std::memcpy(n->copy, n->def, size_t(n->copy_size));
}

// Runs no hooks and loads no private copies, unlike gui_update_all.
void gui_window_show(gui_window* win) {
  win->shown = 1;
  run_enabled(win, WA_DRAW);
}

void gui_window_hide(gui_window* win) {
  win->shown = 0;
  // Other windows leave their area as it is; in either case the widgets get no WA_HIDE.
  if (win->x <= 20 && win->y == 0) gui_fill(win->x, 0, win->w, win->h);
}

void gui_window_update(gui_window* win) { run_enabled(win, WA_UPDATE); }

void gui_update_all() {
  for (gui_window_node* w = gui_window_list; w; w = w->next) {
    gui_window* win = w->window;
    if (!win->shown) continue;
    if (win->pre_hook) win->pre_hook();
    if (win->cloned) gui_window_load(win);
    run_enabled(win, WA_UPDATE);
    if (win->cloned) gui_window_store(win);
    if (win->post_hook) win->post_hook();
  }
}

void gui_window_mouse(gui_window* win) {
  if (!win->shown) return;
  published keep;
  for (gui_widget* n = win->widgets; n; n = n->next) {
    if (!n->enabled) continue;
    // Positions build on the published cell, not on win->x: with cell 10 and pointer 30 published,
    // a node at 2 gets cell 12 and pointer 14.
    gui_in.x = keep.px - n->x * 8;
    gui_in.y = keep.py - n->y * 8;
    gui_cell_x = keep.cell_x + n->x;
    gui_cell_y = keep.cell_y + n->y;
    widget_dispatch(WA_INPUT, n);
    if (gui_capture) {
      // Noted before the scope ends, while the published cell is still this node's.
      gui_capture_note(n, win);
      break;
    }
  }
  if (win->post_hook) win->post_hook();
}

void gui_widget_show(gui_window* win, void* def) { widget_toggle(win, def, true); }
void gui_widget_hide(gui_window* win, void* def) { widget_toggle(win, def, false); }

void gui_window_free(gui_window* win) {
  published keep;
  run_all(win, WA_FREE);
}

// WA_FREE runs first, while the nodes still exist. A registered window stays in gui_window_list,
// but its blank record has shown at 0, so gui_update_all and the input routes skip it.
void gui_window_release(gui_window* win) {
  gui_window_free(win);
  for (gui_widget* n = win->widgets; n;) {
    gui_widget* next = n->next;
    std::free(n->copy);
    std::free(n);
    n = next;
  }
  std::free(win->title);
  *win = gui_window{};
}
