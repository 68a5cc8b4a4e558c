#pragma once
// The shifter source's state and module data, shared with its panel and
// its tests.
#include <cstdint>

#include "gfx/picture.h"
#include "sources/picture/frame.h"
#include "sources/picture/picblur.h"  // picblur_services: the MIDI mapper's queries

struct shifter_state {
  float pos_x, pos_y;      // scroll velocity in pixels a frame
  int32_t shift_x, shift_y;  // extra scroll, scaled by (64 - smooth) / 64
  int32_t smooth;
  float step_x, step_y;    // added to the velocity every frame
  int32_t pulse_x, pulse_y;
  int32_t fade_speed, fade_satur;  // their sum is the fade's table row
  int32_t drag_x, drag_y;
  uint8_t wrap, hold, pulse_mode, clear_request;
  int32_t clear_count;
  uint8_t clear_countdown, twirl, twirl_hold, shift, fire;
};

struct shifter_module {
  uint8_t* twirl_table;  // per frame pixel, the move to the pixel it is pulled from
  picture shift_map;     // 8-bit, at least frame-sized; null pixels: no shift step
  int32_t map_w, map_h;  // the frame size the table and the map were checked for
  uint8_t dragging;      // a drag on the second button is in progress (every deck)
  picblur_services svc;
  picture previews[2];   // the panel pair's pictures
  shifter_state templ;
  source_panel panel;
};
extern shifter_module shifter;

// The services the engine binds (tests bind fakes).
void shifter_bind(const picblur_services& svc);

// Panel callbacks. The hook keeps the handled window's picture redrawing;
// the pad's backdrop is grey 128 along its middle column and row; menu entry
// 0 zeroes both extra scrolls of the template, entry 1 the x and 2 the y.
void shifter_preview_hook(uint32_t bit);
void shifter_pad_draw(wt_xy_def* pad);
void shifter_menu_zero(int32_t item);
