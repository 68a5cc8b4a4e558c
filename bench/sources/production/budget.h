#pragma once
// Timing for the production-source benchmarks: manual time per run, with
// "ms" the fastest run and "budget" its share of a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace prod_bench {

constexpr double BUDGET_MS = 1000.0 / 60.0;

template <class F>
void timed(benchmark::State& state, F&& f) {
  double best = 1e9;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    best = std::min(best, t);
  }
  state.counters["ms"] = best * 1e3;
  state.counters["budget"] = best * 1e3 / BUDGET_MS;
}

}  // namespace prod_bench
