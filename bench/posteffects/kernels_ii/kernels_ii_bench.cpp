// Mosaic, block swap, emboss, vertical 3D, font, kaleidoscope, 3D plane,
// countour, sphere and vectorize kernels single-threaded at 1280 x 720 and
// 1920 x 1080, on processor time (a busy machine stretches the wall clock).
// "ns_px" is nanoseconds per frame pixel; "x_memcpy" the time over a memcpy
// of one frame timed in the same run; "x_budget" the time over the 16.7 ms
// frame budget (the goal is under 0.25).
#include <benchmark/benchmark.h>

#include "bench/posteffects/bench_cases.h"

#include <ctime>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gfx/3d/render.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "posteffects/kernels/block_swap.h"
#include "posteffects/kernels/countour.h"
#include "posteffects/kernels/emboss.h"
#include "posteffects/kernels/font.h"
#include "posteffects/kernels/mosaic.h"
#include "posteffects/kernels/projected.h"
#include "posteffects/kernels/sphere_vec.h"
#include "posteffects/kernels/tables.h"
#include "posteffects/kernels/vertical3d.h"

namespace {

// Times pixel kernels by direct calls on one global set of buffers, with no effect settings in
// between. The cases are registered for both frame sizes during static initialisation, before main
// runs. Each benchmark run first calls setup, which refills the buffers, rebuilds the tables and
// measures a memcpy of one frame as the yardstick, and then loops over the kernel alone. The frame
// is not refilled between iterations, so a kernel that writes in place works on its own earlier
// output.
struct bench_frames {
  std::vector<uint32_t> a, swap, aux, keep;
  std::vector<uint8_t> mul, map, bits;
  uint8_t glyph_map[256];
  picture tex;
  uint32_t* frame;
  double memcpy_s;
};
bench_frames bf;

void setup(int w, int h) {
  std::mt19937 rng(7);
  const size_t n = bench_frame_fill(w, h, bf.a, rng);
  bf.swap.assign(n, 0);
  bf.aux.assign(n, 0);
  // A second copy of the random frame for the texture below, so kaleidoscope and plane cases read
  // a source apart from the frame they draw into.
  bf.keep = bf.a;
  bf.mul.resize(384 * 256);
  gfx_mul_table_build(bf.mul.data());
  gfx_mul_table = bf.mul.data();
  bf.map.resize(EMBOSS_MAP_SIDE * EMBOSS_MAP_SIDE);
  for (auto& b : bf.map) b = uint8_t(rng());
  bf.bits.resize(256 * 32);
  for (auto& b : bf.bits) b = uint8_t(rng());
  for (int i = 0; i < 256; ++i) bf.glyph_map[i] = uint8_t(i);
  bf.tex = {PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(bf.keep.data()), nullptr, nullptr, 0};
  // Set again on each setup, because the vector may have moved and a kernel given &bf.frame may
  // have left it pointing at another buffer.
  bf.frame = bf.a.data();
  *slot_frame(FRAME_ROLE_WORK, 0) = bf.swap.data();
  *slot_frame(FRAME_ROLE_AUX, 0) = bf.aux.data();
  mosaic_weights_init();
  r3d_init();
  sphere_tables_init();
  // The bounds are the last pixel's coordinates, 1279 and 719 at the smaller size. The leading
  // 1000 equals the largest count the cases pass to vec_run.
  vec_init(1000, 0, 0, w - 1, h - 1);
  // Processor time over 50 copies, since one copy can be too short for the clock's step. A total
  // of 0.02 s gives 0.0004 s a frame.
  const std::clock_t t0 = std::clock();
  for (int i = 0; i < 50; ++i) {
    // Leaves the work frame holding the random picture rather than the zeros assigned above.
    std::memcpy(bf.swap.data(), bf.a.data(), size_t(w) * h * 4);
    benchmark::ClobberMemory();
  }
  bf.memcpy_s = double(std::clock() - t0) / CLOCKS_PER_SEC / 50;
}

// Triangulation with the colour split over the random frame.
void vec_run(int32_t n) {
  vec_triangle* tris;
  vec_point* pts;
  int32_t nt, np;
  vec_triangulate(0, bf.frame, gfx_frame_width, &tris, &nt, &pts, &np, n);
  benchmark::DoNotOptimize(nt);
}

struct bench_case {
  const char* name;
  std::function<void()> run;
};

const std::vector<bench_case>& cases() {
  // Static, so the elements keep their addresses until exit; the registered benchmarks hold
  // pointers to them.
  static const std::vector<bench_case> all = {
      {"mosaic_sqr16", [] { mosaic_kernel(&bf.frame, 0, 16); }},
      {"mosaic_hor16", [] { mosaic_kernel(&bf.frame, 1, 16); }},
      {"mosaic_ver16", [] { mosaic_kernel(&bf.frame, 2, 16); }},
      {"mosaic8", [] { mosaic8_kernel(&bf.frame); }},
      {"mosaic16", [] { mosaic16_kernel(&bf.frame); }},
      {"mosaic8_interpol", [] { mosaic8_interpol(&bf.frame, 0); }},
      {"mosaic16_interpol", [] { mosaic16_interpol(&bf.frame, 0); }},
      {"mosaic8_smooth", [] { mosaic8_smooth(&bf.frame, 0); }},
      {"mosaic16_smooth", [] { mosaic16_smooth(&bf.frame, 0); }},
      {"block_swap_sqr16", [] { block_swap_kernel(bf.swap.data(), bf.frame, bf.aux.data(), 0, 16, 0, 512, 0, 3); }},
      {"block_swap_hor512", [] { block_swap_kernel(bf.swap.data(), bf.frame, bf.aux.data(), 1, 512, 0, 512, 0, 3); }},
      {"emboss", [] { emboss_kernel(&bf.frame, 0, bf.map.data(), 0, 90); }},
      {"v3d_line_luma", [] { vertical3d_line_luma(&bf.frame, 0, 255); }},
      {"v3d_line_rgb", [] { vertical3d_line_rgb(&bf.frame, 0, 255); }},
      {"v3d_wire_luma", [] { vertical3d_wire_luma(&bf.frame, 0, 255); }},
      {"v3d_wire_rgb", [] { vertical3d_wire_rgb(&bf.frame, 0, 255); }},
      {"v3d_alfa_luma", [] { vertical3d_alfa_luma(&bf.frame, 0, 255); }},
      {"font_luma_8x8", [] { font_luma_8x8(bf.frame, bf.bits.data(), bf.glyph_map); }},
      {"font_luma_8x16", [] { font_luma_8x16(bf.frame, bf.bits.data(), bf.glyph_map); }},
      {"font_luma_16x16", [] { font_luma_16x16(bf.frame, bf.bits.data(), bf.glyph_map); }},
      {"font_mix_8x8", [] { font_mix_8x8(bf.frame, bf.bits.data(), bf.glyph_map); }},
      {"font_mix_8x16", [] { font_mix_8x16(bf.frame, bf.bits.data(), bf.glyph_map); }},
      {"font_mix_16x16", [] { font_mix_16x16(bf.frame, bf.bits.data(), bf.glyph_map); }},
      {"kaleido_v1_32", [] { kaleido_v1(bf.frame, 0, &bf.tex, 32, 5, 5, 9); }},
      {"kaleido_v2_32", [] { kaleido_v2(bf.frame, 0, &bf.tex, 32, 5, 5, 9); }},
      {"kaleido_v1_256", [] { kaleido_v1(bf.frame, 0, &bf.tex, 256, 0, 0, 0); }},
      {"kaleido_v1_256_turned", [] { kaleido_v1(bf.frame, 0, &bf.tex, 256, 5, 5, 9); }},
      {"kaleido_v2_64", [] { kaleido_v2(bf.frame, 0, &bf.tex, 64, 0, 0, 0); }},
      {"plane3d", [] { plane3d_kernel(bf.frame, 0, &bf.tex, 0.2f, -0.3f, 0.1f, 1.0f, 0, 0); }},
      {"countour_luma16", [] { countour_luma(&bf.frame, 0, 16, 1); }},
      {"countour_rgb16", [] { countour_rgb(&bf.frame, 0, 16, 1); }},
      {"sphere_warp255", [] { sphere_warp(&bf.frame, 0, 255, 0); }},
      {"vec_triangulate200", [] { vec_run(200); }},
      {"vec_triangulate1000", [] { vec_run(1000); }},
  };
  return all;
}

void run_case(benchmark::State& state, const bench_case* c, int w, int h) {
  // Outside the timed loop, but repeated whenever the library calls this function again with
  // another iteration count.
  setup(w, h);
  for (auto _ : state) {
    c->run();
    benchmark::ClobberMemory();
  }
  // Together these flags report time per iteration divided by the counter's value, so each value
  // below is the number of seconds that should read as 1.
  const auto per = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
  // At 1280 x 720 the value is 0.0009216, so an iteration of 1.8432 ms reads as 2 ns a pixel.
  state.counters["ns_px"] = benchmark::Counter(double(w) * h * 1e-9, per);
  // The fallback avoids a division by zero when the clock did not advance during the 50 copies.
  state.counters["x_memcpy"] = benchmark::Counter(bf.memcpy_s > 0 ? bf.memcpy_s : 1e-9, per);
  state.counters["x_budget"] = benchmark::Counter(16.7e-3, per);
}

// The initialiser exists for its side effect, and the 0 it returns carries no meaning. Calling
// cases() rather than reading a global list avoids any dependence on initialisation order.
const int registered = [] {
  for (const auto& c : cases())
    for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}})
      benchmark::RegisterBenchmark((std::string(c.name) + "/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
                                   run_case, &c, w, h)
          ->Unit(benchmark::kMicrosecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
