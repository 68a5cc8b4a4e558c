// Triangle fillers on several render threads at once, each with its own slot
// and frame, give the frames one thread gives.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gfx/picture.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "gfx/tables.h"

namespace {

// Each face points into v's heap storage. Moving the set keeps those pointers good, but a copy's
// faces would still point at the original's vertices.
struct corner_set {
  std::vector<mesh_vertex> v;
  std::vector<mesh_face> f;
};

// Triangles of every size and place, some reaching outside the frame.
corner_set make_faces(uint32_t seed, int n) {
  corner_set s;
  // Both vectors get their final size before any address is taken, since growing v later would
  // leave the faces dangling.
  s.v.resize(size_t(n) * 3);
  s.f.resize(size_t(n));
  for (auto& vx : s.v) {
    seed = seed * 1664525u + 1013904223u;
    // Columns run from -100 to 299 and rows from -80 to 219, around a frame of 200 by 150.
    vx.sx = int32_t((seed >> 8) % 400) - 100;
    seed = seed * 1664525u + 1013904223u;
    vx.sy = int32_t((seed >> 8) % 300) - 80;
  }
  for (int i = 0; i < n; ++i) {
    s.f[i].a = &s.v[3 * i];
    s.f[i].b = &s.v[3 * i + 1];
    s.f[i].c = &s.v[3 * i + 2];
  }
  return s;
}

void draw_all(uint32_t* frame, int32_t slot, const corner_set& s, const std::vector<uint32_t>& src) {
  for (size_t i = 0; i < s.f.size(); ++i) {
    const uint8_t rgb[3] = {uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29)};
    // Blend and multiply depend on what is already in the frame, so face order matters. The casts
    // wrap: face 257 blends with alpha 1.
    switch (i % 4) {
      case 0: gfx_fill_triangle(frame, slot, &s.f[i], rgb); break;
      case 1: gfx_fill_triangle_blend(frame, slot, &s.f[i], rgb, uint8_t(i)); break;
      case 2: gfx_fill_triangle_mix(frame, slot, &s.f[i], src.data(), uint8_t(i * 3)); break;
      default: gfx_fill_triangle_multiply(frame, slot, &s.f[i], rgb); break;
    }
  }
}

TEST(FillConcurrent, FourSlotsOnFourThreadsMatchOneThread) {
  std::vector<uint8_t> table(384 * 256);
  // Row r, column c holds (31c + r) mod 256, so row 2, column 10 is 312 - 256 = 56.
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 31 + (i >> 8));
  gfx_mul_table = table.data();
  gfx_frame_width = 200;
  gfx_frame_height = 150;
  gfx_row_table_init();
  const size_t pixels = 200 * 150;
  std::vector<uint32_t> src(pixels, 0x00406080);

  std::vector<corner_set> sets;
  for (int t = 0; t < 4; ++t) sets.push_back(make_faces(uint32_t(t + 1), 300));
  std::vector<std::vector<uint32_t>> single(4, std::vector<uint32_t>(pixels));
  for (int t = 0; t < 4; ++t) draw_all(single[t].data(), t, sets[t], src);

  std::vector<std::vector<uint32_t>> threaded(4, std::vector<uint32_t>(pixels));
  std::vector<std::thread> threads;
  // t is captured by value because the loop changes it while threads run; the rest outlives the
  // joins.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] { draw_all(threaded[t].data(), t, sets[t], src); });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(threaded[t], single[t]) << "slot " << t;

  // The table is local to this test, so the global must not keep pointing at it.
  gfx_mul_table = nullptr;
  gfx_frame_width = 640;
  gfx_frame_height = 480;
}

}  // namespace
