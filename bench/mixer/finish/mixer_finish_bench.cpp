// The mixer's finishing steps and the mix modes that run per pixel, at
// 1280 x 720 and 1920 x 1080, each iteration beside a memcpy of one frame.
// "GBps" counts the bytes the step reads and writes (in frames, listed per
// step), "memcpy_GBps" the copy's two frames; "x_memcpy" is the ratio of
// the two throughputs, "x_copy_time" the step's time over the copy's.
// Fastest iterations are compared. "time_distort_switch_on" switches time
// distortion on with a ring the show has never touched and times the first
// frames until the ring has gone round once: "first_ms" the first, "worst_ms"
// the slowest of them (each iteration gets a fresh ring); "/warmed" lets
// the ring's background worker write it once first, as the engine does from
// its start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/finish/colour.h"
#include "mixer/finish/mblur.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/modes.h"
#include "mixer/timedistort.h"

namespace {

std::vector<uint32_t> frame_a, frame_b, main_f, out_f, hist_f, tmp_f;
uint32_t* give_a() { return frame_a.data(); }
uint32_t* give_b() { return frame_b.data(); }

void colour_reset() {}
void colour_busy() {
  mixer.colorize = 90;
  mixer.colorize_color = 30;
  mixer.contrast = 20;
  mixer.key_down = 40;
  mixer.key_up = 60;
}
void td_type(int t) {
  mixer.time_distort = 128;
  mixer.time_distort_type = t;
}

void mode_run(const char* name, int32_t level) {
  // The exchanging modes leave their result in the main frame: put the
  // buffers back for the next iteration.
  gfx_frame = frame_a.data();
  *slot_frame(FRAME_ROLE_WORK, 0) = tmp_f.data();
  mix_args args{};
  args.level = level;
  mix_modes[mixmode_index(name)].fn(MIX_RENDER, &args);
}

struct bench_step {
  const char* label;
  double frames;     // bytes read and written, in frames
  void (*setup)();
  void (*run)();
};

const bench_step STEPS[] = {
    {"colour_reset", 3, colour_reset, mixer_colour_step},
    {"colour_colorize_contrast_key", 3, colour_busy, mixer_colour_step},
    {"time_distort_norm", 5.25, [] { td_type(1); },
     [] { time_distort_apply(out_f.data(), &td.time_distort_filled); }},
    {"time_distort_fast", 4.25, [] { td_type(2); },
     [] { time_distort_apply(out_f.data(), &td.time_distort_filled); }},
    {"time_distort_framemap", 7, [] { td_type(3); },
     [] { time_distort_apply(out_f.data(), &td.time_distort_filled); }},
    {"map", 3.25, [] {}, [] { mode_run("map", 128); }},
    {"mapalfa", 3.25, [] {}, [] { mode_run("mapalfa", 128); }},
    {"blur_motion", 3, [] { mixer.blur = 64; }, [] {
       mixer_blur_step("motion");
       mixer_blur_exchange();
     }},
    {"blur_lumasatur", 3, [] { mixer.blur = 64; }, [] {
       mixer_blur_step("lumasatur");
       mixer_blur_exchange();
     }},
    {"blur_luma", 3, [] { mixer.blur = 64; }, [] {
       mixer_blur_step("luma");
       mixer_blur_exchange();
     }},
    {"shift1", 2, [] {}, [] { mode_run("shift1", 64); }},
    {"offset", 6, [] {}, [] { mode_run("offset", 160); }},
};

double seconds_of(auto&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void run_step(benchmark::State& state, const bench_step& s, int32_t w, int32_t h) {
  std::vector<uint8_t> table(GFX_MUL_ROWS * 256);
  gfx_mul_table_build(table.data());
  uint8_t* const saved_table = gfx_mul_table;
  uint32_t* const saved_main = gfx_frame;
  uint32_t* const saved_out = gfx_frame2;
  gfx_mul_table = table.data();
  gfx_frame_width = w, gfx_frame_height = h;
  const size_t n = size_t(w) * h, padded = size_t(w) * (h + 1);
  std::mt19937 rng(1);
  for (auto* v : {&frame_a, &frame_b, &main_f, &out_f, &hist_f, &tmp_f}) {
    v->resize(padded);
    for (auto& p : *v) p = uint32_t(rng());
  }
  std::vector<uint32_t> copy(n);
  mixer_init();
  std::free(mixer_bufs.mblur_buffer);
  mixer_bufs.mblur_buffer = hist_f.data();
  mixer_reset();
  mblur_reset();
  time_distort_reset();
  gfx_picture_alloc8(&fadermaps[0].map, w, h);
  // A diagonal ramp, as the fader maps are smooth pictures.
  for (size_t i = 0; i < n; ++i) fadermaps[0].map.pixels[i] = uint8_t((i % w + i / w) / 4);
  fadermap_count = 1;
  gfx_frame = main_f.data();
  gfx_frame2 = out_f.data();
  *slot_frame(FRAME_ROLE_WORK, 0) = tmp_f.data();
  fader_input_a = give_a;
  fader_input_b = give_b;
  s.setup();
  double step_t = 1e9, copy_t = 1e9;
  for (auto _ : state) {
    const double t = seconds_of(s.run);
    step_t = std::min(step_t, t);
    state.SetIterationTime(t);
    copy_t = std::min(copy_t, seconds_of([&] { std::memcpy(copy.data(), frame_b.data(), n * 4); }));
    benchmark::DoNotOptimize(copy.data());
  }
  const double frame_bytes = double(n) * 4;
  state.counters["GBps"] = s.frames * frame_bytes / step_t / 1e9;
  state.counters["memcpy_GBps"] = 2 * frame_bytes / copy_t / 1e9;
  state.counters["x_memcpy"] = (s.frames / step_t) / (2 / copy_t);
  state.counters["x_copy_time"] = step_t / copy_t;
  mixer_bufs.mblur_buffer = nullptr;
  mixer_free();
  free_loaded(&fadermaps[0].map);
  fadermaps[0].map = picture{};
  fadermap_count = 0;
  mix_modes_reset();
  *slot_frame(FRAME_ROLE_WORK, 0) = nullptr;
  gfx_frame = saved_main;
  gfx_frame2 = saved_out;
  gfx_mul_table = saved_table;
}

void time_distort_switch_on(benchmark::State& state, int32_t w, int32_t h, bool warmed) {
  std::vector<uint8_t> table(GFX_MUL_ROWS * 256);
  gfx_mul_table_build(table.data());
  uint8_t* const saved_table = gfx_mul_table;
  gfx_mul_table = table.data();
  gfx_frame_width = w, gfx_frame_height = h;
  std::vector<uint32_t> frame(size_t(w) * (h + 1), 0x00406080u);
  mixer_init();
  mixer_reset();
  gfx_picture_alloc8(&fadermaps[0].map, w, h);
  for (size_t i = 0; i < size_t(w) * h; ++i) fadermaps[0].map.pixels[i] = uint8_t((i % w + i / w) / 4);
  fadermap_count = 1;
  td_type(1);
  double first = 1e9, worst = 1e9;
  for (auto _ : state) {
    std::free(mixer_bufs.td_ring);
    mixer_bufs.td_ring = static_cast<uint32_t*>(heap_calloc(size_t(w) * h * 68));
    time_distort_reset();
    if (warmed) {
      time_distort_warm_start();
      while (!time_distort_warm_done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      time_distort_warm_stop();
    }
    double slowest = 0, total = 0;
    for (int f = 0; f <= TD_RING; ++f) {
      const double t = seconds_of([&] { time_distort_apply(frame.data(), &td.time_distort_filled); });
      if (f == 0) first = std::min(first, t);
      slowest = std::max(slowest, t);
      total += t;
    }
    worst = std::min(worst, slowest);
    state.SetIterationTime(total);
  }
  state.counters["first_ms"] = first * 1e3;
  state.counters["worst_ms"] = worst * 1e3;
  mixer_free();
  free_loaded(&fadermaps[0].map);
  fadermaps[0].map = picture{};
  fadermap_count = 0;
  gfx_mul_table = saved_table;
}

int register_all() {
  const struct {
    int32_t w, h;
  } sizes[] = {{1280, 720}, {1920, 1080}};
  for (const bench_step& s : STEPS)
    for (const auto& z : sizes)
      benchmark::RegisterBenchmark((std::string(s.label) + "/" + std::to_string(z.w) + "x" + std::to_string(z.h)).c_str(),
                                   [&s, z](benchmark::State& st) { run_step(st, s, z.w, z.h); })
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
  for (const auto& z : sizes)
    for (const bool warmed : {false, true})
      benchmark::RegisterBenchmark(("time_distort_switch_on/" + std::to_string(z.w) + "x" + std::to_string(z.h) +
                                    (warmed ? "/warmed" : ""))
                                       .c_str(),
                                   [z, warmed](benchmark::State& st) { time_distort_switch_on(st, z.w, z.h, warmed); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  return 0;
}

const int registered = register_all();

}  // namespace
