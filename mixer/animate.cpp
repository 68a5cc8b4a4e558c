// Once a frame before the mixer frame: the generators modulate the fader
// levels, the decks, the tool, the overcontrol source and the chains get
// their time step, and the preset auto-change moves on.
#include <algorithm>
#include <utility>

#include "core/base/crt.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"

preset_fade_block preset_fade_settings;

namespace {

// Whole 20 ms steps of ms plus the carried remainder; the rest is carried on.
int32_t whole_steps(int32_t ms, int32_t& remainder) {
  // With 33 ms and nothing carried this gives 1 step and carries 13; another 33 ms makes 46, which
  // gives 2 steps and carries 6. No time is lost to rounding.
  const int32_t total = ms + remainder;
  const int32_t q = total / 20;
  remainder = total - 20 * q;
  return q;
}

// A time step holds one byte: longer steps give 255.
uint8_t step_byte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

void preset_autochange(int32_t elapsed) {
  preset_fade_block& p = preset_fade_settings;
  if (!p.autochange_on) return;
  p.autochange_elapsed += elapsed;
  const int32_t c = mixer_svc.preset_count_marked();
  const int32_t t = p.autochange_time;
  // Without marked presets or a positive time there is nothing to choose, and the divisions below
  // would have a zero divisor.
  if (c <= 0 || t <= 0) return;
  const int32_t mode = p.autochange_mode;
  // Mode 2 runs there and back. With 3 presets it has 5 slots, which pick 0, 1, 2, 2, 1. The
  // product is 64-bit so that a long time cannot overflow it.
  const int64_t cycle = int64_t(t) * (mode == 2 ? 2 * c - 1 : c);
  if (p.autochange_elapsed >= cycle) p.autochange_elapsed = 0;
  const int32_t k = p.autochange_elapsed / t;
  // Acts once per slot. The slot is remembered before the lookup, so a failed lookup is not
  // repeated until the next slot.
  if (k == p.autochange_last) return;
  p.autochange_last = k;
  int32_t n = k;
  if (mode == 1) n = c - 1 - k;
  else if (mode == 2 && k >= c) n = 2 * c - 1 - k;
  else if (mode == 3) n = crt_rand() % c;
  int32_t bank = 0, slot = 0;
  if (mixer_svc.preset_find_marked(n, &bank, &slot) == 0) mixer_svc.preset_activate(bank, slot);
}

}  // namespace

// Keeps the set fader levels in the live fields and then modulates the levels themselves.
// mixer_fades_swap has to bring the set levels back before the next call, or the generator's
// offset would add up frame after frame.
void mixer_gens_step() {
  mixer_state& m = mixer;
  m.cross_fade_live = m.cross_fade;
  m.cross_fade2_live = m.cross_fade2;
  m.cross_fade3_live = m.cross_fade3;
  gen_step(&m.global_gen, m.frame_elapsed, 1);
  gen_step(&m.mouse_gen, m.frame_elapsed, 4);
  const int32_t steps = whole_steps(m.frame_elapsed, mixer_fs.gen_tick_remainder);
  const std::pair<param_gen*, int32_t*> faders[] = {
      {&m.cross_fade_gen, &m.cross_fade}, {&m.cross_fade2_gen, &m.cross_fade2}, {&m.cross_fade3_gen, &m.cross_fade3}};
  for (const auto& [g, level] : faders) {
    gen_step(g, steps, 2);
    if (g->on && g->out_x != 0) *level = std::clamp(*level + g->out_x, 0, 255);
  }
}

// The swap undoes itself, so the number of calls per frame matters.
void mixer_fades_swap() {
  mixer_state& m = mixer;
  std::swap(m.cross_fade, m.cross_fade_live);
  std::swap(m.cross_fade2, m.cross_fade2_live);
  std::swap(m.cross_fade3, m.cross_fade3_live);
}

void decks_animate(int32_t elapsed) {
  mixer_frame_state& s = mixer_fs;
  const int32_t q = whole_steps(elapsed, s.tick_remainder);
  int32_t scaled[4], steps[4];
  for (int d = 0; d < 4; ++d) {
    // The deck's level is its speed in percent: at 50, 40 ms become 20.
    scaled[d] = static_cast<int32_t>(int64_t(deck_slots[d].level) * elapsed / 100);
    // Counted for every deck, also those without fixed_tick, so each remainder stays current if
    // the flag is turned on.
    steps[d] = whole_steps(scaled[d], s.deck_tick_remainder[d]);
  }
  source_call rec;
  rec.input = &input;
  for (int d = 0; d < 4; ++d) {
    rec.time_step = step_byte(deck_slots[d].fixed_tick ? steps[d] : scaled[d]);
    slot_call(d, MSG_TIME_STEP, &rec);
  }
  if (deck_slots[DECK_TOOL].source >= 0) {
    slot_call(DECK_TOOL, MSG_TIME_STEP, &rec);
    if (view_mode == 8) render_deck(DECK_TOOL, &tool_frame);
  }
  preset_autochange(elapsed);
  source_call tick;
  tick.input = &input;
  tick.time_step = step_byte(q);
  if (overcontrol_row > 0) {
    int32_t i = 0;
    // The walk ends at the table's end entry, so a row number beyond the table calls nothing.
    for (const source_row* r = source_rows; r->entry; ++r, ++i)
      if (i == overcontrol_row) {
        r->entry(MSG_TIME_STEP, &tick);
        break;
      }
  }
  for (int d = 0; d < DECK_CHAINS; ++d) {
    // Each chain gets a fresh copy, so what one call writes into it does not reach the next.
    source_call chain = tick;
    pfx_deck_call(d, MSG_TIME_STEP, &chain);
  }
}
