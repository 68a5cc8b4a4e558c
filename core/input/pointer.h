#pragma once
// Pointer routing: once per frame the raw mouse moves the GUI pointer and,
// over a deck preview (the strip of four decks or the main preview, which
// may be split in four), becomes a pointer event in that deck's channel in
// the deck's own frame pixels. A press captures the preview under it until
// every button is up again. Engine thread (or the set-up loop) only.
#include <cstdint>

struct pointer_block {
  int32_t px;  // pointer in GUI pixels
  int32_t py;
  uint8_t started;  // the first call set the pointer and the thumb size
  int32_t thumb_height;  // a 640-pixel-wide preview of the frame
  int32_t margin;        // letterbox above and below it in a 640 x 480 area
  int32_t prev_x;  // raw values of the last call
  int32_t prev_y;
  int32_t prev_left;
  int32_t prev_right;
  int32_t prev_middle;
};
extern pointer_block pointer;

extern int32_t pointer_region;   // 2 over the deck strip, 1 over the main preview, 0 elsewhere
extern int32_t pointer_capture;  // captured preview: a channel, 16 - row for a strip row; -1 none

void mouse_input();

// Start values (tests).
void pointer_reset();
