// The poemviz render at 1280 x 720 and 1920 x 1080: one banner of 300 words
// (glyph pictures of 40-point words, 56 rows and 60 to 200 columns) all
// inside the depth window, with lines and circles; the resampling of the
// same words alone, for its share of the render; and a memcpy of one frame
// as the yardstick. "ms" is the fastest run, "budget" its share of a 60 Hz
// frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/sources/production/budget.h"
#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"
#include "sources/production/poemviz.h"
#include "sources/production/sources.h"

namespace {

using prod_bench::timed;

constexpr int POEMVIZ_BENCH_WORDS = 300;

std::vector<uint8_t> pv_mul_table;
std::vector<uint32_t> pv_frame;
poemviz_state pv_state;

// The module with one banner of 300 hand-made words: glyphs of a striped
// ink pattern, places from a walk through the cube, a sentence end every
// eighth word.
void poemviz_setup(int32_t w, int32_t h) {
  gfx_frame_width = w, gfx_frame_height = h;
  pv_mul_table.assign(GFX_MUL_ROWS * 256, 0);
  gfx_mul_table_build(pv_mul_table.data());
  gfx_mul_table = pv_mul_table.data();
  pix_kernels_init();
  gfx_row_table_init();
  pv_frame.assign(size_t(w) * (h + 1), 0);
  poemviz_reset();
  for (picture& p : poemviz.poemviz_scratch) gfx_picture_alloc8(&p, 2 * w, h / 2);
  poemviz_banner& b = poemviz.poemviz_banners[0];
  b.loaded = 1;
  poemviz.poemviz_banner_count = 1;
  crt_srand(7);
  poemviz_word** tail = &b.words;
  float walk[3] = {0, 0, 0};
  for (int i = 0; i < POEMVIZ_BENCH_WORDS; ++i) {
    auto* word = static_cast<poemviz_word*>(heap_calloc(sizeof(poemviz_word)));
    word->text = static_cast<uint16_t*>(heap_calloc(2 * sizeof(uint16_t)));
    word->length = 2;
    const int32_t gw = 60 + crt_rand() % 141, gh = 56;
    gfx_picture_alloc8(&word->picture, gw, gh);
    for (int32_t y = 0; y < gh; ++y)
      for (int32_t x = 0; x < gw; ++x)
        word->picture.pixels[size_t(y) * gw + x] = y > 8 && y < 48 && x > 8 && x < gw - 8 && (x / 3) % 2 ? 255 : 0;
    for (float& c : walk) c = std::clamp(c + float(crt_rand() % 128 - 64), -512.0f, 512.0f);
    word->x = walk[0], word->y = walk[1], word->z = walk[2];
    word->sentence_end = i % 8 == 7;
    *tail = word;
    tail = &word->next;
  }
  poemviz_defaults(&pv_state);
  pv_state.banner = 0;
  pv_state.pos_z = 6000;  // every word 600 ahead, inside the window
  pv_state.hor_e = 1200;
  pv_state.line = pv_state.circ = 1;
  pv_state.rot_yadd = 8000;
  rec_clock = 1234;
}

void BM_poemviz_render(benchmark::State& state) {
  poemviz_setup(int32_t(state.range(0)), int32_t(state.range(1)));
  timed(state, [] { poemviz_render(&pv_state, 0, pv_frame.data()); });
}

// The resamples alone: each word at the size the render gives it at its
// depth (the default glyph scale, no wave).
void BM_poemviz_resample(benchmark::State& state) {
  poemviz_setup(int32_t(state.range(0)), int32_t(state.range(1)));
  poemviz_render(&pv_state, 0, pv_frame.data());
  const picture& scratch = poemviz.poemviz_scratch[0];
  const float R = float(pv_state.hor_e - pv_state.hor_s + 1);
  struct job {
    const picture* glyph;
    int32_t w, h;
  };
  std::vector<job> jobs;
  size_t i = 0;
  for (const poemviz_word* word = poemviz.poemviz_banners[0].words; word; word = word->next, ++i) {
    const float d = poemviz.points[0][i].rz - float(pv_state.hor_s);
    const float k = std::max(0.25f, (3 - d / (0.5f * R)) * (1.0f / 256) * float(pv_state.font_scale));
    jobs.push_back({&word->picture, std::min(int32_t(float(word->picture.width) * k), scratch.width - 1),
                    std::min(int32_t(float(word->picture.height) * k), scratch.height - 1)});
  }
  timed(state, [&] {
    for (const job& j : jobs)
      gfx_resample_avg8(scratch.pixels, j.w, j.h, j.glyph->pixels, j.glyph->width, j.glyph->height, j.glyph->width);
  });
}

void BM_poemviz_frame_memcpy(benchmark::State& state) {
  poemviz_setup(int32_t(state.range(0)), int32_t(state.range(1)));
  std::vector<uint32_t> to(pv_frame.size());
  timed(state, [&] { std::memcpy(to.data(), pv_frame.data(), to.size() * 4); });
}

void poemviz_sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_poemviz_render)->Apply(poemviz_sizes);
BENCHMARK(BM_poemviz_resample)->Apply(poemviz_sizes);
BENCHMARK(BM_poemviz_frame_memcpy)->Apply(poemviz_sizes);

}  // namespace
