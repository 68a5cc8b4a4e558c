// The izocube and gridconnect sources at 1280 x 720 and 1920 x 1080, one
// deck, through their entries:
//   izocube/W/H            the default 999 boxes with their colours set
//   gridconnect_loops/W/H/D  loops through the six placements of a flat
//                          32 x 32 grid (1,024 vertices) with the camera at
//                          distance D: -150 (the default, close in front of
//                          the cube) and -1000 (far enough back for the whole
//                          cube to turn in view)
// The "of_budget" counter is the time over a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/base/log.h"
#include "core/startup/clock.h"
#include "gfx/3d/render.h"
#include "gfx/frames.h"
#include "gfx/tables.h"
#include "sources/3d/gridconnect/gridconnect.h"
#include "sources/3d/izocube/izocube.h"
#include "sources/3d/sources.h"

namespace {

constexpr double FRAME_BUDGET_S = 0.0167;
constexpr int32_t GRID_SIDE = 32;

struct frame_env {
  std::vector<uint32_t> frame;
  uint32_t* out = nullptr;
  frame_env(int32_t w, int32_t h) : frame(size_t(w) * (h + 1)) {
    log_set_observer(nullptr);
    gfx_frame_width = w;
    gfx_frame_height = h;
    gfx_frame = frame.data();
    gfx_frames_alloc();
    gfxlib_init();
    gfxlib_wait();  // the dot sprites are built before anything is timed
    out = frame.data();
  }
  ~frame_env() {
    gfx_frames_free();
    gfxlib_reset();
    gfx_frame = nullptr;
  }
};

void budget(benchmark::State& state) {
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_izocube(benchmark::State& state) {
  frame_env env(int32_t(state.range(0)), int32_t(state.range(1)));
  izocube_reset();
  source_call rec;
  src_izocube(MSG_ATTACH, &rec);
  izocube_state st = izocube.templ;
  st.col1[0] = 220, st.col1[1] = 80, st.col1[2] = 40;
  st.col2[0] = 40, st.col2[1] = 160, st.col2[2] = 80;
  st.col3[0] = 60, st.col3[1] = 90, st.col3[2] = 230;
  st.col4[0] = st.col4[1] = st.col4[2] = 16;
  rec.state = &st;
  rec.frame = &env.out;
  rec_clock = 1000;
  for (auto _ : state) {
    rec_clock += 16;
    src_izocube(MSG_RENDER, &rec);
    benchmark::ClobberMemory();
  }
  budget(state);
  izocube_reset();
}

// A flat grid in the mesh's x-z plane spanning -100..100, two faces a cell.
void grid_fill(mesh_list* list) {
  constexpr int32_t V = GRID_SIDE * GRID_SIDE, F = 2 * (GRID_SIDE - 1) * (GRID_SIDE - 1);
  list->objects = static_cast<mesh_object*>(std::calloc(1, sizeof(mesh_object)));
  list->object_count = 1;
  mesh_object* o = list->objects;
  r3d_object_alloc(o, V, F);
  for (int32_t i = 0; i < V; ++i) {
    mesh_vertex& v = o->vertices[i];
    v.x = -100.0f + 200.0f * float(i % GRID_SIDE) / (GRID_SIDE - 1);
    v.z = -100.0f + 200.0f * float(i / GRID_SIDE) / (GRID_SIDE - 1);
    v.level = 255;
    v.index = i;
  }
  int32_t f = 0;
  for (int32_t r = 0; r + 1 < GRID_SIDE; ++r)
    for (int32_t c = 0; c + 1 < GRID_SIDE; ++c) {
      mesh_vertex* p = o->vertices + r * GRID_SIDE + c;
      o->faces[f].a = p, o->faces[f].b = p + 1, o->faces[f++].c = p + GRID_SIDE + 1;
      o->faces[f].a = p, o->faces[f].b = p + GRID_SIDE + 1, o->faces[f++].c = p + GRID_SIDE;
    }
  r3d_object_finish(o);
}

void BM_gridconnect_loops(benchmark::State& state) {
  frame_env env(int32_t(state.range(0)), int32_t(state.range(1)));
  gridconnect_reset();
  r3d_init();
  grid_fill(&gridconnect.mesh);
  for (auto& points : gridconnect.grid_points) points.assign(GRID_SIDE * GRID_SIDE, gridconnect_point{0.0f, 0.0f});
  source_call rec;
  src_gridconnect(MSG_ATTACH, &rec);
  gridconnect_state st = gridconnect.templ;
  st.type = 1;
  st.distance = int32_t(state.range(2));
  rec.state = &st;
  rec.frame = &env.out;
  rec.slot = 0;
  rec_clock = 1000;
  for (auto _ : state) {
    rec_clock += 16;
    src_gridconnect(MSG_RENDER, &rec);
    benchmark::ClobberMemory();
  }
  budget(state);
  gridconnect_reset();
  r3d_reset();
}

#define SIZES ->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_izocube) SIZES;
BENCHMARK(BM_gridconnect_loops)
    ->ArgsProduct({{1280}, {720}, {-150, -1000}})
    ->ArgsProduct({{1920}, {1080}, {-150, -1000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
