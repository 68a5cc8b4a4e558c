// The generator block shared by the mixer panels and the post-effect pages.
#include "gui/windows/mixer_gen.h"

#include "gui/core/state.h"

namespace {

// Fills a block of widget definitions that point straight at one generator's fields, and writes
// their placement rows. Bars and number fields edit the same values, so a change through either is
// seen by both. The wave line carries the generator's address as its user word, which the text and
// click functions turn back into a pointer. The generator and the block must therefore outlive the
// placed widgets.
constexpr int32_t LEVEL_MAX = 127;
constexpr int32_t SCOPE_WIDTH = 2, SCOPE_HEIGHT = 5, SCOPE_SCALE = 10;

wt_bar_def level_bar(const char* label, int32_t* value, int32_t max) {
  return wt_bar_def{BAR_VERTICAL, label, 1, 4, 0, max, value, -1, "", 0, nullptr, {}, 0};
}

wt_int_def level_int(const char* label, int32_t* value, int32_t max) {
  return wt_int_def{label, 0, max, value, -1, "", -1};
}

// The generator a wave line shows: its text line's user word.
param_gen* wave_target(uintptr_t user) { return reinterpret_cast<param_gen*>(user); }

}  // namespace

void gen_block_build(gen_block* b, gui_placement* rows, param_gen* g, int32_t x0, int32_t y0, const char* label,
                     int32_t freq_max) {
  b->rand_bar = level_bar("#02#r", &g->rand, LEVEL_MAX);
  b->len_bar = level_bar("#02#l", &g->len, LEVEL_MAX);
  // The bar pair and the number pair share panel_pick_b, so both show rand or both show len.
  // panel_pick_a ties the freq and off pairs in the same way.
  b->rand_len_bars = {&b->rand_bar, &b->len_bar, &g->panel_pick_b, -1};
  b->sin_bar = level_bar("#02#s", &g->sin, LEVEL_MAX);
  b->freq_bar = level_bar("#02#f", &g->freq, freq_max);
  b->off_bar = level_bar("#02#o", &g->off, LEVEL_MAX);
  b->freq_off_bars = {&b->freq_bar, &b->off_bar, &g->panel_pick_a, -1};
  b->hold_bar = level_bar("#02#h", &g->hold, LEVEL_MAX);
  b->label = {label};
  b->rand_int = level_int("#02#~169~rnd", &g->rand, LEVEL_MAX);
  b->len_int = level_int("#02#~169~len", &g->len, LEVEL_MAX);
  b->rand_len_ints = {&b->rand_int, &b->len_int, &g->panel_pick_b, -1};
  b->sin_int = level_int("#02#~169~", &g->sin, LEVEL_MAX);
  b->wave = wt_text_line_def{};
  b->wave.get_text = gen_wave_text;
  b->wave.user = reinterpret_cast<uintptr_t>(g);
  b->wave.on_click = gen_wave_click;
  b->wave.help = "";
  b->freq_int = level_int("#02#~169~frq", &g->freq, freq_max);
  b->off_int = level_int("#02#~169~off", &g->off, LEVEL_MAX);
  b->freq_off_ints = {&b->freq_int, &b->off_int, &g->panel_pick_a, -1};
  b->hold_int = level_int("#02#~169~s&h", &g->hold, LEVEL_MAX);
  b->scope = wt_scope_def{SCOPE_WIDTH, SCOPE_HEIGHT, &g->out_x, &g->nudge, SCOPE_SCALE, "^HELP^", {}};

  // Holds no end mark: the caller places it, or further rows, behind these eleven.
  const gui_placement block[GEN_BLOCK_ROWS] = {
      {wt_bar_pair, x0, y0, &b->rand_len_bars},      {wt_bar, x0 + 2, y0, &b->sin_bar},
      {wt_bar_pair, x0 + 4, y0, &b->freq_off_bars},  {wt_bar, x0 + 6, y0, &b->hold_bar},
      {wt_label, x0 + 8, y0, &b->label},             {wt_int_pair, x0 + 8, y0 + 1, &b->rand_len_ints},
      {wt_int, x0 + 8, y0 + 2, &b->sin_int},         {wt_text_line, x0 + 12, y0 + 2, &b->wave},
      {wt_int_pair, x0 + 8, y0 + 3, &b->freq_off_ints}, {wt_int, x0 + 8, y0 + 4, &b->hold_int},
      {wt_scope, x0 + 16, y0, &b->scope},
  };
  for (int i = 0; i < GEN_BLOCK_ROWS; i++) rows[i] = block[i];
}

const char* gen_wave_text(uintptr_t user, uint8_t* /*force*/) {
  static constexpr const char* names[] = {"#02#sin", "#02#saw", "#02#sqr", "#02#trg"};
  const param_gen* g = wave_target(user);
  if (!g) return "";
  // Values outside 0..2, negative ones included, show the last name, so the index stays within the
  // array.
  return g->wave >= 0 && g->wave < 3 ? names[g->wave] : names[3];
}

void gen_wave_click(uintptr_t user) {
  param_gen* g = wave_target(user);
  // The modulo closes the cycle: wave 3 goes to (3 + 1) % 4 = 0. The wheel and other buttons have
  // no effect here.
  if (g && gui_in.left_click) g->wave = (g->wave + 1) % 4;
}
