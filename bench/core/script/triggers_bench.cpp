// The frame tick's check of the time triggers over a long list: n armed
// time triggers that are not yet due (each is read every frame), and the
// same number of fired ones, which stay in the list as done entries.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "core/script/jump.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/script/triggers.h"
#include "core/startup/clock.h"

namespace {

void BM_TimeTriggerCheck(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  triggers_reset();
  records_reset();
  for (int i = 0; i < n; ++i) {
    trigger_insert("time", "00:00:01.000,mixer,cross_fade,255");
    char data[64];
    std::snprintf(data, sizeof data, "00:59:00.%03d,mixer,cross_fade,0", i % 1000);
    trigger_insert("time", data);
  }
  rec_clock = 2000;
  triggers_check(0, parse_trigger_data);  // the first half fires once
  records_reset();
  for (auto _ : state) triggers_check(0, parse_trigger_data);
  triggers_reset();
  records_reset();
  rec_clock = 0;
}
BENCHMARK(BM_TimeTriggerCheck)->Arg(10)->Arg(1000);

}  // namespace

// The engine's frame (the time triggers' check, then the records with the
// trigger handler and the walk's time hook) over a show of 40 records a
// frame while 2,000 time triggers wait, armed by lines at its start, for a
// time it never reaches: frames before a jump back and frames after it.
// after_over_before is the cost of a frame after the jump over one before:
// a frame's trigger work is that of the triggers due, whatever the jump.
namespace {

constexpr int WAITING = 2000;
constexpr int PER_FRAME = 40;
constexpr int32_t FRAME = 40;
constexpr int32_t SHOW_MS = 20000;
constexpr int32_t JUMP_FROM = 15000;
constexpr int32_t JUMP_TO = 5000;
constexpr int FRAMES_TIMED = 100;  // on each side of the jump

void nop_exec(event_record*) {}

double frame_ms(int32_t clock) {
  const auto t0 = std::chrono::steady_clock::now();
  rec_clock = clock;
  triggers_check(TRIG_TIME, parse_trigger_data);
  records_play(clock, trigger_cmd, nop_exec, triggers_in_walk);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TriggersAfterJump(benchmark::State& state) {
  double before = 0, after = 0;
  for (auto _ : state) {
    triggers_reset();
    records_reset();
    for (int i = 0; i < WAITING; ++i) {
      char data[64];
      std::snprintf(data, sizeof data, "time,01:00:00.%03d,nop", i % 1000);
      record_add(0, "trigger", data, 0);
    }
    for (int32_t t = FRAME; t < SHOW_MS; t += FRAME)
      for (int i = 0; i < PER_FRAME; ++i) record_add(t - FRAME + 1 + i, "nop", nullptr, 0);
    double b = 0, a = 0;
    for (int32_t clock = 0; clock <= JUMP_FROM; clock += FRAME) {
      const double ms = frame_ms(clock);
      if (clock > JUMP_FROM - FRAME * FRAMES_TIMED) b += ms;
    }
    rec_clock = JUMP_TO;
    records_jump(JUMP_TO, JUMP_FROM);
    for (int k = 1; k <= FRAMES_TIMED; ++k) a += frame_ms(JUMP_TO + k * FRAME);
    state.SetIterationTime((a + b) / 1000.0);
    before += b;
    after += a;
  }
  const double frames = double(state.iterations()) * FRAMES_TIMED;
  state.counters["before_ms"] = before / frames;
  state.counters["after_ms"] = after / frames;
  state.counters["after_over_before"] = after / before;
  triggers_reset();
  records_reset();
  rec_clock = 0;
}
BENCHMARK(BM_TriggersAfterJump)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
