// The whole mixer frame at 1280 x 720 and 1920 x 1080, the decks already in
// their frames as the render workers leave them, beside a memcpy of one
// frame in the same run. "ms" is the fastest frame, "budget" its share of a
// 60 Hz frame (16.7 ms), "memcpy_ms" one frame-sized memcpy and
// "frame_copies" the mixer frame's time in such copies. Configurations:
// three faders in "cross" at 128 with the colour step (11 frame passes;
// "x_memcpy" is its throughput over memcpy's), each mode on fader 1 at 128,
// the master mixed last, a busy frame (time distortion measured once its
// ring is filled), and the three faders with the decks rendered by the
// mixer (empty slots clear their frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/finish/overlays.h"
#include "mixer/finish/transitions.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/modes.h"
#include "mixer/timedistort.h"
#include "posteffects/kernels/tables.h"

namespace {

constexpr double BUDGET_MS = 1000.0 / 60.0;

double seconds_of(auto&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct config {
  std::string label;
  void (*setup)(const char* mode);
  const char* mode;
  bool rendered;  // the decks come rendered
  int passes;     // frame passes for the memcpy ratio, 0 none
};

void three_cross(const char*) {
  mixer.cross_fade_live = mixer.cross_fade2_live = mixer.cross_fade3_live = 128;
}
void one_mode(const char* mode) {
  mixer_text_set(mixer.fader_mode, mode);
  mixer.cross_fade_live = 128;
}
void master_last_on(const char*) {
  three_cross(nullptr);
  master_last = 1;
}
void busy(const char*) {
  three_cross(nullptr);
  mixer_text_set(mixer.fader_mode, "lumakey");
  mixer_text_set(mixer.fader2_mode, "mapalfa");
  mixer.blur = 64;
  mixer.key_down = 40;
  mixer.key_up = 80;
  mixer.time_distort_type = 1;
  mixer.time_distort = 128;
  xf_request = xf_request_state{2, 0, 0, 1 << 30, 0};
  fx_overlays[0].active = 1;
  fx_overlays[0].start_ms = -1;
  fx_overlays[0].fade_in_ms = 1 << 30;
  fx_overlays[0].total_ms = 1 << 30;
  fx_overlays[0].level_peak = 100;
  fx_overlay_count = 1;
  output_shift_x = 7;
  output_shift_y = 3;
  mixer.master_level = 200;
}

void run(benchmark::State& state, const config& c, int32_t w, int32_t h) {
  std::vector<uint8_t> table(GFX_MUL_ROWS * 256);
  gfx_mul_table_build(table.data());
  uint8_t* saved_table = gfx_mul_table;
  gfx_mul_table = table.data();
  bilinear_weights_init();
  gfx_frame_width = w;
  gfx_frame_height = h;
  decks_reset();
  gfx_frames_alloc();
  gfx_frame = gfx_frame_main();
  faders_init();
  mixer_init();
  mixer_reset();
  master_last = 0;
  c.setup(c.mode);
  const size_t n = size_t(w) * h;
  std::mt19937 rng(1);
  for (uint32_t* f : deck_frames)
    for (size_t i = 0; i < n; ++i) f[i] = uint32_t(rng()) & 0xFFFFFF;
  std::vector<uint32_t> copy(n), src(deck_frames[0], deck_frames[0] + n);
  // Each run starts time distortion afresh on its new ring and fills the
  // ring before the clock runs: the figure is the warm frame, not the first
  // touch of its 17 frames.
  time_distort_reset();
  if (mixer.time_distort_type)
    for (int i = 0; i <= TD_RING; ++i) {
      std::memset(mixer.deck_rendered, c.rendered ? 1 : 0, sizeof mixer.deck_rendered);
      mixer_frame(20);
    }
  double frame_t = 1e9, copy_t = 1e9;
  for (auto _ : state) {
    std::memset(mixer.deck_rendered, c.rendered ? 1 : 0, sizeof mixer.deck_rendered);
    const double t = seconds_of([&] { mixer_frame(20); });
    frame_t = std::min(frame_t, t);
    state.SetIterationTime(t);
    copy_t = std::min(copy_t, seconds_of([&] { std::memcpy(copy.data(), src.data(), n * 4); }));
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["ms"] = frame_t * 1e3;
  state.counters["budget"] = frame_t * 1e3 / BUDGET_MS;
  state.counters["memcpy_ms"] = copy_t * 1e3;
  state.counters["frame_copies"] = frame_t / copy_t;
  if (c.passes) state.counters["x_memcpy"] = (c.passes * copy_t / 2) / frame_t;
  xf_request = xf_request_state{};
  fx_overlays[0] = fx_overlay_row{fx_overlays[0].name, fx_overlays[0].draw, fx_overlays[0].parse, 0, 0, 0,
                                  nullptr, 0, 0, 0, 0, 0, 0, 0, 0};
  fx_overlay_count = 0;
  output_shift_x = output_shift_y = 0;
  master_last = 0;
  mixer_free();
  faders_free();
  // The modes that deliver by exchange leave two frame variables on one
  // buffer, which a release would free twice: the frames stay allocated.
  decks_reset();
  mix_modes_reset();
  gfx_mul_table = saved_table;
}

std::vector<config> configs() {
  std::vector<config> out = {{"cross3", three_cross, nullptr, true, 11},
                             {"master_last", master_last_on, nullptr, true, 0},
                             {"busy", busy, nullptr, true, 0},
                             {"cross3_rendering", three_cross, nullptr, false, 0}};
  for (const mix_mode* m = mix_modes; m->fn; ++m) out.push_back({std::string("mode_") + m->name, one_mode, m->name, true, 0});
  return out;
}

int register_all() {
  static const std::vector<config> all = configs();
  const struct {
    int32_t w, h;
  } sizes[] = {{1280, 720}, {1920, 1080}};
  for (const config& c : all)
    for (const auto& s : sizes)
      benchmark::RegisterBenchmark((c.label + "/" + std::to_string(s.w) + "x" + std::to_string(s.h)).c_str(),
                                   [&c, s](benchmark::State& st) { run(st, c, s.w, s.h); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  return 0;
}

const int registered = register_all();

}  // namespace
