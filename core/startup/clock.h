#pragma once
// The engine's clocks. The record clock is the time of the command language:
// records, triggers, the timeline and the sources all read it. The frame
// timing advances these once per frame; "goto" and the replay loop move them.
// Only the engine thread writes them while the engine runs; the render
// workers read them while the engine thread waits for them.
#include <atomic>
#include <cstdint>

#include "core/config/engine_settings.h"
#include "plat/timer.h"

inline int32_t rec_clock = 0;       // record clock, milliseconds
inline double rec_clock_f = 0.0;    // the record clock as a double (fixed-step mode)
inline int32_t clock_offset = 0;    // record-clock value at timer_ref
inline uint32_t timer_ref = UINT32_MAX;  // timer value where rec_clock == clock_offset; -1: take the next one
inline int32_t prev_rec_clock = 0;  // rec_clock of the previous control tick
inline int32_t frame_clock = 0;     // free-running clock since the engine started, milliseconds
inline double frame_clock_f = 0.0;  // the frame clock as a double (fixed-step mode)
inline float fps_now = 0.0f;        // 1000 / milliseconds of the last frame (the frame timing sets it)

// The record clock also stamps the controller changes that the MIDI
// driver's thread takes in, so its writes and that thread's reads are atomic
// words; the engine thread's own reads need no more.
inline void rec_clock_store(int32_t ms) { std::atomic_ref<int32_t>(rec_clock).store(ms, std::memory_order_relaxed); }
inline int32_t rec_clock_load() { return std::atomic_ref<int32_t>(rec_clock).load(std::memory_order_relaxed); }

// Back to the values at process start (tests).
inline void clock_vars_reset() {
  rec_clock_store(0);
  rec_clock_f = 0.0;
  clock_offset = 0;
  timer_ref = UINT32_MAX;
  prev_rec_clock = 0;
  frame_clock = 0;
  frame_clock_f = 0.0;
}

// Moves the record clock to ms. The previous tick's value moves with it, so
// the next frame's elapsed time is the real time spent, not the jump; the
// clock then runs on from ms, in real time and in fixed steps alike.
inline void clock_set(int32_t ms) {
  prev_rec_clock = static_cast<int32_t>(int64_t{prev_rec_clock} + ms - rec_clock);  // wraps, never overflows
  clock_offset = ms;
  rec_clock_store(ms);
  rec_clock_f = ms;
  timer_ref = timer_ms();
}

// Straight play's frames: the record clock's fixed-step grid from 0, one
// frame every 1000 / fps_video ms, each at the whole millisecond the steps
// reach (fixed_step's frames). A jump plays late, in one frame, what
// straight play played over many; it places what their checks and ticks
// did in these frames. On the real-time clock they stand in for frames no
// one can know. The frame that plays what is due at ms: the first at or
// after it.
inline int32_t clock_frame_of(int32_t ms) {
  const int64_t fps = engine_settings.fps_video > 0 ? engine_settings.fps_video : 25;  // the settings' default
  // Frame k at k * 1000 / fps, truncated as the steps are: the first k that
  // reaches ms, from an estimate a step or two off.
  auto at = [fps](int64_t k) { return k * 1000 / fps; };
  int64_t k = int64_t{ms} * fps / 1000;
  while (at(k) < ms) ++k;
  while (at(k - 1) >= ms) --k;
  return at(k) > INT32_MAX ? INT32_MAX : int32_t(at(k));
}
// The frame after the one that plays what is due at ms.
inline int32_t clock_frame_after(int32_t ms) {
  const int32_t frame = clock_frame_of(ms);
  return frame == INT32_MAX ? frame : clock_frame_of(frame + 1);
}

// Hands the clocks over after fixed_step was toggled, without a jump.
inline void clock_rebase() {
  engine_settings_block& es = engine_settings;
  if (!es.fixed_step) {
    prev_rec_clock = rec_clock - 1000 / es.fps_video;
    clock_offset = rec_clock;
    timer_ref = UINT32_MAX;
  } else {
    rec_clock_f = rec_clock;
    fps_now = static_cast<float>(es.fps_video);
  }
}
