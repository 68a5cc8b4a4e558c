// The scope, a strip chart of a signed signal that scrolls one pixel per
// update and writes an offset while dragged; and the colour picker, a
// shaded square tinted with a hue, a hue strip and a swatch of the colour
// of its three bound variables.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "gfx/picture.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/fields.h"
#include "gui/widgets/handlers.h"
#include "mixer/finish/colour.h"

picture colour_picker_backdrop;

namespace {

constexpr uint8_t DARK = 0x40, LIT = 0xff;

// ---- scope ----

void scope_clear(picture* pic) {
  if (pic->type != PIC_8BIT || !pic->pixels) return;
  const size_t w = size_t(pic->width);
  std::memset(pic->pixels, DARK, w * size_t(pic->height));
  std::memset(pic->pixels + size_t(pic->height / 2) * w, LIT, w);
}

// Scrolls the history one pixel left and plots v in the last column: a bar
// from the middle row up (v > 0) or down (v < 0), v / scale rows long.
void scope_plot(picture* pic, int32_t v, int32_t scale) {
  if (pic->type != PIC_8BIT || !pic->pixels || pic->width < 1) return;
  const int32_t w = pic->width, h = pic->height, mid = h / 2;
  int64_t top = mid, bottom = mid;
  if (v >= 0) top = mid - int64_t(v) / scale;
  else bottom = mid + -int64_t(v) / scale;
  if (top < 0) top = 0;
  if (bottom > h - 1) bottom = h - 1;
  for (int32_t r = 0; r < h; r++) {
    uint8_t* row = pic->pixels + size_t(r) * size_t(w);
    std::memmove(row, row + 1, size_t(w - 1));
    row[w - 1] = r >= top && r <= bottom ? LIT : DARK;
  }
}

void wt_scope_run(uint8_t action, gui_widget* node) {
  wt_scope_def* d = def_of<wt_scope_def>(node);
  const int32_t w = 8 * d->width, h = 8 * d->height;
  switch (action) {
    case WA_LAYOUT:
      widget_picture_alloc(&d->pic, w, h, false);
      break;
    case WA_DRAW:
      scope_clear(&d->pic);
      break;
    case WA_UPDATE:
      scope_plot(&d->pic, *d->value, d->scale);
      gui_draw_image(0, 0, &d->pic);
      break;
    case WA_INPUT:
      if (gui_hit(0, 0, w - 1, h - 1)) {
        gui_capture = gui_in.left ? 1 : 0;
        *d->offset = gui_in.left ? (h / 2 - gui_in.y) * d->scale : 0;  // positive above the middle
      } else if (gui_capture && !gui_in.left) {
        gui_capture = 0;
        *d->offset = 0;
      }
      break;
    case WA_FREE:
      gui_image_free(&d->pic);
      break;
  }
}

// ---- colour picker ----

constexpr int32_t SQUARE = PICKER_SQUARE, SIZE = PICKER_SIZE;

uint32_t pack(int32_t r, int32_t g, int32_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The square's low bytes fall from 255 at the top left to 0 along both the
// right and the bottom edge. Read at (x, y) it is the grey of the pixel,
// read mirrored at (31 - x, y) the strength of the hue: white at the top
// left, the full hue at the top right, black along the bottom. The swatch
// column starts black; the strip shows the hue each column selects.
void colour_picker_backdrop_build() {
  if (colour_picker_backdrop.pixels) return;
  if (!gfx_picture_alloc32(&colour_picker_backdrop, SIZE, SIZE)) return;
  uint32_t* p = reinterpret_cast<uint32_t*>(colour_picker_backdrop.pixels);
  const int32_t top = SQUARE - 1;
  for (int32_t y = 0; y < SQUARE; y++)
    for (int32_t x = 0; x < SQUARE; x++) p[y * SIZE + x] = uint32_t((top - x) * (top - y) * 255 / (top * top)) * 0x010101u;
  for (int32_t y = SQUARE; y < SIZE; y++)
    for (int32_t x = 0; x < SIZE; x++) {
      const uint8_t* c = colour_wheel[x * 255 / (SIZE - 1)];
      p[y * SIZE + x] = pack(c[0], c[1], c[2]);
    }
}

bool picker_ready(const picture* pic) {
  return pic->type == PIC_32BIT && pic->pixels && pic->width == SIZE && pic->height == SIZE;
}

uint32_t* pixels32(picture* pic) { return reinterpret_cast<uint32_t*>(pic->pixels); }

void tint_square(picture* pic, int32_t hue) {
  if (!picker_ready(pic) || !picker_ready(&colour_picker_backdrop)) return;
  const uint32_t* bd = pixels32(&colour_picker_backdrop);
  const uint8_t* h = colour_wheel[hue & 255];
  uint32_t* out = pixels32(pic);
  for (int32_t y = 0; y < SQUARE; y++)
    for (int32_t x = 0; x < SQUARE; x++) {
      const uint32_t b = bd[y * SIZE + x] & 0xff, t = bd[y * SIZE + SQUARE - 1 - x] & 0xff;
      uint32_t c[3];
      for (int k = 0; k < 3; k++) {
        c[k] = b + ((h[k] * t) >> 8);
        if (c[k] > 255) c[k] = 255;
      }
      out[y * SIZE + x] = c[0] << 16 | c[1] << 8 | c[2];
    }
}

// The wheel entry closest to a colour (sum of channel distances; the
// lowest entry among equals).
int32_t nearest_hue(int32_t r, int32_t g, int32_t b) {
  int32_t best = 0;
  int64_t best_dist = INT64_MAX;
  for (int32_t i = 0; i < 256; i++) {
    const uint8_t* c = colour_wheel[i];
    const int64_t dist = std::abs(int64_t(c[0]) - r) + std::abs(int64_t(c[1]) - g) + std::abs(int64_t(c[2]) - b);
    if (dist < best_dist) {
      best_dist = dist;
      best = i;
    }
  }
  return best;
}

// Steps of 4 (16 with left Ctrl, 1 with left Alt); below 0 the hue comes
// in at 254 for -1, above 255 at 1 for 256, as adding or subtracting 255
// until it fits would.
void hue_step(wt_colour_def* d) {
  const int64_t n = gui_in.wheel;
  int64_t hue = d->hue + (input.lalt ? n : input.lctrl ? n * 16 : n * 4);
  if (hue < 0) hue = (hue % 255 + 255) % 255;
  else if (hue > 255) hue = (hue - 1) % 255 + 1;
  d->hue = int32_t(hue);
  d->redraw = gui_redraw_frames;
}

void picker_update(wt_colour_def* d) {
  const int32_t packed = int32_t(pack(*d->red, *d->green, *d->blue));
  if (packed != d->shown) d->redraw = gui_redraw_frames;
  if (d->redraw == 0) return;
  if (packed == d->shown) {
    tint_square(&d->pic, d->hue);  // only the hue changed
  } else {
    if (picker_ready(&d->pic))
      for (int32_t y = 0; y < SQUARE; y++)
        for (int32_t x = SQUARE; x < SIZE; x++) pixels32(&d->pic)[y * SIZE + x] = uint32_t(packed);
    if (d->shown == -1) tint_square(&d->pic, d->hue);
    d->shown = packed;
  }
  gui_draw_image(0, 0, &d->pic);
  d->redraw--;
}

void picker_input(wt_colour_def* d) {
  if (gui_capture && !gui_in.left) {
    d->mode = 0;
    gui_capture = 0;
    return;
  }
  if (gui_hit(0, 0, SQUARE - 1, SQUARE - 1) && d->mode <= 1) {
    if (gui_in.left) {
      if (picker_ready(&d->pic)) {
        const uint32_t p = pixels32(&d->pic)[gui_in.y * SIZE + gui_in.x];
        *d->red = int32_t(p >> 16 & 255);
        *d->green = int32_t(p >> 8 & 255);
        *d->blue = int32_t(p & 255);
      }
      gui_capture = 1;
      d->mode = 1;
    } else if (gui_in.wheel != 0) {
      hue_step(d);
    }
    return;
  }
  if (gui_hit(0, SQUARE, SIZE - 1, SIZE - 1)) {
    if (gui_in.left && (d->mode == 0 || d->mode == 2)) {
      d->hue = gui_in.x * 255 / (SIZE - 1);
      d->redraw = gui_redraw_frames;
      gui_capture = 1;
      d->mode = 2;
    } else if (gui_in.wheel != 0) {
      hue_step(d);
    }
  }
}

void wt_colour_run(uint8_t action, gui_widget* node) {
  wt_colour_def* d = def_of<wt_colour_def>(node);
  switch (action) {
    case WA_LAYOUT:
      widget_picture_alloc(&d->pic, SIZE, SIZE, true);
      break;
    case WA_DRAW:
      d->shown = -1;
      d->hue = nearest_hue(*d->red, *d->green, *d->blue);
      if (picker_ready(&d->pic) && picker_ready(&colour_picker_backdrop))
        std::memcpy(d->pic.pixels, colour_picker_backdrop.pixels, size_t(SIZE) * SIZE * 4);
      tint_square(&d->pic, d->hue);
      d->redraw = gui_redraw_frames;
      d->mode = 0;
      break;
    case WA_UPDATE: picker_update(d); break;
    case WA_INPUT: picker_input(d); break;
    case WA_FREE: gui_image_free(&d->pic); break;
  }
}

}  // namespace

void gui_widgets_register_scopes() {
  colour_picker_backdrop_build();
  widget_type_register(wt_scope, wt_scope_run, record_size<wt_scope_def>);
  widget_type_register(wt_colour, wt_colour_run, record_size<wt_colour_def>);
}

void colour_picker_backdrop_reset() {
  if (colour_picker_backdrop.pixels) free_loaded(&colour_picker_backdrop);
  colour_picker_backdrop = picture{};
}
