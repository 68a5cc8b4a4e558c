#pragma once
// The PC keyboard as the engine knows it: every key of the window layer
// (by its scan-code number, which is the key's USB usage number) as the
// Windows virtual-key code, the PC set-1 scan code and the extended-key
// flag that tells the right Ctrl and Alt, the keypad Enter and the cursor
// block from their main-block twins.
#include <cstdint>

struct pc_key {
  uint8_t vk;    // virtual-key code
  uint8_t scan;  // set-1 scan code (low byte)
  uint8_t ext;   // 1 for an extended key
};

// The PC key of a scan-code number, or null when the keyboard has none.
const pc_key* pc_key_of(int scancode);
