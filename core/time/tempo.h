#pragma once
// The tempo clock: 24 ticks a beat, counted from the frame clock at the set
// tempo or from an external MIDI clock, which the generators lock to. The
// frame timing advances it on the internal clock and the MIDI input on the
// external one; the operations below tap the tempo, re-align the beat and
// switch the clock source. Engine thread only.
#include <cstdint>

struct tempo_state {
  int32_t bpm;          // beats per minute, 1..999
  uint8_t bpm_sync;     // 0 internal clock, 1 external MIDI clock
  int32_t tick_count;   // ticks since the last reset, 24 a beat
  int32_t tick;         // 0..23, tick within the beat
  double next_tick;     // frame-clock time of the latest internal tick
  double tick_period;   // internal tick interval, ms
  int32_t beat_start_ms;  // timer time of the latest MIDI-clock beat
  int32_t tap_prev_ms;    // frame-clock time of the previous tap, 0 none
  int32_t tap_last_ms;    // the same for the 10-second restart rule; 0 after a reset
  int32_t tap_avg;        // running average of the tapped tempi
};

extern tempo_state tempo_clock;

constexpr int32_t TEMPO_TICKS_PER_BEAT = 24;
constexpr int32_t TEMPO_CYCLE_TICKS = 768;  // 32 beats
constexpr int32_t TEMPO_BPM_DEFAULT = 90;

// Tap tempo: the first tap of a series marks the time, each further tap
// within 10 s averages its interval's tempo into bpm and marks the beat.
// Ignored on the external clock.
void bpm_tap();
// The current moment starts a beat and the 768-tick cycle.
void tempo_sync_reset();
// Switches between the internal and the external clock.
void bpm_sync_toggle();
// Beat and tap history back to the start.
void tempo_reset();
// Left-Windows-key tempo keys of the key-down routing: B sync toggle,
// T tap, S sync reset.
void tempo_keys();

// bpm 90, everything else 0 (tests).
void tempo_module_reset();
