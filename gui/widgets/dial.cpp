// Dials (a 24 x 24 sweep lit up to the value, set by pointing along it) and
// pads (a dotted cross at a 2D value, set by pointing), each bound to
// variables or through callbacks, drawn as 8-bit widget pictures.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "gfx/picture.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/fields.h"
#include "gui/widgets/handlers.h"

uint8_t knob_angle_table[KNOB_SIZE * KNOB_SIZE];

namespace {

constexpr uint8_t UNLIT = 0x40, LIT = 0xff, OFF = 0;
constexpr int KNOB_CENTRE = 11;
constexpr uint8_t KNOB_GAP = 255;

// The sweep turns clockwise on screen through 270 degrees, from the lower
// left (45 degrees past straight down) over the top to the lower right; the
// quarter around straight down is the gap. Pixels outside the dial's circle
// keep the step of their direction, so pointing just beside it still works.
void knob_angle_table_build() {
  constexpr double PI = 3.14159265358979323846;
  constexpr double GAP_HALF = PI / 4, SWEEP = 2 * PI - 2 * GAP_HALF;
  for (int r = 0; r < KNOB_SIZE; r++)
    for (int c = 0; c < KNOB_SIZE; c++) {
      const int dx = c - KNOB_CENTRE, dy = r - KNOB_CENTRE;
      double a = std::atan2(-double(dx), double(dy));  // 0 straight down, rising clockwise
      if (a < 0) a += 2 * PI;
      uint8_t e = KNOB_GAP;
      if ((dx || dy) && a >= GAP_HALF && a <= 2 * PI - GAP_HALF) {
        const int step = int((a - GAP_HALF) / SWEEP * (KNOB_SWEEP_END + 1));
        e = uint8_t(step > KNOB_SWEEP_END ? KNOB_SWEEP_END : step);
      }
      knob_angle_table[r * KNOB_SIZE + c] = e;
    }
}

bool inside_dial(int c, int r) {
  const int dx = c - KNOB_CENTRE, dy = r - KNOB_CENTRE;
  return dx * dx + dy * dy < 144;  // closer than 12 pixels
}

// ---- dials ----

void knob_paint(picture* pic, int32_t v, int32_t min, int32_t max) {
  if (pic->type != PIC_8BIT || !pic->pixels || pic->width != KNOB_SIZE || pic->height != KNOB_SIZE) return;
  const uint8_t level = uint8_t((int64_t(v) - min) * KNOB_SWEEP_END / (int64_t(max) - min));
  for (int r = 0; r < KNOB_SIZE; r++)
    for (int c = 0; c < KNOB_SIZE; c++) {
      const uint8_t a = knob_angle_table[r * KNOB_SIZE + c];
      pic->pixels[r * KNOB_SIZE + c] = a <= KNOB_SWEEP_END && inside_dial(c, r) ? (a < level ? LIT : UNLIT) : OFF;
    }
}

template <typename D>
void knob_draw(D* d) {
  const int32_t v = def_value(d);
  knob_paint(&d->pic, v, d->min, d->max);
  d->shown = v;
  d->redraw = gui_redraw_frames;
}

template <typename D>
void knob_update(D* d) {
  const int32_t v = def_value(d);
  if (v != d->shown) d->redraw = gui_redraw_frames;
  if (d->redraw == 0) return;
  knob_paint(&d->pic, v, d->min, d->max);
  gui_draw_image(0, 0, &d->pic);
  d->shown = v;
  d->redraw--;
}

template <typename D>
void knob_input(D* d) {
  constexpr bool bound = std::is_same_v<D, wt_knob_def>;
  if (!gui_hit(0, 0, KNOB_SIZE - 1, KNOB_SIZE - 1)) {
    // A drag that leaves the dial pauses until the pointer comes back.
    if (gui_capture && !gui_in.left) gui_capture = 0;
    return;
  }
  const int32_t c = def_value(d);
  const int64_t span = int64_t(d->max) - d->min;
  if (gui_in.left) {
    const uint8_t a = knob_angle_table[gui_in.y * KNOB_SIZE + gui_in.x];
    if (a <= KNOB_SWEEP_END) {
      // A drag follows the pointer but cannot jump across the gap; a click
      // sets any value.
      const int64_t n = d->min + a * span / KNOB_SWEEP_END;
      if ((c > n ? c - n : n - c) < span / 4 || gui_in.left_click) def_store(d, int32_t(n));
    } else {
      if (c < int64_t(d->min) + 16) def_store(d, d->min);
      if ((bound ? def_value(d) : c) > int64_t(d->max) - 16) def_store(d, d->max);
    }
    gui_capture = 1;
  } else {
    gui_capture = 0;
  }
  if (gui_in.wheel != 0) {
    const int64_t step = !input.lalt && span > 64 ? int64_t(gui_in.wheel) * (input.lctrl ? 16 : 4) : gui_in.wheel;
    int64_t v = (bound ? def_value(d) : c) + step;
    if (v < d->min) v = d->min;
    if (v > d->max) v = d->max;
    def_store(d, int32_t(v));
  }
}

template <typename D>
void knob_run(uint8_t action, gui_widget* node) {
  D* d = def_of<D>(node);
  switch (action) {
    case WA_DRAW: knob_draw(d); break;
    case WA_UPDATE: knob_update(d); break;
    case WA_INPUT: knob_input(d); break;
    case WA_LAYOUT:
      widget_picture_alloc(&d->pic, KNOB_SIZE, KNOB_SIZE, false);
      break;
    case WA_FREE: gui_image_free(&d->pic); break;
  }
}

// ---- pads ----

void pad_read(wt_xy_def* d, int32_t* x, int32_t* y) {
  *x = *d->x_value;
  *y = *d->y_value;
}
void pad_read(wt_xy_cb_def* d, int32_t* x, int32_t* y) {
  d->get(d);
  *x = d->x;
  *y = d->y;
}
void pad_store(wt_xy_def* d, int32_t x, int32_t y) {
  *d->x_value = x;
  *d->y_value = y;
}
void pad_store(wt_xy_cb_def* d, int32_t x, int32_t y) {
  d->x = x;
  d->y = y;
  d->set(d);
}

// The pixel of a value along an axis of `size` pixels, rounded half up;
// -1 when it falls outside.
int32_t pad_pixel(int32_t v, int32_t min, int32_t max, int32_t size) {
  const float f = std::floor(float(int64_t(v) - min) * float(size - 1) / float(int64_t(max) - min) + 0.5f);
  return f >= 0.0f && f < float(size) ? int32_t(f) : -1;
}

template <typename D>
void pad_paint(D* d, int32_t x, int32_t y) {
  picture* pic = &d->pic;
  if (pic->type != PIC_8BIT || !pic->pixels || pic->width != d->width || pic->height != d->height) return;
  const int32_t w = pic->width, h = pic->height;
  std::memset(pic->pixels, UNLIT, size_t(w) * size_t(h));
  if (d->backdrop) d->backdrop(d);
  const int32_t px = pad_pixel(x, d->x_min, d->x_max, w), py = pad_pixel(y, d->y_min, d->y_max, h);
  if (px < 0 || py < 0) return;  // a value outside its range shows no marker
  uint8_t* p = pic->pixels;
  p[py * w + px] = LIT;
  if (px + 2 < w) p[py * w + px + 2] = LIT;
  if (px >= 2) p[py * w + px - 2] = LIT;
  if (py >= 2) p[(py - 2) * w + px] = LIT;
  if (py + 2 < h) p[(py + 2) * w + px] = LIT;
}

template <typename D>
void pad_input(D* d) {
  if (!gui_hit(0, 0, d->width - 1, d->height - 1)) {
    if (gui_capture && !gui_in.left) gui_capture = 0;
    return;
  }
  if (gui_in.left) {
    gui_capture = 1;
    pad_store(d, int32_t(d->x_min + (int64_t(d->x_max) - d->x_min) * gui_in.x / (d->width - 1)),
              int32_t(d->y_min + (int64_t(d->y_max) - d->y_min) * gui_in.y / (d->height - 1)));
  } else {
    gui_capture = 0;
  }
  if (gui_in.right) pad_store(d, d->x_default, d->y_default);
}

template <typename D>
void pad_run(uint8_t action, gui_widget* node) {
  D* d = def_of<D>(node);
  int32_t x = 0, y = 0;
  switch (action) {
    case WA_DRAW:
      pad_read(d, &x, &y);
      d->shown_x = x;
      d->shown_y = y;
      d->redraw = gui_redraw_frames;
      break;
    case WA_UPDATE:
      pad_read(d, &x, &y);
      if (x != d->shown_x || y != d->shown_y) d->redraw = gui_redraw_frames;
      if (d->redraw == 0) break;
      pad_paint(d, x, y);
      gui_draw_image(0, 0, &d->pic);
      d->shown_x = x;
      d->shown_y = y;
      d->redraw--;
      break;
    case WA_INPUT: pad_input(d); break;
    case WA_LAYOUT:
      widget_picture_alloc(&d->pic, d->width, d->height, false);
      break;
    case WA_FREE: gui_image_free(&d->pic); break;
  }
}

}  // namespace

void knob_angle_table_reset() { std::memset(knob_angle_table, 0, sizeof knob_angle_table); }

void gui_widgets_register_dials() {
  knob_angle_table_build();
  widget_type_register(wt_knob, knob_run<wt_knob_def>, record_size<wt_knob_def>);
  widget_type_register(wt_knob_cb, knob_run<wt_knob_cb_def>, record_size<wt_knob_cb_def>);
  widget_type_register(wt_xy, pad_run<wt_xy_def>, record_size<wt_xy_def>);
  widget_type_register(wt_xy_cb, pad_run<wt_xy_cb_def>, record_size<wt_xy_cb_def>);
}
