// The maker-logo screen: one whole frame (message 2, then message 4, as the
// mixer frame sends them) at 1280 x 720 and 1920 x 1080 with a mesh of
// 2,048 faces, with its helper thread and without, and its passes alone at
// the same sizes as whole-frame passes (the frame itself does them row by
// row, fused, and only where a layer can be lit, so the groups no longer
// add up to it). "ms" is the fastest run, "budget" its share of a 60 Hz
// frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bench/sources/production/budget.h"
#include "core/base/alloc.h"
#include "core/base/bands.h"
#include "core/base/crt.h"
#include "gfx/3d/model.h"
#include "gfx/3d/render.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "mixer/modes/luma.h"
#include "posteffects/kernels/ring_blur.h"
#include "posteffects/kernels/tables.h"
#include "sources/production/sources.h"
#include "sources/production/tavrel.h"

namespace {

using prod_bench::timed;

// A sphere of 32 x 32 quads (2,048 faces) of radius 8, 300 units away.
void build_mesh() {
  constexpr int N = 32;
  mesh_list& list = tavrel.logo_mesh;
  list.object_count = 1;
  list.objects = static_cast<mesh_object*>(std::calloc(1, sizeof(mesh_object)));
  mesh_object* o = list.objects;
  r3d_object_alloc(o, (N + 1) * (N + 1), 2 * N * N);
  for (int i = 0; i <= N; ++i)
    for (int j = 0; j <= N; ++j) {
      mesh_vertex& v = o->vertices[i * (N + 1) + j];
      const double th = M_PI * i / N, ph = 2 * M_PI * j / N;
      v.x = float(8 * std::sin(th) * std::cos(ph));
      v.y = float(8 * std::sin(th) * std::sin(ph));
      v.z = float(8 * std::cos(th));
      v.u = float(j) / N;
      v.v = float(i) / N;
      v.level = 255;
      v.index = i * (N + 1) + j;
    }
  int f = 0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      mesh_vertex* a = &o->vertices[i * (N + 1) + j];
      mesh_vertex* b = a + 1;
      mesh_vertex* c = a + (N + 1);
      mesh_vertex* d = c + 1;
      o->faces[f].a = a, o->faces[f].b = b, o->faces[f++].c = d;
      o->faces[f].a = a, o->faces[f].b = d, o->faces[f++].c = c;
    }
  r3d_object_finish(o);
}

void setup(int32_t w, int32_t h) {
  tavrel_reset();
  gfx_frames_free();
  gfx_frame_width = w;
  gfx_frame_height = h;
  gfx_frames_alloc();
  gfx_frame = gfx_frame_main();
  gfx_row_table_init();
  bilinear_weights_init();
  r3d_reset();
  pix_kernels_init();
  crt_srand(1);
  build_mesh();
  picture& t = tavrel.logo_tex;
  gfx_picture_alloc32(&t, LOGO_TEX_WIDTH, 256);
  for (int32_t i = 0; i < LOGO_TEX_WIDTH * 256; ++i) reinterpret_cast<uint32_t*>(t.pixels)[i] = 0x00406080u + uint32_t(i & 0xFF);
  tavrel.logo_tex_base = t.pixels;
  tavrel.logo_tex_rows = 256;
  t.height = LOGO_TEX_WINDOW;
  ALLOC_MEM(&tavrel.logo_fire, w * h * 4, 1);
  ALLOC_MEM(&tavrel.logo_fire_edge, w * 2 * 4, 1);
  source_call rec;
  src_tavrel(MSG_ATTACH, &rec);
}

void logo_frame(benchmark::State& state, bool whole) {
  setup(int32_t(state.range(0)), int32_t(state.range(1)));
  row_bands.whole = whole;
  timed(state, [] {
    source_call rec;
    rec.time_step = 16;
    rec.frame = &gfx_frame2;
    src_tavrel(MSG_TIME_STEP, &rec);
    src_tavrel(MSG_RENDER, &rec);
  });
}
void BM_logo_frame(benchmark::State& state) { logo_frame(state, false); }
// The same frame with every pass whole on the calling thread.
void BM_logo_frame_one_thread(benchmark::State& state) { logo_frame(state, true); }

void BM_logo_fire_step(benchmark::State& state) {
  setup(int32_t(state.range(0)), int32_t(state.range(1)));
  if (state.range(2) == 0) pix_path_set(PIX_PATH_SCALAR);
  for (int32_t i = 0; i < gfx_frame_width * gfx_frame_height; ++i) tavrel.logo_fire[i] = uint32_t(i * 2654435761u);
  timed(state, [] { logo_fire_step(tavrel.logo_fire, gfx_frame_width, gfx_frame_height); });
  pix_kernels_init();
}

void BM_logo_glow(benchmark::State& state) {
  setup(int32_t(state.range(0)), int32_t(state.range(1)));
  // The glow's picture as a frame sees it: the logo, textured and as a
  // wireframe, on black (buf_a holds it after a frame).
  source_call rec;
  rec.time_step = 16;
  rec.frame = &gfx_frame2;
  src_tavrel(MSG_TIME_STEP, &rec);
  src_tavrel(MSG_RENDER, &rec);
  std::memcpy(gfx_frame2, *slot_frame(FRAME_ROLE_WORK, 0), size_t(gfx_frame_width) * gfx_frame_height * 4);
  timed(state, [] { luma_blur_apply(&gfx_frame2, 0, 0, 64); });
}

void BM_logo_wobble_text_upscale(benchmark::State& state) {
  setup(int32_t(state.range(0)), int32_t(state.range(1)));
  uint32_t* a = *slot_frame(FRAME_ROLE_WORK, 0);
  uint32_t* b = *slot_frame(FRAME_ROLE_AUX, 0);
  timed(state, [&] {
    logo_wobble(a, gfx_frame2, b, 400, std::min(640, gfx_frame_width), std::min(360, gfx_frame_height));
    logo_text_layer(a, logo_credits);
    logo_upscale(gfx_frame2, a);
  });
}

// The fire's walk (the dots in, the step, the streaks added twice) and the
// two mixes after the glow.
void BM_logo_fire_and_mixes(benchmark::State& state) {
  setup(int32_t(state.range(0)), int32_t(state.range(1)));
  uint32_t* a = *slot_frame(FRAME_ROLE_WORK, 0);
  uint32_t* b = *slot_frame(FRAME_ROLE_AUX, 0);
  timed(state, [&] {
    logo_fire_feed(tavrel.logo_fire, b, a, b, gfx_frame_width, gfx_frame_height);
    logo_mix_twice(b, b, gfx_frame2, gfx_frame2, int64_t(gfx_frame_width) * gfx_frame_height);
  });
}

void BM_logo_ramps_outline_cut(benchmark::State& state) {
  setup(int32_t(state.range(0)), int32_t(state.range(1)));
  uint32_t* a = *slot_frame(FRAME_ROLE_WORK, 0);
  uint32_t* b = *slot_frame(FRAME_ROLE_AUX, 0);
  timed(state, [&] {
    const int32_t half = gfx_frame_height / 2;
    pix_rows_ramp(a, gfx_frame2 + size_t(half - 1) * gfx_frame_width, half, 1);
    pix_rows_ramp(a + size_t(half) * gfx_frame_width, gfx_frame2 + size_t(half - 1) * gfx_frame_width, half, 2);
    luma_outline(b, a, 250, 0);
    lumacut_copy(b, a, 250);
  });
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_logo_frame)->Apply(sizes);
BENCHMARK(BM_logo_frame_one_thread)->Apply(sizes);
BENCHMARK(BM_logo_fire_step)
    ->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1920, 1080, 0})->Args({1920, 1080, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_logo_glow)->Apply(sizes);
BENCHMARK(BM_logo_wobble_text_upscale)->Apply(sizes);
BENCHMARK(BM_logo_fire_and_mixes)->Apply(sizes);
BENCHMARK(BM_logo_ramps_outline_cut)->Apply(sizes);

}  // namespace
