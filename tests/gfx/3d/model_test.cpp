// The mesh model and the ".3d" reader, with files written by the test.
#include "gfx/3d/model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>
#include <string>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "tests/gfx/3d/mesh_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace mesh_fixture;
using Mesh3d = mesh_test;

// One triangle plus a spare vertex, with the texture coordinates and axes the
// reader folds and swaps.
object3d tri() {
  object3d o;
  // The coordinates cover each case of the fold: -0.25 becomes 0.25, 1.5 is cut to 1, -1.0 becomes
  // 1, and 0.5 passes unchanged.
  o.vertices = {{1, 2, 3, -0.25f, 0.5f}, {4, 2, 3, 0.5f, 1.5f}, {1, 5, 3, 1.5f, -1.0f}, {0, 0, 0, 0, 0}};
  // Vertex 0 is corner a of the first face and corner b of the second, which gives the
  // vertex-to-face list test a vertex with two entries.
  o.faces = {{0, 1, 2}, {3, 0, 1}};
  return o;
}

TEST_F(Mesh3d, LoadsObjectsInFileOrder) {
  scratch_dir dir("mesh3d_load");
  // The entry is stored in lower case and asked for in mixed case, so the pack lookup has to
  // ignore case, while the list keeps the name as asked. write_pack also opens the pack, so it
  // comes before the load.
  write_pack({{"m\\two.3d", write_3d({tri(), cube3d(1)}), PACK_FORM_PACKED}});
  owned_list list;
  ASSERT_EQ(load_mesh3d("M\\Two.3d", &list), 1);
  EXPECT_STREQ(list.name, "M\\Two.3d");
  ASSERT_EQ(list.object_count, 2);
  const mesh_object& o = list.objects[0];
  // The four file vertices are followed by one normal for each of the two faces.
  EXPECT_EQ(o.vertex_count, 4 + 2);
  EXPECT_EQ(o.face_count, 2);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(o.matrix[i], i % 5 == 0 ? 1.0f : 0.0f);
  const mesh_vertex& v = o.vertices[0];
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 3.0f);
  EXPECT_EQ(v.z, 2.0f);
  EXPECT_EQ(v.level, 255);
  EXPECT_EQ(v.kind, 0);
  EXPECT_EQ(o.vertices[3].index, 3);
  // These are the folded u and v of the first three vertices in tri(); the fourth has zeros and is
  // left out.
  const float u[3] = {0.25f, 0.5f, 1.0f}, w[3] = {0.5f, 1.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o.vertices[i].u, u[i]) << i;
    EXPECT_EQ(o.vertices[i].v, w[i]) << i;
  }
  for (int j = 0; j < 2; ++j) {
    const mesh_face& f = o.faces[j];
    EXPECT_EQ(f.index, j);
    // The normal of face j sits right after the file vertices, at slot 4 + j, and kind 1 marks it
    // as a normal and not a corner.
    EXPECT_EQ(f.normal, &o.vertices[4 + j]);
    EXPECT_EQ(f.normal->kind, 1);
    EXPECT_NEAR(std::hypot(f.normal->x, f.normal->y, f.normal->z), 1.0f, 1e-6f);
  }
  EXPECT_EQ(o.faces[1].a, &o.vertices[3]);
  // Face 0 lies in the plane y = 3 (file z): its normal is along y.
  EXPECT_NEAR(std::fabs(o.faces[0].normal->y), 1.0f, 1e-6f);
  // Lists sized to what they can hold.
  EXPECT_EQ(o.visible_vertex_room, 4 + 2 * 2);
  EXPECT_EQ(o.face_list_room, 2);
  // cube3d gives each of its 6 sides its own 4 vertices, so there are 24, plus 12 face normals.
  EXPECT_EQ(list.objects[1].vertex_count, 24 + 12);
}

TEST_F(Mesh3d, EmptyFileAndMissingEntry) {
  scratch_dir dir("mesh3d_empty");
  write_pack({{"zero.3d", write_3d({}), PACK_FORM_PACKED}});
  owned_list list;
  // The count is preset to 9 so that the two outcomes can be told apart: an empty file succeeds
  // and writes 0, while a missing one returns 0 and leaves the 9 in place.
  list.object_count = 9;
  EXPECT_EQ(load_mesh3d("zero.3d", &list), 1);
  EXPECT_EQ(list.object_count, 0);

  log_capture cap;
  list.object_count = 9;
  EXPECT_EQ(load_mesh3d("absent.3d", &list), 0);
  EXPECT_STREQ(list.name, "absent.3d");
  EXPECT_EQ(list.object_count, 9);
  // This has to be reset before the list goes out of scope, or its destructor would release nine
  // objects that do not exist.
  list.object_count = 0;
  EXPECT_TRUE(cap.has("3D model fileread error absent.3d"));
}

TEST_F(Mesh3d, RefusesFilesThatDoNotHoldTheirCounts) {
  scratch_dir dir("mesh3d_bad");
  const bytes good = write_3d({tri()});
  // The counts are patched in place, low byte first: objects at byte 0, then the first object's
  // vertices at 4 and faces at 8.
  auto with_i32 = [&](size_t at, uint32_t v) {
    bytes b = good;
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
    return b;
  };
  // The faces begin at 92: 4 bytes of object count, 8 of vertex and face counts, and four vertices
  // of 20 bytes. Byte 94 is then the low half of face 0's second corner, and the 4 written there
  // is one past the last file vertex, though the array would have a normal in that slot.
  const size_t faces_at = 4 + 8 + 20 * 4;
  // Each row breaks one promise of the file: too few bytes for a count, a negative count, or a
  // corner index out of range. In "huge.3d" the vertex count times 20 bytes no longer fits in 32
  // bits, so a size check done in that width could wrap and pass.
  struct row {
    const char* name;
    bytes file;
  } rows[] = {
      {"short.3d", bytes(good.begin(), good.end() - 1)},
      {"objects.3d", with_i32(0, 2)},
      {"vertices.3d", with_i32(4, 1000)},
      {"faces.3d", with_i32(8, 3)},
      {"negobjects.3d", with_i32(0, uint32_t(-1))},
      {"negvertices.3d", with_i32(4, uint32_t(-4))},
      {"negfaces.3d", with_i32(8, uint32_t(-2))},
      {"index.3d", [&] { bytes b = good; b[faces_at + 2] = 4; return b; }()},
      {"huge.3d", with_i32(4, 0x7FFFFFF0)},
      {"tiny.3d", bytes{1, 0}},
  };
  std::vector<pack_item> items;
  for (const row& r : rows) items.push_back({r.name, r.file, PACK_FORM_PACKED});
  write_pack(items);
  for (const row& r : rows) {
    log_capture cap;
    // A plain mesh_list is used because owned_list would walk the seven pretended objects through
    // a null pointer when it is destroyed.
    mesh_list list{};
    list.object_count = 7;
    // A malformed file returns 0 here and is logged like a missing one, unlike load_3ds, which
    // returns 1 for it.
    EXPECT_EQ(load_mesh3d(r.name, &list), 0) << r.name;
    EXPECT_EQ(list.object_count, 7) << r.name;
    EXPECT_EQ(list.objects, nullptr) << r.name;
    EXPECT_TRUE(cap.has(std::string("3D model fileread error ") + r.name)) << r.name;
  }
  const std::string longname(300, 'n');
  owned_list list;
  EXPECT_EQ(load_mesh3d(longname.c_str(), &list), 0);
  // The name is cut to 127 characters and still ends with a terminator, or building the string
  // from it would run on.
  EXPECT_EQ(std::string(list.name), longname.substr(0, 127));
}

TEST_F(Mesh3d, SettersStatsAndVertexFaceLists) {
  scratch_dir dir("mesh3d_misc");
  write_pack({{"t.3d", write_3d({tri()}), PACK_FORM_PACKED}});
  owned_list list;
  ASSERT_EQ(load_mesh3d("t.3d", &list), 1);
  mesh_object& o = list.objects[0];
  picture pic{};
  const uint8_t rgb[3] = {1, 2, 3};
  r3d_set_texture(&o, &pic);
  r3d_set_face_colour(&o, rgb);
  r3d_set_face_tag(&o, 42);
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(o.faces[j].texture, &pic);
    EXPECT_EQ(o.faces[j].colour[2], 3);
    EXPECT_EQ(o.faces[j].tag, 42);
  }
  // The figures are set by hand because nothing is drawn here. One face in state 2 is reported as
  // face_clip 1, and vertex_rot is the sum of visible vertices and normals, 3 + 2 = 5.
  o.faces[1].state = 2;
  o.paint_face_count = 1;
  o.visible_vertex_count = 3;
  o.visible_normal_count = 2;
  {
    log_capture cap;
    r3d_print_stats(&o);
    EXPECT_TRUE(cap.has("face_num: 2 vertex_num: 6\n"));
    EXPECT_TRUE(cap.has("face_paint: 1 face_clip: 1 vertex_rot: 5\n"));
  }
  // The counter is shared by the whole program, so only the difference is checked: 2 faces with 3
  // corners each take 6 references.
  const int64_t before = gfx_image_bytes.load();
  r3d_build_vertex_faces(&o);
  EXPECT_EQ(gfx_image_bytes.load() - before, 6 * int64_t(sizeof(mesh_face_ref)));
  // Vertex 0 is used by face 0 (corner a) and face 1 (corner b), in that order.
  ASSERT_EQ(o.vertices[0].face_ref_count, 2);
  EXPECT_EQ(o.vertices[0].face_refs->face, &o.faces[0]);
  EXPECT_EQ(o.vertices[0].face_refs->next->face, &o.faces[1]);
  EXPECT_EQ(o.vertices[0].face_refs->next->next, nullptr);
  EXPECT_EQ(o.vertices[2].face_ref_count, 1);
  r3d_free_lists(&o);
  // The pointer must be null afterwards, because this object still goes through r3d_object_release
  // when list is destroyed.
  EXPECT_EQ(o.visible_vertices, nullptr);
}

TEST_F(Mesh3d, RandomWalks) {
  scratch_dir dir("mesh3d_walk");
  object3d degenerate = tri();
  degenerate.faces = {{0, 1, 2}, {3, 3, 3}};
  write_pack({{"c.3d", write_3d({cube3d(1)}), PACK_FORM_PACKED},
              {"d.3d", write_3d({degenerate}), PACK_FORM_PACKED}});
  owned_list cube, deg;
  ASSERT_EQ(load_mesh3d("c.3d", &cube), 1);
  ASSERT_EQ(load_mesh3d("d.3d", &deg), 1);
  const mesh_object& o = cube.objects[0];

  // steps 1: the corners in face order, and no random number drawn.
  crt_srand(5);
  const int first = crt_rand();
  crt_srand(5);
  std::vector<int32_t> out(3 * 12);
  r3d_random_walk(out.data(), &o, 1);
  EXPECT_EQ(crt_rand(), first);
  for (int j = 0; j < 12; ++j) {
    EXPECT_EQ(out[3 * j], o.faces[j].a->index);
    EXPECT_EQ(out[3 * j + 2], o.faces[j].c->index);
  }

  // Longer walks step along edges: each index shares a face with the one before.
  std::vector<int32_t> walk(3 * 12 * 6, -1);
  r3d_random_walk(walk.data(), &o, 6);
  // Two equal indices do not count as a step, so a walk on the cube that stood still would fail.
  auto share_face = [&](int32_t p, int32_t q) {
    for (int j = 0; j < 12; ++j) {
      const mesh_face& f = o.faces[j];
      const bool hp = f.a->index == p || f.b->index == p || f.c->index == p;
      const bool hq = f.a->index == q || f.b->index == q || f.c->index == q;
      if (hp && hq && p != q) return true;
    }
    return false;
  };
  // The output runs by face, then corner, then step, with 6 entries per walk and 18 per face.
  // Entry 24, for example, starts the walk from corner b of face 1, since 24 / 18 = 1 and 24 / 6 %
  // 3 = 1. The first entry of each walk is the corner itself.
  for (size_t k = 0; k < walk.size(); ++k) {
    if (k % 6 == 0) {
      const mesh_face& f = o.faces[k / 18];
      const mesh_vertex* start[3] = {f.a, f.b, f.c};
      EXPECT_EQ(walk[k], start[k / 6 % 3]->index) << k;
      continue;
    }
    EXPECT_TRUE(share_face(walk[k - 1], walk[k])) << k;
  }

  // A face whose corners are one vertex ends that corner's walk on it.
  std::vector<int32_t> dw(3 * 2 * 4, -1);
  r3d_random_walk(dw.data(), &deg.objects[0], 4);
  // Each face fills 3 * 4 = 12 entries, so 12 to 23 belong to face 1, whose corners are all vertex
  // 3.
  for (int k = 12; k < 24; ++k) EXPECT_EQ(dw[k], 3) << k;
}

// The vertex-to-faces index finds the faces the scan finds: the same walks
// and the same number of draws, on a seeded mesh whose faces repeat
// vertices, hold one vertex twice, and one face with all three corners one.
TEST_F(Mesh3d, WalkIndexMatchesTheFaceScan) {
  crt_srand(77);
  // The positions can all be zero because the walk follows shared faces and not distances.
  std::vector<std::array<float, 3>> v(120, {0.0f, 0.0f, 0.0f});
  std::vector<std::array<int, 3>> f;
  // Braces evaluate their elements from left to right, so the three draws have a fixed order and
  // the seed gives the same mesh on each run. With 1500 corners on 120 vertices, a vertex has 12.5
  // on average.
  for (int j = 0; j < 500; ++j) f.push_back({crt_rand() % 120, crt_rand() % 120, crt_rand() % 120});
  f[7] = {5, 5, 9};
  f[300] = {11, 11, 11};
  owned_object o(v, f);
  for (int32_t first : {R3D_WALK_FROM_START, R3D_WALK_FROM_NONE, 0}) {
    std::vector<int32_t> by_index(3 * 500 * 40, -1), by_scan(3 * 500 * 40, -1);
    crt_srand(0x31337);
    // With the arguments 2 and 1, half of the 500 faces are walked, so 3 * 250 * 40 entries are
    // reported. The buffers have room for all the faces, and what is left unwritten must match as
    // well.
    EXPECT_EQ(r3d_walk(by_index.data(), &o, 2, 1, 40, first, 0), 3 * 250 * 40);
    // The next number drawn shows how far the generator has moved. Both runs start from the same
    // seed, so equal values here mean that the index and the scan used the same number of draws.
    const int next_index = crt_rand();
    crt_srand(0x31337);
    EXPECT_EQ(r3d_walk(by_scan.data(), &o, 2, 1, 40, first, 1), 3 * 250 * 40);
    EXPECT_EQ(crt_rand(), next_index);
    EXPECT_EQ(by_index, by_scan) << first;
  }
}

}  // namespace
