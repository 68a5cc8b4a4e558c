/*
 * Paints an arrow straight into a frame's pixels and can take it away again without redrawing what
 * lies below. gui_pointer_slot_of picks the slot for the buffer, gui_pointer_restore writes that
 * slot's saved pixels back, and gui_pointer_draw saves the new ones and paints. For one buffer the
 * restore has to precede the next draw, or the save would pick up the old arrow. gui_pointer_reset
 * must come before all of these.
 */
#include "gui/core/pointer.h"

#include <algorithm>

#include "gui/core/state.h"

gui_pointer_block gui_ptr;

namespace {

// The preview's top left block, which the engine's output covers on every
// frame: a pointer drawn there needs no restore.
bool in_preview(int32_t x, int32_t y) { return x < 640 + 160 * gui_shift && y < 480; }

void arrow_draw(uint32_t* pic) {
  // A left-leaning arrow: black edge, white inside, a tail below the head.
  for (int y = 0; y < GUI_POINTER_H; y++)
    for (int x = 0; x < GUI_POINTER_W; x++) {
      // The head widens with the row: row 7 reaches column 5, row 15 column 11.
      const int right = y * (GUI_POINTER_W - 1) / 15;
      uint32_t c = GUI_POINTER_CLEAR;
      // The head is tested first, so the tail shows in rows 16 to 18, starting at column 6.
      if (y < 16 && x <= right)
        c = x == 0 || x == right || y == 15 ? 0x00000000u : 0x00FFFFFFu;
      else if (y >= 12 && x >= 4 + (y - 12) / 2 && x <= 6 + (y - 12) / 2)
        c = 0x00FFFFFFu;
      pic[y * GUI_POINTER_W + x] = c;
    }
}

}  // namespace

int32_t gui_pointer_slot_of(const uint32_t* frame) {
  if (frame == gui_ptr.last_frame) {
    // Slots pair up as 0 with 1 and 2 with 3, so one bit flip reaches the partner.
    gui_ptr.slot ^= 1;
    return gui_ptr.slot;
  }
  // The table is keyed by gui_pixels, not by frame, so the layer must be published before this
  // call.
  const intptr_t layer = reinterpret_cast<intptr_t>(gui_pixels);
  for (int i = 0; i < GUI_POINTER_SLOTS; i++)
    if (gui_ptr.buffers[i] == layer) return gui_ptr.slot = i;
  int i = 0;
  while (i < GUI_POINTER_SLOTS - 1 && gui_ptr.buffers[i] != -1) i++;
  gui_ptr.buffers[i] = layer;
  return gui_ptr.slot = i;
}

void gui_pointer_restore(uint32_t* frame, int32_t pitch_bytes, uint8_t slot) {
  gui_pointer_slot& s = gui_ptr.slots[slot % GUI_POINTER_SLOTS];
  if (s.x < 0) return;
  // The preview block starts at the origin, so if the last saved pixel lies in it, the whole
  // rectangle does.
  if (in_preview(s.save_x + s.save_w - 1, s.save_y + s.save_h - 1)) return;
  uint8_t* base = reinterpret_cast<uint8_t*>(frame);
  for (int32_t r = 0; r < s.save_h; r++) {
    const int32_t y = s.save_y + r;
    uint32_t* row = reinterpret_cast<uint32_t*>(base + intptr_t(y) * pitch_bytes);
    for (int32_t c = 0; c < s.save_w; c++) {
      const int32_t x = s.save_x + c;
      if (!in_preview(x, y)) row[x] = s.save[r * GUI_POINTER_W + c];
    }
  }
}

void gui_pointer_draw(uint32_t* frame, int32_t pitch_bytes, uint8_t slot) {
  gui_pointer_slot& s = gui_ptr.slots[slot % GUI_POINTER_SLOTS];
  const int32_t x0 = std::max(gui_pointer_x, 0), y0 = std::max(gui_pointer_y, 0);
  const int32_t x1 = std::min(gui_pointer_x + GUI_POINTER_W, gui_width);
  const int32_t y1 = std::min(gui_pointer_y + GUI_POINTER_H, gui_height);
  s.save_x = x0;
  s.save_y = y0;
  s.save_w = std::max(x1 - x0, 0);
  s.save_h = std::max(y1 - y0, 0);
  uint8_t* base = reinterpret_cast<uint8_t*>(frame);
  for (int32_t r = 0; r < s.save_h; r++) {
    uint32_t* row = reinterpret_cast<uint32_t*>(base + intptr_t(y0 + r) * pitch_bytes);
    const uint32_t* pic = gui_ptr.picture + (y0 + r - gui_pointer_y) * GUI_POINTER_W + (x0 - gui_pointer_x);
    for (int32_t c = 0; c < s.save_w; c++) {
      s.save[r * GUI_POINTER_W + c] = row[x0 + c];
      if (pic[c] != GUI_POINTER_CLEAR) row[x0 + c] = pic[c];
    }
  }
  s.x = gui_pointer_x;
  s.y = gui_pointer_y;
}

void gui_pointer_reset() {
  for (intptr_t& b : gui_ptr.buffers) b = -1;
  gui_ptr.slot = 0;
  gui_ptr.last_frame = nullptr;
  for (gui_pointer_slot& s : gui_ptr.slots) s = gui_pointer_slot{-1, -1, 0, 0, 0, 0, {}};
  arrow_draw(gui_ptr.picture);
}
