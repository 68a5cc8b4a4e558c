#pragma once
// The strings source: strings in perspective that the music sets swinging.
// Each string is a spline of 95 quadratic segments through points displaced
// by a history of spectrum samples that runs along the string every frame.
// Type 0 draws five strings of lines and circles and selects a shader slot;
// any other type one string over a moving field of dotted wave lines, with
// shadow circles and a row of needles revealed from the left (fade 0) or
// growing with time (any other fade).
//
// Everything a render touches lives in the slot's state, apart from the
// thread's own random generator and the shader selection, so decks may
// render it at once.
#include <cstdint>

#include "core/decks/source.h"
#include "sources/picture/frame.h"

constexpr int32_t STRINGS_COUNT = 5;
constexpr int32_t STRINGS_HISTORY = 256;
constexpr int32_t STRING_SEGMENTS = 95;
constexpr int32_t STRING_POINTS = 2 * STRING_SEGMENTS + 1;

struct string_curve {
  float segments;                 // 95 once built
  float q[STRING_POINTS][3];      // segment j: q[2j], q[2j + 1], q[2j + 2]
};

struct strings_state {
  int32_t type;
  int32_t start_ms;  // the needles' time base
  int32_t fade;
  float string_history[STRINGS_COUNT][STRINGS_HISTORY];  // index 0 newest
  string_curve curves[STRINGS_COUNT];
};

struct strings_module {
  strings_state templ;
  source_panel panel;
};

extern strings_module strings;

// The spline of one string from its history: mode 0 the five-string layout
// (base_x the string's sideways offset), any other mode the single string
// (x = 5k + base_x, y = k + base_y); the amplitude is factor x 100.
void strings_build_curve(string_curve* curve, float base_x, float base_y, const float* history, float factor,
                         int32_t mode);
// The alpha of a circle around a point projected to y: the low byte of the
// truncated y x 255 / 1080, halved.
uint8_t strings_circle_alpha(float y);
// The moving field of dotted wave lines behind the single string, at the
// frame clock.
void strings_wave_field(uint32_t* frame);
// Feeds the histories from the spectrum, rebuilds the curves and draws.
void strings_render(strings_state* st, uint32_t* frame, uint8_t slot);
