#pragma once
// Shared by the extra3d tests: the picture-source fixture with the module
// reset around each test, meshes written as 3DS bytes into the pack (a
// tetrahedron, spheres, a mesh with a face on one vertex, one with a
// zero-area face), a deck state driven straight through the entry
// function, and hand-made faces for the drawers.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "gfx/3d/render.h"
#include "gfx/raster/kernels.h"
#include "mixer/mixer.h"
#include "sources/3d/extra3d/extra3d.h"
#include "sources/3d/sources.h"
#include "tests/gfx/3d/mesh_fixture.h"
#include "tests/sources/picture/source_fixture.h"

namespace extra3d_test {

using mesh_fixture::bytes;
using vertices = std::vector<std::array<float, 3>>;
using faces = std::vector<std::array<uint16_t, 3>>;

inline bytes mesh_3ds(const vertices& v, const faces& f) {
  using mesh_fixture::operator+;
  return mesh_fixture::main_3ds(mesh_fixture::object_block("m", mesh_fixture::vertex_list(v) + mesh_fixture::face_list(f)));
}

inline bytes tetrahedron_3ds() {
  return mesh_3ds({{0, 0, 1}, {0.94f, 0, -0.33f}, {-0.47f, 0.82f, -0.33f}, {-0.47f, -0.82f, -0.33f}},
                  {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
}

// A sphere of radius r: 2 x slices x (stacks - 1) faces (10, 11: 200 faces;
// 40, 26: 2,000).
inline bytes sphere_3ds(int slices, int stacks, float r = 1.0f) {
  vertices v{{0, 0, r}};
  for (int i = 1; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      const double t = M_PI * i / stacks, p = 2 * M_PI * j / slices;
      v.push_back({float(r * std::sin(t) * std::cos(p)), float(r * std::sin(t) * std::sin(p)), float(r * std::cos(t))});
    }
  v.push_back({0, 0, -r});
  const int last = int(v.size()) - 1;
  auto at = [&](int ring, int j) { return uint16_t(1 + ring * slices + (j % slices)); };
  faces f;
  for (int j = 0; j < slices; ++j) f.push_back({0, at(0, j), at(0, j + 1)});
  for (int i = 0; i + 1 < stacks - 1; ++i)
    for (int j = 0; j < slices; ++j) {
      f.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      f.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  for (int j = 0; j < slices; ++j) f.push_back({at(stacks - 2, j), uint16_t(last), at(stacks - 2, j + 1)});
  return mesh_3ds(v, f);
}

// The tetrahedron with a fifth face whose three corners are vertex 4, a
// vertex no other face holds.
inline bytes one_vertex_face_3ds() {
  return mesh_3ds({{0, 0, 1}, {0.94f, 0, -0.33f}, {-0.47f, 0.82f, -0.33f}, {-0.47f, -0.82f, -0.33f}, {0, 0, 0}},
                  {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}, {4, 4, 4}});
}

// The tetrahedron with a zero-area face on three of its own vertices in a
// line, whose normal is not finite.
inline bytes flat_face_3ds() {
  return mesh_3ds({{0, 0, 1}, {0.94f, 0, -0.33f}, {-0.47f, 0.82f, -0.33f}, {-0.47f, -0.82f, -0.33f}, {0, 0, 0.5f}},
                  {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}, {0, 4, 4}});
}

class Extra3dTest : public src_test::SourceTest {
 public:
  void SetUp() override {
    start(160, 120);
    extra3d_reset();
    r3d_init();
  }
  void TearDown() override {
    extra3d_reset();
    pix_kernels_reset();
    r3d_reset();
    SourceTest::TearDown();
  }

  void mesh(int32_t m, const bytes& b) { items.push_back({extra3d_mesh_files[m], b, PACK_FORM_PLAIN}); }
  void all_meshes(const bytes& b) {
    for (int32_t m = 0; m < EXTRA3D_MESHES; ++m) mesh(m, b);
  }
  // The pack as it stands, then message 0 with the generator seeded.
  void load_source(uint32_t seed = 7) {
    open_pack();
    crt_srand(seed);
    const source_call rec = call(src_extra3d, MSG_LOAD);
    EXPECT_EQ(rec.default_state, &extra3d.templ);
    EXPECT_EQ(rec.state_size, sizeof(extra3d_state));
  }

  void attach_at(int32_t clock) {
    rec_clock_store(clock);
    call(src_extra3d, MSG_ATTACH);
    st = extra3d.templ;
  }
  void line(const std::string& l) {
    source_call rec;
    rec.state = &st;
    rec.line = l.c_str();
    src_extra3d(MSG_APPLY_LINE, &rec);
  }
  void tick(uint8_t ms) {
    source_call rec;
    rec.state = &st;
    rec.time_step = ms;
    src_extra3d(MSG_TIME_STEP, &rec);
  }
  // The state rendered into deck slot's output at the clock.
  std::vector<uint32_t> frame_at(int32_t clock, uint8_t slot = 0) {
    rec_clock_store(clock);
    source_call rec;
    rec.state = &st;
    rec.slot = slot;
    rec.frame = &out_ptr[slot];
    src_extra3d(MSG_RENDER, &rec);
    return frame(slot);
  }
  std::vector<uint32_t> frame(int d = 0) const {
    return {out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height};
  }
  static int lit(const std::vector<uint32_t>& f) {
    int n = 0;
    for (uint32_t p : f) n += (p & 0xFFFFFF) != 0;
    return n;
  }
  extra3d_state st{};
};

// A frame-sized buffer for the drawers, all zero.
struct canvas {
  std::vector<uint32_t> px;
  canvas() : px(size_t(gfx_frame_width) * (gfx_frame_height + 1), 0) {}
  uint32_t* data() { return px.data(); }
  bool operator==(const canvas& o) const { return px == o.px; }
  int lit() const {
    int n = 0;
    for (uint32_t p : px) n += (p & 0xFFFFFF) != 0;
    return n;
  }
};

// A face of three camera-space corners projected as the renderer does, its
// normal in camera space (object coordinates too).
struct test_face {
  mesh_vertex v[4]{};
  mesh_face face{};
  test_face(extra3d_point a, extra3d_point b, extra3d_point c, extra3d_point n, int32_t index = 0) {
    const extra3d_point p[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      v[k].cx = p[k].x, v[k].cy = p[k].y, v[k].cz = p[k].z;
      v[k].x = p[k].x, v[k].y = p[k].y, v[k].z = p[k].z;
      r3d_project_vertex(&v[k]);
    }
    v[3].kind = 1;
    v[3].x = v[3].cx = n.x, v[3].y = v[3].cy = n.y, v[3].z = v[3].cz = n.z;
    face.a = &v[0], face.b = &v[1], face.c = &v[2], face.normal = &v[3];
    face.index = index;
  }
};

// A triangle about the middle of the frame at depth z, facing the viewer.
inline test_face middle_face(float z = 200.0f, int32_t index = 0, extra3d_point n = {0, 0, -1}) {
  const float s = z / 4096.0f;
  return test_face({-30 * s, -20 * s, z}, {0, 30 * s, z}, {30 * s, -20 * s, z}, n, index);
}

}  // namespace extra3d_test
