/*
 * Routes input events to widgets, starts the GUI and renders it, with the state shared by these
 * steps kept in globals. gui_setup_init has to run before the first gui_render, which hands the
 * frame's buffer to the cells and then updates the shown windows. gui_input sends an event along
 * one of three routes: to key widgets, to the widget holding a drag capture, or to the windows
 * under the pointer. On the last two a widget finds its cell in gui_cell_x and gui_cell_y and the
 * pointer, relative to that cell, in gui_in; gui_input puts the caller's values back afterwards.
 */
#include "gui/core/state.h"

#include "core/base/log.h"
#include "core/decks/slots.h"
#include "core/input/gui_host.h"
#include "core/input/keys.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/pointer.h"
#include "gui/core/widget.h"
#include "gui/core/window.h"

uint32_t* gui_pixels;
int32_t gui_pitch;
int32_t gui_cell_x;
int32_t gui_cell_y;
int32_t gui_win_w;
int32_t gui_win_h;
gui_clip_rect gui_clip;
int32_t gui_pointer_x;
int32_t gui_pointer_y;
uint8_t gui_dirty_on;
uint8_t gui_capture;
gui_capture_record gui_capture_widget;
uint8_t gui_capture_recorded;
int32_t gui_fx_deck;

namespace {
// setup_main is null here, so gui_services_reset also drops an installed set-up builder.
constexpr gui_services real_services = {gui_dirty_rect, gui_dirty_rect_merge, pfx_chain_get, pfx_chain_put, nullptr};
}  // namespace

gui_services gui_svc = real_services;

void gui_services_reset() { gui_svc = real_services; }

void gui_report(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (gui_dirty_on) gui_svc.dirty_rect(x, y, w, h);
}

// The first note of a pass wins: when a container runs gui_window_mouse, the inner widget is
// recorded and the later note for the container in pointer_route is ignored. The published cell
// must still be the node's; cell 10 is stored as pixel 80.
void gui_capture_note(const gui_widget* node, gui_window* win) {
  if (gui_capture_recorded) return;
  gui_capture_widget.widget = *node;
  gui_capture_widget.widget.x = gui_cell_x * 8;
  gui_capture_widget.widget.y = gui_cell_y * 8;
  gui_capture_widget.widget.next = nullptr;
  gui_capture_widget.window = win;
  gui_capture_recorded = 1;
}

void gui_state_reset() {
  gui_in = gui_input_record{};
  gui_cell_x = gui_cell_y = 0;
  gui_win_w = gui_win_h = 0;
  gui_clip = gui_clip_rect{};
  gui_pointer_x = gui_pointer_y = 0;
  gui_dirty_on = 0;
  gui_capture = 0;
  gui_capture_widget = gui_capture_record{};
  gui_capture_recorded = 0;
}

void gui_core_reset() {
  gui_cells_reset();
  gui_draw_reset();
  gui_window_list_reset();
  widget_types_reset();
  gui_services_reset();
  gui_state_reset();
}

void gui_setup_init() {
  log_line("> gui setup < init");
  gui_state_reset();
  gui_pointer_reset();
  gui_redraw_frames = 0;
  gui_dirty_on = 1;
  gui_font_load(gui_width, gui_height);
  gui_pattern_atlas_build();
  gui_win_w = gui_width >> 3;
  gui_win_h = gui_height >> 3;
  gui_cell_x = gui_cell_y = 0;
  gui_pointer_set(512, 384);
  gui_capture = 0;
  gui_clip = {0, 0, gui_width - 1, gui_height - 1};
  gui_redraw_frames = 2;
  if (gui_svc.setup_main) gui_svc.setup_main();
}

void gui_render(uint32_t* pixels, int32_t pitch) {
  gui_pixels = pixels;
  gui_pitch = pitch;
  gui_cells_render(reinterpret_cast<uint8_t*>(pixels), pitch);
  gui_update_all();
}

namespace {

// Keys go to the enabled wt_keys widgets of all shown windows, with no cell published and the
// pointer left absolute.
void key_route() {
  for (gui_window_node* w = gui_window_list; w; w = w->next) {
    gui_window* win = w->window;
    if (!win->shown) continue;
    if (win->pre_hook) win->pre_hook();
    // Clones share their definitions, so this window's private values must be in them while its
    // handlers run, and go back to the copies afterwards.
    if (win->cloned) gui_window_load(win);
    for (gui_widget* n = win->widgets; n; n = n->next)
      if (n->enabled && n->type == wt_keys) widget_dispatch(WA_INPUT, n);
    if (win->cloned) gui_window_store(win);
    if (win->post_hook) win->post_hook();
  }
}

void capture_route(int32_t px, int32_t py) {
  gui_window* win = gui_capture_widget.window;
  gui_widget& n = gui_capture_widget.widget;
  if (win && win->pre_hook) win->pre_hook();
  gui_cell_x = n.x / 8;
  gui_cell_y = n.y / 8;
  // There is no bounds test: a drag goes on outside the widget, where the result may be negative
  // (pointer 75, recorded pixel 80: -5).
  gui_in.x = px - n.x;
  gui_in.y = py - n.y;
  if (win && win->cloned) gui_window_load(win);
  widget_dispatch(WA_INPUT, &n);
  if (win && win->cloned) gui_window_store(win);
  if (win && win->post_hook) win->post_hook();
}

void pointer_route(int32_t px, int32_t py) {
  gui_capture_recorded = 0;
  for (gui_window_node* w = gui_window_list; w; w = w->next) {
    gui_window* win = w->window;
    if (!win->shown) continue;
    // Right and bottom edges are exclusive: a window at cell 10, 5 wide, takes pixels 80 to 119.
    // Where windows overlap, the walk goes on to the next one unless a capture starts.
    if (px < win->x * 8 || px >= (win->x + win->w) * 8 || py < win->y * 8 || py >= (win->y + win->h) * 8) continue;
    if (win->pre_hook) win->pre_hook();
    if (win->cloned) gui_window_load(win);
    for (gui_widget* n = win->widgets; n; n = n->next) {
      if (!n->enabled) continue;
      gui_win_w = win->w;
      gui_win_h = win->h;
      gui_cell_x = win->x + n->x;
      gui_cell_y = win->y + n->y;
      gui_in.x = px - gui_cell_x * 8;
      gui_in.y = py - gui_cell_y * 8;
      widget_dispatch(WA_INPUT, n);
      if (!gui_capture) continue;
      if (win->post_hook) win->post_hook();
      if (win->cloned) gui_window_store(win);
      gui_capture_note(n, win);
      return;
    }
    if (win->cloned) gui_window_store(win);
    if (win->post_hook) win->post_hook();
  }
}

}  // namespace

void gui_input() {
  const int32_t px = gui_in.x, py = gui_in.y;
  const int32_t cx = gui_cell_x, cy = gui_cell_y, ww = gui_win_w, wh = gui_win_h;
  gui_svc.pfx_chain_get(gui_fx_deck);
  // With gui_text_capture set, events 1 and 3 take one of the other routes.
  if ((gui_in.event == 1 || gui_in.event == 3) && !gui_text_capture) {
    key_route();
  } else if (gui_capture) {
    capture_route(px, py);
  } else {
    pointer_route(px, py);
  }
  gui_svc.pfx_chain_put(gui_fx_deck);
  gui_in.x = px;
  gui_in.y = py;
  gui_cell_x = cx;
  gui_cell_y = cy;
  gui_win_w = ww;
  gui_win_h = wh;
}

void gui_pointer_set(int32_t x, int32_t y) {
  gui_pointer_x = x < 0 ? 0 : x > gui_width - 1 ? gui_width - 1 : x;
  gui_pointer_y = y < 0 ? 0 : y > gui_height - 1 ? gui_height - 1 : y;
}

int32_t gui_hit(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return x1 <= gui_in.x && gui_in.x <= x2 && y1 <= gui_in.y && gui_in.y <= y2 ? 1 : 0;
}
