/*
 * Keeps the state of two whole-frame effects in gui_comp. The shrink transition copies the picture
 * at step 0; each step then scales that copy down, centres it on black, writes it out and blends
 * it back into the copy, so a run must start at 0 and go up in order. The composer aims gui_pixels
 * and gui_pitch at the caller's frame, runs pending repaints and widget updates, then renders the
 * cells on top.
 */
#include "gui/windows/composer.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/runstate.h"
#include "core/input/winmsg.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/resample.h"
#include "gui/core/cells.h"
#include "gui/core/pointer.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/windows/main_screen.h"
#include "gui/windows/structure.h"

gui_composer_block gui_comp{nullptr, nullptr, nullptr, 0, 0, 2, nullptr, 0};

namespace {

// The pointers are nulled because gui_shrink_fade tests them to tell whether a run is under way.
// Releasing twice does no harm, since freeing null does nothing.
void fade_release() {
  std::free(gui_comp.saved);
  std::free(gui_comp.work);
  std::free(gui_comp.scaled);
  gui_comp.saved = gui_comp.work = gui_comp.scaled = nullptr;
}

uint32_t* row_at(uint32_t* base, int32_t pitch_bytes, int32_t y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(base) + intptr_t(y) * pitch_bytes);
}

// Black, or the wallpaper, over the GUI's rows of the frame.
void frame_clear(uint32_t* frame, int32_t pitch_bytes) {
  for (int32_t y = 0; y < gui_height; y++) {
    uint32_t* row = row_at(frame, pitch_bytes, y);
    if (gui_comp.wallpaper)
      std::memcpy(row, gui_comp.wallpaper + intptr_t(y) * gui_width, size_t(gui_width) * 4);
    else
      std::memset(row, 0, size_t(pitch_bytes));
  }
}

}  // namespace

void gui_shrink_fade(uint32_t* pixels, int32_t pitch_bytes, uint8_t step) {
  const int32_t w = gui_width, h = gui_height;
  const int32_t bytes = w * h * 4;
  if (step == 0) {
    // A run stopped before its last step still holds its buffers.
    fade_release();
    if (!ALLOC_MEM(&gui_comp.saved, bytes, 0) || !ALLOC_MEM(&gui_comp.work, bytes, 0)) {
      fade_release();
      return;
    }
    for (int32_t y = 0; y < h; y++) std::memcpy(gui_comp.saved + intptr_t(y) * w, row_at(pixels, pitch_bytes, y), size_t(w) * 4);
    // A failure here also drops the copy just taken, so the later steps find null pointers and
    // leave the caller's pixels alone.
    if (!ALLOC_MEM(&gui_comp.scaled, bytes, 0)) {
      fade_release();
      return;
    }
  }
  if (!gui_comp.saved || !gui_comp.work || !gui_comp.scaled) return;
  // Integer sizes: a width of 1280 stays 1280 at step 0, becomes 640 at step 32 with ox = 320, and
  // 20 at step 63.
  const int32_t sw = (64 - step) * w / 64, sh = (64 - step) * h / 64;
  gui_comp.scaled_w = sw;
  gui_comp.scaled_h = sh;
  if (sw > 0 && sh > 0) gfx_resample_bilinear_opaque(gui_comp.scaled, sw, sh, gui_comp.saved, w, h, w);

  uint32_t* const layer = gui_pixels;
  const int32_t layer_pitch = gui_pitch;
  // The globals point at the work picture until the end of the step, so no return may be added
  // before they are put back.
  gui_pixels = gui_comp.work;
  gui_pitch = w * 4;
  const int32_t ox = (w - sw) / 2, oy = (h - sh) / 2;
  uint32_t* work = gui_comp.work;
  std::memset(work, 0, size_t(oy) * w * 4);
  std::memset(work + intptr_t(h - oy) * w, 0, size_t(oy) * w * 4);
  for (int32_t y = oy; y < h - oy; y++) {
    std::memset(work + intptr_t(y) * w, 0, size_t(ox) * 4);
    std::memset(work + intptr_t(y) * w + (w - ox), 0, size_t(ox) * 4);
  }
  // The scaled picture at (ox, oy), clipped.
  const int32_t x1 = std::max(ox, gui_clip.x1), y1 = std::max(oy, gui_clip.y1);
  const int32_t x2 = std::min(ox + sw - 1, gui_clip.x2), y2 = std::min(oy + sh - 1, gui_clip.y2);
  if (x1 <= x2 && y1 <= y2) {
    for (int32_t y = y1; y <= y2; y++)
      std::memcpy(work + intptr_t(y) * w + x1, gui_comp.scaled + intptr_t(y - oy) * sw + (x1 - ox), size_t(x2 - x1 + 1) * 4);
    gui_report(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  }
  for (int32_t y = 0; y < h; y++) std::memcpy(row_at(pixels, pitch_bytes, y), work + intptr_t(y) * w, size_t(w) * 4);
  for (int32_t y = 0; y < h; y++) {
    // The copy is the source of the next step's scaling, so the fade builds up from step to step.
    uint32_t* saved = gui_comp.saved + intptr_t(y) * w;
    const uint32_t* src = work + intptr_t(y) * w;
    pix_xfade(saved, src, 128, w);
    pix_xfade_lumakey(0, saved, src, 128, w);
  }
  gui_pixels = layer;
  gui_pitch = layer_pitch;
  if (step >= 63) fade_release();
}

void gui_shrink_fade_layer(uint8_t step, uint32_t* pixels) {
  if (pixels)
    gui_shrink_fade(pixels, gui_width * 4, step);
  else
    gui_shrink_fade(gui_pixels, gui_pitch, step);
}

void gui_frame_compose(uint32_t* frame, int32_t x_offset, int32_t pitch_bytes) {
  if (engine_state == 2) return;
  // The countdown starts at 2. Without gui_dirty_on those two calls only clear the frame; with it
  // they report the whole GUI as changed and go on to draw.
  if (gui_comp.clear_countdown != 0) {
    frame_clear(frame, pitch_bytes);
    gui_comp.clear_countdown--;
    if (!gui_dirty_on) return;
    gui_report(0, 0, gui_width, gui_height);
  }
  gui_pixels = frame + x_offset;
  gui_pitch = pitch_bytes;
  gui_comp.x_offset = x_offset;
  const int32_t slot = gui_pointer_slot_of(frame);
  if (!gui_dirty_on) gui_pointer_restore(gui_pixels, pitch_bytes, static_cast<uint8_t>(slot));
  gui_svc.pfx_chain_get(gui_fx_deck);
  // Works off all pending repaints within this one call, clearing the frame and showing the
  // windows again each time.
  while (gui_repaint_frames != 0) {
    frame_clear(frame, pitch_bytes);
    gui_fill(0, 0, gui_cells.cols, gui_cells.rows);
    main_windows_show();
    gui_repaint_frames--;
  }
  gui_update_all();
  gui_svc.pfx_chain_put(gui_fx_deck);
  if (menu_open || structure_open || about_open) gui_darken_rect(20 * gui_shift, 0, 80, 60);
  gui_cells_render(reinterpret_cast<uint8_t*>(gui_pixels), pitch_bytes);
  if (structure_open) structure_draw_current();
  gui_ptr.last_frame = frame;
  if (!gui_dirty_on) gui_pointer_draw(gui_pixels, pitch_bytes, static_cast<uint8_t>(slot));
}

void gui_composer_reset() {
  // Comes before the assignment, which would lose the only pointers to the buffers. The wallpaper
  // is forgotten, not freed.
  fade_release();
  gui_comp = gui_composer_block{nullptr, nullptr, nullptr, 0, 0, 2, nullptr, 0};
}
