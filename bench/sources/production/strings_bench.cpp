// The strings render at 1280 x 720 and 1920 x 1080: the five strings
// (type 0) and the single string with its wave field and needles (type 1),
// with a spectrum that moves every run and the clock 16 ms on; the wave
// field alone, for its share of type 1; a frame-sized memcpy as the
// yardstick. "ms" is the fastest run, "budget" its share of a 60 Hz frame
// (16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/sources/production/budget.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "sources/production/sources.h"
#include "sources/production/strings.h"

namespace {

using prod_bench::timed;

std::vector<uint8_t> strings_mul_table;
std::vector<uint32_t> strings_frame;

void strings_setup(int32_t w, int32_t h) {
  gfx_frame_width = w, gfx_frame_height = h;
  strings_mul_table.assign(GFX_MUL_ROWS * 256, 0);
  gfx_mul_table_build(strings_mul_table.data());
  gfx_mul_table = strings_mul_table.data();
  pix_kernels_init();
  strings_frame.assign(size_t(w) * (h + 1), 0);
  strings_reset();
  rec_clock = 100000;
}

// A spectrum of slow waves, a step further every call.
void move_spectrum(int32_t step) {
  float* s = spectrum_bins();
  for (int i = 0; i < 32; ++i) s[i] = float(0.5 + 0.5 * std::sin(0.37 * i + 0.21 * step));
}

void BM_strings_render(benchmark::State& state) {
  strings_setup(int32_t(state.range(0)), int32_t(state.range(1)));
  strings_state st{};
  st.type = int32_t(state.range(2));
  st.start_ms = rec_clock - 400;  // the needles half revealed
  int32_t step = 0;
  timed(state, [&] {
    move_spectrum(++step);
    rec_clock += 16;
    strings_render(&st, strings_frame.data(), 0);
  });
  std::memset(spectrum_bins(), 0, sizeof(float) * 32);
  strings_reset();
}

void BM_strings_wave_field(benchmark::State& state) {
  strings_setup(int32_t(state.range(0)), int32_t(state.range(1)));
  timed(state, [&] {
    rec_clock += 16;
    strings_wave_field(strings_frame.data());
  });
}

void BM_strings_frame_memcpy(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> from(n, 0x123456u), to(n);
  timed(state, [&] { std::memcpy(to.data(), from.data(), n * 4); });
}

void strings_sizes(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair<int64_t, int64_t>{1280, 720}, {1920, 1080}}) b->Args({w, h});
  b->ArgNames({"w", "h"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

void strings_renders(benchmark::internal::Benchmark* b) {
  for (int64_t type : {0, 1})
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1280, 720}, {1920, 1080}}) b->Args({w, h, type});
  b->ArgNames({"w", "h", "type"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_strings_frame_memcpy)->Apply(strings_sizes);
BENCHMARK(BM_strings_render)->Apply(strings_renders);
BENCHMARK(BM_strings_wave_field)->Apply(strings_sizes);

}  // namespace
