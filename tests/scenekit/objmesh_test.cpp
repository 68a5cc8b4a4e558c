/*
 * Checks how objmesh_load turns OBJ text into indexed triangles, groups, materials and bounds, and
 * how the later steps (fit, runs, tangents, flip, group centre) work on the result. The load
 * helper writes the text, swallows the printed line and by default loads into the fixture's mesh
 * m, so several loads in one test also reuse that object; loops that need a clean one assign a
 * fresh objmesh first. Counting and reading are separate passes, which is why a refused face can
 * still show in triangle_count and in the size of indices. Indices in the mesh start at 0, unlike
 * in the text.
 */
#include "scenekit/objmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/crt.h"
#include "plat/fs.h"
#include "tests/scenekit/temp_cwd.h"

namespace {

const char* const CORNER_FORMS =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
    "o quad\nf 1/1/1 2/2/1 3/3/1 4/3/1\no tri\nf -4//1 -3//1 -2//1\n";
const char* const SQUARE = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

class ObjmeshTest : public ::testing::Test {
 protected:
  // Writes text to a file and loads it, the printed line swallowed.
  bool load(const std::string& text, bool recompute = false, objmesh* into = nullptr) {
    temp_cwd::write("m.obj", text);
    testing::internal::CaptureStdout();
    const bool ok = objmesh_load(into ? *into : m, "m.obj", recompute);
    testing::internal::GetCapturedStdout();
    return ok;
  }

  // The position indices of triangle t, found back from its vertices.
  std::vector<int> triangle_positions(int t) {
    // The search goes by the 12 bytes of the position and takes the first match, so a test using
    // it needs distinct positions; a repeated one would report the lower index.
    std::vector<int> out;
    for (int k = 0; k < 3; ++k) {
      const float* p = m.vertices[m.indices[3 * t + k]].pos;
      for (int i = 0; i * 3 < int(m.positions.size()); ++i)
        if (std::memcmp(p, &m.positions[3 * i], 12) == 0) {
          out.push_back(i);
          break;
        }
    }
    return out;
  }

  temp_cwd cwd{"objmesh"};
  objmesh m;
};

}  // namespace

TEST_F(ObjmeshTest, CornerFormsFansAndGroups) {
  ASSERT_TRUE(load(CORNER_FORMS));
  EXPECT_EQ(m.loaded, 1);
  // The triangle count at each "o", then the closing total: group g runs from groups[g] to
  // groups[g + 1], so the quad has triangles 0 and 1 and the other face triangle 2.
  EXPECT_EQ(m.groups, (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(m.triangle_count, 3);
  EXPECT_EQ(triangle_positions(0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(triangle_positions(1), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(triangle_positions(2), (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(m.quads.size(), 1u);
  const objmesh_quad& q = m.quads[0];
  EXPECT_EQ(std::tie(q.a, q.b, q.c, q.d), std::make_tuple(0u, 1u, 2u, 2u));  // three corners: the third repeats
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].name, "default");
  // The first corner of both faces is byte-equal: one vertex.
  EXPECT_EQ(m.vertices.size(), 6u);
  // Index 6 opens triangle 2. Having no texture coordinate it gets uv 0, the same as the first
  // "vt", so both corners share a vertex; the other two differ in uv, and 4 + 3 corners leave 6
  // vertices.
  EXPECT_EQ(m.indices[0], m.indices[6]);
  EXPECT_EQ(m.vertices[m.indices[1]].uv[0], 1.0f);
  EXPECT_EQ(m.vertices[m.indices[7]].uv[0], 0.0f);  // "//": no texture coordinate
  EXPECT_EQ(m.vertices[m.indices[7]].normal[2], 1.0f);
  EXPECT_EQ(m.skipped_faces, 0);

  struct row {
    const char* faces;
    std::vector<std::vector<int>> triangles;
  };
  // Each text follows SQUARE, so positions 0 to 3 are there already: -3 is 4 - 3 = 1, and a fifth
  // "v" allows a fan of three triangles round corner 0.
  const row rows[] = {
      {"v 0 0 1\nf 1 2 3 4 5\n", {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
      {"f -3 -2 -1\n", {{1, 2, 3}}},           // four "v" read so far
      {"vn 0 0 1\nf -9//1 -2//1 -1//1\n", {{0, 2, 3}}},  // "//" below the first: 0
  };
  for (const row& r : rows) {
    objmesh fresh;
    m = fresh;
    ASSERT_TRUE(load(std::string(SQUARE) + r.faces));
    SCOPED_TRACE(r.faces);
    ASSERT_EQ(size_t(m.triangle_count), r.triangles.size());
    for (size_t t = 0; t < r.triangles.size(); ++t) EXPECT_EQ(triangle_positions(int(t)), r.triangles[t]);
    EXPECT_EQ(m.groups, (std::vector<uint32_t>{uint32_t(r.triangles.size())}));  // no "o": no group
  }
}

TEST_F(ObjmeshTest, VerticesAreSharedOnlyWhenByteEqual) {
  ASSERT_TRUE(load(std::string(SQUARE) + "vt 0 0\nvt 1 0\nf 1/1 2/1 3/1\nf 1/2 3/1 4/1\nf 1/1 3/1 4/1\n"));
  EXPECT_EQ(m.corner_map[0].size(), 2u);  // another uv, another vertex
  EXPECT_EQ(m.indices[0], m.indices[6]);
  EXPECT_EQ(m.corner_map[2].size(), 1u);
  ASSERT_TRUE(load(std::string(SQUARE) + "vn 0 0 -0\nvn 0 0 0\nf 1//1 2//1 3//1\nf 1//2 2//2 3//2\n"));
  // -0 equals 0 as a float but has another sign bit, so the two faces share nothing: 3 + 3 = 6
  // vertices.
  EXPECT_EQ(m.corner_map[0].size(), 2u);
  EXPECT_EQ(m.vertices.size(), 6u);
}

TEST_F(ObjmeshTest, MaterialsFolderAndMissingFile) {
  ASSERT_TRUE(load(std::string(SQUARE) + "usemtl red\r\nf 1 2 3\n"));
  const objmesh_material& d = m.materials[0];
  EXPECT_EQ(d.ambient[0], 0.2f);
  EXPECT_EQ(d.ambient[3], 1.0f);
  EXPECT_EQ(d.diffuse[1], 0.8f);
  EXPECT_EQ(d.specular[2], 0.0f);
  EXPECT_EQ(d.specular[3], 1.0f);
  EXPECT_EQ(d.shininess, 0.0f);
  EXPECT_EQ(d.opacity, 1.0f);
  EXPECT_EQ(m.material_ids.at("default"), 0);
  EXPECT_EQ(m.material_count, 0);

  ASSERT_TRUE(load(std::string("mtllib a.mtl\nmtllib b.mtl\n") + SQUARE + "usemtl red\nf 1 2 3\nusemtl x y\nf 1 3 4\n"));
  ASSERT_EQ(m.materials.size(), 2u);
  // The test writes neither library, and still the load makes two blank entries in place of the
  // default. With no ids to look up, both usemtl names leave their triangles on material 0.
  EXPECT_EQ(m.material_count, 2);
  EXPECT_TRUE(m.material_ids.empty());
  EXPECT_EQ(m.materials[1].opacity, 0.0f);
  EXPECT_EQ(m.materials[0].name, "");
  EXPECT_EQ(m.triangle_materials, (std::vector<uint32_t>{0, 0}));

  // A backslash wins over a slash that comes later: the first path is split after "a\".
  const struct {
    const char* path;
    const char* folder;
  } folders[] = {{"a\\b/c.obj", "a\\"}, {"a/b/c.obj", "a/b/"}, {"c.obj", ""}};
  for (const auto& f : folders) {
    temp_cwd::write(fs_path(f.path), CORNER_FORMS);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(objmesh_load(m, f.path, false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Obj Load: ") + f.path + "\n");
    EXPECT_EQ(m.folder, f.folder);
  }

  // A failed open still prints the line and clears scatter, set to 1 just below to show it, but
  // loaded and the vertices keep the last good load.
  const size_t before = m.vertices.size();
  m.scatter = 1;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(objmesh_load(m, "nowhere.obj", false));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Obj Load: nowhere.obj\n");
  EXPECT_EQ(m.scatter, 0);
  EXPECT_EQ(m.loaded, 1);
  EXPECT_EQ(m.vertices.size(), before);
  EXPECT_EQ(m.folder, "");
}

TEST_F(ObjmeshTest, ScatterMirrorsTheSameTestMeshPositionsEveryLoad) {
  temp_cwd::write(OBJMESH_TEST_MESH, "v 1 1 1\nv 2 2 2\nv 3 3 3\nv 4 4 4\nv 5 5 5\nf 1 2 3\n");
  for (int pass = 0; pass < 2; ++pass) {
    objmesh t;
    t.use_test_file = 1;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(objmesh_load(t, "somewhere\\else.obj", false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Obj Load: somewhere\\else.obj\n");
    EXPECT_EQ(t.folder, "somewhere\\");
    EXPECT_EQ(t.scatter, 1);
    // One draw decides for a whole position, so its three coordinates change sign together: 9977
    // is odd and keeps 1, 22818 is even and gives -2. Equal results in both passes need the same
    // seed on each load.
    const float want[5] = {1, -2, -3, 4, -5};  // draws 9977, 22818, 10150, 16017, 7706: even ones mirror
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(t.positions[3 * i + k], want[i]) << pass << " " << i;
  }
  // This seed must not survive the load: 9977 is the first draw of the scatter sequence above.
  crt_srand(1);
  ASSERT_TRUE(load(SQUARE));
  EXPECT_EQ(crt_rand(), 9977);  // the reading pass seeded the generator, drew nothing
}

namespace {
std::vector<double> progress_calls;
void record_progress(double v) { progress_calls.push_back(v); }
}  // namespace

TEST_F(ObjmeshTest, ProgressEveryFifteenHundredAndTwoThousandTokens) {
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "#\n";
  progress_calls.clear();
  objmesh_progress = record_progress;
  ASSERT_TRUE(load(text));
  objmesh_progress = nullptr;
  // 6000 tokens give 6000 / 1500 = 4 calls in one pass and 6000 / 2000 = 3 in the other, each with
  // 0.02.
  EXPECT_EQ(progress_calls, std::vector<double>(4 + 3, 0.02));
}

TEST_F(ObjmeshTest, RefusedFacesAndRecordsAreCountedAndStayInBounds) {
  struct row {
    const char* text;
    int32_t skipped, dropped, triangles;
    size_t vertices;
    std::vector<uint32_t> groups;
  };
  const std::string long_token(300, 'x');
  const std::string long_line = std::string(SQUARE) + "v" + long_token + " 7 7 7\nf 1 2 3\n";
  // triangle_count keeps what was counted even if the face is refused: "f 0 1 2" gives 1 triangle
  // and 3 indices, but no vertex and a closing group total of 0. In the row with "o a v 5 5 5" the
  // records behind the name use up the counted room: the fourth position is dropped, the first
  // face is taken and the last one skipped.
  const row rows[] = {
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", 1, 0, 1, 0, {0}},        // index 0
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", 1, 0, 1, 0, {0}},        // beyond the records read so far
      {"f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", 1, 0, 1, 0, {0}},        // before they are read
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", 1, 0, 1, 0, {0}},       // before the first
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/2\n", 1, 0, 1, 0, {0}},  // a texture coordinate not read
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\nf 1 2 3\n", 1, 0, 1, 3, {1}},  // two corners: no triangle
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2 3/1\n", 1, 0, 1, 0, {0}},  // a corner missing a number
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\no a v 5 5 5 f 1 2 3\nf 1 2 3\n", 1, 1, 1, 3, {0, 1}},  // beyond the counts
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\no\nf 1 2 3\n", 0, 0, 1, 0, {0, 0}},  // a nameless "o" eats the "f"
      {long_line.c_str(), 0, 0, 1, 3, {1}},  // a 300-character token: read on as further tokens
  };
  for (const row& r : rows) {
    objmesh fresh;
    m = fresh;
    ASSERT_TRUE(load(r.text));
    SCOPED_TRACE(r.text);
    EXPECT_EQ(m.skipped_faces, r.skipped);
    EXPECT_EQ(m.dropped_records, r.dropped);
    EXPECT_EQ(m.triangle_count, r.triangles);
    EXPECT_EQ(m.vertices.size(), r.vertices);
    EXPECT_EQ(m.groups, r.groups);
    EXPECT_EQ(m.indices.size(), size_t(3 * r.triangles));
    // With no vertex at all the counted slots must be 0; otherwise each index has to name an
    // existing vertex.
    for (uint32_t i : m.indices) EXPECT_TRUE(m.vertices.empty() ? i == 0 : i < m.vertices.size());
    for (const objmesh_vertex& v : m.vertices)
      for (float c : v.normal) EXPECT_TRUE(std::isfinite(c));
  }
  // The eaten "v" leaves its counted slot at 0.
  ASSERT_TRUE(load("v 1 1 1\no\nv 2 2 2\n"));
  EXPECT_EQ(m.positions, (std::vector<float>{1, 1, 1, 0, 0, 0}));
  // A fourth number is read as a record token and its line skipped.
  ASSERT_TRUE(load("v 1 2 3 4 v 9 9 9\nv 5 6 7\n"));
  EXPECT_EQ(m.positions, (std::vector<float>{1, 2, 3, 5, 6, 7}));
}

TEST_F(ObjmeshTest, SecondLoadEqualsAFreshOne) {
  // The first mesh has more triangles, groups and vertices plus texture coordinates, so leftovers
  // from it would make the reloaded object differ from the fresh one.
  ASSERT_TRUE(load(std::string("mtllib a.mtl\n") + CORNER_FORMS, true));
  ASSERT_TRUE(load(std::string(SQUARE) + "o a\nf 1 2 3\n", true));
  objmesh fresh;
  ASSERT_TRUE(load(std::string(SQUARE) + "o a\nf 1 2 3\n", true, &fresh));
  EXPECT_EQ(m.vertices.size(), fresh.vertices.size());
  EXPECT_EQ(0, std::memcmp(m.vertices.data(), fresh.vertices.data(), m.vertices.size() * sizeof(objmesh_vertex)));
  EXPECT_EQ(m.indices, fresh.indices);
  EXPECT_EQ(m.groups, fresh.groups);
  EXPECT_EQ(m.quads.size(), fresh.quads.size());
  EXPECT_EQ(m.corner_points.size(), fresh.corner_points.size());
  EXPECT_EQ(m.materials.size(), fresh.materials.size());
  EXPECT_EQ(m.material_count, fresh.material_count);
  EXPECT_EQ(m.corner_map.size(), fresh.corner_map.size());
  EXPECT_EQ(m.run_count, fresh.run_count);
}

TEST_F(ObjmeshTest, BoundsFitAndRuns) {
  ASSERT_TRUE(load("v -5 0 0\nv -3 1 0\nv -4 0 2\nf 1 2 3\n"));
  EXPECT_EQ(m.bounds_centre[0], -4.0f);
  EXPECT_EQ(m.bounds_size[0], 2.0f);
  EXPECT_EQ(m.bounds_largest, 2.0f);

  const char* box = "v 0 0 0\nv 4 2 1\nv 4 0 0\nf 1 2 3\n";
  struct row {
    bool centre;
    float lo[3], hi[3], mid;
  };
  // The largest side, 4, becomes 2, so the scale is 2 / 4 = 0.5 and the sizes 2, 1 and 0.5.
  // Centred, x runs from -1 to 1; otherwise from 0 to 2 with its middle at 1.
  for (const row& r : {row{true, {-1, -0.5f, -0.25f}, {1, 0.5f, 0.25f}, 0}, row{false, {0, 0, 0}, {2, 1, 0.5f}, 1}}) {
    ASSERT_TRUE(load(box));
    objmesh_fit(m, 2.0f, r.centre);
    float c[3], sx, sy, sz, largest;
    objmesh_get_bounds(m, c, sx, sy, sz, largest);
    EXPECT_EQ(c[0], r.mid);
    EXPECT_EQ(m.bounds_centre[0], r.mid);
    EXPECT_EQ(m.bounds_size[0], 2.0f);
    EXPECT_EQ(m.bounds_size[1], 1.0f);
    EXPECT_EQ(m.bounds_size[2], 0.5f);
    EXPECT_EQ(m.bounds_largest, 2.0f);
    EXPECT_EQ(sy, 1.0f);
    EXPECT_EQ(largest, 2.0f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(m.vertices[0].pos[i], r.lo[i]);
      EXPECT_EQ(m.vertices[1].pos[i], r.hi[i]);
    }
  }
  // No extent: the positions stay as they are.
  ASSERT_TRUE(load("v 3 3 3\nf 1 1 1\n"));
  objmesh_fit(m, 2.0f, true);
  EXPECT_EQ(m.vertices[0].pos[0], 3.0f);
  // No vertices: all bounds zero.
  ASSERT_TRUE(load("o a\n"));
  EXPECT_EQ(m.bounds_centre[0], 0.0f);
  EXPECT_EQ(m.bounds_size[1], 0.0f);
  EXPECT_EQ(m.bounds_largest, 0.0f);

  objmesh r;
  r.triangle_materials = {0, 0, 1, 1, 0};
  r.materials.resize(2);
  r.materials[0].opacity = 0.5f;
  r.materials[1].opacity = 1.0f;
  objmesh_build_runs(r);
  ASSERT_EQ(r.run_count, 3);
  // A set, because the two runs of material 0 have equal opacity and their order is left open.
  std::set<std::tuple<uint32_t, uint32_t, uint32_t>> runs;
  for (const objmesh_run& run : r.runs) runs.insert({run.first_index, run.triangles, run.material});
  // Material 0 returns after material 1 and starts a new run; first_index is three times the
  // triangle number, so triangle 4 starts at 12.
  EXPECT_EQ(runs, (std::set<std::tuple<uint32_t, uint32_t, uint32_t>>{{0, 2, 0}, {6, 2, 1}, {12, 1, 0}}));
  EXPECT_EQ(r.runs[0].material, 1u);  // the most opaque first
  r.materials.resize(1000);  // the runs keep naming their material by index
  EXPECT_TRUE(objmesh_run_before(r, r.runs[0], r.runs[1]));
}

TEST_F(ObjmeshTest, NormalsTangentsFlipAndGroupCentre) {
  // Two triangles sharing the edge 1-3, of areas 1 and 2, at right angles.
  ASSERT_TRUE(load("v 0 0 0\nv 2 0 0\nv 0 1 0\nv 0 0 -4\nf 1 2 3\nf 1 4 3\n"));
  EXPECT_EQ(m.has_normals, 1);
  EXPECT_EQ(m.corner_points.size(), 6u);
  // Face normals, not normalised: (0, 0, 2) and (4, 0, 0).
  const float k = 1.0f / std::sqrt(20.0f);
  const objmesh_vertex& shared = m.vertices[m.indices[0]];
  // The faces add up to (4, 0, 2) with length sqrt(20); as they are summed unnormalised, the
  // triangle of twice the area weighs twice as much.
  EXPECT_NEAR(shared.normal[0], 4 * k, 1e-6);
  EXPECT_NEAR(shared.normal[2], 2 * k, 1e-6);
  EXPECT_NEAR(m.vertices[m.indices[1]].normal[2], 1.0f, 1e-6);

  ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nf 1/1 2/1 3/1\n"));
  // One uv for all corners means a uv area of 0, which cannot be divided by, yet unit axes are
  // expected.
  objmesh_build_tangents(m);
  EXPECT_EQ(m.has_tangents, 1);
  for (const objmesh_vertex& v : m.vertices) {
    EXPECT_EQ(v.tangent[0], 1.0f);
    EXPECT_EQ(v.bitangent[1], 1.0f);
    EXPECT_EQ(v.handedness, -1.0f);
  }

  ASSERT_TRUE(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\nf 2/2 4/3 3/1\n"));
  objmesh_build_tangents(m);
  // Copied after the tangents are built, so the byte comparison covers them too: two flips must
  // restore everything exactly.
  const objmesh before = m;
  objmesh_flip(m);
  EXPECT_NE(m.indices, before.indices);
  objmesh_flip(m);
  EXPECT_EQ(m.indices, before.indices);
  EXPECT_EQ(0, std::memcmp(m.vertices.data(), before.vertices.data(), m.vertices.size() * sizeof(objmesh_vertex)));

  // A degenerate triangle and an unused vertex keep zero normals, not NaN.
  ASSERT_TRUE(load("v 1 1 1\nv 2 2 2\nf 1 1 1\n"));
  EXPECT_EQ(m.vertices[0].normal[0], 0.0f);

  ASSERT_TRUE(load("v 1 2 3\nv 4 5 6\nv 7 8 10\no one\nf 1 2 3\no empty\n"));
  const tvec c = objmesh_group_centre(m, 0);
  EXPECT_EQ(c.state, 1);
  // 1 + 4 + 7 = 12, and 3 + 6 + 10 = 19 for z; the factor has to be the same 0.33333f for exact
  // equality.
  EXPECT_EQ(c.x, 12.0f * 0.33333f);
  EXPECT_EQ(c.z, 19.0f * 0.33333f);
  // An empty group, a number past the last and a negative one all give the origin, with state
  // still 1.
  for (int g : {1, 2, -1}) {
    const tvec none = objmesh_group_centre(m, g);
    EXPECT_EQ(std::tie(none.state, none.x, none.y, none.z), std::make_tuple(1, 0.0f, 0.0f, 0.0f)) << g;
  }
  const objmesh unloaded;
  EXPECT_EQ(objmesh_group_centre(unloaded, 0).x, 0.0f);
}
