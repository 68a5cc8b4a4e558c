// The pastelor source: six layers, each moved left by its own speed and
// wrapped by its repeat distance, drawn back to front three copies wide.
#include "sources/production/pastelor.h"

#include <algorithm>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "gfx/raster/blit.h"
#include "sources/picture/frame.h"
#include "sources/production/sources.h"

// Answers the deck's messages by loading six pictures, resetting a shared template, moving a
// state's offsets or drawing them. The pictures belong to the module and the render just reads
// them; motion is kept in the state passed in. Time steps and renders are skipped when the record
// carries no state. Each message, handled or not, ends by reporting the template and its size.
pastelor_module pastelor;

namespace {

struct pastelor_layer_row {
  const char* file;
  double speed;  // pixels per time unit, leftward
  // Serves as both the wrap distance and the spacing of the drawn copies, so a wrap puts a copy
  // where its neighbour stood.
  int32_t repeat;
  int32_t base_y;
};

// Row order is drawing order, and the animation addresses layers 0, 2 and 5 by index, so
// reordering rows also moves the drifts.
const pastelor_layer_row k_layers[PASTELOR_LAYERS] = {
    {"pastelor\\00-obloha.tga", 0.015, 1900, 0},   {"pastelor\\01-stars.tga", 0.0005, 1900, 0},
    {"pastelor\\02-mesiac.tga", 0.005, 1900, 0},   {"pastelor\\03-hory.tga", 0.025, 1900, -420},
    {"pastelor\\04-dedina.tga", 0.05, 1900, -440}, {"pastelor\\05-skala.tga", 0.075, 2300, -400},
};

// The pad moves the view over the landscape.
wt_xy_def pastelor_view_pad = panel_pad(65, 65, 0, 640, 0, 360, 0, 0, &pastelor.pastelor_template.view_x,
                                        &pastelor.pastelor_template.view_y);
const gui_placement k_pastelor_panel_rows[] = {
    {wt_xy, 1, 0, &pastelor_view_pad},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

void pastelor_load() {
  for (int i = 0; i < PASTELOR_LAYERS; ++i) load_picture(k_layers[i].file, &pastelor.pastelor_layers[i], -1, -1);
}

void pastelor_reset_template() {
  pastelor_state& t = pastelor.pastelor_template;
  t = pastelor_state{};
  for (int i = 0; i < PASTELOR_LAYERS; ++i) t.layer_base_y[i] = k_layers[i].base_y;
}

void pastelor_animate(pastelor_state* st, int32_t time_step) {
  const double t = time_step;
  for (int i = 0; i < PASTELOR_LAYERS; ++i) {
    const int32_t repeat = k_layers[i].repeat;
    st->layer_x[i] = float(double(st->layer_x[i]) - t * k_layers[i].speed);
    // With a repeat of 1900, -1901 becomes -1, while exactly -1900 stays.
    if (st->layer_x[i] < float(-repeat)) st->layer_x[i] = float(double(st->layer_x[i]) + repeat);
  }
  // Starting from 0, this layer reaches its stop at -400 after 200,000 time units.
  st->layer_y[0] = float(std::max(-400.0, double(st->layer_y[0]) - t * 0.002));
  st->layer_y[2] = float(double(st->layer_y[2]) - t * 0.002);
  st->layer_y[5] = float(std::max(-40.0, double(st->layer_y[5]) - t * 0.001));
}

void pastelor_render(const pastelor_state* st, uint32_t* frame) {
  for (int i = 0; i < PASTELOR_LAYERS; ++i) {
    const int32_t y = st->layer_base_y[i] - st->view_y + int32_t(st->layer_y[i]);
    for (int c = 0; c < 3; ++c) {
      // Layer 5 at -10.7 with view_x 100 draws at -110, 2190 and 4490, since the cast drops the
      // fraction.
      const int32_t x = int32_t(st->layer_x[i]) - st->view_x + c * k_layers[i].repeat;
      gfx_blit_alpha(frame, x, y, -1, -1, &pastelor.pastelor_layers[i], 0, 0, 1, 0, 255);
    }
  }
}

void src_pastelor(uint8_t msg, source_call* rec) {
  auto* st = static_cast<pastelor_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      pastelor_load();
      break;
    case MSG_ATTACH:
      pastelor_reset_template();
      break;
    case MSG_TIME_STEP:
      if (st) pastelor_animate(st, rec->time_step);
      break;
    case MSG_RENDER:
      if (st) pastelor_render(st, *rec->frame);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &pastelor.panel, "BLACK", k_pastelor_panel_rows, false);
      break;
    default:
      break;
  }
  source_report(rec, &pastelor.pastelor_template, sizeof(pastelor_state));
}

void pastelor_reset() {
  panel_release(&pastelor.panel);
  // Pixels must be freed before the memset below wipes the pointers to them.
  for (picture& p : pastelor.pastelor_layers)
    if (p.pixels) free_loaded(&p);
  std::memset(static_cast<void*>(&pastelor), 0, sizeof pastelor);
}
