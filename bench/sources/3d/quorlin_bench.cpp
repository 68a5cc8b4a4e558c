// The quorlin source: each scene's frame (time step and render) with its
// set-up values after 10 s of show time, at 1280 x 720 and 1920 x 1080, one
// deck; and the load, which builds the five layouts. The "of_budget"
// counter is the time over a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/modes/fader.h"
#include "sources/3d/quorlin/quorlin.h"
#include "sources/3d/sources.h"

namespace {

constexpr double FRAME_BUDGET_S = 0.0167;

// An 8-bit mask of zero squares, so the mask layout draws as in the show.
void mask_fill() {
  auto* px = static_cast<uint8_t*>(std::malloc(size_t(QUORLIN_MASK_W) * QUORLIN_MASK_H));
  for (int32_t y = 0; y < QUORLIN_MASK_H; ++y)
    for (int32_t x = 0; x < QUORLIN_MASK_W; ++x) px[size_t(y) * QUORLIN_MASK_W + x] = ((x / 64 + y / 64) % 2) ? 255 : 0;
  std::free(quorlin_picture.pixels);
  quorlin_picture = {PIC_8BIT, QUORLIN_MASK_W, QUORLIN_MASK_H, px, nullptr, nullptr, 0};
}

void layouts() {
  mask_fill();
  quorlin_field_init_a(0);
  quorlin_field_init_d(1);
  quorlin_field_init_b(2);
  quorlin_field_init_c(3);
  quorlin_field_init_d(4);
}

void BM_quorlin_load(benchmark::State& state) {
  log_set_observer(nullptr);
  for (auto _ : state) {
    layouts();
    benchmark::ClobberMemory();
  }
  quorlin_reset();
}

void BM_quorlin_scene(benchmark::State& state) {
  log_set_observer(nullptr);
  const int32_t w = int32_t(state.range(1)), h = int32_t(state.range(2));
  std::vector<uint32_t> frame(size_t(w) * (h + 1)), up(size_t(w) * (h + 1), 0x203040);
  gfx_frame_width = w;
  gfx_frame_height = h;
  gfx_frame = frame.data();
  gfx_frames_alloc();
  gfxlib_init();
  gfxlib_wait();  // the dot sprites are built before anything is timed
  deck_frames_prev[1] = up.data();
  static bool built = false;
  if (!built) layouts();
  built = true;
  rec_clock = 0;
  source_call rec;
  src_quorlin(MSG_ATTACH, &rec);
  auto st = std::make_unique<quorlin_state>(quorlin_template);
  const std::string scene = "scene," + std::to_string(state.range(0));
  rec.state = st.get();
  rec.line = scene.c_str();
  src_quorlin(MSG_APPLY_LINE, &rec);
  uint32_t* out = frame.data();
  rec.frame = &out;
  rec_clock = 10000;
  for (auto _ : state) {
    rec_clock += 16;
    rec.time_step = 16;
    src_quorlin(MSG_TIME_STEP, &rec);
    src_quorlin(MSG_RENDER, &rec);
    benchmark::ClobberMemory();
  }
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  deck_frames_prev[1] = nullptr;
  gfx_frames_free();
  gfxlib_reset();
  gfx_frame = nullptr;
}

BENCHMARK(BM_quorlin_scene)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1280}, {720}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1920}, {1080}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quorlin_load)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
