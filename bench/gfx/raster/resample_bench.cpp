// The bilinear resamplers beside pixman's bilinear scale of the same frames
// and a memcpy of the destination bytes. Compare within one run:
//   resample/<kind>/<sw>x<sh>-><dw>x<dh>, pixman/..., memcpy/<dw>x<dh>
// The resamplers also take the pixel path ("path" 1 SSE2, 2 AVX2).
// resample8: the 8-bit resampler on the fader and offset maps' upscale
// (640 x 360 to the frame), beside a memcpy of its destination bytes.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "gfx/raster/kernels.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"

namespace {

// Times three ways of filling a destination frame: the bilinear resamplers, pixman's bilinear
// filter and a plain memcpy. The functions near the end list the sizes, and the benchmarks read
// them back by position through state.range, so the order in Args and the range indexes must
// agree. The fixed seed in noise gives the same source pixels in each run. Throughput is counted
// in destination bytes, which puts upscales, downscales and copies on one scale.
std::vector<uint32_t> noise(int w, int h) {
  std::mt19937 rng(42);
  std::vector<uint32_t> v(size_t(w) * h);
  for (auto& p : v) p = rng();
  return v;
}

// The value travels as a plain integer argument, so RGB shows as opaque 0 and OPAQUE as opaque 1.
enum kind { RGB, OPAQUE };

void BM_resample(benchmark::State& state) {
  const int sw = int(state.range(0)), sh = int(state.range(1));
  const int dw = int(state.range(2)), dh = int(state.range(3));
  const kind k = kind(state.range(4));
  // The chosen path outlives this call, so pix_kernels_reset follows the loop; without it the
  // choice could carry over into the next benchmark.
  pix_path_set(uint8_t(state.range(5)));
  bilinear_weights_init();
  auto src = noise(sw, sh);
  std::vector<uint32_t> dst(size_t(dw) * dh);
  for (auto _ : state) {
    if (k == RGB)
      gfx_resample_bilinear_rgb(dst.data(), dw, dh, src.data(), sw, sh, 0, 0);
    else
      gfx_resample_bilinear_opaque(dst.data(), dw, dh, src.data(), sw, sh, 0);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * dw * dh * 4);
  pix_kernels_reset();
}

void BM_resample8(benchmark::State& state) {
  const int sw = int(state.range(0)), sh = int(state.range(1));
  const int dw = int(state.range(2)), dh = int(state.range(3));
  pix_path_set(uint8_t(state.range(4)));
  bilinear_weights_init();
  const auto wide = noise(sw, sh);
  // The element-wise copy narrows each 32-bit value to its low byte, so 0x12345678 becomes 0x78,
  // and sw x sh values give sw x sh source bytes.
  const std::vector<uint8_t> src(wide.begin(), wide.end());
  std::vector<uint8_t> dst(size_t(dw) * dh);
  for (auto _ : state) {
    gfx_resample_bilinear8(dst.data(), dw, dh, src.data(), sw, sh, 0, 0);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * dw * dh);
  pix_kernels_reset();
}

void BM_memcpy8(benchmark::State& state) {
  // Ranges 0 and 1 hold the source size and play no part here: a 1920 x 1080 destination copies
  // 2,073,600 bytes.
  const size_t n = size_t(state.range(2)) * state.range(3);
  std::vector<uint8_t> a(n, 1), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_pixman(benchmark::State& state) {
  const int sw = int(state.range(0)), sh = int(state.range(1));
  const int dw = int(state.range(2)), dh = int(state.range(3));
  auto src = noise(sw, sh);
  std::vector<uint32_t> dst(size_t(dw) * dh);
  // The images only wrap the vectors' memory, so both vectors must outlive them; the unrefs after
  // the loop don't free the pixels.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, src.data(), sw * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, dw, dh, dst.data(), dw * 4);
  pixman_transform_t t;
  // pixman's transform maps destination to source, hence source over destination: 1920 to 1280
  // gives 1.5, and 1280 to 1920 about 0.667.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / dw),
                              pixman_double_to_fixed(double(sh) / dh));
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Samples past the border repeat the edge pixel instead of blending with transparent black.
  pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, dw, dh);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetBytesProcessed(int64_t(state.iterations()) * dw * dh * 4);
}

void BM_memcpy(benchmark::State& state) {
  const size_t n = size_t(state.range(2)) * state.range(3);
  std::vector<uint32_t> a = noise(int(state.range(2)), int(state.range(3))), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n) * 4);
}

// The maker-logo screen's upscale is the 640 x 360 corner to the frame.
void frames(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sw", "sh", "dw", "dh", "opaque"});
  b->Args({1920, 1080, 1280, 720, RGB});
  b->Args({1280, 720, 1920, 1080, RGB});
  b->Args({640, 360, 1920, 1080, RGB});
  b->Args({1280, 720, 320, 180, OPAQUE});
  b->Unit(benchmark::kMicrosecond);
}

void frames_on_paths(benchmark::internal::Benchmark* b) {
  // The path comes last, at index 5, where BM_resample reads it; the maps have no opaque argument,
  // so theirs is at index 4.
  b->ArgNames({"sw", "sh", "dw", "dh", "opaque", "path"});
  for (int path : {1, 2}) {
    b->Args({1920, 1080, 1280, 720, RGB, path});
    b->Args({1280, 720, 1920, 1080, RGB, path});
    b->Args({640, 360, 1920, 1080, RGB, path});
    b->Args({1280, 720, 320, 180, OPAQUE, path});
  }
  b->Unit(benchmark::kMicrosecond);
}

void maps_on_paths(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sw", "sh", "dw", "dh", "path"});
  for (int path : {1, 2}) {
    b->Args({640, 360, 1920, 1080, path});
    b->Args({640, 360, 1280, 720, path});
  }
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_resample)->Apply(frames_on_paths);
BENCHMARK(BM_resample8)->Apply(maps_on_paths);
BENCHMARK(BM_memcpy8)->Apply(maps_on_paths);
BENCHMARK(BM_pixman)->Apply(frames);
BENCHMARK(BM_memcpy)->Apply(frames);

}  // namespace
