// The cell renderer at 1280 x 720 and 1920 x 1080, beside a memcpy of the
// same pixel bytes:
//   cells_idle/W/H     a render in which nothing changed
//   cells_redraw/W/H   gui_fill_char over the whole grid, then a render
//   cells_memcpy/W/H   the yardstick
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gui/core/cells.h"
#include "gui/core/state.h"

namespace {

struct cells_env {
  std::vector<uint32_t> pixels;
  int w, h;
  cells_env(int width, int height) : pixels(size_t(width) * height), w(width), h(height) {
    gui_font_load(width, height);  // without a pack: blank glyphs, the same work
    for (int i = 0; i < GUI_FONT_BYTES; i++) gui_font_bits[i] = uint8_t(i * 37);
    gui_dirty_on = 0;
  }
  ~cells_env() { gui_cells_reset(); }
  void render() { gui_cells_render(reinterpret_cast<uint8_t*>(pixels.data()), w * 4); }
};

void cells_idle(benchmark::State& state) {
  cells_env env(int(state.range(0)), int(state.range(1)));
  gui_fill_char(0, 0, gui_cells.cols, gui_cells.rows, 'A', 0x12);
  for (int k = 0; k < 3; k++) env.render();
  for (auto _ : state) {
    env.render();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(env.pixels.size()) * 4);
}

void cells_redraw(benchmark::State& state) {
  cells_env env(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    gui_fill_char(0, 0, gui_cells.cols, gui_cells.rows, 'A', 0x12);
    env.render();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(env.pixels.size()) * 4);
}

void cells_memcpy(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> src(n, 0x00123456), dst(n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 4);
}

}  // namespace

BENCHMARK(cells_idle)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(cells_redraw)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(cells_memcpy)->Args({1280, 720})->Args({1920, 1080});
