// The swfplay render of a drawn Flash slot: the player's frame unchanged,
// so the render is its upside-down copy into the deck frame, at 1280 x 720
// and 1920 x 1080, beside a memcpy of one frame (the yardstick) in the same
// run ("ms" the fastest call, "budget" its share of the 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/sources/production/budget.h"
#include "gfx/picture.h"
#include "plat/flash.h"
#include "sources/media/swfplay/flash_host.h"
#include "sources/media/swfplay/swfplay.h"

namespace {

using prod_bench::timed;

void BM_swfplay_memcpy(benchmark::State& st) {
  const size_t n = size_t(st.range(0)) * size_t(st.range(1));
  std::vector<uint32_t> a(n, 0x123456u), b(n);
  timed(st, [&] { std::memcpy(b.data(), a.data(), n * 4); });
}

void BM_swfplay_render(benchmark::State& st) {
  gfx_frame_width = int32_t(st.range(0)), gfx_frame_height = int32_t(st.range(1));
  flash_api = &flash_fake;
  flash_fake_reset();
  if (!flash_init(SWFPLAY_MIN_VERSION, gfx_frame_width, gfx_frame_height, nullptr) ||
      !flash_open_movie(0, "a.swf")) {
    st.SkipWithError("no fake player");
    return;
  }
  flash_draw(0);  // the frame is drawn once; the renders copy it
  std::vector<uint32_t> px(size_t(gfx_frame_width) * size_t(gfx_frame_height + 1));
  uint32_t* buf = px.data();
  swfplay_state deck{};
  deck.entry = 0;
  source_call rec;
  rec.state = &deck;
  rec.frame = &buf;
  timed(st, [&] { src_swfplay(MSG_RENDER, &rec); });
  flash_host_reset();
  flash_fake_reset();
  flash_api = &flash_none;
}

BENCHMARK(BM_swfplay_memcpy)->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_swfplay_render)->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
