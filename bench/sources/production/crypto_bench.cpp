// The crypto render at 1280 x 720 and 1920 x 1080 over the built puzzle
// (glyph field, circle columns, emblem and midline bars), and a memcpy of
// one frame as the yardstick. "ms" is the fastest run, "budget" its share of
// a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/sources/production/budget.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/tables.h"
#include "sources/production/crypto.h"

namespace {

using prod_bench::timed;

std::vector<uint8_t> cr_mul_table;
std::vector<uint32_t> cr_frame;
std::unique_ptr<crypto_state> cr_state;

void crypto_setup(int32_t w, int32_t h) {
  gfx_frame_width = w, gfx_frame_height = h;
  cr_mul_table.assign(GFX_MUL_ROWS * 256, 0);
  gfx_mul_table_build(cr_mul_table.data());
  gfx_mul_table = cr_mul_table.data();
  pix_kernels_init();
  gfx_row_table_init();
  cr_frame.assign(size_t(w) * (h + 1), 0);
  crypto_seed_puzzle_build();
  cr_state = std::make_unique<crypto_state>();
  std::memcpy(static_cast<void*>(cr_state.get()), &crypto.crypto_template, sizeof(crypto_state));
}

void BM_crypto_render(benchmark::State& state) {
  crypto_setup(int32_t(state.range(0)), int32_t(state.range(1)));
  timed(state, [] { crypto_render(cr_frame.data(), cr_state.get()); });
}

void BM_crypto_frame_memcpy(benchmark::State& state) {
  crypto_setup(int32_t(state.range(0)), int32_t(state.range(1)));
  std::vector<uint32_t> to(cr_frame.size());
  timed(state, [&] { std::memcpy(to.data(), cr_frame.data(), to.size() * 4); });
}

void crypto_sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_crypto_render)->Apply(crypto_sizes);
BENCHMARK(BM_crypto_frame_memcpy)->Apply(crypto_sizes);

}  // namespace
