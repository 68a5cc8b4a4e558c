// The GL scene source at 1280 x 720 and 1920 x 1080, beside a memcpy of one
// frame in the same run:
//   glscene_slot0/W/H     slot 0's render around a tick that draws nothing:
//                         the copy into the deck frame, the publication for
//                         the other slots and the inverted-alpha capture
//   glscene_copy_capture_only/W/H  that copy and capture alone, over the same
//                         buffers every time (as memcpy_frame)
//   glscene_slot1/W/H     another slot's copy of the published picture
//   glscene_map_pass/W/H  the captured map into fader map 1 and its thumbnail
//   glscene_fx5/W/H       slot 0's render of fx 5 with the test scene data
//                         on llvmpipe through EGL (no GPU here: indicative
//                         only), without the swap's 1 ms sleep, against the
//                         16.7 ms frame budget
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/base/alloc.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "mixer/modes/fader.h"
#include "scenekit/framedriver.h"
#include "bench/scenekit/bench_quiet.h"
#include "scenekit/glinit.h"
#include "scenekit/register/register_scene.h"
#include "sources/scenekit/glscene.h"
#include "tests/sources/scenekit/glscene_data.h"

bool bench_stage_open(int width, int height);
void bench_stage_close();

namespace {

constexpr double FRAME_BUDGET_S = 1.0 / 60;

void no_swap() {}

class idle_scene final : public scene_callback {
 public:
  void render_frame(int32_t, float, float, float, float, float) override {}
};

// The frame size, fader maps 0 and 1, a deck state at its defaults and the
// deck frame; a stand-in scene of random pixels unless real is set.
struct bench_deck {
  bench_deck(benchmark::State& state, bool real) {
    w = int32_t(state.range(0)), h = int32_t(state.range(1));
    gfx_frame_width = w, gfx_frame_height = h;
    glscene_reset();
    framedriver_reset();
    register_reset();
    fd_clock.swap = no_swap;
    for (int i = 0; i < 2; ++i) {
      gfx_picture_alloc8(&fadermaps[i].map, w, h);
      gfx_picture_alloc8(&fadermaps[i].thumb, 32, 24);
    }
    fadermap_count = 2;
    frame.assign(size_t(w) * (h + 1), 0);
    frame_ptr = frame.data();
    source_call rec;
    glscene_handler(MSG_ATTACH, &rec);
    st = glscene_template;
    if (real) return;
    stand_in.width = w, stand_in.height = h;
    stand_in.readback[0] = std::make_unique<uint8_t[]>(size_t(w) * h * 4);
    auto* px = reinterpret_cast<uint32_t*>(stand_in.readback[0].get());
    for (size_t i = 0; i < size_t(w) * h; ++i) px[i] = uint32_t(i * 2654435761u);
    scene_current = &stand_in;
    framedriver_main.callback = &idle;
  }
  ~bench_deck() {
    glscene_reset();
    framedriver_reset();
    register_reset();
    for (fadermap_entry& e : fadermaps) {
      if (e.map.pixels) free_loaded(&e.map);
      if (e.thumb.pixels) free_loaded(&e.thumb);
      e.map = e.thumb = picture{};
    }
    fadermap_count = 0;
  }
  void render(uint8_t slot) {
    source_call rec;
    rec.slot = slot;
    rec.state = &st;
    rec.frame = &frame_ptr;
    glscene_handler(MSG_RENDER, &rec);
    benchmark::DoNotOptimize(frame_ptr);
  }
  int64_t frame_bytes() const { return int64_t(w) * h * 4; }

  int32_t w = 0, h = 0;
  std::vector<uint32_t> frame;
  uint32_t* frame_ptr = nullptr;
  glscene_state st{};
  register_scene stand_in;
  idle_scene idle;
};

void glscene_slot0(benchmark::State& state) {
  bench_deck d(state, false);
  for (auto _ : state) d.render(0);
  state.SetBytesProcessed(int64_t(state.iterations()) * d.frame_bytes());
}

void glscene_copy_capture_only(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> a(n, 0x80FFFFFFu), b(n, 2);
  std::vector<uint8_t> map(n);
  for (auto _ : state) {
    glscene_copy_capture(b.data(), a.data(), map.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::DoNotOptimize(map.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 4);
}

void glscene_slot1(benchmark::State& state) {
  bench_deck d(state, false);
  d.render(0);
  for (auto _ : state) d.render(1);
  state.SetBytesProcessed(int64_t(state.iterations()) * d.frame_bytes());
}

void glscene_map_pass(benchmark::State& state) {
  bench_deck d(state, false);
  for (auto _ : state) {
    state.PauseTiming();
    d.render(0);
    state.ResumeTiming();
    ::glscene_map_step();
    benchmark::DoNotOptimize(fadermaps[1].map.pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * d.frame_bytes());
}

void glscene_fx5(benchmark::State& state) {
  bench_deck d(state, true);
  if (!bench_stage_open(d.w, d.h)) {
    state.SkipWithError("no EGL display");
    return;
  }
  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("lv_glscene_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  glscene_test::scene_data_write();
  source_call rec;
  quietly([&] { glscene_handler(MSG_LOAD, &rec); });
  if (rec.error) state.SkipWithError("the scene did not load");
  d.st.fx = 5;
  int32_t t = 1000;
  for (auto _ : state) {
    if (rec.error) break;
    rec_clock_store(t += 16);
    d.render(0);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["of_frame_budget"] = benchmark::Counter(double(state.iterations()) * FRAME_BUDGET_S,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  glscene_reset();
  scenekit_gl_reset();
  bench_stage_close();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

void memcpy_frame(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> a(n, 1), b(n, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 4);
}

#define SIZES Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
BENCHMARK(glscene_slot0)->SIZES;
BENCHMARK(glscene_copy_capture_only)->SIZES;
BENCHMARK(glscene_slot1)->SIZES;
BENCHMARK(glscene_map_pass)->SIZES;
BENCHMARK(glscene_fx5)->SIZES->UseRealTime();
BENCHMARK(memcpy_frame)->SIZES;
#undef SIZES

}  // namespace
