// Effects that keep frames from earlier frames or earlier places in the
// chain: feedback and merge, the gapper, the screenshot, the difference and
// the strobe.
#include <algorithm>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "mixer/modes/luma.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/difference.h"
#include "posteffects/posteffects.h"

namespace {

using ps = posteffect_settings;

// ---- feedback and merge ------------------------------------------------------

// One algorithm over two sets of fields and buffers.
struct memory_fields {
  uint8_t ps::*on;
  int32_t ps::*level;
  uint8_t ps::*gen;
  uint8_t ps::*dir;  // 0 "up", else "down"
  uint8_t ps::*mix;
  uint32_t* (posteffects_module::*buffer)[PFX_DECKS];
};
constexpr memory_fields feedback_fields = {&ps::feedback, &ps::feedback_level, &ps::feedback_level_gen,
                                           &ps::feedback_level_dir, &ps::feedback_fader,
                                           &posteffects_module::pfx_feedback_frame};
constexpr memory_fields merge_fields = {&ps::merge, &ps::merge_level, &ps::merge_level_gen, &ps::merge_level_dir,
                                        &ps::merge_fader, &posteffects_module::pfx_merge_frame};

// What a mix gets: destination a, source b, factor f, and for the offset mix
// the deck's work frame and the variable to exchange it with.
struct mix_call {
  int32_t deck;
  uint32_t* a;
  const uint32_t* b;
  int32_t f;
  uint32_t** result;  // the variable that shows the result: the frame ("up") or the buffer ("down")
};

void mix_cross(const mix_call& m) { pix_xfade(m.a, m.b, m.f, -1); }
void mix_lumakey(const mix_call& m) {
  luma_table_build(m.deck, 0);
  pix_xfade_lumakey(m.deck, m.a, m.b, m.f, -1);
}
void mix_lumashade(const mix_call& m) { lumashade_apply(m.deck, m.a, m.b, m.f); }
void mix_colorize(const mix_call& m) { pix_mix_multiply(m.a, m.b, m.f); }
void mix_add(const mix_call& m) { pix_mix_add_fold(m.a, m.b, m.f, -1); }
void mix_addsatur(const mix_call& m) { pix_mix_add(m.a, m.b, m.f, -1); }
void mix_dif(const mix_call& m) { pix_mix_sub_fold(m.a, m.b, m.f); }
void mix_offset(const mix_call& m) {
  uint32_t** work = pfx_deck_work(m.deck);
  if (!work) return;
  if (m.f < 128) {
    pix_displace(*work, m.a, m.b, m.f);
  } else {
    pix_displace(*work, m.a, m.b, 255 - m.f);
    pix_xfade(*work, m.b, 2 * m.f - 256, -1);
  }
  uint32_t* t = *m.result;
  *m.result = *work;
  *work = t;
}
void mix_lumacut(const mix_call& m) { lumacut_copy(m.a, m.b, m.f); }
void mix_lumacutinv(const mix_call& m) { lumacutinv_copy(m.a, m.b, 255 - m.f); }

struct mix_row {
  const char* name;
  void (*run)(const mix_call& m);
  uint8_t keeps_level;  // "down" passes the level itself, not 255 - level
};
// In the order of the script's mix words.
constexpr mix_row memory_mixes[] = {
    {"cross", mix_cross, 0},     {"lumakey", mix_lumakey, 0},   {"lumashade", mix_lumashade, 1},
    {"colorize", mix_colorize, 0}, {"add", mix_add, 0},         {"addsatur", mix_addsatur, 0},
    {"dif", mix_dif, 0},         {"offset", mix_offset, 0},     {"lumacut", mix_lumacut, 0},
    {"lumacutinv", mix_lumacutinv, 0}, {nullptr, nullptr, 0},
};

const mix_row* mix_of(uint8_t n) {
  for (const mix_row* r = memory_mixes; r->name; ++r)
    if (r - memory_mixes == n) return r;
  return nullptr;  // mixes nothing
}

void memory_out(source_call* call, const memory_fields& fl) {
  ps* s = pfx_settings_of(call);
  const int32_t deck = call->slot;
  uint32_t** buffer = &(pfx.*fl.buffer)[deck];
  if (!*buffer) return;
  const int32_t level = pfx_driven(call, &(s->*fl.level), s->*fl.gen, 0, 255);
  if (level == 0) return;
  const bool down = s->*fl.dir != 0;
  const mix_row* mix = mix_of(s->*fl.mix);
  if (mix) {
    mix_call m{deck, down ? *buffer : *call->frame, down ? *call->frame : *buffer, level,
               down ? buffer : call->frame};
    if (down && !mix->keeps_level) m.f = 255 - level;
    mix->run(m);
  }
  // "down" leaves the mix in the frame and the entering frame in the buffer.
  if (down) pfx_frame_exchange(call, buffer);
}

uint8_t memory_out_is_on(const ps* s, const memory_fields& fl) {
  return s->*fl.on && (s->*fl.level || s->*fl.gen);
}

void memory_in(source_call* call, const memory_fields& fl) {
  uint32_t* buffer = (pfx.*fl.buffer)[call->slot];
  if (buffer) pfx_frame_copy(buffer, *call->frame);
}

}  // namespace

void pfx_feedback_out(source_call* call) { memory_out(call, feedback_fields); }
uint8_t pfx_feedback_out_is_on(const ps* s) { return memory_out_is_on(s, feedback_fields); }
void pfx_merge_out(source_call* call) { memory_out(call, merge_fields); }
uint8_t pfx_merge_out_is_on(const ps* s) { return memory_out_is_on(s, merge_fields); }

void pfx_feedback_in(source_call* call) { memory_in(call, feedback_fields); }
uint8_t pfx_feedback_in_is_on(const ps* s) { return s->feedback; }
void pfx_merge_in(source_call* call) { memory_in(call, merge_fields); }
uint8_t pfx_merge_in_is_on(const ps* s) { return s->merge; }

void pfx_merge_swap(source_call* call) {
  uint32_t** buffer = &pfx.pfx_merge_frame[call->slot];
  if (*buffer) pfx_frame_exchange(call, buffer);
}
uint8_t pfx_merge_swap_is_on(const ps* s) { return s->merge_swap; }

// ---- gapper --------------------------------------------------------------------

void pfx_gapper(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t deck = call->slot;
  uint32_t* holds[2] = {pfx.pfx_gapper_frames[0][deck], pfx.pfx_gapper_frames[1][deck]};
  if (!holds[0] || !holds[1]) return;
  if (s->gapper_frames_next != s->gapper_frames) s->gapper_frames = s->gapper_frames_next;
  // The counter is a byte running to 2n - 1: n stays within 1..127, and a
  // counter left from a longer period starts over inside the new one.
  int32_t n = s->gapper_frames;
  if (n < 1) n = 1;
  if (n > 127) n = 127;
  int32_t c = s->gapper_count % (2 * n);
  const int32_t q = c / n, r = c % n;
  uint32_t* frame = *call->frame;
  if (s->gapper_xfd) {
    if (r == 0) std::fill_n(holds[q], size_t(gfx_frame_width) * size_t(gfx_frame_height), 0u);
    pix_mix_add(holds[q], frame, 128 / n, -1);
  } else if (r == 0) {
    pfx_frame_copy(holds[q], frame);
  }
  c = (c + 1) % (2 * n);
  s->gapper_count = uint8_t(c);
  // The frame passes until both hold frames were filled once.
  if (!s->gapper_ready) {
    if (c == 0) s->gapper_ready = 1;
  } else {
    pfx_frame_copy(frame, holds[q ^ 1]);
  }
  if (r == 0) s->gapper_frames_next = s->gapper_frames;
}

uint8_t pfx_gapper_is_on(const ps* s) {
  if (s->gapper) return 1;
  // Off: the period's copy follows the period again. The block is a deck's
  // own (never constant storage), so the answer may write it.
  const_cast<ps*>(s)->gapper_frames_next = s->gapper_frames;
  return 0;
}

// ---- screenshot ------------------------------------------------------------------

void pfx_screenshot(source_call* call) {
  ps* s = pfx_settings_of(call);
  uint32_t* shot = pfx.pfx_hold_frame[call->slot];
  if (!shot) return;
  if (s->screenshot_take) {
    pfx_frame_copy(shot, *call->frame);
    s->screenshot_held = 1;
    s->screenshot_take = 0;
  } else {
    pfx_frame_copy(*call->frame, shot);
  }
}
uint8_t pfx_screenshot_is_on(const ps* s) { return s->screenshot_held || s->screenshot_take; }

// ---- difference --------------------------------------------------------------------

void pfx_difference(source_call* call) {
  ps* s = pfx_settings_of(call);
  uint32_t* prev = pfx.pfx_hold_frame[call->slot];
  if (!prev) return;
  uint32_t* save = *pfx_deck_swap_frame(call->slot);
  pfx_fade_save(call, s->difference_fade, save);
  if (s->gray)
    difference_gray(prev, s->difference_type, *call->frame);
  else
    difference_rgb(prev, s->difference_type, *call->frame);
  pfx_fade_blend(call, s->difference_fade, save);
}
uint8_t pfx_difference_is_on(const ps* s) { return s->difference; }

// ---- strobo ----------------------------------------------------------------------------

void pfx_strobo(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t d = s->strobo_delay;
  const int32_t p = 2 * d + 2;
  if (p <= 0) return;  // a delay outside what the script accepts
  if (!s->strobo_xfd) {
    s->strobo_count = uint8_t(uint8_t(s->strobo_count + 1) % p);
    if (s->strobo_count > d) pix_invert_mix(*call->frame, 255);
    return;
  }
  // A triangle of period 2p; position and its steps are bytes.
  if (s->strobo_fade >= p) {
    s->strobo_fade = uint8_t(p);
    s->strobo_fade_dir = 0;
  }
  if (s->strobo_fade_dir == 1) {
    if (s->strobo_fade < p) ++s->strobo_fade;
    if (s->strobo_fade == p) s->strobo_fade_dir = 0;
  } else if (s->strobo_fade_dir == 0) {
    if (s->strobo_fade > 0) --s->strobo_fade;
    if (s->strobo_fade == 0) s->strobo_fade_dir = 1;
  }
  pix_invert_mix(*call->frame, s->strobo_fade * 255 / p);
}
uint8_t pfx_strobo_is_on(const ps* s) { return s->strobo || s->strobo_fade; }
