// The vuxel source at 1280 x 720 and 1920 x 1080: the render of an empty
// grid, of the 200 seeded slabs and of one full layer of 65,536 cells, each
// with the empty rows skipped and by the plain walk over every cell of
// layers 0..127; the saver and "set col" on the seeded grid and on the full
// layer; a frame-sized memcpy as the yardstick. "ms" is the fastest run,
// "budget" its share of a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/sources/production/budget.h"
#include "gfx/frames.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "sources/production/sources.h"
#include "sources/production/vuxel.h"

namespace {

using prod_bench::timed;

std::vector<uint8_t> vuxel_mul_table;
std::vector<uint32_t> vuxel_frame;

enum vuxel_scene : int64_t { EMPTY, SEEDED, FULL_LAYER };

// The grid seeded (and emptied, or its layer 0 filled), attached once; the
// template is the state rendered.
void vuxel_setup(int32_t w, int32_t h, int64_t scene) {
  gfx_frame_width = w, gfx_frame_height = h;
  vuxel_mul_table.assign(GFX_MUL_ROWS * 256, 0);
  gfx_mul_table_build(vuxel_mul_table.data());
  gfx_mul_table = vuxel_mul_table.data();
  pix_kernels_init();
  vuxel_frame.assign(size_t(w) * (h + 1), 0);
  vuxel_reset();
  source_call rec;
  vuxel_seed_grid(&rec);
  vuxel_init_template();
  if (scene == EMPTY) vuxel_grid_clear();
  if (scene == FULL_LAYER)
    for (int32_t i = 0; i < VUXEL_ROWS; ++i) vuxel_cell_put(i, vuxel_cell{0, 1, 1, 1, i % 32, 1, i % 13, 0});
}

void BM_vuxel_render(benchmark::State& state) {
  vuxel_setup(int32_t(state.range(0)), int32_t(state.range(1)), state.range(2));
  vuxel.plain_walk = uint8_t(state.range(3));
  vuxel_state st = vuxel.templ;
  // One frame first: the plain walk's first frame faults in the 256 MB of
  // the drawn layers, which no frame after it does.
  vuxel_render(&st, vuxel_frame.data());
  timed(state, [&] { vuxel_render(&st, vuxel_frame.data()); });
  vuxel_reset();
}

// The saver writes into a scratch data folder; each run's file is removed
// again inside the timing, so every run writes "izosave.dat".
void BM_vuxel_save(benchmark::State& state) {
  vuxel_setup(1280, 720, state.range(0));
  const std::filesystem::path old = std::filesystem::current_path();
  char tmpl[] = "/tmp/lv_vuxel_bench_XXXXXX";
  if (!mkdtemp(tmpl)) return;
  std::filesystem::current_path(tmpl);
  std::filesystem::create_directories("dat");
  timed(state, [] {
    izo_save();
    std::filesystem::remove("dat/izosave.dat");
  });
  std::filesystem::current_path(old);
  std::filesystem::remove_all(tmpl);
  vuxel_reset();
}

void BM_vuxel_set_col(benchmark::State& state) {
  vuxel_setup(1280, 720, state.range(0));
  vuxel.templ.brush_obj = 1;
  int32_t col = 0;
  timed(state, [&] {
    vuxel.templ.brush_col = ++col & 31;
    vuxel_menu_edit(5);
  });
  vuxel_reset();
}

void BM_vuxel_frame_memcpy(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> from(n, 0x123456u), to(n);
  timed(state, [&] { std::memcpy(to.data(), from.data(), n * 4); });
}

void vuxel_renders(benchmark::internal::Benchmark* b) {
  for (int64_t plain : {0, 1})
    for (int64_t scene : {EMPTY, SEEDED, FULL_LAYER})
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1280, 720}, {1920, 1080}}) b->Args({w, h, scene, plain});
  b->ArgNames({"w", "h", "scene", "plain"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_vuxel_frame_memcpy)->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vuxel_render)->Apply(vuxel_renders);
BENCHMARK(BM_vuxel_save)->Arg(SEEDED)->Arg(FULL_LAYER)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vuxel_set_col)->Arg(SEEDED)->Arg(FULL_LAYER)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
