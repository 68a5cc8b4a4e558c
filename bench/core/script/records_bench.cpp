// One pass of the records player over a long show: the list holds n played
// (done) records and a few pending ones at its end, as after hours of live
// recording. Also the cost of appending one record at the tail.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/script/player.h"
#include "core/script/records.h"

namespace {

constexpr double FRAME_BUDGET_NS = 16.7e6;

void noop_exec(event_record*) {}

void fill(int done_records) {
  records_reset();
  for (int i = 0; i < done_records; ++i) record_add(i, "mixer", "fader1,64", 1);
  for (int i = 0; i < 4; ++i) record_add(1 << 30, "nop", nullptr, 0);  // never due in the run
}

void BM_PlayPass(benchmark::State& state) {
  fill(static_cast<int>(state.range(0)));
  double total_ns = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    records_play(1 << 29, nullptr, &noop_exec);
    total_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  // Share of one 60 Hz frame spent in the pass (goal: at most 2 % at 100,000).
  state.counters["frame_share_pct"] = 100.0 * total_ns / static_cast<double>(state.iterations()) / FRAME_BUDGET_NS;
  records_reset();
}
BENCHMARK(BM_PlayPass)->Arg(10000)->Arg(100000);

// One pass at a clock between a million played records and a million
// waiting ones (1), against the same pass over an empty list (0): the pass
// should cost what it plays, not what the list holds.
void BM_PassBetweenPlayedAndWaiting(benchmark::State& state) {
  constexpr int32_t n = 1000000;
  records_reset();
  if (state.range(0)) {
    for (int32_t i = 0; i < n; ++i) record_add(i, "mixer", "fader1,64", 0);
    for (int32_t i = 0; i < n; ++i) record_add(2 * n + i, "mixer", "fader1,64", 0);
    records_play(n, nullptr, &noop_exec);  // plays the first million
  }
  for (auto _ : state) records_play(n, nullptr, &noop_exec);
  records_reset();
}
BENCHMARK(BM_PassBetweenPlayedAndWaiting)->Arg(0)->Arg(1);

void BM_RecordAddAtTail(benchmark::State& state) {
  records_reset();
  int32_t t = 0;
  for (auto _ : state) record_add(t++, "mixer", "fader1,64", 1);
  records_reset();
}
BENCHMARK(BM_RecordAddAtTail);

// One records line expanded in one pass: a full-range sequence (0), the
// same with a second full-range group in its records, which would multiply
// them (1), and two nested groups of 143 values each, about as many
// records as the first (2).
void BM_ExpandLine(benchmark::State& state) {
  const char* lines[] = {"00:00:00.000,x,{for,0,10240,1,0}\n",
                         "00:00:00.000,x,{for,0,10240,1,0}{for,0,10240,1,0}\n",
                         "00:00:00.000,x,{for,0,142,1,0}{for,0,142,1,0}\n"};
  const char* line = lines[state.range(0)];
  for (auto _ : state) {
    state.PauseTiming();
    records_reset();
    records_load_text(line);
    state.ResumeTiming();
    records_play(0, nullptr, &noop_exec);
  }
  records_reset();
}
BENCHMARK(BM_ExpandLine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
