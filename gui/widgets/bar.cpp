// Level bars: a value between a minimum and a maximum shown as the filled
// part of a widget picture, set by clicking or dragging in it and stepped by
// the wheel. One set of actions serves the bar bound to a variable and the
// bar read and written through a getter and a setter.
#include <cstring>
#include <type_traits>

#include "gfx/picture.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/fields.h"
#include "gui/widgets/handlers.h"

namespace {

constexpr uint8_t BAR_EMPTY = 0x40, BAR_FULL = 0xff;

int32_t label_cells(const char* label) { return label ? gui_text_len(label) : 0; }
int32_t bar_label_cells(const wt_bar_def* d) { return d->label_length; }
int32_t bar_label_cells(const wt_bar_cb_def* d) { return label_cells(d->label); }

int32_t style_of(uint8_t flags) { return flags & BAR_STYLE; }
bool vertical(uint8_t flags) { return style_of(flags) == BAR_VERTICAL || style_of(flags) == BAR_OWNER_DRAWN; }

template <typename D>
void draw(D* d) {
  d->shown = def_value(d);
  if (d->label && d->label[0]) {
    if (vertical(d->flags)) gui_printf(0, d->height, "%s", d->label);
    else if (style_of(d->flags) == BAR_HORIZONTAL) gui_printf(-bar_label_cells(d), 0, "%s", d->label);
  }
  d->redraw = gui_redraw_frames;
}

// Rows (columns) of `size` filled for v; a value outside the range fills
// none or all of them.
int32_t filled(int32_t v, int32_t min, int32_t max, int32_t size) {
  const int64_t f = (int64_t(v) - min) * size / (int64_t(max) - min);
  return f < 0 ? 0 : f > size ? size : int32_t(f);
}

void paint_grey(picture* pic, uint8_t flags, int32_t v, int32_t min, int32_t max) {
  if (pic->type != PIC_8BIT || !pic->pixels) return;
  const size_t w = size_t(pic->width), h = size_t(pic->height);
  uint8_t* p = pic->pixels;
  if (style_of(flags) == BAR_VERTICAL) {
    const size_t lit = size_t(filled(v, min, max, pic->height));
    std::memset(p, BAR_EMPTY, (h - lit) * w);
    std::memset(p + (h - lit) * w, BAR_FULL, lit * w);
    return;
  }
  const size_t lit = size_t(filled(v, min, max, pic->width));
  for (size_t r = 0; r < h; r++, p += w) {
    std::memset(p, BAR_FULL, lit);
    std::memset(p + lit, BAR_EMPTY, w - lit);
  }
}

template <typename D>
void update(D* d) {
  const int32_t v = def_value(d);
  if (v != d->shown) d->redraw = gui_redraw_frames;
  if (d->redraw == 0) return;
  const int32_t style = style_of(d->flags);
  if (style == BAR_VERTICAL || style == BAR_HORIZONTAL) paint_grey(&d->pic, d->flags, v, d->min, d->max);
  else if (style == BAR_OWNER_DRAWN && d->draw_picture) d->draw_picture(d);
  gui_draw_image(0, 0, &d->pic);
  d->shown = v;
  d->redraw--;
}

// The value at pointer position `pos` along the bar's axis of `size`
// pixels; vertical bars have their maximum at the top.
int32_t value_at(uint8_t flags, int32_t pos, int32_t size, int32_t min, int32_t max) {
  if (pos < 0) return vertical(flags) ? max : min;
  if (pos >= size) return vertical(flags) ? min : max;
  const int64_t span = int64_t(max) - min;
  return int32_t(span * (vertical(flags) ? size - pos - 1 : pos) / (size - 1) + min);
}

// Values one wheel step adds: one per bar pixel's share of the range (four
// times that with left Ctrl); single values with left Alt, and on bars
// whose range has fewer values than pixels.
int64_t wheel_step(int32_t wheel, int32_t min, int32_t max, int32_t pixels) {
  const int64_t values = int64_t(max) - min + 1;
  if (input.lalt || values < pixels) return wheel;
  return wheel_steps(wheel) * (values / pixels);
}

template <typename D>
int32_t bar_input(D* d, bool report_label) {
  if (d->flags & BAR_READ_ONLY) return 0;
  if (gui_capture && !gui_in.left) {
    gui_capture = 0;
    return 0;
  }
  const int32_t style = style_of(d->flags);
  const bool vert = vertical(d->flags);
  const int32_t w = 8 * d->width, h = 8 * d->height;
  const int32_t pos = vert ? gui_in.y : gui_in.x, size = vert ? h : w;
  int32_t result = 0;
  if (report_label && gui_in.left_click && style != BAR_BARE) {
    const int32_t len = bar_label_cells(d);
    result = vert ? gui_hit(0, h, 8 * len - 1, h + 7) : gui_hit(-8 * len, 0, -1, 7);
  }
  if (gui_hit(0, 0, w - 1, h - 1)) {
    if (style == BAR_BARE) return result;
    if (gui_in.left) {
      def_store(d, value_at(d->flags, pos, size, d->min, d->max));
      gui_capture = 1;
    }
    if (gui_in.wheel != 0)
      def_store(d, clamp_max_min(def_value(d) + wheel_step(gui_in.wheel, d->min, d->max, size), d->min, d->max));
    else if constexpr (std::is_same_v<D, wt_bar_def>)
      def_store(d, clamp_max_min(def_value(d), d->min, d->max));
    return result;
  }
  // A drag that left the bar follows the pointer along its axis, pinned to
  // the end it left by.
  if (gui_capture) def_store(d, value_at(d->flags, pos, size, d->min, d->max));
  return result;
}

template <typename D>
void layout(D* d) {
  const int32_t style = style_of(d->flags);
  if (style != BAR_BARE) widget_picture_alloc(&d->pic, 8 * d->width, 8 * d->height, style == BAR_OWNER_DRAWN);
}

void wt_bar_run(uint8_t action, gui_widget* node) {
  wt_bar_def* d = def_of<wt_bar_def>(node);
  switch (action) {
    case WA_DRAW: bar_draw(d); break;
    case WA_UPDATE: bar_update(d); break;
    case WA_INPUT: gui_bar_input(d, false); break;
    case WA_LAYOUT: bar_layout(d); break;
    case WA_FREE: bar_free(d); break;
  }
}

void wt_bar_cb_run(uint8_t action, gui_widget* node) {
  wt_bar_cb_def* d = def_of<wt_bar_cb_def>(node);
  switch (action) {
    case WA_DRAW: draw(d); break;
    case WA_UPDATE: update(d); break;
    case WA_INPUT: bar_input(d, false); break;
    case WA_LAYOUT:
      d->shown = d->get();
      layout(d);
      break;
    case WA_FREE: gui_image_free(&d->pic); break;
  }
}

}  // namespace

void bar_draw(wt_bar_def* d) { draw(d); }
void bar_update(wt_bar_def* d) { update(d); }
int32_t gui_bar_input(wt_bar_def* d, bool report_label) { return bar_input(d, report_label); }

void bar_layout(wt_bar_def* d) {
  d->label_length = label_cells(d->label);
  layout(d);
}

void bar_free(wt_bar_def* d) { gui_image_free(&d->pic); }

void gui_widgets_register_bars() {
  widget_type_register(wt_bar, wt_bar_run, record_size<wt_bar_def>);
  widget_type_register(wt_bar_cb, wt_bar_cb_run, record_size<wt_bar_cb_def>);
}
