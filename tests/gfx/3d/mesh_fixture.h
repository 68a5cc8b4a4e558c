#pragma once
// Meshes written by the tests themselves: ".3d" files and 3DS chunk trees
// built byte by byte, a data pack to hold them, a frame and textures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "gfx/3d/load3ds.h"
#include "gfx/3d/model.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"
#include "tests/gfx/support/scratch.h"
#include "tools/mkpack/pack_writer.h"

namespace mesh_fixture {

using bytes = std::vector<uint8_t>;

inline void put_u16(bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put_u32(bytes& b, uint32_t v) {
  put_u16(b, v & 0xFFFF);
  put_u16(b, v >> 16);
}
inline void put_f32(bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put_u32(b, v);
}

// ".3d" writer.
struct vertex3d {
  float x, y, z, u, v;
};
struct object3d {
  std::vector<vertex3d> vertices;
  std::vector<std::array<uint16_t, 3>> faces;
};

inline bytes write_3d_object(const object3d& o) {
  bytes b;
  put_u32(b, uint32_t(o.vertices.size()));
  put_u32(b, uint32_t(o.faces.size()));
  for (const vertex3d& v : o.vertices)
    for (float f : {v.x, v.y, v.z, v.u, v.v}) put_f32(b, f);
  for (const auto& f : o.faces) {
    for (uint16_t i : f) put_u16(b, i);
    put_u16(b, 0);
  }
  return b;
}

inline bytes write_3d(const std::vector<object3d>& objects) {
  bytes b;
  put_u32(b, uint32_t(objects.size()));
  for (const object3d& o : objects) {
    bytes ob = write_3d_object(o);
    b.insert(b.end(), ob.begin(), ob.end());
  }
  return b;
}

// A cube of side 2 * h about the origin in file axes (z up), 12 faces, each
// face's two triangles spanning the whole texture.
inline object3d cube3d(float h) {
  object3d o;
  const float s[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                         {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  const int quads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& q : quads) {
    const uint16_t base = uint16_t(o.vertices.size());
    for (int k = 0; k < 4; ++k) o.vertices.push_back({s[q[k]][0], s[q[k]][1], s[q[k]][2], uv[k][0], uv[k][1]});
    o.faces.push_back({base, uint16_t(base + 1), uint16_t(base + 2)});
    o.faces.push_back({base, uint16_t(base + 2), uint16_t(base + 3)});
  }
  return o;
}

// 3DS chunks: id, length (header included) and the given body.
inline bytes chunk(uint16_t id, const bytes& body) {
  bytes b;
  put_u16(b, id);
  put_u32(b, uint32_t(body.size() + 6));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
inline bytes operator+(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline bytes cat(std::initializer_list<bytes> parts) {
  bytes b;
  for (const bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// A u16 count and that many rows of floats.
template <size_t N>
inline bytes float_rows(uint16_t id, const std::vector<std::array<float, N>>& rows) {
  bytes b;
  put_u16(b, uint32_t(rows.size()));
  for (const auto& p : rows)
    for (float f : p) put_f32(b, f);
  return chunk(id, b);
}
inline bytes vertex_list(const std::vector<std::array<float, 3>>& v) { return float_rows(0x4110, v); }
inline bytes mapping_list(const std::vector<std::array<float, 2>>& m) { return float_rows(0x4140, m); }
inline bytes face_list(const std::vector<std::array<uint16_t, 3>>& f, const bytes& sub = {}) {
  bytes b;
  put_u16(b, uint32_t(f.size()));
  for (const auto& t : f) {
    for (uint16_t i : t) put_u16(b, i);
    put_u16(b, 0);
  }
  b.insert(b.end(), sub.begin(), sub.end());
  return chunk(0x4120, b);
}
// "Object Block" named name holding a "Tri-Mesh" with the given chunks.
inline bytes object_block(const std::string& name, const bytes& mesh) {
  bytes b(name.begin(), name.end());
  b.push_back(0);
  const bytes tri = chunk(0x4100, mesh);
  b.insert(b.end(), tri.begin(), tri.end());
  return chunk(0x4000, b);
}
// "Main" holding "Object Mesh" holding the given chunks.
inline bytes main_3ds(const bytes& objects) { return chunk(0x4D4D, chunk(0x3D3D, objects)); }

inline void write_pack(const std::vector<pack_item>& items) {
  bytes out;
  std::string error;
  ASSERT_TRUE(pack_build(items, &out, &error)) << error;
  scratch_dir::write("lumenvortex.dat", out);
  ASSERT_EQ(datapack_open(""), 0);
}

// A 32-bit texture whose texel (x, y) is 0x00XXYY00 plus a marker in the top
// byte, so every sampled texel names its own place.
struct texture {
  std::vector<uint32_t> px;
  picture pic{};
  texture(int32_t w, int32_t h) : px(size_t(w) * h) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = texel(x, y);
    pic.type = PIC_32BIT;
    pic.width = w;
    pic.height = h;
    pic.pixels = reinterpret_cast<uint8_t*>(px.data());
  }
  static uint32_t texel(int32_t x, int32_t y) { return 0x80000000u | uint32_t(x & 0xFFF) << 12 | uint32_t(y & 0xFFF); }
  static int32_t column_of(uint32_t t) { return int32_t(t >> 12 & 0xFFF); }
  static int32_t row_of(uint32_t t) { return int32_t(t & 0xFFF); }
};

// A mesh_list released when the test ends (the engine keeps its meshes for
// the whole run).
struct owned_list : mesh_list {
  owned_list() : mesh_list{} {}
  ~owned_list() {
    for (int32_t k = 0; k < object_count; ++k) r3d_object_release(&objects[k]);
    std::free(objects);
  }
  owned_list(const owned_list&) = delete;
  owned_list& operator=(const owned_list&) = delete;
};

// An object built in memory from object-space positions and faces, as the
// readers finish theirs.
struct owned_object : mesh_object {
  owned_object(const std::vector<std::array<float, 3>>& v, const std::vector<std::array<int, 3>>& f)
      : mesh_object{} {
    EXPECT_TRUE(r3d_object_alloc(this, int32_t(v.size()), int32_t(f.size())));
    for (size_t i = 0; i < v.size(); ++i) {
      vertices[i].x = v[i][0];
      vertices[i].y = v[i][1];
      vertices[i].z = v[i][2];
      vertices[i].level = 255;
      vertices[i].index = int32_t(i);
    }
    for (size_t j = 0; j < f.size(); ++j) {
      faces[j].a = &vertices[f[j][0]];
      faces[j].b = &vertices[f[j][1]];
      faces[j].c = &vertices[f[j][2]];
    }
    EXPECT_TRUE(r3d_object_finish(this));
  }
  ~owned_object() { r3d_object_release(this); }
  owned_object(const owned_object&) = delete;
  owned_object& operator=(const owned_object&) = delete;
};

inline std::vector<float> identity_matrix() {
  std::vector<float> m(16, 0.0f);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

inline mesh_vertex corner(int32_t sx, int32_t sy, float cz, float u, float v) {
  mesh_vertex m{};
  m.sx = sx;
  m.sy = sy;
  m.cz = cz;
  m.u = u;
  m.v = v;
  return m;
}

}  // namespace mesh_fixture

// Every test starts with a clean allocator, log, pack, renderer and reader,
// a 640 x 480 frame and a scratch working folder.
class mesh_test : public ::testing::Test {
 protected:
  void SetUp() override {
    core_services_reset();
    r3d_reset();
    chunk3ds_reset();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    frame.assign(size_t(640) * 480, 0);
  }
  void TearDown() override {
    r3d_reset();
    chunk3ds_reset();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    core_services_reset();
  }
  uint32_t at(int32_t x, int32_t y) const { return frame[size_t(y) * gfx_frame_width + x]; }
  std::vector<uint32_t> frame;
};
