// The extra3d source: each scene over 2,000-face spheres (seven heads in
// scenes 1 and 4) at 1280 x 720 and 1920 x 1080, one deck; and the walks of
// a 20,000-face sphere. The "of_budget" counter is the time over a 16.7 ms
// frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/tables.h"
#include "mixer/modes/fader.h"
#include "sources/3d/extra3d/extra3d.h"
#include "sources/3d/sources.h"

namespace {

// Times the extra3d source through its message entry, and two of its helpers directly, on
// generated geometry. The code under test works on global state, so each benchmark calls prepare
// first to set the frame size, buffers and tables, and finish last to take them down again.
// Between the two it builds its input outside the timed loop, with a fixed random seed so that
// runs can be compared.
constexpr double FRAME_BUDGET_S = 0.0167;

// A sphere of radius r: 2 x slices x (stacks - 1) faces.
void sphere_fill(mesh_list* list, int32_t slices, int32_t stacks, float r) {
  // Two poles plus stacks - 1 rings of slices vertices: 40 slices and 26 stacks give 1,002
  // vertices and 2,000 faces.
  const int32_t v = 2 + slices * (stacks - 1), f = 2 * slices * (stacks - 1);
  list->objects = static_cast<mesh_object*>(std::calloc(1, sizeof(mesh_object)));
  list->object_count = 1;
  mesh_object* o = list->objects;
  r3d_object_alloc(o, v, f);
  auto put = [&](int32_t i, double x, double y, double z) {
    o->vertices[i].x = float(x), o->vertices[i].y = float(y), o->vertices[i].z = float(z);
    o->vertices[i].index = i;
  };
  put(0, 0, r, 0);
  for (int32_t i = 1; i < stacks; ++i)
    for (int32_t j = 0; j < slices; ++j) {
      const double t = M_PI * i / stacks, p = 2 * M_PI * j / slices;
      put(1 + (i - 1) * slices + j, r * std::sin(t) * std::cos(p), r * std::cos(t), r * std::sin(t) * std::sin(p));
    }
  put(v - 1, 0, -r, 0);
  // Ring 0 is the one next to the first pole. The modulo joins the last column to the first, so
  // callers may pass j + 1 without a check.
  auto at = [&](int32_t ring, int32_t j) { return o->vertices + 1 + ring * slices + j % slices; };
  int32_t n = 0;
  auto face = [&](mesh_vertex* a, mesh_vertex* b, mesh_vertex* c) {
    o->faces[n].a = a, o->faces[n].b = b, o->faces[n++].c = c;
  };
  // A fan at each pole and two faces a cell between the rings must add up to f, the allocated
  // count: 40 + 2 x 40 x 24 + 40 = 2,000.
  for (int32_t j = 0; j < slices; ++j) face(o->vertices, at(0, j), at(0, j + 1));
  for (int32_t i = 0; i + 1 < stacks - 1; ++i)
    for (int32_t j = 0; j < slices; ++j) {
      face(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      face(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  for (int32_t j = 0; j < slices; ++j) face(at(stacks - 2, j), o->vertices + v - 1, at(stacks - 2, j + 1));
  r3d_object_finish(o);
}

// Owns the pixels that gfx_frame and deck_frames_prev[0] point at, so it must stay alive and keep
// its size until finish has run.
struct bench_frames {
  std::vector<uint32_t> frame, down;
};

void prepare(int32_t w, int32_t h, bench_frames* f) {
  log_set_observer(nullptr);
  f->frame.assign(size_t(w) * (h + 1), 0);
  f->down.assign(size_t(w) * (h + 1), 0x406080);
  // The size is set before gfx_frames_alloc, which takes no arguments.
  gfx_frame_width = w;
  gfx_frame_height = h;
  gfx_frame = f->frame.data();
  gfx_frames_alloc();
  gfxlib_init();
  gfxlib_wait();  // the dot sprites are built before anything is timed
  r3d_init();
  deck_frames_prev[0] = f->down.data();
  extra3d_reset();
}

void finish() {
  extra3d_reset();
  r3d_reset();
  deck_frames_prev[0] = nullptr;
  gfx_frames_free();
  gfxlib_reset();
  gfx_frame = nullptr;
}

void BM_extra3d_scene(benchmark::State& state) {
  bench_frames frames;
  prepare(int32_t(state.range(1)), int32_t(state.range(2)), &frames);
  // The meshes go in after prepare, which resets the module, and before extra3d_build.
  for (mesh_list& m : extra3d.meshes) sphere_fill(&m, 40, 26, 3.0f);
  crt_srand(1);
  extra3d_build();
  rec_clock = 1000;
  source_call rec;
  src_extra3d(MSG_ATTACH, &rec);
  extra3d_state st = extra3d.templ;
  rec.state = &st;
  const std::string type = "type," + std::to_string(state.range(0));
  rec.line = type.c_str();
  src_extra3d(MSG_APPLY_LINE, &rec);
  // The figures walked into view; the head's sweep reached the back.
  for (int32_t i = 0; i < 4; ++i) st.depth[i] = 150.0f + 100.0f * float(i);
  uint32_t* out = frames.frame.data();
  rec.frame = &out;
  // With the attach at 1000 this renders 29 s into the show. The clock then stands still, so the
  // iterations share one moment.
  rec_clock = 30000;
  for (auto _ : state) {
    src_extra3d(MSG_RENDER, &rec);
    benchmark::ClobberMemory();
  }
  // Inverting the per-iteration rate gives time per iteration over the budget: 8.35 ms reads 0.5.
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  finish();
}

void BM_extra3d_walks(benchmark::State& state) {
  bench_frames frames;
  prepare(1280, 720, &frames);
  mesh_list big{};
  sphere_fill(&big, 100, 101, 3.0f);
  const mesh_object* o = &big.objects[0];
  // EXTRA3D_WALK entries for each of a face's three corners, 60,000 walks for 20,000 faces. It is
  // allocated once, outside the timing.
  std::vector<int32_t> table(size_t(o->face_count) * 3 * EXTRA3D_WALK);
  crt_srand(1);
  for (auto _ : state) {
    extra3d_build_walks(table.data(), o);
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = o->face_count;
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // This mesh is local and finish does not know it. The object's own arrays go before the calloc'd
  // record that holds them.
  r3d_object_release(&big.objects[0]);
  std::free(big.objects);
  finish();
}

// The subdivision alone: 1,000 faces of about 100 pixels (scene 0's head
// faces at 1280 x 720) filled as 128 pieces each.
void BM_extra3d_subdivide(benchmark::State& state) {
  bench_frames frames;
  prepare(1280, 720, &frames);
  std::vector<extra3d_corner> corners;
  crt_srand(3);
  for (int32_t i = 0; i < 1000; ++i) {
    // The first corner lies in 200..999 by 100..599 and the others at most 14 pixels away, so the
    // triangles stay inside 1280 x 720. Braced initialisers evaluate left to right, which fixes
    // the order of the crt_rand calls.
    const float x = float(200 + crt_rand() % 800), y = float(100 + crt_rand() % 500);
    corners.push_back({x, y, 32});
    corners.push_back({x + float(crt_rand() % 15), y + float(crt_rand() % 15), 128});
    corners.push_back({x + float(crt_rand() % 15) - 7.0f, y + 14.0f, 255});
  }
  const uint8_t base[3] = {200, 200, 200};
  for (auto _ : state) {
    for (size_t i = 0; i < corners.size(); i += 3)
      extra3d_tri_subdivide(frames.frame.data(), 0, corners[i], corners[i + 1], corners[i + 2], base, 0, 8);
    benchmark::ClobberMemory();
  }
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  finish();
}

// The arguments are scene, width and height. Two products keep each width with its own height: 16
// runs, where a single product would give 32 with mixed sizes.
BENCHMARK(BM_extra3d_scene)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1280}, {720}})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1920}, {1080}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_extra3d_subdivide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_extra3d_walks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
