#pragma once
// The software pointer the full-frame composer draws over output frames: an
// arrow picture (0xFF000000 transparent), the table of up to four flip
// buffers it has drawn into and, per buffer, where the pointer was drawn last
// and the pixels it covered there.
#include <cstdint>

constexpr int GUI_POINTER_SLOTS = 4;
constexpr int GUI_POINTER_W = 12;
constexpr int GUI_POINTER_H = 19;
constexpr uint32_t GUI_POINTER_CLEAR = 0xFF000000u;

struct gui_pointer_slot {
  int32_t x, y;  // last drawn position, -1 none
  // The rectangle saved there, clipped to the GUI: what a restore writes back.
  int32_t save_x, save_y, save_w, save_h;
  uint32_t save[GUI_POINTER_W * GUI_POINTER_H];
};

struct gui_pointer_block {
  uint32_t picture[GUI_POINTER_W * GUI_POINTER_H];
  intptr_t buffers[GUI_POINTER_SLOTS];  // GUI origin of each flip buffer, -1 free
  int32_t slot;
  const uint32_t* last_frame;
  gui_pointer_slot slots[GUI_POINTER_SLOTS];
};
extern gui_pointer_block gui_ptr;

// The slot of the GUI layer at gui_pixels for a frame: the pair partner of
// the current slot when frame is the one seen last, else its buffer's entry
// (a new buffer takes the first free entry of 0..2, else entry 3).
int32_t gui_pointer_slot_of(const uint32_t* frame);
// Puts back, outside the main preview, the pixels the pointer covered when
// it was last drawn into this slot's buffer. frame is the GUI's origin.
void gui_pointer_restore(uint32_t* frame, int32_t pitch_bytes, uint8_t slot);
// Saves the pixels under the pointer (clipped to the GUI) and draws it.
void gui_pointer_draw(uint32_t* frame, int32_t pitch_bytes, uint8_t slot);
// Free table, no positions, the arrow drawn again.
void gui_pointer_reset();
