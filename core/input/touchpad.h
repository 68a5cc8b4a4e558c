#pragma once
// The MIDI mapper's touchpad: a pad of two controllers (76 x, 77 y) that
// sources and post-effects can take as a pointer when it is aimed at them.
#include <cstdint>

struct touchpad_state {
  uint8_t enabled;        // the configuration holds "midi_touchpad_on"
  uint8_t on;             // switched on by its on/off control
  uint8_t button;         // 1..12, the touchpad button of the last event, 0 none
  uint8_t mode;           // 0 none, 1..13
  uint8_t x;              // pad position 0..127
  uint8_t y;
  int32_t source_target;  // -1 none, else 0..3: the deck whose source it drives
  int32_t effect_target;  // -1 none, else 0..3: the deck whose post-effects it drives
};

inline touchpad_state touchpad{0, 0, 0, 0, 0, 0, -1, -1};

inline void touchpad_reset() { touchpad = touchpad_state{0, 0, 0, 0, 0, 0, -1, -1}; }
