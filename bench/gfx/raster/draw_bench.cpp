// The drawing hot paths at 1280 x 720 and 1920 x 1080, each beside its
// yardstick in the same run:
//   draw_blit/W/H            beside draw_memcpy/W/H (the same bytes)
//   draw_blit_alpha/W/H/path and draw_blit_add/W/H beside
//   draw_blit_alpha_tiles/W/H/side: the frame covered by side x side
//   blits at a fixed opacity, small blits as the block transition makes
//   draw_pixman_over/W/H and draw_pixman_add/W/H (a8r8g8b8 pictures)
//   draw_fill_triangle/W/H/size, draw_fill_polygon/W/H/size/alpha and
//   draw_fill_triangle_runs/W/H (128,000 slivers in runs of 64, as a
//   subdivided 3D scene's faces hand them over),
//   draw_line_aa/W/H/reach/path and draw_lines_aa/W/H/reach/path: 10,000
//   lines per iteration; the "of_budget" counter is that time over a 16.7 ms frame
//   draw_blit_8x8: glyph-sized blits per second (tables rebuilt per call)
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gfx/picture.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/tables.h"

namespace {

constexpr double FRAME_BUDGET_S = 0.0167;

struct draw_env {
  std::vector<uint8_t> table;
  std::vector<uint32_t> dst, src;
  picture pic{};
  draw_env(int w, int h) : table(384 * 256), dst(size_t(w) * h), src(size_t(w) * h) {
    gfx_mul_table_build(table.data());
    gfx_mul_table = table.data();
    gfx_frame_width = w;
    gfx_frame_height = h;
    gfx_frame = dst.data();
    gfx_row_table_init();
    std::mt19937 rng(5);
    for (auto& p : src) p = rng();
    for (auto& p : dst) p = rng();
    pic = picture{PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(src.data()), nullptr, nullptr, 0};
  }
  ~draw_env() {
    gfx_mul_table = nullptr;
    gfx_frame = nullptr;
  }
};

void frame_bytes(benchmark::State& state, int w, int h) {
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
}

void BM_draw_memcpy(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  draw_env env(w, h);
  for (auto _ : state) {
    std::memcpy(env.dst.data(), env.src.data(), env.dst.size() * 4);
    benchmark::ClobberMemory();
  }
  frame_bytes(state, w, h);
}

void BM_draw_blit(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  draw_env env(w, h);
  for (auto _ : state) {
    gfx_blit(env.dst.data(), 0, 0, -1, -1, &env.pic, 0, 0);
    benchmark::ClobberMemory();
  }
  frame_bytes(state, w, h);
}

// path 0: picture alpha only; 1: constant opacity; 2: picture alpha with tint.
void BM_draw_blit_alpha(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const int path = int(state.range(2));
  draw_env env(w, h);
  const uint8_t use_alpha = path == 1 ? 0 : 1;
  const int32_t tint = path == 2 ? 0x00FF8040 : 0;
  const int32_t opacity = path == 1 ? 160 : 255;
  for (auto _ : state) {
    gfx_blit_alpha(env.dst.data(), 0, 0, -1, -1, &env.pic, 0, 0, use_alpha, tint, opacity);
    benchmark::ClobberMemory();
  }
  frame_bytes(state, w, h);
}

void BM_draw_blit_alpha_tiles(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), side = int(state.range(2));
  draw_env env(w, h);
  for (auto _ : state) {
    for (int y = 0; y + side <= h; y += side)
      for (int x = 0; x + side <= w; x += side)
        gfx_blit_alpha(env.dst.data(), x, y, side, side, &env.pic, x, y, 1, 0, 160);
    benchmark::ClobberMemory();
  }
  frame_bytes(state, w, h);
}

void BM_draw_blit_add(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  draw_env env(w, h);
  for (auto _ : state) {
    gfx_blit_add(env.dst.data(), 0, 0, -1, -1, &env.pic, 0, 0);
    benchmark::ClobberMemory();
  }
  frame_bytes(state, w, h);
}

void pixman_composite(benchmark::State& state, pixman_op_t op) {
  const int w = int(state.range(0)), h = int(state.range(1));
  draw_env env(w, h);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, env.src.data(), w * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, env.dst.data(), w * 4);
  for (auto _ : state) {
    pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  frame_bytes(state, w, h);
}

void BM_draw_pixman_over(benchmark::State& state) { pixman_composite(state, PIXMAN_OP_OVER); }
void BM_draw_pixman_add(benchmark::State& state) { pixman_composite(state, PIXMAN_OP_ADD); }

constexpr int CALLS = 10000;

// 10,000 right triangles with legs of size pixels (3: about 8 pixels,
// 10: about 64) spread over the frame.
void BM_draw_fill_triangle(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const int leg = int(state.range(2));
  draw_env env(w, h);
  std::vector<mesh_vertex> v(CALLS * 3);
  std::vector<mesh_face> f(CALLS);
  std::mt19937 rng(9);
  for (int i = 0; i < CALLS; ++i) {
    const int32_t x = int32_t(rng() % uint32_t(w - leg)), y = int32_t(rng() % uint32_t(h - leg));
    v[3 * i].sx = x, v[3 * i].sy = y;
    v[3 * i + 1].sx = x + leg, v[3 * i + 1].sy = y;
    v[3 * i + 2].sx = x, v[3 * i + 2].sy = y + leg;
    f[i].a = &v[3 * i], f[i].b = &v[3 * i + 1], f[i].c = &v[3 * i + 2];
  }
  const uint8_t rgb[3] = {200, 100, 50};
  for (auto _ : state) {
    for (int i = 0; i < CALLS; ++i) gfx_fill_triangle(env.dst.data(), 0, &f[i], rgb);
    benchmark::ClobberMemory();
  }
  state.counters["of_budget"] = benchmark::Counter(
      double(state.iterations()) * FRAME_BUDGET_S,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 2,000 faces of about 20 x 20 pixels spread over the frame, each split in
// halves six times over as a subdivided lit face is (the edge split turns
// with the depth), its 64 pieces filled in one run in the order the splits
// give: slivers of one to six rows and a few columns, neighbours sharing
// edges, 128,000 pieces in all.
struct sliver_runs {
  static constexpr int RUNS = 2000, RUN = 64;
  std::vector<int32_t> xy, corners;
  std::vector<uint32_t> colours;
  void split(const float* p, int32_t depth) {
    if (depth == 6) {
      for (int k = 0; k < 6; ++k) xy.push_back(int32_t(p[k]));
      colours.push_back(uint32_t(colours.size() * 2654435761u) & 0xFFFFFF);
      return;
    }
    // The edge from corner e to corner f is halved at m.
    const int e = depth % 3 == 2 ? 1 : 0, f = depth % 3 == 0 ? 1 : 2;
    const float m[2] = {(p[2 * e] + p[2 * f]) * 0.5f, (p[2 * e + 1] + p[2 * f + 1]) * 0.5f};
    float half[6];
    std::copy(p, p + 6, half);
    half[2 * f] = m[0], half[2 * f + 1] = m[1];
    split(half, depth + 1);
    std::copy(p, p + 6, half);
    half[2 * e] = m[0], half[2 * e + 1] = m[1];
    split(half, depth + 1);
  }
  sliver_runs(int w, int h) {
    std::mt19937 rng(13);
    for (int r = 0; r < RUNS; ++r) {
      const float x = float(rng() % uint32_t(w - 24)), y = float(rng() % uint32_t(h - 24));
      float p[6];
      for (float& v : p) v = float(rng() % 24);
      for (int k = 0; k < 6; k += 2) p[k] += x, p[k + 1] += y;
      split(p, 0);
    }
    // Each run's corners side by side, as a subdivision hands them over.
    corners.resize(xy.size());
    for (size_t r = 0; r < RUNS; ++r)
      for (size_t i = 0; i < RUN; ++i)
        for (size_t k = 0; k < 6; ++k) corners[6 * RUN * r + RUN * k + i] = xy[6 * (RUN * r + i) + k];
  }
};

void BM_draw_fill_triangle_runs(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  draw_env env(w, h);
  const sliver_runs runs(w, h);
  constexpr int RUN = sliver_runs::RUN;
  for (auto _ : state) {
    for (int r = 0; r < sliver_runs::RUNS; ++r)
      gfx_fill_triangles_at(env.dst.data(), 0, &runs.corners[size_t(6 * r * RUN)], RUN, &runs.colours[size_t(r * RUN)],
                            RUN);
    benchmark::ClobberMemory();
  }
  state.counters["of_budget"] = benchmark::Counter(
      double(state.iterations()) * FRAME_BUDGET_S,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 quads turned at any angle with corners size pixels from their
// centre, on fractional coordinates as the particles draw them, opaque
// (alpha 255) or blended.
void BM_draw_fill_polygon(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const float size = float(state.range(2));
  const uint8_t alpha = uint8_t(state.range(3));
  draw_env env(w, h);
  std::vector<float> pts(CALLS * 8);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < CALLS; ++i) {
    const float x = size + unit(rng) * (float(w) - 2 * size), y = size + unit(rng) * (float(h) - 2 * size);
    const float turn = unit(rng) * 6.2831853f;
    for (int c = 0; c < 4; ++c) {
      pts[8 * i + 2 * c] = x + size * std::sin(turn + float(c) * 1.5707963f);
      pts[8 * i + 2 * c + 1] = y + size * std::cos(turn + float(c) * 1.5707963f);
    }
  }
  const uint8_t rgb[3] = {200, 100, 50};
  for (auto _ : state) {
    for (int i = 0; i < CALLS; ++i) gfx_fill_polygon(env.dst.data(), rgb, &pts[8 * i], 4, alpha);
    benchmark::ClobberMemory();
  }
  state.counters["of_budget"] = benchmark::Counter(
      double(state.iterations()) * FRAME_BUDGET_S,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 blended circle outlines of radius r, centres anywhere in the frame
// so that some cross its edges.
void BM_draw_circle(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), r = int(state.range(2));
  draw_env env(w, h);
  std::vector<int32_t> centres(CALLS * 2);
  std::mt19937 rng(9);
  for (int i = 0; i < CALLS; ++i) centres[2 * i] = int32_t(rng() % uint32_t(w)), centres[2 * i + 1] = int32_t(rng() % uint32_t(h));
  const uint8_t rgb[3] = {255, 255, 255};
  for (auto _ : state) {
    for (int i = 0; i < CALLS; ++i) gfx_circle(env.dst.data(), centres[2 * i], centres[2 * i + 1], r, rgb, uint8_t(i));
    benchmark::ClobberMemory();
  }
  state.counters["of_budget"] = benchmark::Counter(
      double(state.iterations()) * FRAME_BUDGET_S,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 anti-aliased lines of up to `reach` pixels in every direction, on
// one pixel path (1 SSE2, 2 AVX2).
void BM_draw_line_aa(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), reach = int(state.range(2));
  draw_env env(w, h);
  pix_path_set(uint8_t(state.range(3)));
  std::vector<int32_t> ends(CALLS * 4);
  std::mt19937 rng(3);
  for (int i = 0; i < CALLS; ++i) {
    const int32_t x = reach + int32_t(rng() % uint32_t(w - 2 * reach)), y = reach + int32_t(rng() % uint32_t(h - 2 * reach));
    const int32_t dx = int32_t(rng() % uint32_t(2 * reach + 1)) - reach, dy = int32_t(rng() % uint32_t(2 * reach + 1)) - reach;
    ends[4 * i] = x, ends[4 * i + 1] = y, ends[4 * i + 2] = x + dx, ends[4 * i + 3] = y + dy;
  }
  const uint8_t rgb[3] = {200, 100, 50};
  for (auto _ : state) {
    for (int i = 0; i < CALLS; ++i)
      gfx_line_aa(env.dst.data(), ends[4 * i], ends[4 * i + 1], ends[4 * i + 2], ends[4 * i + 3],
                  rgb, 200, 0);
    benchmark::ClobberMemory();
  }
  pix_kernels_reset();
  state.counters["of_budget"] = benchmark::Counter(
      double(state.iterations()) * FRAME_BUDGET_S,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 anti-aliased lines in runs of 48 joined ones (gfx_lines_aa, the
// first position skipped), each a wander of steps up to `reach` pixels like
// a sampled curve, some across the frame's edges; one pixel path.
void BM_draw_lines_aa(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), reach = int(state.range(2));
  constexpr int RUN = 48;
  draw_env env(w, h);
  pix_path_set(uint8_t(state.range(3)));
  std::vector<int32_t> ends(CALLS * 4);
  std::mt19937 rng(5);
  int32_t x = 0, y = 0;
  for (int i = 0; i < CALLS; ++i) {
    if (i % RUN == 0) x = int32_t(rng() % uint32_t(w)), y = int32_t(rng() % uint32_t(h));
    const int32_t x2 = x + int32_t(rng() % uint32_t(2 * reach + 1)) - reach;
    const int32_t y2 = y + int32_t(rng() % uint32_t(2 * reach + 1)) - reach;
    ends[4 * i] = x, ends[4 * i + 1] = y, ends[4 * i + 2] = x2, ends[4 * i + 3] = y2;
    x = x2, y = y2;
  }
  const uint8_t rgb[3] = {255, 255, 255};
  for (auto _ : state) {
    for (int i = 0; i < CALLS; i += RUN)
      gfx_lines_aa(env.dst.data(), &ends[4 * i], std::min(RUN, CALLS - i), rgb, 160, 1);
    benchmark::ClobberMemory();
  }
  pix_kernels_reset();
  state.counters["of_budget"] = benchmark::Counter(
      double(state.iterations()) * FRAME_BUDGET_S,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Joined anti-aliased lines (first position skipped) in calls of 48 as a
// sampled curve gives them. Rows 0..2 make every line one of twelve shapes:
// five of one position, seven of 2..14, xmajor and ymajor taking turns.
// mix 0: every line the 8-position xmajor shape; 1: the twelve in a fixed
// order, which a branch predictor learns; 2: the twelve drawn at random.
// Rows 1 and 2 draw the same positions and steps on average, so their
// difference is what an unforeseeable order of shapes costs. mix 3: a
// smooth curve whose samples lie 1 to 13 pixels apart and turn slowly, so
// that neighbouring lines are alike. items/s counts positions.
void BM_draw_lines_aa_mix(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), mix = int(state.range(2));
  constexpr int RUN = 48, LINES = 48 * 1000;
  constexpr int32_t shape_n[12] = {1, 1, 1, 1, 1, 2, 4, 6, 8, 10, 12, 14};
  draw_env env(w, h);
  std::vector<int32_t> ends(LINES * 4);
  std::mt19937 rng(7);
  int32_t x = 0, y = 0;
  double angle = 0;
  int64_t positions = 0;
  for (int i = 0; i < LINES; ++i) {
    const bool off = x < 100 || y < 100 || x >= w - 100 || y >= h - 100;
    if (i % RUN == 0 && (mix != 3 || i == 0 || off))
      x = 200 + int32_t(rng() % uint32_t(w - 400)), y = 200 + int32_t(rng() % uint32_t(h - 400));
    int32_t dx, dy;
    if (mix == 3) {
      const double speed = 7.0 + 6.0 * std::sin(i * 0.07);
      angle += 0.15 * (double(rng() % 1000u) / 1000.0 - 0.3);
      dx = int32_t(std::lround(speed * std::cos(angle))), dy = int32_t(std::lround(speed * std::sin(angle)));
    } else {
      const int shape = mix == 0 ? 8 : mix == 1 ? i % 12 : int(rng() % 12u);
      const int32_t n = shape_n[shape];
      const bool xmajor = mix == 0 || shape % 2 == 0;
      // Steps toward the frame's centre three times in four keep the curve
      // well inside the frame; the minor step is below n.
      const int32_t to_x = x < w / 2 ? n : -n, to_y = y < h / 2 ? n : -n;
      const int32_t away = rng() % 4 == 0 ? -1 : 1, minor = int32_t(rng() % uint32_t(2 * n - 1)) - (n - 1);
      dx = xmajor ? away * to_x : minor;
      dy = xmajor ? minor : away * to_y;
    }
    ends[4 * i] = x, ends[4 * i + 1] = y, ends[4 * i + 2] = x + dx, ends[4 * i + 3] = y + dy;
    x += dx, y += dy;
    positions += std::max(std::abs(dx), std::abs(dy));
  }
  const uint8_t rgb[3] = {255, 255, 255};
  for (auto _ : state) {
    for (int i = 0; i < LINES; i += RUN) gfx_lines_aa(env.dst.data(), &ends[4 * i], RUN, rgb, 160, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * positions);
}

// Glyph-sized blits: 8-bit add with a colour builds its tables per call.
void BM_draw_blit_8x8(benchmark::State& state) {
  draw_env env(1280, 720);
  std::vector<uint8_t> glyph(64, 200);
  picture g{PIC_8BIT, 8, 8, glyph.data(), nullptr, nullptr, 0};
  const uint8_t rgb[3] = {255, 200, 100};
  int32_t x = 0;
  for (auto _ : state) {
    gfx_blit8_add(env.dst.data(), x, 100, -1, -1, &g, 0, 0, 255, rgb);
    x = (x + 8) % 1272;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void frame_sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_draw_memcpy)->Apply(frame_sizes);
BENCHMARK(BM_draw_blit)->Apply(frame_sizes);
BENCHMARK(BM_draw_blit_alpha)
    ->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1280, 720, 2})
    ->Args({1920, 1080, 0})->Args({1920, 1080, 1})->Args({1920, 1080, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_blit_alpha_tiles)
    ->Args({1920, 1080, 8})->Args({1920, 1080, 12})->Args({1920, 1080, 16})->Args({1920, 1080, 24})
    ->Args({1920, 1080, 40})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_blit_add)->Apply(frame_sizes);
BENCHMARK(BM_draw_pixman_over)->Apply(frame_sizes);
BENCHMARK(BM_draw_pixman_add)->Apply(frame_sizes);
BENCHMARK(BM_draw_fill_triangle)
    ->Args({1280, 720, 3})->Args({1280, 720, 10})->Args({1920, 1080, 3})->Args({1920, 1080, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_fill_triangle_runs)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_fill_polygon)
    ->Args({1280, 720, 2, 255})->Args({1280, 720, 2, 160})->Args({1280, 720, 8, 255})
    ->Args({1280, 720, 8, 160})->Args({1920, 1080, 8, 160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_circle)
    ->Args({1920, 1080, 3})->Args({1920, 1080, 30})->Args({1920, 1080, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_line_aa)
    ->Args({1280, 720, 3, 1})->Args({1280, 720, 3, 2})->Args({1280, 720, 10, 1})->Args({1280, 720, 10, 2})
    ->Args({1280, 720, 100, 1})->Args({1280, 720, 100, 2})
    ->Args({1920, 1080, 10, 1})->Args({1920, 1080, 10, 2})->Args({1920, 1080, 100, 1})->Args({1920, 1080, 100, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_lines_aa)
    ->Args({1280, 720, 2, 1})->Args({1280, 720, 2, 2})->Args({1280, 720, 10, 1})->Args({1280, 720, 10, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_lines_aa_mix)
    ->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1280, 720, 2})->Args({1280, 720, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_draw_blit_8x8);

}  // namespace
