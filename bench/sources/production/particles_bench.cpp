// The particles source at 1280 x 720 and 1920 x 1080: the time step (17
// steps, every particle free), the render at 6 s and at 15 s (reveal and
// fade running), both also with the library's sines on every turn, and the
// halving of the canvas beside a memcpy of the same bytes; the pastelor
// render of six full-width layers. "ms" is the fastest run, "budget" its
// share of a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/sources/production/budget.h"
#include "core/base/alloc.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "sources/production/particles.h"
#include "sources/production/pastelor.h"
#include "sources/production/sources.h"

namespace {

using prod_bench::timed;

std::vector<uint8_t> mul_table;
std::vector<uint32_t> frame;
particles_state st;

void frame_setup(int32_t w, int32_t h) {
  gfx_frame_width = w, gfx_frame_height = h;
  mul_table.assign(GFX_MUL_ROWS * 256, 0);
  gfx_mul_table_build(mul_table.data());
  gfx_mul_table = mul_table.data();
  pix_kernels_init();
  frame.assign(size_t(w) * (h + 1), 0);
}

void picture32(picture* p, int32_t w, int32_t h, uint32_t (*px)(int32_t x, int32_t y, int32_t w, int32_t h)) {
  gfx_picture_alloc32(p, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(p->pixels)[size_t(y) * w + x] = px(x, y, w, h);
}

// Particles with canvas-sized pictures: a shape in the middle third, a
// mask of diagonal levels; then played up to elapsed ms.
void particles_setup(int32_t w, int32_t h, int32_t elapsed) {
  frame_setup(w, h);
  particles_reset();
  particles.width = w, particles.height = h;
  ALLOC_MEM(&particles.particles_canvas, 16 * w * h, 1);
  picture32(&particles.pic_colors, 256, 1, [](int32_t x, int32_t, int32_t, int32_t) { return uint32_t(x * 0x010307); });
  auto shape = [](int32_t x, int32_t y, int32_t W2, int32_t H2) {
    return x > W2 / 3 && x < 2 * W2 / 3 && y > H2 / 3 && y < 2 * H2 / 3 ? 0x80336699u : 0xFFFFFFFFu;
  };
  picture32(&particles.pic_years, 2 * w, 2 * h, shape);
  picture32(&particles.pic_years_reveal, 2 * w, 2 * h, shape);
  picture32(&particles.pic_logo, 2 * w, 2 * h, [](int32_t x, int32_t y, int32_t, int32_t) {
    return (x / 64 + y / 64) % 2 ? 0xFF202020u : 0x00000000u;
  });
  picture& m = particles.pic_years_mask;
  gfx_picture_alloc8(&m, 2 * w, 2 * h);
  for (int32_t i = 0; i < 4 * w * h; ++i) m.pixels[i] = uint8_t(i % (2 * w) + i / (2 * w));
  rec_clock = 0;
  particles_restart();
  st = particles.templ;
  for (rec_clock = 17; rec_clock <= elapsed; rec_clock += 17) particles_step(&st, 17);
  rec_clock = elapsed;
}

void BM_particles_step(benchmark::State& state) {
  particles_setup(int32_t(state.range(0)), int32_t(state.range(1)), 4000);
  timed(state, [] { particles_step(&st, 17); });
}

void BM_particles_render(benchmark::State& state) {
  particles_setup(int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2)));
  timed(state, [] { particles_render(&st, frame.data()); });
}

// The yardsticks of the near sines: the library's on every turn.
void BM_particles_step_library_sines(benchmark::State& state) {
  particles_setup(int32_t(state.range(0)), int32_t(state.range(1)), 4000);
  particles.library_sines = 1;
  timed(state, [] { particles_step(&st, 17); });
}

void BM_particles_render_library_sines(benchmark::State& state) {
  particles_setup(int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2)));
  particles.library_sines = 1;
  timed(state, [] { particles_render(&st, frame.data()); });
}

void BM_particles_halve(benchmark::State& state) {
  particles_setup(int32_t(state.range(0)), int32_t(state.range(1)), 0);
  timed(state, [] { pix_halve(frame.data(), particles.particles_canvas, gfx_frame_width, gfx_frame_height); });
}

void BM_particles_canvas_memcpy(benchmark::State& state) {
  particles_setup(int32_t(state.range(0)), int32_t(state.range(1)), 0);
  std::vector<uint32_t> to(size_t(16) * gfx_frame_width * gfx_frame_height / 4);
  timed(state, [&] { std::memcpy(to.data(), particles.particles_canvas, to.size() * 4); });
}

void BM_pastelor_render(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  frame_setup(w, h);
  pastelor_reset();
  for (int i = 0; i < PASTELOR_LAYERS; ++i)
    picture32(&pastelor.pastelor_layers[i], i == 5 ? 2300 : 1900, h + 440,
              [](int32_t x, int32_t y, int32_t, int32_t) { return uint32_t((x ^ y) & 0xFF) << 24 | 0x406080u; });
  pastelor_reset_template();
  pastelor_state s = pastelor.pastelor_template;
  s.view_y = -420;
  for (int k = 0; k < 1000; ++k) pastelor_animate(&s, 20);
  timed(state, [&] { pastelor_render(&s, frame.data()); });
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
}

void render_clocks(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720, 6000})->Args({1280, 720, 15000})->Args({1920, 1080, 6000})->Args({1920, 1080, 15000})
      ->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_particles_step)->Apply(sizes);
BENCHMARK(BM_particles_step_library_sines)->Apply(sizes);
BENCHMARK(BM_particles_render)->Apply(render_clocks);
BENCHMARK(BM_particles_render_library_sines)->Apply(render_clocks);
BENCHMARK(BM_particles_halve)->Apply(sizes);
BENCHMARK(BM_particles_canvas_memcpy)->Apply(sizes);
BENCHMARK(BM_pastelor_render)->Apply(sizes);

}  // namespace
