/*
 * Turns a generator's settings into two integer offsets per step and applies such offsets to
 * control values. gen_step first runs the hold timer, then takes one of two paths: the beat-locked
 * one derives its phase afresh from the shared tempo clock, while the free-running one carries the
 * phase forward in the generator itself. The results stay in out_x and out_y until a later step
 * replaces them, and param_add_wrap and gen_key_adjust read only out_x, so a step has to come
 * first for fresh values.
 */
#include "core/time/gen.h"

#include <cmath>
#include <cstring>

#include "core/base/crt.h"
#include "core/input/touchpad.h"
#include "core/time/tempo.h"
#include "mixer/state.h"

uint8_t gen_old = 0;

namespace {

// The constants at the precision the generators have always used; outputs
// depend on them to the last unit.
constexpr double TWO_PI = 6.283185306;
constexpr double PI = 3.141592653;
constexpr double LEN_STEP = 0.049087385203125;  // 2 pi / 128

// v wrapped into [min, max] by whole spans, as repeated adding below min and
// subtracting above max would.
int32_t wrap_into(int64_t v, int32_t min, int32_t max) {
  // The span counts both ends: for 0..127 it is 128, so 130 becomes 2 and -1 becomes 127. The
  // remainder keeps the sign of v - min, hence the correction when it is negative.
  const int64_t span = int64_t{max} - min + 1;
  if (span <= 0) return min;
  int64_t r = (v - min) % span;
  if (r < 0) r += span;
  return static_cast<int32_t>(min + r);
}

int32_t clamp_into(int64_t v, int32_t min, int32_t max) {
  return static_cast<int32_t>(v < min ? min : (v > max ? max : v));
}

// The random part of a step: two draws, in this order.
void random_part(const param_gen* g, int32_t scale, int32_t* rx, int32_t* ry) {
  *rx = *ry = 0;
  // Without a random amplitude nothing is drawn, which avoids a modulo by zero and leaves the
  // crt_rand sequence where it was.
  if (g->rand == 0) return;
  // With rand 4 and scale 1 the remainders 0 to 3 give 4, 2, 0 and -2: the positive end is
  // reached, the negative one is not.
  const int32_t r1 = crt_rand();
  const int32_t r2 = crt_rand();
  *rx = scale * g->rand - 2 * scale * (r1 % g->rand);
  *ry = scale * g->rand - 2 * scale * (r2 % g->rand);
}

// Phase from the beat: the position in the 768-tick cycle, then the length
// window. Single-precision inputs and result, double arithmetic.
float beat_phase(const param_gen* g) {
  // At freq 8 and tick 24 the phase is 24 * 2 pi * 8 / 768, a quarter turn, so one cycle lasts 96
  // ticks.
  const int32_t p = static_cast<int32_t>((int64_t{g->off} * 6 + tempo_clock.tick_count) % TEMPO_CYCLE_TICKS);
  float phase = static_cast<float>(static_cast<double>(static_cast<float>(p)) * TWO_PI *
                                   static_cast<double>(static_cast<float>(g->freq)) / 768.0);
  while (phase > TWO_PI) phase = static_cast<float>(phase - TWO_PI);
  // The window is stretched to a full turn: with len 63 the first half of the cycle runs through
  // the whole wave, and the phase then rests at 2 pi until the cycle ends.
  if (g->len != 127) {
    const float l = static_cast<float>((g->len + 1) * LEN_STEP);
    phase = static_cast<float>(static_cast<double>(phase < l ? phase : l) * TWO_PI / l);
  }
  return phase;
}

void wave_part(const param_gen* g, float phase, int32_t scale, int32_t* wx, int32_t* wy) {
  const int32_t a = scale * g->sin;
  *wx = *wy = 0;
  if (g->sin == 0) return;
  const float fscale = static_cast<float>(scale);
  const float fsin = static_cast<float>(g->sin);
  // The sine swings between -a and a; the other forms stay within 0..a, and their two outputs add
  // up to a.
  switch (g->wave) {
    case 0:
      *wx = static_cast<int32_t>(std::sin(static_cast<double>(phase)) * a);
      *wy = static_cast<int32_t>(std::cos(static_cast<double>(phase)) * a);
      break;
    case 1:
      *wx = static_cast<int32_t>(static_cast<double>(fscale * phase * fsin) / TWO_PI);
      *wy = a - *wx;
      break;
    case 2:
      *wx = phase < PI ? a : 0;
      *wy = phase >= PI ? a : 0;
      break;
    default:
      if (phase < PI)
        *wx = static_cast<int32_t>(static_cast<double>(fscale * phase * fsin) / PI);
      else
        *wx = static_cast<int32_t>(a - scale * (static_cast<double>(phase) - PI) * g->sin / PI);
      *wy = a - *wx;
      break;
  }
}

void step_beat_locked(param_gen* g, int32_t scale) {
  g->phase = beat_phase(g);
  int32_t rx, ry, wx, wy;
  random_part(g, scale, &rx, &ry);
  wave_part(g, g->phase, scale, &wx, &wy);
  const int32_t a = scale * g->sin;
  // Mirroring comes before negation: with amplitude 100, a ramp value of 30 becomes 70, and -70
  // when both are set. The random part is added afterwards and is untouched by either.
  if (g->inv) {
    wx = a - wx;
    wy = a - wy;
  }
  if (g->neg) {
    wx = -wx;
    wy = -wy;
  }
  int32_t x = rx + wx;
  int32_t y = ry + wy;
  if (g->nudge) {
    x += g->nudge;
    y += g->nudge;
  }
  // The level scales the random part and the nudge too; 127 passes the sum unchanged. The product
  // is taken in 64 bits so it cannot overflow.
  const int32_t level = mixer.generators_master_level;
  g->out_x = static_cast<int32_t>(int64_t{x} * level / 127);
  g->out_y = static_cast<int32_t>(int64_t{y} * level / 127);
}

// Uses neither the wave form, offset, length window, inversion nor master level; the outputs come
// from the phase as it was before this step's advance.
void step_free_running(param_gen* g, int32_t dt, int32_t scale) {
  int32_t rx, ry;
  random_part(g, scale, &rx, &ry);
  int32_t x = rx, y = ry;
  if (g->sin != 0) {
    x = static_cast<int32_t>(rx + std::sin(static_cast<double>(g->phase)) * scale * g->sin);
    y = static_cast<int32_t>(ry + std::cos(static_cast<double>(g->phase)) * scale * g->sin);
  }
  if (g->nudge) {
    x += g->nudge;
    y += g->nudge;
  }
  // The added 1 keeps the phase moving at freq 0. With dt 10, scale 1 and freq 8 it advances by 10
  // * 9 / 1000 = 0.09 radians.
  g->phase += static_cast<float>(int64_t{dt} * (int64_t{scale} * g->freq + 1)) / 1000.0f;
  if (g->phase > TWO_PI) g->phase = static_cast<float>(g->phase - TWO_PI);
  g->out_x = x;
  g->out_y = y;
}

}  // namespace

void gen_reset(param_gen* g) {
  std::memset(g, 0, sizeof *g);
  g->freq = 8;
  g->len = 127;
}

void gen_step(param_gen* g, int32_t dt, int32_t scale) {
  if (g->hold != 0) {
    const int32_t limit = g->hold * scale;
    // Wraps rather than overflows when the steps outgrow the period for ever.
    g->hold_timer = static_cast<int32_t>(static_cast<uint32_t>(g->hold_timer) + static_cast<uint32_t>(dt));
    // Returning here leaves the previous outputs in place, which is the hold. Subtracting the
    // limit instead of clearing the timer carries the excess over: at limit 50 and dt 16 the
    // fourth step fires at 64 and leaves 14.
    if (g->hold_timer < limit) return;
    g->hold_timer -= limit;
  }
  if (gen_old)
    step_free_running(g, dt, scale);
  else
    step_beat_locked(g, scale);
}

// With the range 0..127, 120 plus an output of 10 gives 2 when wrapping and 127 when clamping.
int32_t param_add_wrap(int32_t value, const param_gen* g, int32_t min, int32_t max, int32_t wrap) {
  const int64_t v = int64_t{value} + g->out_x;
  return wrap ? wrap_into(v, min, max) : clamp_into(v, min, max);
}

void gen_key_adjust(uint8_t link, int32_t* x, int32_t* y, const param_gen gens[6], int32_t min,
                    int32_t max, int32_t target) {
  int pair = -1;
  switch (link) {
    case 12: pair = 0; break;
    case 34: pair = 2; break;
    case 56: pair = 4; break;
    case 75:
      touchpad_map(target, x, 76, min, max);
      touchpad_map(target, y, 77, min, max);
      return;
    default: return;
  }
  *x = wrap_into(int64_t{*x} + gens[pair].out_x, min, max);
  *y = wrap_into(int64_t{*y} + gens[pair + 1].out_x, min, max);
}

// The result tells whether the axis is known, not whether the value was written. A pad reading of
// 64 over 0..255 gives 255 * 64 / 127 = 128.
int32_t touchpad_map(int32_t target, int32_t* value, int32_t axis, int32_t min, int32_t max) {
  if (axis != 76 && axis != 77) return 0;
  if (touchpad.on && touchpad.effect_target == target) {
    const int64_t pad = axis == 76 ? touchpad.x : touchpad.y;
    *value = static_cast<int32_t>(min + (int64_t{max} - min) * pad / 127);
  }
  return 1;
}

void gen_module_reset() { gen_old = 0; }
