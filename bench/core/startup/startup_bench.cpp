// The render hand-off per frame with decks that render nothing, in the two-
// and four-thread modes at 1280 x 720 and 1920 x 1080, as a share of a
// 60 fps frame; and the frame limiter at "fps_max" 60 on the real clock,
// with the processor time the waiting thread takes as a share of one core
// ("cpu_of_core_pct", frames that do no work: the whole period is waited).
// The start-up's first touch of a fresh frame-sized heap block: every page
// written once, the block from the engine's heap (huge pages) beside one
// from plain calloc of the same size.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/base/alloc.h"
#include "core/startup/engine.h"
#include "core/startup/services.h"
#include "core/startup/workers.h"
#include "gfx/picture.h"
#include "plat/timer.h"

namespace {

constexpr double FRAME_BUDGET_NS = 1e9 / 60.0;

void BM_RenderHandOff(benchmark::State& state) {
  const uint8_t mode = static_cast<uint8_t>(state.range(0));
  gfx_frame_width = static_cast<int32_t>(state.range(1));
  gfx_frame_height = static_cast<int32_t>(state.range(2));
  const size_t n = static_cast<size_t>(gfx_frame_width) * (gfx_frame_height + 1);
  std::vector<uint32_t> frames[9];
  for (auto& f : frames) f.assign(n, 0);
  for (int d = 0; d < 4; ++d) {
    deck_frames[d] = frames[d].data();
    deck_frames_prev[d] = frames[4 + d].data();
  }
  gfx_frame = frames[8].data();
  engine_svc.render_deck = [](int, uint32_t**) {};
  engine_svc.decks_apply_leaves = [] {};
  // With all_decks the engine thread copies deck down's frame (rule E's
  // first branch); without it, nothing wanted and every fade at 0, only the
  // hand-off itself remains.
  all_decks = static_cast<uint8_t>(state.range(3));
  workers_start(mode);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) render_decks();
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  workers_stop();
  state.counters["share_of_frame_pct"] = ns / static_cast<double>(state.iterations()) / FRAME_BUDGET_NS * 100.0;
  engine_services_reset();
  gfx_frame = nullptr;
}
BENCHMARK(BM_RenderHandOff)
    ->ArgsProduct({{2, 4}, {1280}, {720}, {0, 1}})
    ->ArgsProduct({{2, 4}, {1920}, {1080}, {0, 1}})
    ->ArgNames({"mode", "w", "h", "copy"})
    ->UseRealTime();

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_LimiterAt60(benchmark::State& state) {
  engine_settings.fps_max = 60;
  engine_settings.fixed_step = 0;
  engine_settings.fps_nolimit = 0;
  for (auto _ : state) {
    const double cpu0 = thread_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    limiter_last = timer_ms();
    uint32_t prev = limiter_last;
    uint32_t largest = 0;
    uint64_t sum = 0;
    for (int i = 0; i < 600; ++i) {
      frame_limit();
      const uint32_t period = limiter_last - prev;
      prev = limiter_last;
      sum += period;
      largest = std::max(largest, period);
    }
    state.counters["mean_ms"] = static_cast<double>(sum) / 600.0;
    state.counters["largest_ms"] = largest;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["cpu_of_core_pct"] = (thread_cpu_seconds() - cpu0) / wall * 100.0;
  }
}
BENCHMARK(BM_LimiterAt60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();


// arg 0: the engine's heap; 1: plain calloc. Each round takes a fresh block:
// a fixed mmap threshold keeps the heap from reusing the block freed last.
void BM_HeapFirstTouch(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const size_t bytes = size_t(state.range(1)) * size_t(state.range(2) + 1) * 4;
  const bool plain = state.range(0) != 0;
  for (auto _ : state) {
    auto* p = static_cast<uint8_t*>(plain ? std::calloc(bytes, 1) : heap_calloc(bytes));
    if (!p) {
      state.SkipWithError("no memory");
      break;
    }
    for (size_t i = 0; i < bytes; i += 4096) p[i] = uint8_t(i >> 12);
    benchmark::DoNotOptimize(p[bytes / 2]);
    std::free(p);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_HeapFirstTouch)
    ->ArgsProduct({{0, 1}, {1920}, {1080}})
    ->ArgNames({"plain", "w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
