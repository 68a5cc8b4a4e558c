#pragma once
// The m42intro source: the m42 production's title card. Line lettering
// zooms out of the frame's centre for 1.6 seconds, then breaks up into
// flickering lines and sparks of circles and is gone after 3.2 seconds.
//
// The only state is the attach time of each deck; the lettering is a
// constant table, so decks render it side by side without a lock.
#include <cstdint>

#include "core/decks/source.h"

struct m42intro_state {
  int32_t start_ms;  // record clock when the source entered the slot
};

struct m42intro_segment {
  int32_t x1, y1, x2, y2;
};

// 50 segments in a design box 128 wide (x 0..127) and 18 high (y 0..18),
// ended by a record whose x1 is -1. Design point (64, 8) lands on the
// frame's centre.
constexpr int32_t M42INTRO_SEGMENTS = 50;
extern const m42intro_segment m42intro_logo[M42INTRO_SEGMENTS + 1];

// The primitives the card draws (the graphics library's unless a test
// counts them).
struct m42intro_drawers {
  void (*line)(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb, uint8_t alpha,
               uint8_t skip_first);
  void (*circle)(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, uint8_t alpha);
};
extern m42intro_drawers m42intro_draw;

// Message 4: one frame of the card at the record clock.
void m42intro_render(source_call* rec);
