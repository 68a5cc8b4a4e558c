/*
 * Gives effects a deck's work and aux frames, exchanges a finished buffer with the frame,
 * evaluates driven parameters and blends combo fades. An effect renders from the frame into the
 * work buffer and then exchanges the two pointers. For a fade the frame has to be saved before the
 * effect runs, so that it can be mixed back afterwards.
 */
#include "posteffects/effects/shared.h"

#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

uint32_t** pfx_deck_swap_frame(int32_t deck) { return slot_frame(FRAME_ROLE_WORK, deck); }

uint32_t** pfx_deck_work(int32_t deck) {
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, deck);
  return work && *work ? work : nullptr;
}

uint32_t** pfx_deck_aux_frame(int32_t deck) { return slot_frame(FRAME_ROLE_AUX, deck); }

void pfx_frame_exchange(source_call* call, uint32_t** buffer) { swap_ptr(call->frame, buffer); }

void pfx_frame_copy(uint32_t* dst, const uint32_t* src) {
  if (dst == src) return;
  std::memcpy(dst, src, size_t(gfx_frame_width) * size_t(gfx_frame_height) * sizeof(uint32_t));
}

int32_t pfx_driven(source_call* call, int32_t* base, uint8_t gen, int32_t min, int32_t max) {
  return pfx_gen_value(pfx_settings_of(call), call->slot, base, gen, min, max, 0);
}

void pfx_fade_save(const source_call* call, uint8_t state, uint32_t* save) {
  if (state && save) pfx_frame_copy(save, *call->frame);
}

void pfx_fade_blend(const source_call* call, uint8_t state, const uint32_t* save) {
  if ((state != 1 && state != 2) || !save) return;
  const int32_t level = pfx_settings_of(call)->combo_fade_level;
  // A level of 64 is passed as 64 in state 1 and as 191 in state 2.
  pix_xfade(*call->frame, save, state == 1 ? level : 255 - level, -1);
}
