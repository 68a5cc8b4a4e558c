#pragma once
// The PC keyboard as the engine knows it: every key of the window layer
// (by its scan-code number, which is the key's USB usage number) as the
// Windows virtual-key code, the PC set-1 scan code and the extended-key
// flag that tells the right Ctrl and Alt, the keypad Enter and the cursor
// block from their main-block twins.
#include <cstdint>

// The virtual-key codes the engine names.
enum : int {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_LWIN = 0x5B,
  VK_RWIN = 0x5C,
  VK_F1 = 0x70,
  VK_F4 = 0x73,
  VK_F10 = 0x79,
  VK_F12 = 0x7B,
  VK_LSHIFT = 0xA0,
  VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3,
  VK_LMENU = 0xA4,
  VK_RMENU = 0xA5,
};

struct pc_key {
  uint8_t vk;    // virtual-key code
  uint8_t scan;  // set-1 scan code (low byte)
  uint8_t ext;   // 1 for an extended key
};

// The PC key of a scan-code number, or null when the keyboard has none.
const pc_key* pc_key_of(int scancode);
