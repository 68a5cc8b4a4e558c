#pragma once
// The pastelor source: a painted landscape of six picture layers sliding
// left at their own speeds, three of them drifting slowly upward, each
// blended by its own alpha and repeated three times side by side.
//
// The pictures and the template are module-wide; the layer offsets and the
// view live in each slot's state. Render only reads the state and the
// pictures, so decks may render it at once.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int32_t PASTELOR_LAYERS = 6;

struct pastelor_state {
  float layer_x[PASTELOR_LAYERS];  // 0 down to minus the layer's repeat distance
  float layer_y[PASTELOR_LAYERS];  // upward drift: 0 or negative
  int32_t layer_base_y[PASTELOR_LAYERS];
  int32_t view_x;
  int32_t view_y;
};

struct pastelor_module {
  picture pastelor_layers[PASTELOR_LAYERS];
  pastelor_state pastelor_template;
  source_panel panel;  // "BLACK": the view pad
};

extern pastelor_module pastelor;

void pastelor_load();
// Sets the template to its defaults.
void pastelor_reset_template();
void pastelor_animate(pastelor_state* st, int32_t time_step);
void pastelor_render(const pastelor_state* st, uint32_t* frame);
