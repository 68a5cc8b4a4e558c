#pragma once
// The fader-map wipes: "map" (hard), "mapalfa" (soft) and "mapalfarot"
// (soft, spreading both ways from the rotate position). The wipe runs
// through the fader's grey map, or with fader_map_3rd through the right
// deck's brightness.
#include <cstdint>

#include "mixer/modes/modes.h"

// Per fader: a 0/1 mask ("map") or a factor 0..255 per grey value; every
// render call rebuilds its fader's table.
extern uint8_t fader_map_lut[MIXER_FADERS][256];

void mix_map(uint8_t msg, mix_args* args);
void mix_mapalfa(uint8_t msg, mix_args* args);
void mix_mapalfarot(uint8_t msg, mix_args* args);
