#pragma once
// The GIF maker tool: records a rectangle of the engine's output as an
// animated GIF, frame by frame or at a chosen rate, and saves it under the
// date and time in the snapshot folder.
#include <cstdint>

#include "core/decks/source.h"

struct gifmaker_state {
  uint8_t snap_request;   // capture one frame at the next render
  uint8_t save_request;   // write the GIF at the next render
  uint8_t erase_request;  // drop the animation at the next render
  int32_t frames;
  int32_t sx, sy;  // first corner, output pixels
  int32_t ex, ey;  // second corner
  uint8_t dragging;
  uint8_t auto_snap;
  int32_t snap_fps;     // 1..100
  int32_t frame_delay;  // hundredths of a second
  uint8_t delay_from_fps;
  uint8_t repeat;
  int32_t repeat_count;
  uint8_t endless;
  int32_t crop_left, crop_top, crop_width, crop_height;  // fixed at an animation's first frame
  int32_t last_snap;  // frame_clock at the last capture
  uint8_t fix_dim;
  int32_t fix_wid, fix_hei;
};

void src_gifmaker(uint8_t msg, source_call* rec);
// The panel's text menu: 0 "create" and 3 "erase" drop the animation, 1
// "add frame" captures one, 2 "save" writes it.
void gifmaker_menu(int32_t item);
// The template the panel is bound to.
gifmaker_state* gifmaker_template();
// The loop count an animation starts with.
int32_t gifmaker_loop_count(const gifmaker_state* st);
// Tests: the panels released, the animation dropped and the template cleared.
void gifmaker_reset();
