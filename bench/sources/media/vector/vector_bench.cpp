// The spectrum's mode 0 with all seven styles on a flat spectrum of 0.01
// (lines of 50 pixels), its thickening pass alone, and a geoplay frame of
// 2,000 strokes with fills (every 32nd, and every stroke), at 1280 x 720
// and 1920 x 1080, beside a memcpy of one frame (the yardstick) and the
// 16.7 ms frame budget ("ms" the fastest call, "budget" its share).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/sources/production/budget.h"
#include "core/base/crt.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/tables.h"
#include "sources/media/geoplay/geoplay.h"
#include "sources/media/spectrum/spectrum.h"

namespace {

using prod_bench::timed;

struct frame {
  std::vector<uint32_t> px;
  std::vector<uint8_t> table;
  frame(int32_t w, int32_t h) : px(size_t(w) * (h + 1)), table(GFX_MUL_ROWS * 256) {
    gfx_frame_width = w, gfx_frame_height = h;
    gfx_mul_table_build(table.data());
    gfx_mul_table = table.data();
    gfx_static_init();
  }
  ~frame() { gfx_mul_table = nullptr; }
};

frame sized(const benchmark::State& st) { return frame(int32_t(st.range(0)), int32_t(st.range(1))); }

spectrum_state all_styles() {
  spectrum_state s{};
  s.x = gfx_frame_width / 2, s.y = gfx_frame_height / 2;
  s.style = 127;
  s.clear = 1;
  s.gain = 500;
  s.spin = 0.3f;
  return s;
}

void BM_memcpy(benchmark::State& st) {
  frame a = sized(st);
  std::vector<uint32_t> b(a.px.size());
  timed(st, [&] { std::memcpy(b.data(), a.px.data(), a.px.size() * 4); });
}

void BM_spectrum_lines(benchmark::State& st) {
  frame f = sized(st);
  pix_path_set(uint8_t(st.range(2)));
  std::vector<float> row(SPECTRUM_VALUES, 0.01f);
  spectrum_state s = all_styles();
  timed(st, [&] { spectrum_lines(&s, f.px.data(), row.data()); });
  pix_kernels_reset();
}

// The pass over a frame of mode 0's lines before their widening: a fresh
// copy each run, timed apart from the copy.
void BM_spectrum_thicken(benchmark::State& st) {
  frame f = sized(st);
  pix_path_set(uint8_t(st.range(2)));
  std::vector<float> row(SPECTRUM_VALUES, 0.01f);
  spectrum_state s = all_styles();
  std::vector<uint32_t> lines(f.px.size());
  s.style = 127;
  spectrum_lines(&s, lines.data(), row.data());
  double best = 1e9;
  for (auto _ : st) {
    std::memcpy(f.px.data(), lines.data(), lines.size() * 4);
    const auto t0 = std::chrono::steady_clock::now();
    spectrum_thicken(f.px.data());
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    st.SetIterationTime(t);
    best = std::min(best, t);
  }
  st.counters["ms"] = best * 1e3;
  st.counters["budget"] = best * 1e3 / prod_bench::BUDGET_MS;
  pix_kernels_reset();
}

// 2,000 strokes of three points each, each within a small patch of the
// frame.
std::vector<uint8_t> stroke_frame() {
  std::vector<uint8_t> b;
  crt_srand(3);
  for (int k = 0; k < 2000; ++k) {
    const int x = crt_rand() % 215 + 20, y = crt_rand() % 215 + 20;
    auto near = [](int c) { return uint8_t(c + crt_rand() % 41 - 20); };
    const uint8_t rec[10] = {0xFF, 0xFF, near(x), near(y), near(x), near(y), uint8_t(k), uint8_t(k * 3), 90, 200};
    b.insert(b.end(), rec, rec + 10);
    for (int p = 0; p < 3; ++p) b.push_back(near(x)), b.push_back(near(y));
  }
  b.insert(b.end(), 9, 0xFF);
  b[b.size() - 2] = 0, b[b.size() - 1] = 0;
  return b;
}

void BM_geoplay_strokes(benchmark::State& st) {
  frame f = sized(st);
  pix_path_set(uint8_t(st.range(3)));
  std::vector<uint8_t> file = stroke_frame();
  geoplay_reset();
  geoplay_video& v = geoplay.videos[0];
  v.data = file.data();
  v.size = int32_t(file.size());
  vecvid_index_frames(&v);
  geoplay.video_count = 1;
  geoplay_state s{};
  s.display = 1;
  s.fill = 1;
  s.fill_period = int32_t(st.range(2));
  s.fill_alpha = 255;
  timed(st, [&] { geoplay_render(f.px.data(), &s, 0); });
  pix_kernels_reset();
  v.data = nullptr;
  geoplay.video_count = 0;
}

BENCHMARK(BM_memcpy)->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
// The spectrum runs' third argument: the pixel path (1 SSE2, 2 AVX2).
void sizes_and_paths(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{1280, 720}, {1920, 1080}})
    for (const int path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) b->Args({w, h, path});
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_spectrum_lines)->Apply(sizes_and_paths);
BENCHMARK(BM_spectrum_thicken)->Apply(sizes_and_paths);
// Third argument: the fill period; fourth: the pixel path.
BENCHMARK(BM_geoplay_strokes)
    ->Args({1280, 720, 32, PIX_PATH_SSE2})
    ->Args({1280, 720, 32, PIX_PATH_AVX2})
    ->Args({1280, 720, 1, PIX_PATH_SSE2})
    ->Args({1280, 720, 1, PIX_PATH_AVX2})
    ->Args({1920, 1080, 32, PIX_PATH_SSE2})
    ->Args({1920, 1080, 32, PIX_PATH_AVX2})
    ->Args({1920, 1080, 1, PIX_PATH_SSE2})
    ->Args({1920, 1080, 1, PIX_PATH_AVX2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
