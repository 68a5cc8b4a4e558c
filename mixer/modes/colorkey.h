#pragma once
// "colorkey": input B over input A except where B's colour is in the key
// set, through which A shows. With pick mode on (left Ctrl+X) a click stores
// a position whose colour in B the next render adds to the set; Ctrl+C
// clears the set, Ctrl+Z ends pick mode, and so does leaving the mode. The
// level is not read. One set and one pick state for all three faders.
#include <cstdint>

#include "mixer/modes/modes.h"

struct colorkey_state {
  int32_t colorkey_picking;  // 1 while pick mode is on
  int32_t colorkey_pick_x;   // a pending pick in frame pixels; -1 none
  int32_t colorkey_pick_y;
  uint32_t* own_frame;  // where B's provider renders while the mode asks for B
  int64_t own_bytes;
};
extern colorkey_state colorkey;

// The engine's pointer-pick flag: pick mode sets and clears it, the global
// hot keys toggle it, the GUI's reset clears it.
extern uint8_t pointer_pick;

// Cell of a colour in colorkey_set: (r >> 2) x 4096 + (g >> 2) x 64 + (b >> 2).
inline uint32_t colorkey_cell(uint32_t p) {
  return ((p >> 18) & 63) << 12 | ((p >> 10) & 63) << 6 | ((p >> 2) & 63);
}

void mix_colorkey(uint8_t msg, mix_args* args);

// Pick mode off, no pick pending, the mode's own frame released; the set
// itself belongs to the fader module.
void colorkey_reset();
