// The m42 source's frame at 1280 x 720 and 1920 x 1080, one deck, with all
// eleven drawn channels started by their letter keys at once and again every
// 16 frames, one step a frame: the runner, the web rings, the flying rings,
// the spiral, the bubbles, the sunburst, the triangle ring, the drift
// chains, the tree, the star and the targets together.
// The "of_budget" counter is the time over a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "sources/3d/m42/m42.h"
#include "sources/3d/sources.h"

namespace {

constexpr double FRAME_BUDGET_S = 0.0167;

struct m42_env {
  std::vector<uint32_t> frame;
  uint32_t* out = nullptr;
  m42_env(int w, int h) : frame(size_t(w) * (h + 1)) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    gfx_frame = frame.data();
    gfx_frames_alloc();
    gfxlib_init();
    gfxlib_wait();  // the dot sprites are built before anything is timed
    ini_add_line("source_m42");
    sources_init();
    for (int i = 0; source_rows[i].entry; ++i)
      if (!std::strcmp(source_rows[i].name, "m42")) deck_slots[0].source = i;
    slot_attach(0);
    out = frame.data();
  }
  static void keys() {
    for (const char k : {'B', 'C', 'D', 'F', 'G', 'H', 'I', 'J', 'K', 'M', 'N'}) {
      input.type = 2;
      input.key = k;
      source_call rec;
      slot_call(0, MSG_INPUT, &rec);
    }
    input_state_reset();
  }
  ~m42_env() {
    gfx_frames_free();
    imgcache_reset();
    m42_reset();
    gfxlib_reset();
    decks_reset();
    ini_reset();
    gfx_frame = nullptr;
  }
};

void BM_m42_all(benchmark::State& state) {
  log_set_observer(nullptr);
  m42_env env(int(state.range(0)), int(state.range(1)));
  int64_t n = 0;
  for (auto _ : state) {
    if (n++ % 16 == 0) env.keys();
    rec_clock += 20;
    source_call rec;
    slot_call(0, MSG_TIME_STEP, &rec);
    render_deck(0, &env.out);
    benchmark::ClobberMemory();
  }
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_m42_all)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
