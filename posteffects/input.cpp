// Message 3: live keys and relative MIDI controllers on a deck's settings.
// Keys with the right Ctrl held switch effects and modes (three tables by
// Shift and Alt); the space bar switches nega and strobo; the deck's
// relative controllers 3..7, read with the modifiers held, step levels.
#include <cstring>

#include "core/base/crt.h"
#include "core/decks/input_state.h"
#include "core/base/runstate.h"
#include "posteffects/pipeline.h"
#include "posteffects/posteffects.h"

namespace {

using S = posteffect_settings;
using u8_field = uint8_t S::*;
using i32_field = int32_t S::*;

struct key_row {
  char key;
  void (*act)(S* s, const key_row& r, source_call* call);
  u8_field a;   // the byte changed
  u8_field b;   // its companion: type, direction or gate
  i32_field n;  // an integer field
  int32_t v;
};

void toggle(S* s, const key_row& r, source_call*) { s->*r.a ^= 1; }

// Toggles a and gives b the new value.
void toggle_follow(S* s, const key_row& r, source_call*) {
  s->*r.a ^= 1;
  s->*r.b = s->*r.a;
}

void set_int(S* s, const key_row& r, source_call*) { s->*r.n = r.v; }

// a = v while the gate b is on.
void set_gated(S* s, const key_row& r, source_call*) {
  if (s->*r.b) s->*r.a = uint8_t(r.v);
}

void cycle(S* s, const key_row& r, source_call*) { s->*r.a = uint8_t((s->*r.a + 1) % r.v); }

void cycle_back(S* s, const key_row& r, source_call*) { s->*r.a = s->*r.a == 0 ? uint8_t(r.v - 1) : uint8_t(s->*r.a - 1); }

void step_up_below(S* s, const key_row& r, source_call*) {
  if (s->*r.a < r.v) s->*r.a += 1;
}

void step_down_above(S* s, const key_row& r, source_call*) {
  if (s->*r.a > r.v) s->*r.a -= 1;
}

// Posterize, threshold and dither exclude each other.
void toggle_exclusive(S* s, const key_row& r, source_call*) {
  s->*r.a ^= 1;
  for (u8_field f : {&S::posterize, &S::trashhold, &S::dither})
    if (f != r.a) s->*f = 0;
}

// The mode key of a switch with two modes: toggles the switch when it is
// already in this mode, else switches it on; the mode becomes v.
void switch_mode(S* s, const key_row& r, source_call*) {
  if (s->*r.b == r.v) s->*r.a ^= 1;
  else s->*r.a = 1;
  s->*r.b = uint8_t(r.v);
}

// The type key of a switch with several types: off -> on with type v; on
// with type v -> off; on with another type -> type v.
void switch_type(S* s, const key_row& r, source_call*) {
  if (!(s->*r.a)) {
    s->*r.a = 1;
    s->*r.b = uint8_t(r.v);
  } else if (s->*r.b == r.v) {
    s->*r.a = 0;
  } else {
    s->*r.b = uint8_t(r.v);
  }
}

// Keys 9, U and Y step through what was loaded; with nothing loaded they do
// nothing (the counts would divide by zero or give an index outside the list).
void font_next(S* s, const key_row&, source_call*) {
  if (pfx.pfx_font_count > 0) s->font_face = uint8_t(uint8_t(s->font_face + 1) % pfx.pfx_font_count);
}

void offset_next(S* s, const key_row&, source_call*) {
  if (pfx.pfx_offset_map_count <= 0) return;
  s->offset_map += 1;
  if (s->offset_map == pfx.pfx_offset_map_count) s->offset_map = 0;
}

void offset_prev(S* s, const key_row&, source_call*) {
  if (pfx.pfx_offset_map_count <= 0) return;
  s->offset_map = s->offset_map == 0 ? pfx.pfx_offset_map_count - 1 : s->offset_map - 1;
}

void deck_reset(S* s, const key_row&, source_call* call) {
  pfx_deck_defaults(call->slot);
  std::memcpy(s, &pfx.pfx_template, sizeof *s);
}

void screenshot(S* s, const key_row&, source_call*) {
  if (s->screenshot_held) s->screenshot_held = 0;
  else s->screenshot_take = 1;
}

void random_flips(S* s, const key_row&, source_call*) {
  for (u8_field f : {&S::flip_hor, &S::flip_ver, &S::mirror_hor_cross, &S::mirror_ver_cross})
    if (crt_rand() & 1) s->*f ^= 1;
}

void fader_snap(S* s, const key_row&, source_call*) {
  s->fader_snap = 1;
  if (gui_active)
    for (int32_t& v : fader_thumb_shown) v = -1;
}

#define TOGGLE(k, f) {k, toggle, &S::f, nullptr, nullptr, 0}
#define CYCLE(k, f, n) {k, cycle, &S::f, nullptr, nullptr, n}
#define SET_INT(k, f, v) {k, set_int, nullptr, nullptr, &S::f, v}
#define TYPE(k, sw, type, v) {k, switch_type, &S::sw, &S::type, nullptr, v}
#define CALL(k, fn) {k, fn, nullptr, nullptr, nullptr, 0}
#define END {0, nullptr, nullptr, nullptr, nullptr, 0}

// Right Ctrl alone.
const key_row keys_rctrl[] = {
    {'0', switch_mode, &S::lens_twirl, &S::lens_twirl_mode, nullptr, 0},
    {'1', set_gated, &S::dither_type, &S::dither, nullptr, 0},
    {'2', set_gated, &S::dither_type, &S::dither, nullptr, 1},
    {'3', set_gated, &S::dither_type, &S::dither, nullptr, 2},
    {'4', set_gated, &S::dither_type, &S::dither, nullptr, 3},
    {'5', set_gated, &S::dither_type, &S::dither, nullptr, 4},
    SET_INT('6', blur_size, 1),
    SET_INT('7', blur_size, 3),
    SET_INT('8', blur_size, 5),
    CALL('9', font_next),
    {'A', toggle_exclusive, &S::posterize, nullptr, nullptr, 0},
    TOGGLE('B', blur),
    TOGGLE('C', vectorize),
    {'D', toggle_exclusive, &S::dither, nullptr, nullptr, 0},
    SET_INT('E', shift_x, 0),
    TOGGLE('F', font),
    TOGGLE('G', gray),
    TOGGLE('H', flip_hor),
    CALL('I', deck_reset),
    {'J', switch_mode, &S::lens_twirl, &S::lens_twirl_mode, nullptr, 1},
    TOGGLE('K', mirror_hor_cross),
    TOGGLE('L', mirror_ver_cross),
    TOGGLE('M', mirror_ver),
    TOGGLE('N', mirror_hor),
    TOGGLE('O', mosaic816),
    TOGGLE('P', mosaic),
    SET_INT('Q', pos_x, 0),
    SET_INT('R', shift_y, 0),
    CALL('S', screenshot),
    {'T', toggle_exclusive, &S::trashhold, nullptr, nullptr, 0},
    CYCLE('U', mosaic816_type, 6),
    TOGGLE('V', flip_ver),
    SET_INT('W', pos_y, 0),
    {'X', toggle_follow, &S::zoom2x, &S::zoom2x_dir, nullptr, 0},
    TOGGLE('Z', zoom),
    END,
};

// Right Ctrl and Shift.
const key_row keys_rctrl_shift[] = {
    {'1', cycle_back, &S::vertical3d_type, nullptr, nullptr, 5},
    CYCLE('2', vertical3d_type, 5),
    TOGGLE('3', vertical3d),
    TYPE('4', _3dsphere, _3dsphere_type, 0),
    TYPE('5', _3dsphere, _3dsphere_type, 1),
    SET_INT('6', blur_size, 2),
    SET_INT('7', blur_size, 4),
    SET_INT('8', blur_size, 6),
    TYPE('B', emboss, emboss_type, 0),
    TYPE('N', emboss, emboss_type, 1),
    TYPE('M', emboss, emboss_type, 2),
    TYPE('J', difference, difference_type, 0),
    TYPE('K', difference, difference_type, 1),
    TYPE('L', difference, difference_type, 2),
    CYCLE('D', feedback_fader, 10),
    {'E', step_up_below, &S::luma_blur_type, nullptr, nullptr, 3},
    {'W', step_down_above, &S::luma_blur_type, nullptr, nullptr, 0},
    TOGGLE('F', feedback),
    TOGGLE('G', gausian),
    TOGGLE('H', hue),
    TOGGLE('O', offset),
    TOGGLE('T', offset),
    CYCLE('P', mosaic_type, 3),
    TOGGLE('Q', luma_blur),
    TOGGLE('R', pixelate_interpol),
    TOGGLE('S', saturation),
    CALL('U', offset_next),
    TOGGLE('V', emboss_blur),
    CALL('X', random_flips),
    CALL('Y', offset_prev),
    END,
};

// Right Ctrl and Alt, Shift either way.
const key_row keys_rctrl_alt[] = {
    TOGGLE('0', anaglyph),
    TOGGLE('3', _3dplane),
    TOGGLE('8', kaleido),
    CYCLE('9', kaleido_type, 2),
    TOGGLE('A', gamma),
    TOGGLE('B', copper_shade),
    TOGGLE('C', copper),
    TOGGLE('F', gapper_xfd),
    TOGGLE('G', gapper),
    TOGGLE('H', histodistort),
    {'J', step_down_above, &S::luma_pixel_type, nullptr, nullptr, 0},
    {'K', step_up_below, &S::luma_pixel_type, nullptr, nullptr, 3},
    TOGGLE('L', luma_pixel),
    TOGGLE('M', merge),
    CYCLE('N', merge_fader, 10),
    TOGGLE('O', countour),
    CYCLE('P', countour_type, 6),
    TOGGLE('Q', stretch),
    TOGGLE('R', rotate_90),
    CALL('S', fader_snap),
    TOGGLE('T', rotate_90_dir),
    TOGGLE('U', modulo),
    CYCLE('V', copper_type, 7),
    CYCLE('W', stretch_type, 4),
    TOGGLE('X', tile),
    TOGGLE('Y', rotate_90_stretch),
    END,
};

#undef TOGGLE
#undef CYCLE
#undef SET_INT
#undef TYPE
#undef CALL
#undef END

void run_key(const key_row* table, S* s, source_call* call) {
  for (const key_row* r = table; r->act; ++r) {
    if (r->key != call->input->key) continue;
    r->act(s, *r, call);
    return;
  }
}

void key_event(S* s, source_call* call) {
  const input_state& in = *call->input;
  if (in.rctrl && !in.shift && !in.alt) run_key(keys_rctrl, s, call);
  if (in.rctrl && in.shift && !in.alt) run_key(keys_rctrl_shift, s, call);
  if (in.rctrl && in.alt) run_key(keys_rctrl_alt, s, call);
  if (in.key != ' ') return;
  if (in.lctrl) s->nega ^= 1;
  if (in.rctrl) {
    s->strobo ^= 1;
    s->strobo_fade_dir = s->strobo;
  }
}

// Modifiers of the controller rows.
enum : uint8_t { RC = 1, SH = 2, AL = 4, LA = 8, RA = 16, CT = 32 };

enum : uint8_t { CLAMP, UNBOUNDED, HUE_WRAP, SWITCHED_LEVELS };

// The step times 4 while left Ctrl is held, added or taken away.
constexpr int32_t LSTEP = 1000;
constexpr int32_t LSTEP_BACK = -1000;

struct controller_row {
  uint8_t controller;
  uint8_t need;    // modifiers that must be held
  uint8_t forbid;  // modifiers that must not be held
  i32_field field;
  int32_t mul;  // the step's factor, or LSTEP / LSTEP_BACK
  uint8_t limit;
  int32_t lo, hi;
};

// The first matching row of a controller applies. Left Alt comes with Alt,
// so a row that forbids Alt never matches under left Alt, and a left-Alt row
// whose Ctrl condition fails falls through to the rows after it.
const controller_row controller_rows[] = {
    {7, RC | SH, AL, &S::countour_step, 1, CLAMP, 16, 255},
    {7, LA, SH | CT, &S::high_color_b, 16, CLAMP, 0, 255},
    {7, LA | SH, CT, &S::low_color_b, 16, CLAMP, 0, 255},
    {7, SH, LA | CT | AL, &S::_3dsphere_size, 1, CLAMP, 0, 255},
    {7, RC, SH | AL, &S::blue_level, 4, CLAMP, 0, 255},
    {7, 0, 0, &S::zoom_size, 1, CLAMP, 0, 640},
    {6, RC | SH, AL, &S::luma_pixel_size, 2, CLAMP, 0, 127},
    {6, LA, SH | CT, &S::high_color_g, 16, CLAMP, 0, 255},
    {6, LA | SH, CT, &S::low_color_g, 16, CLAMP, 0, 255},
    {6, RC, SH | AL, &S::green_level, 4, CLAMP, 0, 255},
    {6, SH, CT | AL, &S::vertical3d_size, LSTEP, CLAMP, 0, 255},
    {6, 0, 0, &S::mosaic_size, LSTEP, CLAMP, 0, 255},
    {5, RC | SH, AL, &S::pixelate_interpol_size, 2, CLAMP, 0, 255},
    {5, SH, RC | CT | AL, &S::shift_y, LSTEP_BACK, CLAMP, -64, 64},
    {5, LA, SH | CT, &S::high_color_r, 16, CLAMP, 0, 255},
    {5, LA | SH, CT, &S::low_color_r, 16, CLAMP, 0, 255},
    {5, RC, 0, &S::red_level, 4, CLAMP, 0, 255},
    {5, 0, 0, &S::pos_y, LSTEP_BACK, UNBOUNDED, 0, 0},
    {4, RC | SH, AL, &S::luma_blur_size, 1, CLAMP, 0, 127},
    {4, RC, SH, &S::saturation_level, 2, CLAMP, 0, 127},
    {4, SH, 0, &S::shift_x, LSTEP, CLAMP, -64, 64},
    {4, RA, RC | SH, &S::gausian_size, 1, CLAMP, 0, 239},
    {4, 0, 0, &S::pos_x, LSTEP, UNBOUNDED, 0, 0},
    {3, RC | SH, AL, &S::emboss_blur_size, 1, CLAMP, 0, 255},
    {3, RC, 0, &S::hue_level, 4, HUE_WRAP, 0, 383},
    {3, SH, RC, nullptr, 0, SWITCHED_LEVELS, 0, 0},
    {3, 0, 0, &S::feedback_level, 2, CLAMP, 0, 255},
    {0, 0, 0, nullptr, 0, CLAMP, 0, 0},
};

int32_t clamp64(int64_t v, int32_t lo, int32_t hi) { return int32_t(v < lo ? lo : v > hi ? hi : v); }

void controller_apply(S* s, const controller_row& r, int32_t step, int32_t lctrl_step) {
  const int64_t d = r.mul == LSTEP ? lctrl_step : r.mul == LSTEP_BACK ? -int64_t{lctrl_step} : int64_t{r.mul} * step;
  switch (r.limit) {
    case CLAMP: s->*r.field = clamp64(s->*r.field + d, r.lo, r.hi); break;
    case UNBOUNDED: s->*r.field = int32_t(s->*r.field + d); break;
    case HUE_WRAP: {
      int64_t v = s->*r.field + d;
      if (v < 0) v += 384;
      else if (v >= 384) v -= 384;
      s->*r.field = int32_t(v);
      break;
    }
    case SWITCHED_LEVELS:
      if (s->trashhold) s->trashhold_level = clamp64(int64_t{s->trashhold_level} + lctrl_step, 0, 255);
      if (s->posterize) s->posterize_level = clamp64(int64_t{s->posterize_level} + lctrl_step, 2, 255);
      if (s->dither) s->dither_level = clamp64(int64_t{s->dither_level} + lctrl_step, 0, 128);
      break;
    default: break;
  }
}

void controller_event(S* s, source_call* call) {
  const input_state& in = *call->input;
  const uint8_t mods = uint8_t((in.rctrl ? RC : 0) | (in.shift ? SH : 0) | (in.alt ? AL : 0) | (in.lalt ? LA : 0) |
                               (in.ralt ? RA : 0) | (in.ctrl ? CT : 0));
  if (call->slot < PFX_DECKS) {
    for (int k = 7; k >= 3; --k) {
      const int idx = call->slot * 8 + k;
      if (!in.enc_moved[idx]) continue;
      const int32_t step = in.enc_delta[idx];
      const int32_t lctrl_step = in.lctrl ? step * 4 : step;
      for (const controller_row* r = controller_rows; r->controller; ++r) {
        if (r->controller != k || (mods & r->need) != r->need || (mods & r->forbid)) continue;
        controller_apply(s, *r, step, lctrl_step);
        break;
      }
    }
  }
  if (pfx_svc.midi_map_changed("midi_posteffects_outline"))
    s->countour_step = pfx_svc.midi_map_value("midi_posteffects_outline");
}

}  // namespace

void posteffects_input(source_call* call) {
  auto* s = static_cast<S*>(call->state);
  if (!s || !call->input) return;
  if (call->input->type == 2) key_event(s, call);
  if (call->input->type == 4) controller_event(s, call);
}
