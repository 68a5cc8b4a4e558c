// Widgets through which a window's own code takes part in the passes:
// owner-drawn cells and pixels, a widget picture kept by callbacks, a hook
// per action, the window's key callback with its keyboard grab, and a child
// window embedded at the widget's cell.
#include "core/input/keys.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "gui/widgets/handlers.h"
#include "gui/widgets/widgets.h"

namespace {

void wt_custom_run(uint8_t action, gui_widget* node) {
  wt_custom_def* d = def_of<wt_custom_def>(node);
  switch (action) {
    case WA_DRAW:
      d->cell_redraw = 0;
      if (d->draw_cells) d->draw_cells(gui_cell_x, gui_cell_y, d);
      d->pixel_redraw = gui_redraw_frames;
      break;
    case WA_UPDATE:
      // A counter below 0 never reaches 0: the callback runs every update.
      if (d->pixel_redraw != 0) {
        if (d->draw_pixels) d->draw_pixels(gui_cell_x * 8, gui_cell_y * 8, d);
        d->pixel_redraw--;
      }
      if (d->cell_redraw != 0) {
        if (d->draw_cells) d->draw_cells(gui_cell_x, gui_cell_y, d);
        d->cell_redraw--;
      }
      break;
    case WA_INPUT:
      if (d->on_input) d->on_input(gui_cell_x * 8, gui_cell_y * 8, d);
      break;
  }
}

void wt_picture_run(uint8_t action, gui_widget* node) {
  wt_picture_def* d = def_of<wt_picture_def>(node);
  switch (action) {
    case WA_DRAW:
      d->redraw = gui_redraw_frames;
      break;
    case WA_UPDATE:
      if (d->on_update) d->on_update(d);
      if (d->redraw != 0) {
        // A picture that is not there (yet) is skipped; its countdown runs.
        if (d->pic && d->pic->pixels) gui_draw_image(0, 0, d->pic);
        d->redraw--;
      }
      break;
    case WA_INPUT:
      if (d->on_input) d->on_input(d);
      break;
  }
}

void wt_hook_run(uint8_t action, gui_widget* node) {
  const wt_hook_def* d = def_of<wt_hook_def>(node);
  if (action > WA_HIDE) return;
  const uint32_t bit = 1u << action;
  if (d->mask & bit) d->hook(bit);
}

void wt_keys_run(uint8_t action, gui_widget* node) {
  const wt_keys_def* d = def_of<wt_keys_def>(node);
  switch (action) {
    case WA_DRAW:
      if (d->grab) gui_text_capture = 1;
      break;
    case WA_HIDE:
      if (d->grab) gui_text_capture = 0;
      break;
    case WA_INPUT:
      d->on_input();
      break;
  }
}

void wt_window_run(uint8_t action, gui_widget* node) {
  gui_window* child = def_of<wt_window_def>(node)->child;
  if (!child) return;
  child->x = gui_cell_x;
  child->y = gui_cell_y;
  child->w = gui_win_w;
  child->h = gui_win_h;
  if (child->pre_hook) child->pre_hook();
  if (child->cloned) gui_window_load(child);
  switch (action) {
    case WA_DRAW:
      gui_window_show(child);
      break;
    case WA_UPDATE:
      gui_window_update(child);
      break;
    case WA_INPUT:
      gui_window_mouse(child);
      break;
    case WA_HIDE:
      gui_window_hide(child);
      break;
  }
  if (child->cloned) gui_window_store(child);
  if (child->post_hook) child->post_hook();
}

}  // namespace

void gui_widgets_register_owner() {
  widget_type_register(wt_custom, wt_custom_run, record_size<wt_custom_def>);
  widget_type_register(wt_picture, wt_picture_run, record_size<wt_picture_def>);
  widget_type_register(wt_hook, wt_hook_run, record_size<wt_hook_def>);
  widget_type_register(wt_keys, wt_keys_run, record_size<wt_keys_def>);
  widget_type_register(wt_window, wt_window_run, record_size<wt_window_def>);
}
