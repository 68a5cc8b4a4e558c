#pragma once
// Parameter generators: small low-frequency oscillators that modulate a
// control value. A generator is locked to the beat of the tempo clock (or,
// with "gen_old", runs freely on its own phase) and gives two integer
// outputs a step, out_x (sine-like) and out_y (cosine-like or the
// complement), which its owner adds to a parameter. The mixer owns five,
// each deck's post-effect settings six.
//
// Everything here runs on the engine thread.
#include <cstdint>

// A plain value embedded in its owners' state blocks (copied bytewise with
// them); the field order is the block layout.
struct param_gen {
  int32_t on;    // the owner's switch; gen_step does not read it
  int32_t wave;  // 0 sine, 1 ramp, 2 square, anything else triangle
  int32_t rand;  // random amplitude, 0..127
  int32_t sin;   // wave amplitude (every wave form), 0..127
  int32_t freq;  // cycles per 32 beats
  int32_t off;   // phase offset in units of 6 tempo ticks
  int32_t len;   // the wave fills the first (len + 1)/128 of a cycle
  int32_t hold;  // sample-and-hold period, 0 = every step
  float phase;   // radians, 0..2 pi
  int32_t hold_timer;
  int32_t out_x;
  int32_t out_y;
  int32_t nudge;         // added to both outputs while the scope is dragged
  int32_t panel_pick_a;  // control-panel state, not read here
  int32_t panel_pick_b;
  uint8_t inv;  // output mirrored within the amplitude
  uint8_t neg;  // output negated
};

// The configuration flag "gen_old": generators run free instead of on the
// beat. Set once by the engine's initialisation.
extern uint8_t gen_old;

// Every field 0, then freq 8 and len 127.
void gen_reset(param_gen* g);

// One step of dt time units (the owner's unit); scale multiplies the
// amplitude and the hold period. Beat-locked outputs are scaled by the
// mixer's generators_master_level.
void gen_step(param_gen* g, int32_t dt, int32_t scale);

// value + g->out_x, clamped to [min, max] when wrap is 0, else wrapped
// around into it. min <= max.
int32_t param_add_wrap(int32_t value, const param_gen* g, int32_t min, int32_t max, int32_t wrap);

// A two-value modulation link: 12, 34 and 56 add out_x of generators 1/2,
// 3/4 and 5/6 to x and y, wrapped into [min, max]; 75 sets both from the
// MIDI touchpad when it is on and aimed at target; other links do nothing.
void gen_key_adjust(uint8_t link, int32_t* x, int32_t* y, const param_gen gens[6], int32_t min,
                    int32_t max, int32_t target);

// The touchpad as a single-value link: axis 76 is the pad's x, 77 its y.
// Returns 1 for those axes (value set only when the pad is on and aimed at
// target) and 0, changing nothing, for any other axis.
int32_t touchpad_map(int32_t target, int32_t* value, int32_t axis, int32_t min, int32_t max);

// Module state back to its start (tests).
void gen_module_reset();
