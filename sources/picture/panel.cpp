// The panel builders of the picture-source frame.
#include "core/base/alloc.h"
#include "core/decks/slots.h"
#include "gfx/frames.h"
#include "gfx/raster/resample.h"
#include "gui/core/cells.h"
#include "gui/widgets/panel_frame.h"
#include "gui/windows/sources_windows.h"
#include "sources/picture/frame.h"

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
  if (rows && rows->type != GUI_PLACEMENT_END) gui_window_add_table(win, rows);
  gui_window_layout(win);
  if (clone) gui_window_clone(win);
  return win;
}

}  // namespace

void panel_pair_build(source_call* rec, source_panel* p, const char* title, const gui_placement* rows) {
  p->frame = gui_panel_frame();
  rec->panel = window_build(p, 0, title, rows, true);
  rec->panel2 = window_build(p, 1, title, rows, true);
}

void panel_single_build(source_call* rec, source_panel* p, const char* title, const gui_placement* rows, bool clone) {
  p->frame = gui_panel_frame();
  window_release(&p->win[1]);
  rec->panel = window_build(p, 0, title, rows, clone);
}

void panel_release(source_panel* p) {
  for (gui_window& w : p->win) window_release(&w);
}

void panel_list_step(int32_t* index, int32_t item, int32_t count) {
  if (count <= 0) return;
  if (item == 1)
    *index = (*index + 1) % count;
  else if (item == 0 && --*index < 0)
    *index = count - 1;
}

void panel_pad_cross(wt_xy_def* d) {
  picture& p = d->pic;
  if (!p.pixels || p.type != PIC_8BIT) return;
  const int32_t cx = d->width / 2, cy = d->height / 2;
  if (cx >= p.width || cy >= p.height) return;
  for (int32_t k = 0; k < p.width; ++k) p.pixels[cy * p.width + k] = 128;
  for (int32_t k = 0; k < p.height; ++k) p.pixels[k * p.width + cx] = 128;
}

void panel_previews_alloc(panel_previews* p) {
  for (int d = 0; d < 4; ++d) {
    gfx_picture_alloc32(&p->pic[d], PANEL_PREVIEW_W, PANEL_PREVIEW_H);
    p->done[d] = 0;
  }
}

void panel_previews_release(panel_previews* p) {
  for (picture& pic : p->pic)
    if (pic.pixels) free_loaded(&pic);
  *p = panel_previews{};
}

void panel_preview_update(panel_previews* p, wt_picture_def* shown, int32_t deck) {
  if (deck < 0 || deck > 3) {
    shown->pic = nullptr;
    return;
  }
  picture* pic = &p->pic[deck];
  shown->pic = pic;
  shown->redraw = gui_redraw_frames;
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, 0);
  if (!p->done[deck] && work && *work && pic->pixels) {
    render_deck_plain(deck, work);
    const int32_t w = gfx_frame_width, h = gfx_frame_height;
    gfx_resample_bilinear_opaque(reinterpret_cast<uint32_t*>(pic->pixels), PANEL_PREVIEW_W, PANEL_PREVIEW_H, *work,
                                 w, h, w);
  }
  p->done[deck] = 0;
}

int32_t panel_shown_deck() { return side_deck[gui_side & 1]; }
