/*
 * Answers the host's messages for the post effects, runs a deck's effect chain and plays its
 * combos. posteffects_handler looks the message up in a table; a render sorts the deck's pipeline
 * and runs the effects that are on, under the deck's lock. A time step either advances a running
 * fade or scrolls the position and lets autochange pick a combo, and then steps the generators.
 * combo_apply copies a combo at once or starts a fade that later time steps finish. Buffers,
 * combos and players live in the global pfx, which posteffects_reset frees and sets back to its
 * start values.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/runstate.h"
#include "core/decks/slots.h"
#include "gfx/picture_shares.h"
#include "posteffects/combos/combos.h"
#include "posteffects/effects.h"
#include "posteffects/effects/maps.h"
#include "posteffects/kernels/tables.h"
#include "posteffects/pipeline.h"
#include "posteffects/posteffects.h"
#include "posteffects/script.h"

posteffects_module pfx;
// apply_chain holds a deck's lock for its whole chain, so renders of one deck follow each other
// while different decks can run together.
std::mutex pfx_deck_lock[PFX_DECKS];

namespace {

// Gives the built marks the same value as the current levels. Zero is not the start value, so this
// has to run again after pfx is cleared.
void levels_start() {
  pfx.lens_level = pfx.twirl_level = PFX_LEVEL_START;
  for (int d = 0; d < PFX_DECKS; ++d) pfx.lens_built[d] = pfx.twirl_built[d] = PFX_LEVEL_START;
}

// The constructor runs during static initialisation, after that of pfx, which is defined earlier
// in the same file.
struct start_levels {
  start_levels() { levels_start(); }
} start_levels_at_load;

bool valid_deck(int32_t deck) { return deck >= 0 && deck < PFX_DECKS; }

// Null for a deck number out of range, or for a deck whose chain entry is null; callers test for
// both at once.
posteffect_settings* deck_block(int32_t deck) {
  return valid_deck(deck) ? static_cast<posteffect_settings*>(fx_chain[deck]) : nullptr;
}

size_t frame_bytes() { return size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4; }

// A deck's buffers are heap blocks: cleared by giving their pages back, so
// a scene that resets its chains does not write buffers its effects may
// never use.
template <class T>
void clear_frame_buffer(T* p) {
  if (p) heap_zero(p, frame_bytes());
}

// Drops the mark that the deck buffers are still zero, which pfx_deck_defaults uses to skip
// clearing them. Reading first avoids a write to shared memory when the mark is already gone.
void deck_buffers_touched() {
  std::atomic_ref<uint8_t> zero(pfx.deck_buffers_zero);
  if (zero.load(std::memory_order_relaxed)) zero.store(0, std::memory_order_relaxed);
}

// Copies when both decks have the buffer; nothing is allocated for a target without one.
template <class T>
void copy_frame_buffer(T* to, const T* from) {
  if (to && from && to != from) std::memcpy(to, from, frame_bytes());
}

// v moved into [0, size) by whole sizes.
int32_t wrap_repeat(int32_t v, int32_t size) {
  if (size <= 0) return v;
  const int32_t r = v % size;
  return r < 0 ? r + size : r;
}

// Scroll position after `ticks` at the block's speed.
int32_t scrolled(int32_t pos, int32_t speed, int32_t delay, int32_t ticks) {
  // Delay 0 means full speed: speed 4, delay 128 and 2 ticks move 4 * 128 * 2 / 256 = 4 pixels.
  // The division drops fractions, so speed 1 at delay 200 adds nothing in one tick.
  const int64_t k = 256 - int64_t{delay};
  return int32_t(pos + int64_t{speed} * k * ticks / 256);
}

void gens_step(posteffect_settings* s, int32_t t) {
  for (param_gen& g : s->gen) gen_step(&g, t, 1);
}

// Selection index i -> the position of the i-th set flag, -1 when none.
int32_t selected_position(const combo_player& p, int32_t i) {
  // i counts down at set flags alone, because && stops at a clear one. With flags at 2, 5 and 9, i
  // = 1 finds 5.
  for (int32_t j = 0; j < COMBO_POSITIONS; ++j)
    if (p.selected[j] && i-- == 0) return j;
  return -1;
}

void autochange_step(int32_t deck, combo_player& p, int32_t t) {
  p.autochange_clock += t;
  int32_t n = 0;
  for (uint8_t f : p.selected) n += f != 0;
  if (n == 0) return;
  // A time of 0 would divide by zero; it counts as one second.
  const int64_t unit = 50 * int64_t{p.autochange_time > 0 ? p.autochange_time : 1};
  // Mode 2 runs forward and back. With three combos it lasts five steps, 0, 1, 2, 2, 1, so the
  // last one holds for two steps and so does the first, across the restart.
  const int64_t period = p.autochange_mode == 2 ? (2 * int64_t{n} - 1) * unit : unit * n;
  // Restarting at 0 keeps the step below the period, which the index arithmetic in the switch
  // relies on.
  if (p.autochange_clock >= period) p.autochange_clock = 0;
  int32_t i = int32_t(p.autochange_clock / unit);
  // Compares the plain step before the mode changes it, so a combo is applied once per step and
  // mode 3 draws one random number for it.
  if (i == p.last_step) return;
  p.last_step = i;
  switch (p.autochange_mode) {
    case 1: i = n - 1 - i; break;
    case 2: if (i >= n) i = 2 * n - 1 - i; break;
    case 3: i = crt_rand() % n; break;
    default: break;
  }
  combo_apply(deck, selected_position(p, i));
}

// Puts the target combo in place and ends the fade. If the target has no settings, the block keeps
// its values and the fade still ends.
void fade_end(combo_player& p, posteffect_settings* s) {
  const posteffect_settings* target =
      p.fade_target >= 0 && p.fade_target < COMBO_ROWS ? pfx.combo_table[p.fade_target].settings : nullptr;
  if (target && target != s) std::memcpy(s, target, sizeof *s);
  pfx_caches_reset(s);
  // Has to follow the copy, which brings the combo's stored position; these values include the
  // scrolling that took place during the fade.
  s->pos_x = p.target_pos_x;
  s->pos_y = p.target_pos_y;
  p.fading = 0;
  p.fade_pos = 0;
  s->combo_fade_level = 0;
}

// One tick step of a running fade. A timed fade derives its position from the elapsed time; a
// manual one derives the time from the position and never ends here.
void fade_step(int32_t deck, combo_player& p, posteffect_settings* s, int32_t t) {
  // With a fade time of 5 the span is 50 ticks: 25 elapsed ticks give position 127, and a manual
  // position of 128 gives 25 ticks.
  const int64_t span = p.fade_time > 0 ? 10 * int64_t{p.fade_time} : 0;
  if (!p.fade_manual)
    p.fade_pos = span ? int32_t(p.fade_elapsed * 255 / span) : 255;  // no time: at the end at once
  else
    p.fade_elapsed = int32_t(p.fade_pos * span / 255);
  if (p.autochange_fade_delux) s->combo_fade_level = p.fade_pos;
  pfx_svc.combo_fade_step(deck);
  // Added after the position was worked out, so a timed fade with a span starts at 0. A span of 0
  // goes straight to fade_end.
  p.fade_elapsed += t;
  if (p.fade_elapsed < span || p.fade_manual)
    gens_step(s, t);
  else
    fade_end(p, s);
}

// The chain of the call's deck over *call->frame, under the deck's lock.
void apply_chain(source_call* call) {
  auto* s = static_cast<posteffect_settings*>(call->state);
  if (!valid_deck(call->slot) || !s) return;
  std::lock_guard<std::mutex> hold(pfx_deck_lock[call->slot]);
  // With all effects switched off the chain still runs when the call already names a next deck.
  if (s->allfx_on || call->next_deck != -1) {
    pipeline_sort(call->slot, s);
    for (uint32_t e : s->pipeline) {
      if (e >= PFX_EFFECTS) continue;
      // Each effect is tested right before its turn, so it sees what the earlier ones left in the
      // settings.
      const posteffect_row& row = posteffect_rows[e];
      if (row.is_on(s)) row.process(call);
    }
  }
  if (s->plusfx_on) call->next_deck = s->plusfx_pos;
}

// Message handlers.

void msg_load(source_call*) { posteffects_init(); }

void msg_attach(source_call* call) { pfx_deck_defaults(call->slot); }

void msg_copied(source_call* call) {
  const int32_t to = call->slot, from = call->copy_from;
  auto* s = static_cast<posteffect_settings*>(call->state);
  if (!s) return;
  if (valid_deck(to) && valid_deck(from)) {
    // The receiving block's switches decide what is copied, which spares whole-frame copies for
    // effects that are off.
    if (s->screenshot_held) copy_frame_buffer(pfx.pfx_hold_frame[to], pfx.pfx_hold_frame[from]);
    if (s->feedback) copy_frame_buffer(pfx.pfx_feedback_frame[to], pfx.pfx_feedback_frame[from]);
    if (s->merge) copy_frame_buffer(pfx.pfx_merge_frame[to], pfx.pfx_merge_frame[from]);
    if (s->gapper)
      for (auto& g : pfx.pfx_gapper_frames) copy_frame_buffer(g[to], g[from]);
  }
  pfx_caches_reset(s);
}

void msg_free(source_call*) { vec_free(); }

// Exchanges pointers, not pixels, so each buffer stays with the content that moves to the other
// deck.
void msg_swap(source_call* call) {
  const int32_t a = call->swap_a, b = call->swap_b;
  if (!valid_deck(a) || !valid_deck(b) || a == b) return;
  std::swap(pfx.pfx_hold_frame[a], pfx.pfx_hold_frame[b]);
  std::swap(pfx.pfx_feedback_frame[a], pfx.pfx_feedback_frame[b]);
  std::swap(pfx.pfx_merge_frame[a], pfx.pfx_merge_frame[b]);
  std::swap(pfx.pfx_zoom_table[a], pfx.pfx_zoom_table[b]);
  std::swap(pfx.emboss_light_map[a], pfx.emboss_light_map[b]);
  for (auto& g : pfx.pfx_gapper_frames) std::swap(g[a], g[b]);
  std::swap(pfx.pfx_offset_table[a], pfx.pfx_offset_table[b]);
}

// One place toward higher decks, the last deck that takes part wrapping to 0.
template <class T>
void rotate_buffers(T* (&b)[PFX_DECKS], int32_t decks) {
  // Saved first because the loop overwrites it. With three decks, A B C D becomes C A B D.
  T* const last = b[decks - 1];
  for (int32_t i = decks - 1; i > 0; --i) b[i] = b[i - 1];
  b[0] = last;
}

void msg_rotate(source_call* call) {
  if (auto* s = static_cast<posteffect_settings*>(call->state)) pfx_caches_reset(s);
  // The buffers turn in deck 0's call alone, so a rotation announced to several decks moves them
  // once; the cache reset above is done for each deck.
  if (call->slot != 0) return;
  const int32_t decks = call->rotate_four ? 4 : 3;
  rotate_buffers(pfx.pfx_hold_frame, decks);
  rotate_buffers(pfx.pfx_feedback_frame, decks);
  rotate_buffers(pfx.pfx_merge_frame, decks);
  for (auto& g : pfx.pfx_gapper_frames) rotate_buffers(g, decks);
}

void msg_pasted(source_call* call) {
  if (auto* s = static_cast<posteffect_settings*>(call->state)) pfx_caches_reset(s);
}

struct message_row {
  uint8_t msg;
  void (*run)(source_call* call);
};

// Codes without a row do nothing but the reply.
const message_row messages[] = {
    {MSG_LOAD, msg_load},
    {MSG_ATTACH, msg_attach},
    {MSG_TIME_STEP, posteffects_frame_step},
    {MSG_INPUT, posteffects_input},
    {MSG_RENDER, apply_chain},
    {MSG_WRITE_STATE, posteffects_write_state},
    {MSG_APPLY_LINE, posteffects_command},
    {MSG_COPIED, msg_copied},
    {MSG_FREE, msg_free},
    {MSG_SWAP, msg_swap},
    {MSG_ROTATE, msg_rotate},
    {MSG_PASTED, msg_pasted},
    {0, nullptr},
};

// Clearing the pointer makes a second release harmless, since free accepts null.
template <class T>
void release(T*& p) {
  std::free(p);
  p = nullptr;
}

void release_picture(picture* pic) {
  if (pic->pixels) free_loaded(pic);
  pic->pixels = nullptr;
}

}  // namespace

void posteffects_handler(uint8_t msg, source_call* call) {
  // Loading, attaching and script lines leave the deck buffers as they are.
  if (msg != MSG_LOAD && msg != MSG_ATTACH && msg != MSG_APPLY_LINE) deck_buffers_touched();
  // The row with a null function ends the search, so it must stay last.
  for (const message_row* r = messages; r->run; ++r) {
    if (r->msg != msg) continue;
    r->run(call);
    break;
  }
  // The reply is filled for unknown messages too, and after the handler has run, so it reflects a
  // template that the handler just changed.
  call->default_state = &pfx.pfx_template;
  call->state_size = sizeof(posteffect_settings);
  call->fx_out = pfx.pfx_template.screenshot_held;
}

void posteffects_apply_all(source_call* call) {
  deck_buffers_touched();
  apply_chain(call);
}

void combo_player_reset(int32_t deck) {
  if (!valid_deck(deck)) return;
  combo_player& p = pfx.combo_players[deck];
  std::memset(&p, 0, sizeof p);
  p.autochange_time = 1;
  // -1 differs from every step, so the first autochange step applies its combo at once.
  p.last_step = -1;
  p.fade_time = 5;
  p.gui_page = 0;
}

// Refreshes the shared template even when the deck number is invalid; the player and the buffers
// need a valid deck.
void pfx_deck_defaults(int32_t deck) {
  posteffect_settings& t = pfx.pfx_template;
  pfx_settings_defaults(&t, gfx_frame_width, gfx_frame_height);
  if (gui_active) {
    pfx_positions_default();
    pipeline_gui_dirty = 1;
  }
  if (!valid_deck(deck)) return;
  combo_player_reset(deck);
  // While no message has touched the buffers they are still zero and need no clearing.
  if (std::atomic_ref<uint8_t>(pfx.deck_buffers_zero).load(std::memory_order_relaxed)) return;
  clear_frame_buffer(pfx.pfx_offset_table[deck]);
  clear_frame_buffer(pfx.pfx_feedback_frame[deck]);
  clear_frame_buffer(pfx.pfx_merge_frame[deck]);
}

void posteffects_frame_step(source_call* call) {
  const int32_t deck = call->slot;
  auto* s = static_cast<posteffect_settings*>(call->state);
  if (!valid_deck(deck) || !s) return;
  combo_player& p = pfx.combo_players[deck];
  const int32_t t = call->time_step;
  // During a fade the scroll and autochange stand still; fade_step steps the generators itself.
  if (p.fading) {
    fade_step(deck, p, s, t);
    return;
  }
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  s->pos_x = scrolled(s->pos_x, s->shift_x, s->shift_delay, t);
  // One correction is enough while a step moves less than a frame: at width 640, 638 + 5 = 643
  // becomes 3.
  if (s->pos_x < 0) s->pos_x += w;
  else if (s->pos_x >= w) s->pos_x -= w;
  s->pos_y = scrolled(s->pos_y, s->shift_y, s->shift_delay, t);
  if (s->pos_y < 0) s->pos_y += h;
  else if (s->pos_y >= h) s->pos_y -= h;
  if (p.autochange) autochange_step(deck, p, t);
  // The apply may have started a fade; the generators still step this frame.
  gens_step(s, t);
}

void combo_apply(int32_t deck, int32_t n) {
  posteffect_settings* s = deck_block(deck);
  if (!s || n < 0 || n >= COMBO_ROWS) return;
  const posteffect_settings* c = pfx.combo_table[n].settings;
  if (!c) return;  // no combo at this position
  combo_player& p = pfx.combo_players[deck];
  if (!p.autochange_fade) {
    std::memcpy(s, c, sizeof *s);
    pfx_caches_reset(s);
    pipeline_gui_dirty = 1;
  } else {
    // The block itself stays in use during the fade; the combo's settings are copied into it by
    // fade_end.
    p.before = *s;
    p.fade_target = n;
    p.fading = 1;
    p.fade_elapsed = 0;
    p.fade_pos = 0;
    const int32_t span = 10 * p.fade_time;
    // Where the combo would have scrolled to by the end of the fade: from 630 at speed 4 without
    // delay, 50 ticks give 830, which wraps to 190 at width 640.
    p.target_pos_x = wrap_repeat(scrolled(c->pos_x, c->shift_x, c->shift_delay, span), gfx_frame_width);
    p.target_pos_y = wrap_repeat(scrolled(c->pos_y, c->shift_y, c->shift_delay, span), gfx_frame_height);
  }
  pfx_chain_get(deck);
}

int32_t posteffects_count_active(int32_t deck) {
  const posteffect_settings* s = deck_block(deck);
  if (!s) return 0;
  int32_t n = 0;
  // The is_on functions may return a raw settings byte, so != 0 makes each effect count as one.
  for (int i = 0; i < PFX_EFFECTS; ++i) n += posteffect_rows[i].is_on(s) != 0;
  return n;
}

// Writes up to four names in pipeline order, each followed by a line break. out must have room for
// them and the final zero; it becomes empty when the deck has no block.
void posteffects_active_names(int32_t deck, char* out) {
  out[0] = 0;
  const posteffect_settings* s = deck_block(deck);
  if (!s) return;
  int names = 0;
  for (uint32_t e : s->pipeline) {
    if (names == 4) break;
    if (e >= PFX_EFFECTS || !posteffect_rows[e].is_on(s)) continue;
    std::strcat(out, posteffect_rows[e].display);
    std::strcat(out, "\n");
    ++names;
  }
}

// Frees what pfx owns, clears it and restores the start values. No other thread may be using the
// buffers or combos meanwhile.
void posteffects_reset() {
  pfx_sphere_wait();
  for (int d = 0; d < PFX_DECKS; ++d) {
    release(pfx.pfx_hold_frame[d]);
    release(pfx.pfx_zoom_table[d]);
    release(pfx.emboss_light_map[d]);
    release(pfx.pfx_offset_table[d]);
    release(pfx.pfx_feedback_frame[d]);
    release(pfx.pfx_merge_frame[d]);
    for (auto& g : pfx.pfx_gapper_frames) release(g[d]);
    release(pfx.pfx_twirl_table[d]);
    release(pfx.pfx_lens_table[d]);
  }
  // Runs while the count is still valid; the memset below clears it.
  for (int i = 0; i < pfx.pfx_font_count; ++i) release(pfx.pfx_font_table[i].bits);
  release(pfx.pfx_row_bytes);
  release(pfx.pfx_sphere_u);
  release(pfx.pfx_sphere_v);
  // Rows naming one file share its map.
  std::vector<picture*> maps;
  for (int i = 0; i < pfx.pfx_offset_map_count; ++i) {
    pfx_offset_map& m = pfx.pfx_offset_maps[i];
    maps.insert(maps.end(), {&m.x_map, &m.y_map});
    release_picture(&m.thumb);
    release(m.remap);
  }
  // Released as one list, so a picture used by several rows is not freed once per row.
  picture_release_shared(maps);
  // Combos loaded with one icon file share its picture.
  std::vector<picture*> icons;
  for (combo_entry& c : pfx.combo_table) {
    release_picture(&c.label);
    icons.push_back(&c.icon);
    release(c.settings);
  }
  picture_release_shared(icons);
  // Wipes the pointers and counts, so all releases have to come before it. The zero-buffer mark is
  // cleared as well.
  std::memset(&pfx, 0, sizeof pfx);
  levels_start();
  // The players need values other than zero, such as last_step -1, so they are set again after the
  // wipe.
  for (int d = 0; d < PFX_DECKS; ++d) combo_player_reset(d);
  pfx_services_reset();
  pipeline_gui_reset();
  combos_reset();
  pfx_fader_snap_reset();
}
