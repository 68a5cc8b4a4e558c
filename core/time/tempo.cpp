#include "core/time/tempo.h"

#include "core/decks/input_state.h"
#include "core/startup/clock.h"

tempo_state tempo_clock{TEMPO_BPM_DEFAULT, 0, 0, 0, 0.0, 0.0, 0, 0, 0, 0};

namespace {

constexpr int32_t TAP_SERIES_MS = 10000;  // a longer pause starts a new series

// The current moment becomes the start of a beat and of the tick cycle.
void beat_mark() {
  tempo_clock.tick_count = 0;
  tempo_clock.tick = 0;
  tempo_clock.next_tick = frame_clock_f;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

struct tempo_key {
  char key;
  void (*fn)();
};

// Compared in this order; the first match acts.
const tempo_key tempo_key_table[] = {
    {'B', bpm_sync_toggle},
    {'T', bpm_tap},
    {'S', tempo_sync_reset},
    {0, nullptr},
};

}  // namespace

void bpm_tap() {
  tempo_state& t = tempo_clock;
  if (t.bpm_sync) return;
  const int32_t now = frame_clock;
  // A reset (tap_last_ms 0) starts a new series as a long pause does, also
  // in the first seconds of the run.
  if (t.tap_last_ms == 0 || int64_t{t.tap_last_ms} + TAP_SERIES_MS < now) {
    t.tap_prev_ms = 0;
    t.tap_avg = t.bpm;
  }
  if (now != 0 && t.tap_prev_ms != 0 && now > t.tap_prev_ms) {
    const int32_t v = clamp(static_cast<int32_t>(60000 / (int64_t{now} - t.tap_prev_ms)), 0, 999);
    t.bpm = clamp((v + t.tap_avg) / 2, 1, 999);
    t.tap_avg = t.bpm;
    beat_mark();
  }
  t.tap_prev_ms = now;
  t.tap_last_ms = now;
}

void tempo_sync_reset() { beat_mark(); }

void bpm_sync_toggle() {
  tempo_clock.bpm_sync ^= 1;
  if (tempo_clock.bpm_sync == 0) tempo_reset();
}

void tempo_reset() {
  beat_mark();
  tempo_clock.tap_last_ms = 0;
}

void tempo_keys() {
  if (!input.lwin) return;
  for (const tempo_key* k = tempo_key_table; k->fn; ++k) {
    if (input.key == k->key) {
      k->fn();
      return;
    }
  }
}

void tempo_module_reset() { tempo_clock = tempo_state{TEMPO_BPM_DEFAULT, 0, 0, 0, 0.0, 0.0, 0, 0, 0, 0}; }
