#pragma once
// Mix modes that move from A to B by geometry or chance: random bands and
// stripes of B drawn anew every render ("strobo", "stripe", "fatstripe",
// "1hstripe", "1vstripe", "hstripes", "vstripes"), a box of B around the
// pointer ("movebox"), vertical pushes ("shift1", "shift2"), a frame-by-frame
// alternation ("flash") and A displaced by B ("offset"). Random values come
// from the runtime's 15-bit generator on the engine thread.
//
// The modes that leave their result by exchange (shift1, shift2, offset,
// through the scratch frame) or by copy (strobo, flash) deliver it into the
// frame variable that holds input A (fader_result_frame).
#include <cstdint>

#include "mixer/modes/modes.h"

struct spatial_modes_state {
  int32_t flash_phase[MIXER_FADERS];  // 0 shows A next, 1 B
};
extern spatial_modes_state spatial_modes;

void mix_strobo(uint8_t msg, mix_args* args);
// Bands of n rows, n the parameter (below 1 counts as 1). Left Ctrl with
// Z X C V B N M sets 1, 2, 4, 8, 16, 32, 48; with L adds one, up to the
// frame height - 1.
void mix_stripe(uint8_t msg, mix_args* args);
void mix_fatstripe(uint8_t msg, mix_args* args);
void mix_shift1(uint8_t msg, mix_args* args);
void mix_shift2(uint8_t msg, mix_args* args);
void mix_1hstripe(uint8_t msg, mix_args* args);
void mix_1vstripe(uint8_t msg, mix_args* args);
void mix_movebox(uint8_t msg, mix_args* args);
void mix_hstripes(uint8_t msg, mix_args* args);
void mix_vstripes(uint8_t msg, mix_args* args);
void mix_flash(uint8_t msg, mix_args* args);
void mix_offset(uint8_t msg, mix_args* args);

void spatial_modes_reset();
