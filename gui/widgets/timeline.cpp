// The timeline's ruler: a window of the timeline's time range with minute,
// 30-second, 10-second and second ticks and time labels, and the events as
// pictures at their times. Pointing at an event highlights it, a click
// selects it and a drag moves it along the ruler. Times are milliseconds;
// the view arithmetic runs in 64 bits, since scroll x duration and
// time x width leave 32 bits on long timelines.
#include <algorithm>
#include <cstring>

#include "core/base/alloc.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/handlers.h"
#include "gui/widgets/widgets.h"

namespace {

constexpr int32_t MINUTE = 60000;
constexpr int32_t LABEL_W = 55, LABEL_H = 8;
constexpr uint8_t DOTS[3] = {32, 32, 32};
constexpr uint8_t ORANGE[3] = {255, 192, 0};

// Pixels per minute, at least 1.
int64_t view_ppm(const wt_timeline_def* d) { return std::max<int64_t>(1, int64_t(*d->zoom) * 16384 / 1000); }

int64_t view_width(const wt_timeline_def* d) { return int64_t(8) * d->width; }

// The span never reaches 0, whatever the zoom.
int64_t span_of(const wt_timeline_def* d) { return std::max<int64_t>(1, view_width(d) * MINUTE / view_ppm(d)); }

int64_t start_of(const wt_timeline_def* d) { return int64_t(*d->scroll) * *d->duration / 2048; }

struct ruler_view {
  int64_t w, ppm, span, start;
  bool visible(int64_t t) const { return t >= start && t < start + span; }
  int32_t x_of(int64_t t) const { return int32_t((t - start) * w / span); }
};

ruler_view view_of(const wt_timeline_def* d) { return {view_width(d), view_ppm(d), span_of(d), start_of(d)}; }

// Renders time t into the label picture; false without a picture.
bool label_render(wt_timeline_def* d, int64_t t) {
  picture* pic = &d->label_picture;
  if (!pic->pixels && !gfx_picture_alloc8(pic, LABEL_W, LABEL_H)) return false;
  std::memset(pic->pixels, 0, size_t(pic->width) * size_t(pic->height));
  // Value 255 at (3, 1) in the 6 x 6 font: twelve characters fit the
  // picture's 55 x 8 pixels.
  font_printf_pic(pic, 255, 3, 1, 0, "%02d:%02d:%02d.%03d", int(t / 3600000), int(t % 3600000 / MINUTE),
                  int(t % MINUTE / 1000), int(t % 1000));
  return true;
}

// A label at ruler x, unless it would run past the right end.
void label_draw(wt_timeline_def* d, const ruler_view& v, int32_t x, int64_t t, const uint8_t* tint) {
  if (x + LABEL_W >= v.w || !label_render(d, t)) return;
  const int32_t lx = 8 * gui_cell_x + x, ly = 8 * (gui_cell_y + d->height) - 6;
  if (tint)
    gui_blit8_tint(lx, ly, -1, -1, &d->label_picture, 0, 0, tint);
  else
    gui_blit8_grey(lx, ly, -1, -1, &d->label_picture, 0, 0);
}

void tick(int32_t x, int32_t b, int32_t from, int32_t to, const uint8_t* rgb) {
  gui_line(8 * gui_cell_x + x, b - from, 8 * gui_cell_x + x, b - to, rgb);
}

void ticks_draw(wt_timeline_def* d, const ruler_view& v, int32_t b) {
  const int32_t zoom = *d->zoom;
  int64_t m = v.start / MINUTE * MINUTE;
  int64_t mx = (MINUTE - v.start % MINUTE) * v.ppm / MINUTE - v.ppm;
  for (; mx < v.w + v.ppm; m += MINUTE, mx += v.ppm) {
    for (int32_t s = 1; s < 60; s++) {
      const int64_t x = mx + v.ppm * s / 60;
      if (x < 0 || x >= v.w) continue;
      const int64_t t = m + 1000 * s;
      if (s == 30) {
        label_draw(d, v, int32_t(x), t, nullptr);
        tick(int32_t(x), b, 1, 16, WHITE);
      } else if (s % 10 == 0) {
        if (zoom > 20) label_draw(d, v, int32_t(x), t, nullptr);
        tick(int32_t(x), b, 4, 12, WHITE);
      } else {
        if (zoom > 200) label_draw(d, v, int32_t(x), t, nullptr);
        tick(int32_t(x), b, 8, 12, WHITE);
      }
    }
    if (mx < 0 || mx >= v.w) continue;
    label_draw(d, v, int32_t(mx), m, ORANGE);
    tick(int32_t(mx), b, 1, 16, ORANGE);
  }
}

void events_draw(wt_timeline_def* d, const ruler_view& v) {
  for (int32_t i = 0, n = d->count(); i < n; i++) {
    timeline_event e{};
    d->get(i, &e);
    if (!v.visible(e.time) || !e.pic) continue;
    const int32_t x = 8 * gui_cell_x + v.x_of(e.time), y = 8 * gui_cell_y + 16;
    gui_blit(x, y, -1, -1, e.pic, 0, 0);
    if (d->decorate) d->decorate(&e, x, y);
    if (e.id != d->active) continue;
    gui_rect(x, y, 40, 40, WHITE);
    gui_rect(x + 1, y + 1, 38, 38, BLACK);
  }
}

void timeline_update(wt_timeline_def* d) {
  if (*d->zoom != d->shown_zoom || *d->scroll != d->shown_scroll) {
    d->redraw = gui_redraw_frames;
    d->shown_zoom = *d->zoom;
    d->shown_scroll = *d->scroll;
  }
  if (d->redraw == 0) return;
  const ruler_view v = view_of(d);
  const int32_t x0 = 8 * gui_cell_x, y0 = 8 * gui_cell_y, w = int32_t(v.w), b = y0 + 8 * d->height;
  gui_fill_rect(x0 - 5, y0, w + 10, 8 * d->height, BLACK);
  gui_line_dotted(x0, y0, x0 + w - 1, y0, 2, DOTS);
  gui_line(x0, b - 8, x0 + w - 1, b - 8, WHITE);
  ticks_draw(d, v, b);
  events_draw(d, v);
  d->redraw--;
}

// Finds the event under the pointer (a click on it selects it).
void timeline_point(wt_timeline_def* d, const ruler_view& v) {
  const int32_t n = d->count();
  if (n <= 0) return;
  const int32_t prev = d->active;
  bool repaint = false;
  d->active = -1;
  for (int32_t i = 0; i < n; i++) {
    timeline_event e{};
    d->get(i, &e);
    if (!v.visible(e.time) || !e.pic) continue;
    const int32_t x = v.x_of(e.time);
    if (!gui_hit(x, 16, x + e.pic->width - 1, e.pic->height + 16) || e.id == -1) continue;
    d->active = e.id;
    d->grab_time = e.time;
    d->grab_x = x;
    if (gui_in.left_click && d->on_select) {
      d->on_select(&e);
      repaint = true;
    }
    break;
  }
  if (d->active != prev || repaint) d->redraw = gui_redraw_frames;
}

void timeline_input(wt_timeline_def* d) {
  const ruler_view v = view_of(d);
  const int32_t x = gui_in.x;
  if (!gui_capture) {
    timeline_point(d, v);
    if (d->active != -1 && gui_in.left_click) {
      gui_capture = 1;
      d->grab_px = x;
    }
    return;
  }
  if (!gui_in.left) {
    gui_capture = 0;
    return;
  }
  // The event follows the pointer's travel since the grab; it stops at the
  // left edge and lands 8 pixels before the right one.
  int64_t dx;
  if (x < 0)
    dx = -d->grab_x;
  else if (x >= v.w)
    dx = v.w - d->grab_x - 8;
  else
    dx = std::max<int64_t>(x - d->grab_px, -d->grab_x);
  d->move(d->active, int32_t(d->grab_time + dx * MINUTE / v.ppm));
  d->redraw = gui_redraw_frames;
}

void wt_timeline_run(uint8_t action, gui_widget* node) {
  wt_timeline_def* d = def_of<wt_timeline_def>(node);
  switch (action) {
    case WA_DRAW:
      d->redraw = gui_redraw_frames;
      break;
    case WA_UPDATE:
      timeline_update(d);
      break;
    case WA_INPUT:
      timeline_input(d);
      break;
    case WA_HIDE:
      gui_image_free(&d->label_picture);
      break;
    case WA_LAYOUT:
      gfx_picture_alloc8(&d->label_picture, LABEL_W, LABEL_H);
      d->active = -1;
      break;
  }
}

}  // namespace

int32_t timeline_view_span(const wt_timeline_def* def) { return int32_t(span_of(def)); }
int32_t timeline_view_start(const wt_timeline_def* def) { return int32_t(start_of(def)); }

void gui_widgets_register_timeline() {
  widget_type_register(wt_timeline, wt_timeline_run, record_size<wt_timeline_def>);
}
