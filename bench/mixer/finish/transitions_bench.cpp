// The transitions and the overlays that work on whole frames, at 1280 x 720
// and 1920 x 1080, beside memcpy of one frame and the 16.7 ms frame budget.
// "bytes_per_second" counts the bytes a function reads and writes (cross
// and adds: old and cur read, dst written; fade and flash: one frame read
// and written; memcpy: one read, one written); "budget" is the share of
// the frame budget one call takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/crt.h"
#include "core/base/text.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/finish/overlays.h"
#include "mixer/finish/transitions.h"

namespace {

constexpr double FRAME_BUDGET_S = 1.0 / 60;

struct frames {
  std::vector<uint32_t> old, cur, dst;
  explicit frames(benchmark::State& st) {
    gfx_frame_width = int32_t(st.range(0));
    gfx_frame_height = int32_t(st.range(1));
    const size_t n = size_t(gfx_frame_width) * gfx_frame_height;
    std::mt19937 rng(7);
    old.resize(n);
    cur.resize(n);
    dst.resize(n);
    for (size_t i = 0; i < n; i++) {
      old[i] = rng() & 0xffffff;
      cur[i] = rng() & 0xffffff;
    }
  }
  size_t bytes() const { return old.size() * 4; }
};

bool tables_made = false;
void tables() {
  if (!tables_made) {
    gfxlib_init();
    gfxlib_wait();  // the dot sprites are built before anything is timed
  }
  tables_made = true;
}

// Runs body each iteration; reports the budget share per call.
template <class Body>
void timed(benchmark::State& st, Body body) {
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::ClobberMemory();
  }
  st.counters["budget"] = benchmark::Counter(total / FRAME_BUDGET_S, benchmark::Counter::kAvgIterations);
}

void BM_memcpy(benchmark::State& st) {
  frames f(st);
  timed(st, [&] { std::memcpy(f.dst.data(), f.cur.data(), f.bytes()); });
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(f.bytes()) * 2);
}

void BM_cross(benchmark::State& st) {
  tables();
  frames f(st);
  timed(st, [&] { xf_cross(f.dst.data(), f.old.data(), f.cur.data(), 500, 1000, 0); });
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(f.bytes()) * 3);
}

void BM_adds(benchmark::State& st) {
  tables();
  frames f(st);
  timed(st, [&] { xf_adds(f.dst.data(), f.old.data(), f.cur.data(), 500, 1000, 0); });
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(f.bytes()) * 3);
}

void BM_blow(benchmark::State& st) {
  tables();
  frames f(st);
  xfmotion_init();
  crt_srand(1);
  xf_blow_start(f.old.data());
  timed(st, [&] { xf_blow(f.dst.data(), f.old.data(), f.cur.data(), 300, 1000, 0); });
  xfmotion_reset();
}

void BM_block_move(benchmark::State& st) {
  tables();
  frames f(st);
  crt_srand(1);
  xf_block_move_start(f.old.data());
  timed(st, [&] { xf_block_move(f.dst.data(), f.old.data(), f.cur.data(), 300, 1000, 40); });
}

void BM_fft_lines(benchmark::State& st) {
  tables();
  frames f(st);
  float* s = spectrum_bins();
  for (int i = 0; i < spectrum_count; i++) s[i] = 0.002f + 0.001f * float(i % 5);
  timed(st, [&] { ovl_fft_lines(f.dst.data(), nullptr, 2047, 0); });
  spectrum_reset();
}

void BM_fade(benchmark::State& st) {
  tables();
  frames f(st);
  timed(st, [&] { ovl_fade(f.cur.data(), nullptr, 1500, 0); });
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(f.bytes()) * 2);
}

void BM_flash(benchmark::State& st) {
  tables();
  frames f(st);
  timed(st, [&] { ovl_flash(f.cur.data(), nullptr, 10, 0); });
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(f.bytes()) * 2);
}

#define SIZES ->Args({1280, 720})->Args({1920, 1080})->UseRealTime()
BENCHMARK(BM_memcpy) SIZES;
BENCHMARK(BM_cross) SIZES;
BENCHMARK(BM_adds) SIZES;
BENCHMARK(BM_blow) SIZES;
BENCHMARK(BM_block_move) SIZES;
BENCHMARK(BM_fft_lines) SIZES;
BENCHMARK(BM_fade) SIZES;
BENCHMARK(BM_flash) SIZES;

}  // namespace
