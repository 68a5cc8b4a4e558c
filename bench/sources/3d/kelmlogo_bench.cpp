// The kelmlogo source: the render settled (6 s after the attach, after its
// first settled frame) and in mid-flight (2.5 s) over a mask inside
// everywhere, at 1280 x 720 and 1920 x 1080, one deck; and the load's own work (packing, particles and
// walks over a 4,096-face mesh) at 1280 x 720. The "of_budget" counter is
// the time over a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/base/log.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "sources/3d/kelmlogo/kelmlogo.h"
#include "sources/3d/sources.h"

namespace {

constexpr double FRAME_BUDGET_S = 0.0167;

// Frame-sized 32-bit pictures owned by the module (kelmlogo_reset frees them).
void picture_fill(picture* pic, uint32_t (*px)(int32_t x, int32_t y)) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  auto* p = static_cast<uint32_t*>(std::malloc(size_t(w) * h * 4));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p[size_t(y) * w + x] = px(x, y);
  *pic = {PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(p), nullptr, nullptr, 0};
}

// A grid of 64 x 32 quads, two faces each.
void mesh_fill(mesh_list* list) {
  constexpr int32_t COLS = 64, ROWS = 32, V = (COLS + 1) * (ROWS + 1), F = COLS * ROWS * 2;
  list->objects = static_cast<mesh_object*>(std::calloc(1, sizeof(mesh_object)));
  list->object_count = 1;
  mesh_object* o = list->objects;
  r3d_object_alloc(o, V, F);
  for (int32_t i = 0; i < V; ++i) {
    o->vertices[i].x = float(i % (COLS + 1));
    o->vertices[i].y = float(i / (COLS + 1));
    o->vertices[i].index = i;
  }
  int32_t f = 0;
  for (int32_t r = 0; r < ROWS; ++r)
    for (int32_t c = 0; c < COLS; ++c) {
      mesh_vertex* v = o->vertices + r * (COLS + 1) + c;
      o->faces[f].a = v, o->faces[f].b = v + 1, o->faces[f++].c = v + COLS + 1;
      o->faces[f].a = v + 1, o->faces[f].b = v + COLS + 2, o->faces[f++].c = v + COLS + 1;
    }
  r3d_object_finish(o);
}

void prepare(int32_t w, int32_t h, std::vector<uint32_t>* frame) {
  log_set_observer(nullptr);
  frame->assign(size_t(w) * (h + 1), 0);
  gfx_frame_width = w;
  gfx_frame_height = h;
  gfx_frame = frame->data();
  gfx_frames_alloc();
  gfxlib_init();
  gfxlib_wait();  // the dot sprites are built before anything is timed
  kelmlogo_reset();
  picture_fill(&kelmlogo.pic_mask, [](int32_t, int32_t) { return KELMLOGO_INSIDE; });
  picture_fill(&kelmlogo.pic_colour, [](int32_t x, int32_t y) { return uint32_t(x * 3 + y * 5) & 0xFFFFFFu; });
  mesh_fill(&kelmlogo.mesh_logo);
}

void finish() {
  kelmlogo_reset();
  gfx_frames_free();
  gfxlib_reset();
  gfx_frame = nullptr;
}

void BM_kelmlogo_render(benchmark::State& state) {
  std::vector<uint32_t> frame;
  prepare(int32_t(state.range(1)), int32_t(state.range(2)), &frame);
  kelmlogo_build();
  rec_clock = 1000;
  source_call rec;
  src_kelmlogo(MSG_ATTACH, &rec);
  kelmlogo_state st = kelmlogo.templ;
  uint32_t* out = frame.data();
  rec.state = &st;
  rec.frame = &out;
  rec_clock = 1000 + int32_t(state.range(0));
  src_kelmlogo(MSG_RENDER, &rec);  // the settled mosaic is drawn once, at its first frame
  for (auto _ : state) {
    src_kelmlogo(MSG_RENDER, &rec);
    benchmark::ClobberMemory();
  }
  state.counters["discs"] = kelmlogo.disc_count;
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  finish();
}

void BM_kelmlogo_load(benchmark::State& state) {
  std::vector<uint32_t> frame;
  prepare(1280, 720, &frame);
  for (auto _ : state) {
    kelmlogo.disc_count = kelmlogo_pack_discs(&kelmlogo.pic_mask, &kelmlogo.pic_colour, kelmlogo.discs, KELMLOGO_DISCS);
    std::vector<kelmlogo_particle> parts(size_t(kelmlogo.disc_count));
    kelmlogo_make_particles(parts.data(), kelmlogo.discs, kelmlogo.disc_count);
    const mesh_object* o = &kelmlogo.mesh_logo.objects[0];
    std::vector<int32_t> walks(size_t(kelmlogo_walk_room(o->face_count, KELMLOGO_WALK)));
    benchmark::DoNotOptimize(kelmlogo_mesh_walks(walks.data(), o, 4, 3, KELMLOGO_WALK));
    benchmark::ClobberMemory();
  }
  state.counters["discs"] = kelmlogo.disc_count;
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  finish();
}

BENCHMARK(BM_kelmlogo_render)
    ->ArgsProduct({{6000, 2500}, {1280}, {720}})
    ->ArgsProduct({{6000, 2500}, {1920}, {1080}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kelmlogo_load)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
