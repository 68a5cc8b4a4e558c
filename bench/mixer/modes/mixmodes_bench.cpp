// The mix modes at level 128 through providers that return prepared frames,
// at 1280 x 720 and 1920 x 1080. Each iteration also copies one frame with
// memcpy. A mode reads A and B and writes A (three frames of bytes), memcpy
// reads and writes one frame each (two frames): "GBps" and "memcpy_GBps"
// are bytes read and written per second, "x_memcpy" the ratio of the two.
// cross and addsatur also run pixman's OVER (an x8r8g8b8 source through a
// solid mask of alpha 128) and ADD on the same frames: "x_pixman" is the
// mode's time over pixman's. Fastest iterations are compared.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"
#include "mixer/modes/modes.h"

namespace {

std::vector<uint32_t> frame_a, frame_b;
uint32_t* give_a() { return frame_a.data(); }
uint32_t* give_b() { return frame_b.data(); }

enum yardstick { NONE, OVER_SOLID, ADD };

struct bench_mode {
  const char* label;
  const char* mode;
  const char* param;
  int32_t mix;
  int32_t outline;
  yardstick pixman;
};

const bench_mode MODES[] = {
    {"cross", "cross", "", 0, 0, OVER_SOLID},
    {"add", "add", "", 0, 0, NONE},
    {"addsatur", "addsatur", "", 0, 0, ADD},
    {"dif", "dif", "", 0, 0, NONE},
    {"colorize", "colorize", "", 0, 0, NONE},
    {"alfa", "alfa", "", 0, 0, NONE},
    {"lumakey_luma", "lumakey", "luma", 0, 0, NONE},
    {"lumakey_rgb", "lumakey", "rgb", 0, 0, NONE},
    {"lumashade_luma", "lumashade", "luma", 0, 0, NONE},
    {"lumashade_rgb", "lumashade", "rgb", 1, 0, NONE},
    {"lumacut_outline", "lumacut", "luma", 0, 1, NONE},
    {"lumacutinv", "lumacutinv", "luma", 0, 0, NONE},
};

double seconds_of(auto&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct pixman_run {
  pixman_image_t *src = nullptr, *mask = nullptr, *dst = nullptr;
  pixman_op_t op = PIXMAN_OP_ADD;
  pixman_run(yardstick y, int32_t w, int32_t h) {
    if (y == NONE) return;
    dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, frame_a.data(), w * 4);
    src = pixman_image_create_bits(y == OVER_SOLID ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, w, h,
                                   frame_b.data(), w * 4);
    if (y == OVER_SOLID) {
      const pixman_color_t alpha = {0, 0, 0, uint16_t(128 * 257)};
      mask = pixman_image_create_solid_fill(&alpha);
      op = PIXMAN_OP_OVER;
    }
  }
  ~pixman_run() {
    for (auto* i : {src, mask, dst})
      if (i) pixman_image_unref(i);
  }
  void run(int32_t w, int32_t h) { pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h); }
};

void run_mode(benchmark::State& state, const bench_mode& m, int32_t w, int32_t h) {
  std::vector<uint8_t> table(GFX_MUL_ROWS * 256);
  gfx_mul_table_build(table.data());
  uint8_t* saved_table = gfx_mul_table;
  gfx_mul_table = table.data();
  gfx_frame_width = w, gfx_frame_height = h;
  const size_t n = size_t(w) * h;
  std::mt19937 rng(1);
  std::vector<uint32_t> a0(n), copy(n);
  for (auto& p : a0) p = uint32_t(rng());
  frame_b.resize(n);
  for (auto& p : frame_b) p = uint32_t(rng());
  frame_a = a0;
  mixer_reset();
  mixer.fader_mix = m.mix;
  mixer.fader_outline = m.outline;
  mixer.fader_outline_rgb[1] = 255;
  fader_input_a = give_a;
  fader_input_b = give_b;
  const int32_t i = mixmode_index(m.mode);
  double mode_t = 1e9, copy_t = 1e9, pixman_t = 1e9;
  pixman_run pm(m.pixman, w, h);
  for (auto _ : state) {
    std::memcpy(frame_a.data(), a0.data(), n * 4);
    mix_args args{};
    args.level = 128;
    std::strcpy(args.param, m.param);
    const double t = seconds_of([&] { mix_modes[i].fn(MIX_RENDER, &args); });
    mode_t = std::min(mode_t, t);
    state.SetIterationTime(t);
    copy_t = std::min(copy_t, seconds_of([&] { std::memcpy(copy.data(), frame_b.data(), n * 4); }));
    if (pm.dst) pixman_t = std::min(pixman_t, seconds_of([&] { pm.run(w, h); }));
    benchmark::DoNotOptimize(frame_a.data());
    benchmark::DoNotOptimize(copy.data());
  }
  const double frame_bytes = double(n) * 4;
  state.counters["GBps"] = 3 * frame_bytes / mode_t / 1e9;
  state.counters["memcpy_GBps"] = 2 * frame_bytes / copy_t / 1e9;
  state.counters["x_memcpy"] = (3 * frame_bytes / mode_t) / (2 * frame_bytes / copy_t);
  if (pm.dst) state.counters["x_pixman"] = mode_t / pixman_t;
  mix_modes_reset();
  gfx_mul_table = saved_table;
}

int register_all() {
  const struct {
    int32_t w, h;
  } sizes[] = {{1280, 720}, {1920, 1080}};
  for (const bench_mode& m : MODES)
    for (const auto& s : sizes)
      benchmark::RegisterBenchmark((std::string(m.label) + "/" + std::to_string(s.w) + "x" + std::to_string(s.h)).c_str(),
                                   [&m, s](benchmark::State& st) { run_mode(st, m, s.w, s.h); })
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
  return 0;
}

const int registered = register_all();

}  // namespace
