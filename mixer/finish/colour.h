#pragma once
// The colour step: every pixel of the mix goes through three 256-entry
// channel tables built each frame from the colour controls (colorize with a
// wheel colour, brightness, contrast, a key band, grey) on its way from the
// main frame into the output frame.
#include <cstdint>

#include "posteffects/kernels/emboss.h"

// Hue wheel, 256 entries of R, G, B: 0 red, 41 yellow, about 85 green, 130
// cyan, 171 blue, 218 magenta, back towards red at 255.
extern const uint8_t colour_wheel[256][3];
// Tone curves: the up curve lifts (255 from entry 241), the down curve
// darkens (0 up to entry 52). They are the emboss's light and dark curves,
// and the brightness table is built through tone_table_build.
inline const uint8_t (&bright_curve_up)[256] = emboss_light_curve;
inline const uint8_t (&bright_curve_down)[256] = emboss_dark_curve;

struct colour_step_state {
  uint8_t colour_lut[3][256];  // blue, green, red: indexed by that channel's byte
  // The same tables as words already in their byte position, for the
  // pixel loop.
  uint32_t lut_words[3][256];
};
extern colour_step_state colour_step;

// Builds colour_lut and the mixer's gray_lut from the controls of the mixer
// block (each control plus the global generator when its switch is on).
void colour_tables_build();
// Maps src through the tables into dst over the whole frame: with `gray`
// on, each pixel becomes the grey of b + g + r with a zero fourth byte;
// otherwise each colour byte goes through its table and dst keeps its own
// fourth byte.
void colour_tables_apply(uint32_t* dst, const uint32_t* src, bool gray);
// Once a frame after the motion-blur step: the tables, then gfx_frame
// mapped into gfx_frame2, the output frame.
void mixer_colour_step();

void colour_step_reset();
