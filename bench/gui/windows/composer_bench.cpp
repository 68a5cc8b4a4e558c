// The full-frame GUI composer over the upbar and an open STRUCTURE page at
// 1280 x 720 and 1920 x 1080, beside a memcpy of the same pixel bytes:
//   compose_idle/W/H     one composed frame in which nothing changed
//   compose_redraw/W/H   one composed frame after a full redraw request
//   shrink_fade/W/H      one step of the shrink-fade transition
//   infoview_page/W/H    the INFOVIEW histogram page of a W x H output, which
//                        the main screen redraws every frame
//   compose_memcpy/W/H   the yardstick
// "x_budget" is the time over the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/input/winmsg.h"
#include "gui/core/cells.h"
#include "gui/core/pointer.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/composer.h"
#include "gui/windows/infoview.h"
#include "gui/windows/main_screen.h"
#include "gui/windows/structure.h"
#include "gui/windows/upbar.h"
#include "gfx/picture.h"
#include "posteffects/kernels/tables.h"

namespace {

struct compose_env {
  std::vector<uint32_t> a, b;
  int w, h;
  int n = 0;
  compose_env(int width, int height) : a(size_t(width) * height), b(a), w(width), h(height) {
    gui_width = width;
    gui_height = height;
    gui_font_load(width, height);  // without a pack: blank glyphs, the same work
    for (int i = 0; i < GUI_FONT_BYTES; i++) gui_font_bits[i] = uint8_t(i * 37);
    gui_clip = {0, 0, width - 1, height - 1};
    gui_pointer_reset();
    gui_pointer_set(width - 200, height - 100);
    gui_dirty_on = 0;
    gui_redraw_frames = 2;
    bilinear_weights_init();
    gui_widgets_register();
    upbar_window_create();
    structure_window_create();
    structure_open = 1;
    for (int k = 0; k < 4; k++) compose();
  }
  ~compose_env() {
    upbar_reset();
    structure_reset();
    gui_window_release(&structure_window);
    gui_window_list_reset();
    gui_composer_reset();
    gui_cells_reset();
  }
  void compose() { gui_frame_compose((n++ & 1 ? b : a).data(), 0, w * 4); }
};

void budget(benchmark::State& state) {
  state.counters["x_budget"] =
      benchmark::Counter(16.7e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void compose_idle(benchmark::State& state) {
  compose_env env(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    env.compose();
    benchmark::ClobberMemory();
  }
  budget(state);
}

void compose_redraw(benchmark::State& state) {
  compose_env env(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    gui_repaint_frames = 1;
    env.compose();
    benchmark::ClobberMemory();
  }
  budget(state);
}

void shrink_fade(benchmark::State& state) {
  compose_env env(int(state.range(0)), int(state.range(1)));
  int step = 0;
  for (auto _ : state) {
    gui_shrink_fade(env.a.data(), env.w * 4, uint8_t(step));
    step = (step + 1) & 63;
    benchmark::ClobberMemory();
  }
  if (step != 0) gui_shrink_fade(env.a.data(), env.w * 4, 63);
  budget(state);
}

void infoview_page(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::vector<uint32_t> out(size_t(w) * h);
  for (size_t i = 0; i < out.size(); i++) out[i] = uint32_t(i * 2654435761u);
  const int32_t keep_w = gfx_frame_width, keep_h = gfx_frame_height;
  gfx_frame_width = w;
  gfx_frame_height = h;
  gfx_frame2 = out.data();
  gfx_picture_alloc32(&infoview.hist_page, INFOVIEW_PAGE_W, INFOVIEW_HIST_H);
  infoview_tables_fill();
  infoview.tab = 0;
  for (auto _ : state) {
    infoview_page_fill();
    benchmark::ClobberMemory();
  }
  infoview_reset();
  gfx_frame2 = nullptr;
  gfx_frame_width = keep_w;
  gfx_frame_height = keep_h;
  budget(state);
}

void compose_memcpy(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> src(n, 0x00123456), dst(n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n * 4);
    benchmark::ClobberMemory();
  }
  budget(state);
}

}  // namespace

BENCHMARK(compose_idle)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(compose_redraw)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(shrink_fade)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(infoview_page)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(compose_memcpy)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
