#pragma once
// The generator block: the eleven widgets that edit one parameter generator
// (rand or len and sin, freq or off and hold as bars and as number fields,
// the wave name, and a scope of the output whose drag nudges it). The mixer
// panels and the post-effect pages place one block per generator.
#include <cstdint>

#include "core/time/gen.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"

constexpr int GEN_BLOCK_ROWS = 11;

// The definitions of one block; gen_block_build fills them.
struct gen_block {
  wt_bar_def rand_bar, len_bar;
  wt_bar_pair_def rand_len_bars;
  wt_bar_def sin_bar;
  wt_bar_def freq_bar, off_bar;
  wt_bar_pair_def freq_off_bars;
  wt_bar_def hold_bar;
  wt_label_def label;
  wt_int_def rand_int, len_int;
  wt_int_pair_def rand_len_ints;
  wt_int_def sin_int;
  wt_text_line_def wave;
  wt_int_def freq_int, off_int;
  wt_int_pair_def freq_off_ints;
  wt_int_def hold_int;
  wt_scope_def scope;
};

// Fills the GEN_BLOCK_ROWS placement rows from rows[0] with the block of
// generator g whose first bar sits at cell (x0, y0): bars at x0, x0+2, x0+4,
// x0+6 (4 cells high), the label at (x0+8, y0), the number fields at x0+8 in
// the four rows below it with the wave name at (x0+12, y0+2), and the scope
// at (x0+16, y0). freq runs 0..freq_max, the other levels 0..127. The pair
// widgets follow g's panel_pick_b (rand/len) and panel_pick_a (freq/off).
void gen_block_build(gen_block* b, gui_placement* rows, param_gen* g, int32_t x0, int32_t y0, const char* label,
                     int32_t freq_max);

// The wave name text line, whose user word gen_block_build sets to the
// generator's address. "#02#sin", "#02#saw", "#02#sqr", and "#02#trg" for 3 and above.
const char* gen_wave_text(uintptr_t user, uint8_t* force);
// A left click steps the wave sin, saw, sqr, trg and back to sin.
void gen_wave_click(uintptr_t user);
