#pragma once
// The scaffolding of the post-effect benchmarks: named cases, each run at
// 1280 x 720 and 1920 x 1080 after the bench's own set-up for that size.
// "ns_px" is nanoseconds per frame pixel; "x_budget" the time over the
// 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include "gfx/picture.h"

#ifdef LV_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using bench_kernel = std::function<void()>;

struct bench_case {
  std::string name;
  std::function<bench_kernel()> make;  // called after the set-up, once per size
};

// A case whose kernel needs nothing prepared.
inline void bench_add(std::vector<bench_case>& c, std::string name, bench_kernel f) {
  c.push_back({std::move(name), [f] { return f; }});
}

// Registers every case at both sizes and runs them; OpenCV's comparison
// cases run single-threaded like ours.
inline int bench_main(int argc, char** argv, const std::vector<bench_case>& cases, void (*setup)(int w, int h)) {
#ifdef LV_BENCH_OPENCV
  cv::setNumThreads(1);
#endif
  for (const bench_case& bc : cases)
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}})
      benchmark::RegisterBenchmark((bc.name + "/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
                                   [bc, w, h, setup](benchmark::State& state) {
                                     setup(w, h);
                                     bench_kernel k = bc.make();
                                     for (auto _ : state) {
                                       k();
                                       benchmark::ClobberMemory();
                                     }
                                     const double px = double(w) * h;
                                     const auto per = benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert;
                                     state.counters["ns_px"] = benchmark::Counter(px * 1e-9, per);
                                     state.counters["x_budget"] = benchmark::Counter(16.7e-3, per);
                                   })
          ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Sets the engine's frame size and fills a frame of w x (h + 1) pixels with
// random colours (alpha 0) from rng; returns that pixel count.
inline size_t bench_frame_fill(int w, int h, std::vector<uint32_t>& frame, std::mt19937& rng) {
  gfx_frame_width = w;
  gfx_frame_height = h;
  const size_t n = size_t(w) * size_t(h + 1);
  frame.resize(n);
  for (auto& p : frame) p = rng() & 0x00FFFFFF;
  return n;
}
