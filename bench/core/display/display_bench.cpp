// The output frame into display memory, side by side with its yardsticks:
// frame_to_surface against memcpy of the same bytes ("x_memcpy"), and the
// scaled output draw against pixman's bilinear scale of the same sizes
// ("x_pixman"), with its share of a 60 Hz frame ("of_16.7ms"). Fastest
// iterations are compared.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/display/output.h"
#include "core/startup/engine.h"
#include "gfx/picture.h"
#include "posteffects/kernels/tables.h"

namespace {

// Runs f once and returns its wall time in seconds. The steady clock never steps back, so a
// difference cannot come out negative.
template <class F>
double seconds_of(F f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fills a frame and points the gfx globals at it. gfx_frame2 borrows the vector's storage, so the
// object has to outlive each draw that reads the frame. The buffer holds h + 1 rows, one more than
// gfx_frame_height says.
struct frame_setup {
  std::vector<uint32_t> frame;
  frame_setup(int32_t w, int32_t h) : frame(static_cast<size_t>(w) * (h + 1)) {
    // Multiplying by a large odd number makes neighbouring pixels differ, the same way on each
    // run; the mask clears the top byte. Index 1 gives 0x9E3779B1, stored as 0x3779B1.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    gfx_frame_width = w;
    gfx_frame_height = h;
    gfx_frame2 = frame.data();
  }
};

void copy_vs_memcpy(benchmark::State& state) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  frame_setup f(w, h);
  // 64-byte aligned display memory of the frame's size.
  std::vector<uint32_t> mem(static_cast<size_t>(w) * h + 16);
  // 64 bytes are 16 pixels. An address 16 bytes past a boundary is 4 pixels in, so 12 are skipped;
  // the outer % 16 turns a skip of 16 into 0 when already aligned. At most 15 of the 16 spare
  // pixels are used.
  auto* dst = reinterpret_cast<uint8_t*>(mem.data() + (16 - reinterpret_cast<uintptr_t>(mem.data()) / 4 % 16) % 16);
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  double ours = 1e9, yard = 1e9;
  for (auto _ : state) {
    // Both copies run in each iteration on the same buffers, so they meet like conditions.
    ours = std::min(ours, seconds_of([&] { frame_to_surface(dst, f.frame.data(), w * 4); }));
    yard = std::min(yard, seconds_of([&] { std::memcpy(dst, f.frame.data(), bytes); }));
    benchmark::DoNotOptimize(dst[0]);
  }
  state.counters["x_memcpy"] = ours / yard;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void draw_vs_pixman(benchmark::State& state) {
  const int32_t fw = static_cast<int32_t>(state.range(0)), fh = static_cast<int32_t>(state.range(1));
  const int32_t ow = static_cast<int32_t>(state.range(2)), oh = static_cast<int32_t>(state.range(3));
  frame_setup f(fw, fh);
  bilinear_weights_init();
  engine_settings_block& es = engine_settings;
  es = engine_settings_block{};
  es.output_width = ow;
  es.output_height = oh;
  es.output_row_first = 0;
  // The last row is inclusive: a height of 720 gives rows 0 to 719.
  es.output_row_last = fh - 1;
  std::vector<uint32_t> mem(static_cast<size_t>(ow) * oh);

  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, fw, fh, f.frame.data(), fw * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, ow, oh, mem.data(), ow * 4);
  pixman_transform_t t;
  // Pixman's transform maps destination to source, hence frame size over output size: 1280 to 1920
  // gives about 0.667.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(fw) / ow),
                              pixman_double_to_fixed(static_cast<double>(fh) / oh));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);

  double ours = 1e9, yard = 1e9;
  for (auto _ : state) {
    ours = std::min(ours, seconds_of([&] { output_display_draw(reinterpret_cast<uint8_t*>(mem.data()), ow * 4); }));
    yard = std::min(yard, seconds_of([&] {
      pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, ow, oh);
    }));
    benchmark::DoNotOptimize(mem[0]);
  }
  // Unref frees only the image objects; the pixels belong to the vectors.
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.counters["x_pixman"] = ours / yard;
  // A fraction, not a percentage: 1.67 ms gives 0.1.
  state.counters["of_16.7ms"] = ours / 0.0167;
}

}  // namespace

BENCHMARK(copy_vs_memcpy)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
// Frame size, then output size: one enlargement by 1.5 and one reduction by the same factor.
BENCHMARK(draw_vs_pixman)->Args({1280, 720, 1920, 1080})->Args({1920, 1080, 1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
