/*
 * Builds one or two panel windows from shared widget definitions and frees them again. Each build
 * sets the frame definition, releases what the window slot held, then creates, fills, lays out and
 * optionally clones the window. The other functions clear the panel's background, step a list
 * index and draw a pad's cross.
 */
#include "gui/widgets/panel_frame.h"

#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/window.h"

void gui_panel_backdrop(int32_t x, int32_t y, wt_custom_def*) {
  static constexpr uint8_t black[3] = {0, 0, 0};
  gui_fill_rect(x + 1, y - 4, 374, 187, black);
}

void gui_panel_clear(int32_t col, int32_t row, wt_custom_def*) { gui_fill(col + 1, row, PANEL_COLUMNS, PANEL_ROWS); }

namespace {

void window_release(gui_window* win) {
  // Each clone's own copies hold the pictures its widgets laid out: put them
  // back into the definitions so the free reaches every one.
  if (win->cloned) gui_window_load(win);
  gui_window_release(win);
}

gui_window* window_build(source_panel* p, int k, const char* title, const gui_placement* rows, bool clone) {
  gui_window* win = &p->win[k];
  window_release(win);
  gui_window_create(win, title, 0, 0, 0, 0);
  gui_window_add_widget(win, 0, 0, &p->frame, wt_custom);
  // A null or empty table leaves a panel with just the frame.
  if (rows && rows->type != GUI_PLACEMENT_END) gui_window_add_table(win, rows);
  gui_window_layout(win);
  if (clone) gui_window_clone(win);
  return win;
}

}  // namespace

void panel_pair_build(source_call* rec, source_panel* p, const char* title, const gui_placement* rows) {
  p->frame = gui_panel_frame();
  // Cloned before the second build lays out the same definitions again, so each window keeps its
  // own pictures.
  rec->panel = window_build(p, 0, title, rows, true);
  rec->panel2 = window_build(p, 1, title, rows, true);
}

void panel_single_build(source_call* rec, source_panel* p, const char* title, const gui_placement* rows, bool clone) {
  p->frame = gui_panel_frame();
  // Frees the second window an earlier pair build may have left.
  window_release(&p->win[1]);
  rec->panel = window_build(p, 0, title, rows, clone);
}

void panel_release(source_panel* p) {
  for (gui_window& w : p->win) window_release(&w);
}

void panel_list_step(int32_t* index, int32_t item, int32_t count) {
  if (count <= 0) return;
  // With count 5, next takes 4 to 0, and prev takes 0 to -1 and then 4.
  if (item == 1)
    *index = (*index + 1) % count;
  else if (item == 0 && --*index < 0)
    *index = count - 1;
}

void panel_pad_cross(wt_xy_def* d) {
  picture& p = d->pic;
  if (!p.pixels || p.type != PIC_8BIT) return;
  const int32_t cx = d->width / 2, cy = d->height / 2;
  // The centre comes from the pad's size, so a smaller picture could be written out of bounds.
  if (cx >= p.width || cy >= p.height) return;
  for (int32_t k = 0; k < p.width; ++k) p.pixels[cy * p.width + k] = 128;
  for (int32_t k = 0; k < p.height; ++k) p.pixels[k * p.width + cx] = 128;
}
