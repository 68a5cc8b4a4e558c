// The textured filler and the whole renderer path at 1280x720 and 1920x1080.
//   fill_large/<w>x<h>        pixels per second on one large triangle
//   fill_faces/<w>x<h>/<px>   faces per second for triangles of about px pixels
//   whole_path/<w>x<h>/<half> cull, transform, project, clip, sort and draw of a
//                             10,000-face textured grid fully in view (0) or half
//                             out of view (1); "budget" is the share of a
//                             16.7 ms frame one pass takes on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "gfx/3d/matrix.h"
#include "gfx/3d/model.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"

namespace {

constexpr double kFrameBudget = 1.0 / 60.0;

struct texture {
  std::vector<uint32_t> px;
  picture pic{};
  explicit texture(int32_t n) : px(size_t(n) * n) {
    std::mt19937 rng(7);
    for (auto& p : px) p = rng() & 0xFFFFFF;
    pic.type = PIC_32BIT;
    pic.width = pic.height = n;
    pic.pixels = reinterpret_cast<uint8_t*>(px.data());
  }
};

void set_frame(benchmark::State& state, std::vector<uint32_t>* frame) {
  gfx_frame_width = int32_t(state.range(0));
  gfx_frame_height = int32_t(state.range(1));
  frame->assign(size_t(gfx_frame_width) * gfx_frame_height, 0);
}

mesh_vertex corner(int32_t x, int32_t y, float z, float u, float v) {
  mesh_vertex m{};
  m.sx = x;
  m.sy = y;
  m.cz = z;
  m.u = u;
  m.v = v;
  return m;
}

void BM_fill_large(benchmark::State& state) {
  std::vector<uint32_t> frame;
  set_frame(state, &frame);
  texture tex(512);
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  mesh_vertex a = corner(0, 0, 1.0f, 0, 0), b = corner(w - 1, 0, 2.0f, 1, 0), c = corner(0, h - 1, 1.5f, 0, 1);
  mesh_face f{};
  f.a = &a;
  f.b = &b;
  f.c = &c;
  f.texture = &tex.pic;
  for (auto _ : state) {
    r3d_fill_triangle_tex(frame.data(), 0, &f, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h / 2);
  r3d_reset();
}

void BM_fill_faces(benchmark::State& state) {
  std::vector<uint32_t> frame;
  set_frame(state, &frame);
  texture tex(256);
  // A right triangle of legs s covers about s * s / 2 pixels.
  const int32_t s = int32_t(std::lround(std::sqrt(2.0 * double(state.range(2)))));
  std::mt19937 rng(3);
  std::vector<mesh_vertex> v;
  const int kFaces = 4096;
  for (int k = 0; k < kFaces; ++k) {
    const int32_t x = int32_t(rng() % uint32_t(gfx_frame_width - s)), y = int32_t(rng() % uint32_t(gfx_frame_height - s));
    v.push_back(corner(x, y, 1.0f, 0.1f, 0.1f));
    v.push_back(corner(x + s, y, 1.2f, 0.9f, 0.1f));
    v.push_back(corner(x, y + s, 1.1f, 0.1f, 0.9f));
  }
  std::vector<mesh_face> faces(kFaces);
  for (int k = 0; k < kFaces; ++k) {
    faces[k].a = &v[3 * k];
    faces[k].b = &v[3 * k + 1];
    faces[k].c = &v[3 * k + 2];
    faces[k].texture = &tex.pic;
  }
  for (auto _ : state) {
    for (const mesh_face& f : faces) r3d_fill_triangle_tex(frame.data(), 0, &f, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFaces);
  r3d_reset();
}

// A grid of 50 x 100 quads (10,000 faces) in the plane z = 0, facing the
// camera, about a quarter of a 1280x720 frame at distance 2000.
mesh_object grid_object() {
  const int nx = 100, ny = 50;
  const float width = 312.0f, height = 176.0f;
  mesh_object o{};
  r3d_object_alloc(&o, (nx + 1) * (ny + 1), 2 * nx * ny);
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      mesh_vertex& v = o.vertices[j * (nx + 1) + i];
      v.x = width * (float(i) / nx - 0.5f);
      v.y = height * (float(j) / ny - 0.5f);
      v.u = float(i) / nx;
      v.v = float(j) / ny;
      v.level = 255;
      v.index = j * (nx + 1) + i;
    }
  int f = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      mesh_vertex* p = &o.vertices[j * (nx + 1) + i];
      mesh_vertex* q = p + nx + 1;
      o.faces[f].a = p;
      o.faces[f].b = p + 1;
      o.faces[f++].c = q;
      o.faces[f].a = p + 1;
      o.faces[f].b = q + 1;
      o.faces[f++].c = q;
    }
  r3d_object_finish(&o);
  return o;
}

void textured(uint32_t* frame, int32_t slot, mesh_face* face) { r3d_fill_triangle_tex(frame, slot, face, 0); }

void BM_whole_path(benchmark::State& state) {
  std::vector<uint32_t> frame;
  set_frame(state, &frame);
  texture tex(256);
  mesh_object o = grid_object();
  r3d_set_texture(&o, &tex.pic);
  r3d_set_near(0, 100);
  r3d_set_far(0, 5000);
  r3d_set_face_drawer(0, textured);
  mat4_identity(o.matrix);
  // Half out of view: the grid's centre on the frame's right edge.
  const float shift = state.range(2) ? float(gfx_frame_width) * 0.5f * 2000.0f / R3D_FOCAL : 0.0f;
  mat4_translate(o.matrix, shift, 0, 2000);
  mat4_rotate_x(o.matrix, 0.2f);
  float cam[16];
  mat4_identity(cam);
  for (auto _ : state) {
    r3d_cull(0, &o, cam);
    r3d_transform_visible(&o, cam);
    r3d_project_visible(&o);
    r3d_draw_object(frame.data(), 0, &o, 0, 0);
    benchmark::ClobberMemory();
  }
  state.counters["budget"] =
      benchmark::Counter(double(state.iterations()) * kFrameBudget, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["clipped"] = o.clip_face_count;
  state.SetItemsProcessed(int64_t(state.iterations()) * o.face_count);
  r3d_object_release(&o);
  r3d_reset();
}

}  // namespace

BENCHMARK(BM_fill_large)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(BM_fill_faces)->Args({1280, 720, 8})->Args({1280, 720, 64})->Args({1920, 1080, 8})->Args({1920, 1080, 64});
BENCHMARK(BM_whole_path)->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1920, 1080, 0})->Args({1920, 1080, 1});
