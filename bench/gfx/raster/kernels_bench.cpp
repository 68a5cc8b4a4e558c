// Every pixel kernel at 1280 x 720 and 1920 x 1080 on the scalar, SSE2 and
// AVX2 paths. Each iteration also copies one frame (W x H x 4 bytes) with
// memcpy and reports the kernel's time as a multiple of it ("x_memcpy");
// the blends pixman offers run on the same frames and give "x_pixman".
// The ratios compare the fastest iteration of each, which keeps them steady
// on a busy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/luma_key.h"
#include "mixer/modes/luma.h"

#include <pixman.h>

namespace {

enum pixman_pair { PM_NONE, PM_OVER_SOLID, PM_ADD, PM_MULTIPLY, PM_DIFFERENCE };

// Buffers of one frame size, shared by all kernels of that size.
struct bench_frames {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> dst, src, wide, map, flat, still, copy;
  std::vector<uint8_t> mask, lut, lut_any, luma, glyphs;
  std::vector<int32_t> table;
};

struct bench_kernel {
  const char* name;
  pixman_pair pixman;
  std::function<void(bench_frames&)> run;
};

constexpr int32_t WIDE_EXTRA = 64;  // the windowed fade reads a picture this much wider

void fill_frames(bench_frames& b, int32_t w, int32_t h) {
  std::mt19937 rng(1);
  const size_t n = size_t(w) * h;
  b.w = w, b.h = h;
  auto random = [&](size_t count) {
    std::vector<uint32_t> v(count);
    for (auto& p : v) p = uint32_t(rng());
    return v;
  };
  b.dst = random(n), b.src = random(n), b.copy.assign(n, 0);
  // A displacement map as a deck's picture would give it: bytes that change
  // slowly across the frame.
  b.map.resize(n);
  auto wave = [](double a) { return uint32_t(127.5 + 127.5 * std::sin(a)); };
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      b.map[size_t(y) * w + x] = wave(x * 0.021 + y * 0.013) | wave(x * 0.011 - y * 0.017 + 1) << 8 |
                                 wave(y * 0.015 + x * 0.007 + 2) << 16;
  b.flat.assign(n, 0x00404040);
  // A map drawn on black, as a work frame with a few shapes gives it: the
  // middle third of the frame displaces, the rest stays in place.
  b.still.assign(n, 0);
  for (int32_t y = h / 3; y < 2 * h / 3; y++)
    for (int32_t x = w / 3; x < 2 * w / 3; x++) b.still[size_t(y) * w + x] = b.map[size_t(y) * w + x];
  b.wide = random(size_t(w + WIDE_EXTRA) * h);
  b.mask.resize(n), b.lut.resize(256), b.luma.resize(n), b.table.resize(n);
  for (auto& m : b.mask) m = uint8_t(rng());
  for (int i = 0; i < 256; i++) b.lut[i] = uint8_t(i);  // a map wipe's table: a ramp
  b.lut_any.resize(256);
  for (auto& f : b.lut_any) f = uint8_t(rng());
  for (int32_t y = 0; y < h; y++)  // a 2x zoom on the top-left quarter
    for (int32_t x = 0; x < w; x++) b.table[size_t(y) * w + x] = ((y / 2) * w + x / 2) * 4;
  b.glyphs.resize(256 * 8);
  for (auto& g : b.glyphs) g = uint8_t(rng());
  luma_table_build(0, 40);  // the keyed fade reads slot 0 as the engine builds it
}

void glyph_frame(bench_frames& b, int painter) {
  const int32_t pitch = b.w * 4;
  auto* d = reinterpret_cast<uint8_t*>(b.dst.data());
  for (int32_t y = 0; y + 8 <= b.h; y += 8)
    for (int32_t x = 0; x + 8 <= b.w; x += 8) {
      const int32_t at = y * pitch + x * 4, glyph = ((x + y) & 255) * 8;
      if (painter == 0) pix_glyph_cell(b.glyphs.data(), glyph, d, pitch, at, 0xFFFFFFFF, 0x00102030);
      if (painter == 1) pix_glyph_cell_backdrop(b.glyphs.data(), glyph, d, pitch, at, at, 0xFFFFFFFF, 0x00102030);
      if (painter == 2) pix_glyph_cell_transparent(b.glyphs.data(), glyph, d, pitch, at, 0xFFFFFFFF);
    }
}

const std::vector<bench_kernel> KERNELS = {
    {"xfade", PM_OVER_SOLID, [](bench_frames& b) { pix_xfade(b.dst.data(), b.src.data(), 100, -1); }},
    {"xfade_pitch", PM_NONE, [](bench_frames& b) { pix_xfade_pitch(b.dst.data(), b.wide.data(), 100, WIDE_EXTRA * 4); }},
    {"xfade_mask", PM_NONE, [](bench_frames& b) { pix_xfade_mask(b.dst.data(), b.src.data(), b.mask.data(), b.lut.data()); }},
    // A table of no particular shape: looked up rather than worked out.
    {"xfade_mask_any_table", PM_NONE, [](bench_frames& b) { pix_xfade_mask(b.dst.data(), b.src.data(), b.mask.data(), b.lut_any.data()); }},
    {"xfade_lumakey", PM_NONE, [](bench_frames& b) { pix_xfade_lumakey(0, b.dst.data(), b.src.data(), 100, -1); }},
    {"mix_add", PM_ADD, [](bench_frames& b) { pix_mix_add(b.dst.data(), b.src.data(), 127, -1); }},
    {"mix_add_fold", PM_NONE, [](bench_frames& b) { pix_mix_add_fold(b.dst.data(), b.src.data(), 100, -1); }},
    {"mix_sub_fold", PM_DIFFERENCE, [](bench_frames& b) { pix_mix_sub_fold(b.dst.data(), b.src.data(), 100); }},
    {"mix_multiply", PM_MULTIPLY, [](bench_frames& b) { pix_mix_multiply(b.dst.data(), b.src.data(), 128); }},
    {"add", PM_ADD, [](bench_frames& b) { pix_add(b.dst.data(), b.src.data()); }},
    {"sub", PM_NONE, [](bench_frames& b) { pix_sub(b.dst.data(), b.src.data()); }},
    {"sub3", PM_NONE, [](bench_frames& b) { pix_sub3(b.dst.data(), b.src.data(), b.map.data()); }},
    {"multiply", PM_MULTIPLY, [](bench_frames& b) { pix_multiply(b.dst.data(), b.src.data()); }},
    {"scale", PM_NONE, [](bench_frames& b) { pix_scale(b.dst.data(), b.src.data(), 200); }},
    {"scale_quarter", PM_NONE, [](bench_frames& b) { pix_scale_quarter(b.dst.data(), b.src.data(), 200); }},
    {"add_const", PM_NONE, [](bench_frames& b) { pix_add_const(b.dst.data(), 0x00100000, -1); }},
    {"invert_mix", PM_NONE, [](bench_frames& b) { pix_invert_mix(b.dst.data(), 200); }},
    {"luma_to_alpha", PM_NONE, [](bench_frames& b) { pix_luma_to_alpha(b.dst.data()); }},
    {"grey", PM_NONE, [](bench_frames& b) { pix_grey(b.dst.data()); }},
    {"luma8", PM_NONE, [](bench_frames& b) { pix_luma8(b.luma.data(), b.src.data()); }},
    {"saturation", PM_NONE, [](bench_frames& b) { pix_saturation(b.dst.data(), 100); }},
    {"scale_channels", PM_NONE, [](bench_frames& b) { pix_scale_channels(b.dst.data(), 0xFFC08040); }},
    {"threshold", PM_NONE, [](bench_frames& b) { pix_threshold(b.dst.data(), 128, 0, 0x00FFFFFF); }},
    {"threshold_rgb", PM_NONE, [](bench_frames& b) { pix_threshold_rgb(b.dst.data(), 128, 0, 0x00FFFFFF); }},
    {"remap", PM_NONE, [](bench_frames& b) { pix_remap(b.src.data(), b.dst.data(), b.table.data()); }},
    {"displace", PM_NONE, [](bench_frames& b) { pix_displace(b.dst.data(), b.src.data(), b.map.data(), 128); }},
    // The same with every fetch 32 pixels right and 32 rows down: the kernel's
    // own cost without the scattered reads of a varied map.
    {"displace_even_map", PM_NONE, [](bench_frames& b) { pix_displace(b.dst.data(), b.src.data(), b.flat.data(), 128); }},
    {"displace_still_map", PM_NONE, [](bench_frames& b) { pix_displace(b.dst.data(), b.src.data(), b.still.data(), 128); }},
    {"deinterlace_even", PM_NONE, [](bench_frames& b) { pix_deinterlace_even(b.src.data(), b.dst.data(), b.w, b.h); }},
    {"deinterlace_odd", PM_NONE, [](bench_frames& b) { pix_deinterlace_odd(b.src.data(), b.dst.data(), b.w, b.h); }},
    {"ramp", PM_NONE, [](bench_frames& b) { pix_ramp(b.dst.data(), 0x80FFC040, b.w * b.h, 1); }},
    {"rows_ramp", PM_NONE, [](bench_frames& b) { pix_rows_ramp(b.dst.data(), b.src.data(), b.h, 2); }},
    {"glyph_cell", PM_NONE, [](bench_frames& b) { glyph_frame(b, 0); }},
    {"glyph_cell_backdrop", PM_NONE, [](bench_frames& b) { glyph_frame(b, 1); }},
    {"glyph_cell_transparent", PM_NONE, [](bench_frames& b) { glyph_frame(b, 2); }},
};

// The pixman blend of a pair on the same frames, or nothing.
struct pixman_job {
  pixman_image_t *src = nullptr, *mask = nullptr, *dst = nullptr;
  pixman_op_t op = PIXMAN_OP_SRC;
  pixman_job(pixman_pair pair, bench_frames& b) {
    if (pair == PM_NONE) return;
    const int stride = b.w * 4;
    dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, b.w, b.h, b.dst.data(), stride);
    if (pair == PM_OVER_SOLID) {
      // An opaque picture through a solid mask of alpha f, as the fade at f = 100.
      src = pixman_image_create_bits(PIXMAN_x8r8g8b8, b.w, b.h, b.src.data(), stride);
      const pixman_color_t alpha = {0, 0, 0, uint16_t(100 * 257)};
      mask = pixman_image_create_solid_fill(&alpha);
      op = PIXMAN_OP_OVER;
    } else {
      src = pixman_image_create_bits(PIXMAN_a8r8g8b8, b.w, b.h, b.src.data(), stride);
      op = pair == PM_ADD ? PIXMAN_OP_ADD : pair == PM_MULTIPLY ? PIXMAN_OP_MULTIPLY : PIXMAN_OP_DIFFERENCE;
    }
  }
  ~pixman_job() {
    for (auto* i : {src, mask, dst})
      if (i) pixman_image_unref(i);
  }
  bool active() const { return dst != nullptr; }
  void run(int32_t w, int32_t h) { pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h); }
};

double seconds_of(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void run_kernel(benchmark::State& state, const bench_kernel& k, uint8_t path, int32_t w, int32_t h) {
  bench_frames b;
  fill_frames(b, w, h);
  gfx_frame_width = w, gfx_frame_height = h;
  gfx_frame2 = b.map.data();
  pix_path_set(path);
  double kernel = 1e9, copy = 1e9, other = 1e9;
  pixman_job pm(k.pixman, b);
  for (auto _ : state) {
    const double t = seconds_of([&] { k.run(b); });
    kernel = std::min(kernel, t);
    state.SetIterationTime(t);
    copy = std::min(copy, seconds_of([&] { std::memcpy(b.copy.data(), b.src.data(), b.src.size() * 4); }));
    if (pm.active()) other = std::min(other, seconds_of([&] { pm.run(w, h); }));
    benchmark::DoNotOptimize(b.dst.data());
    benchmark::DoNotOptimize(b.copy.data());
  }
  state.counters["x_memcpy"] = kernel / copy;
  if (other < 1e9) state.counters["x_pixman"] = kernel / other;
  pix_kernels_reset();
  gfx_frame2 = nullptr;
}

void run_halve(benchmark::State& state, uint8_t path) {
  std::vector<uint32_t> src(size_t(3840) * 2160, 0x80402010), dst(size_t(1920) * 1080), copy(dst.size());
  pix_path_set(path);
  double kernel = 1e9, mem = 1e9;
  for (auto _ : state) {
    const double t = seconds_of([&] { pix_halve_3840x2160(dst.data(), src.data()); });
    kernel = std::min(kernel, t);
    state.SetIterationTime(t);
    // The frame it makes is 1920 x 1080.
    mem = std::min(mem, seconds_of([&] { std::memcpy(copy.data(), src.data(), copy.size() * 4); }));
    benchmark::DoNotOptimize(dst.data());
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["x_memcpy"] = kernel / mem;
  pix_kernels_reset();
}

int register_all() {
  const struct {
    int32_t w, h;
  } sizes[] = {{1280, 720}, {1920, 1080}};
  const struct {
    uint8_t path;
    const char* name;
  } paths[] = {{PIX_PATH_SCALAR, "scalar"}, {PIX_PATH_SSE2, "sse2"}, {PIX_PATH_AVX2, "avx2"}};
  for (const auto& k : KERNELS)
    for (const auto& s : sizes)
      for (const auto& p : paths) {
        const std::string name =
            std::string(k.name) + "/" + p.name + "/" + std::to_string(s.w) + "x" + std::to_string(s.h);
        benchmark::RegisterBenchmark(name.c_str(), [&k, s, p](benchmark::State& st) { run_kernel(st, k, p.path, s.w, s.h); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
      }
  for (const auto& p : paths)
    benchmark::RegisterBenchmark((std::string("halve_3840x2160/") + p.name).c_str(),
                                 [p](benchmark::State& st) { run_halve(st, p.path); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  return 0;
}

const int registered = register_all();

}  // namespace
