#pragma once
// Rules every post-effect process function follows: where its frame and
// the deck's work frames are, how a result built in another buffer takes
// the frame's place, how a generator or the touchpad drives a parameter,
// and how a combo fade blends a switch in or out.
//
// A call carries the deck (slot 0-3), its settings block (state) and the
// address of the deck's frame-pointer variable (frame). Frames are
// gfx_frame_width x gfx_frame_height pixels without gaps between rows.
#include <cstdint>

#include "core/decks/source.h"
#include "posteffects/settings.h"

inline posteffect_settings* pfx_settings_of(const source_call* call) {
  return static_cast<posteffect_settings*>(call->state);
}

// The deck's work frame (its render result is exchanged into the frame) and
// its aux frame (a saved copy for fades, the lens window). Each is the
// pointer variable, so an exchange moves ownership.
uint32_t** pfx_deck_swap_frame(int32_t deck);
uint32_t** pfx_deck_aux_frame(int32_t deck);
// The work frame's variable, or null while the deck has no work frame.
uint32_t** pfx_deck_work(int32_t deck);

// The result in *buffer becomes the frame: the two pointer variables are
// exchanged, nothing is copied; the buffer variable then holds the old frame.
void pfx_frame_exchange(source_call* call, uint32_t** buffer);

// Whole-frame copy.
void pfx_frame_copy(uint32_t* dst, const uint32_t* src);

// The value of a driven parameter this frame. gen 0, and every mode that is
// not a single-value link (12, 34, 56, 75, 7..75, 78..), give the base as it
// is, without a range. 76 and 77 give the base as it was: the touchpad
// writes its new value into *base, which counts from the next frame. 1..6
// give the base plus that generator's output clamped to [min, max]. The
// effect never writes *base itself.
int32_t pfx_driven(source_call* call, int32_t* base, uint8_t gen, int32_t min, int32_t max);

// Combo-fade blend of a switch with a fade state (0 none, 1 fading out,
// 2 fading in): before the effect works, save the frame into `save` when the
// state is non-zero (and save is not null); afterwards blend the saved frame back with pix_xfade at
// combo_fade_level (state 1) or 255 - combo_fade_level (state 2).
void pfx_fade_save(const source_call* call, uint8_t state, uint32_t* save);
void pfx_fade_blend(const source_call* call, uint8_t state, const uint32_t* save);
