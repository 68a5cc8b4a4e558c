// The model viewer's frame at 1280 x 720 and 1920 x 1080, one deck, on a
// 71 x 71 grid mesh (5,041 vertices, 9,800 faces) bent into a bowl:
//   view3d_wire/W/H        the defaults: a white anti-aliased wireframe
//   view3d_tex_flat/W/H    textured with a picture and flat-shaded over it
//   view3d_dots/W/H        the wireframe and dot sprites
//   view3d_merge/W/H       both models with merge lines and merge dots
// The "of_budget" counter is the time over a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/startup/clock.h"
#include "gfx/3d/render.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "sources/3d/sources.h"
#include "sources/3d/view3d.h"

namespace {

constexpr double FRAME_BUDGET_S = 0.0167;
constexpr int GRID = 71;

// One object: GRID x GRID vertices 1.4 units apart, centred, the middle
// pushed back.
void grid_mesh(mesh_list* list) {
  list->objects = static_cast<mesh_object*>(std::calloc(1, sizeof(mesh_object)));
  list->object_count = 1;
  mesh_object* o = list->objects;
  const int32_t faces = 2 * (GRID - 1) * (GRID - 1);
  r3d_object_alloc(o, GRID * GRID, faces);
  for (int r = 0; r < GRID; ++r)
    for (int c = 0; c < GRID; ++c) {
      mesh_vertex& v = o->vertices[r * GRID + c];
      const float x = (c - GRID / 2) * 1.4f, y = (r - GRID / 2) * 1.4f;
      v.x = x, v.y = y, v.z = (x * x + y * y) / 200.0f;
      v.u = float(c) / (GRID - 1), v.v = float(r) / (GRID - 1);
      v.level = 255;
      v.index = r * GRID + c;
    }
  int32_t j = 0;
  for (int r = 0; r + 1 < GRID; ++r)
    for (int c = 0; c + 1 < GRID; ++c) {
      mesh_vertex* p = &o->vertices[r * GRID + c];
      o->faces[j].a = p, o->faces[j].b = p + 1, o->faces[j].c = p + GRID + 1, ++j;
      o->faces[j].a = p, o->faces[j].b = p + GRID + 1, o->faces[j].c = p + GRID, ++j;
    }
  r3d_object_finish(o);
}

struct view3d_env {
  std::vector<uint32_t> frame, tex_px;
  picture tex{};
  uint32_t* out = nullptr;
  view3d_env(int w, int h, std::initializer_list<const char*> lines)
      : frame(size_t(w) * (h + 1)), tex_px(256 * 256) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    gfx_frame = frame.data();
    gfx_frames_alloc();
    gfxlib_init();
    gfxlib_wait();  // the dot sprites are built before anything is timed
    for (size_t i = 0; i < tex_px.size(); ++i) tex_px[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    tex = {PIC_32BIT, 256, 256, reinterpret_cast<uint8_t*>(tex_px.data()), nullptr, nullptr, 0};
    imgcache_add(&tex, "tex", "other");
    ini_add_line("source_qd-3d");
    sources_init();
    for (int s = 0; s < VIEW3D_SLOTS; ++s)
      for (auto* table : {view3d.model_copy_first, view3d.model_copy_second, view3d.model_copy_work})
        grid_mesh(&table[0][s]);
    view3d.model_count = 1;
    for (int i = 0; source_rows[i].entry; ++i)
      if (!std::strcmp(source_rows[i].name, "qd-3d")) deck_slots[0].source = i;
    slot_attach(0);
    for (const char* l : {"pos_z,1500", "hor_e,5000"}) apply(l);
    for (const char* l : lines) apply(l);
    out = frame.data();
  }
  static void apply(const char* l) {
    source_call rec;
    rec.line = l;
    slot_call(0, MSG_APPLY_LINE, &rec);
  }
  ~view3d_env() {
    gfx_frames_free();
    imgcache_reset();
    view3d_reset();
    r3d_reset();
    gfxlib_reset();
    decks_reset();
    ini_reset();
    gfx_frame = nullptr;
  }
};

void run(benchmark::State& state, std::initializer_list<const char*> lines) {
  log_set_observer(nullptr);
  view3d_env env(int(state.range(0)), int(state.range(1)), lines);
  for (auto _ : state) {
    rec_clock += 16;
    render_deck(0, &env.out);
    benchmark::ClobberMemory();
  }
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_view3d_wire(benchmark::State& state) { run(state, {"rot_yadd,4000"}); }
void BM_view3d_tex_flat(benchmark::State& state) {
  run(state, {"rot_yadd,4000", "model_on,0", "model_tmap,1", "model_txt,tex", "model_flat,1", "model_flat_level,128"});
}
void BM_view3d_dots(benchmark::State& state) { run(state, {"rot_yadd,4000", "model_dots,1", "model_dots_alfa,64"}); }
void BM_view3d_merge(benchmark::State& state) {
  run(state, {"rot_yadd,4000", "model2_on,1", "pos_z2,1700", "merge_on,1", "merge_dots,1", "merge_line,-1"});
}

#define SIZES ->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_view3d_wire) SIZES;
BENCHMARK(BM_view3d_tex_flat) SIZES;
BENCHMARK(BM_view3d_dots) SIZES;
BENCHMARK(BM_view3d_merge) SIZES;

}  // namespace
