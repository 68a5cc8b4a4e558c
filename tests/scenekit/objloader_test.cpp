/*
 * Checks the OBJ reader that files faces under the material library named last. Each test writes
 * small texts with temp_cwd::write and builds an objloader through load. Constructing it does all
 * the work: it parses the mesh and its libraries, fans faces into triangles, works out face and
 * vertex normals and sets the local box. load also keeps the printed text in out, which the tests
 * of messages read afterwards. Face indices are compared as the loader keeps them, counted from 1.
 */
#include "scenekit/objloader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/scenekit/temp_cwd.h"

namespace {

class ObjloaderTest : public ::testing::Test {
 protected:
  // Loads name with stdout captured into out.
  std::unique_ptr<objloader> load(const std::string& name, bool verbose = false) {
    testing::internal::CaptureStdout();
    std::unique_ptr<objloader> o;
    // The capture has to end on the throwing path too, since gtest allows one stdout capturer at a
    // time; out is filled before the rethrow, so a test can read it after catching.
    try {
      o = std::make_unique<objloader>(name, verbose);
    } catch (const fileNotFound&) {
      out = testing::internal::GetCapturedStdout();
      throw;
    }
    out = testing::internal::GetCapturedStdout();
    return o;
  }

  static std::vector<std::vector<uint32_t>> faces(const obj_material& m) {
    std::vector<std::vector<uint32_t>> f;
    for (const obj_face& r : m.faces) f.push_back({r.v[0], r.v[1], r.v[2]});
    return f;
  }

  static void expect_rgba(const float* c, std::vector<float> want) {
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c[i], want[size_t(i)]) << i;
  }

  static void expect_vec(const vector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6);
    EXPECT_NEAR(v.y, y, 1e-6);
    EXPECT_NEAR(v.z, z, 1e-6);
  }

  temp_cwd cwd{"objloader"};
  std::string out;
};

// The corners run anticlockwise seen from +z, so 1 2 3, 1 3 4 and 1 2 4 all have the normal (0, 0,
// 1).
const char* const SQUARE_OBJ = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

}  // namespace

TEST_F(ObjloaderTest, OneMaterialPerLibrary) {
  // Keywords count wherever they stand, after "#" or later in a line, and newmtl opens no new
  // entry: in the first row the second Kd replaces the first, leaving (0, 1, 0). A word in place
  // of a number reads as 0, so "Kd 0.5 0.5" before map_Kd ends with blue 0, not the starting 0.8.
  const struct {
    const char* mtl;
    std::vector<float> ambient, diffuse, specular;
  } rows[] = {
      {"newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n", {0.2f, 0.2f, 0.2f, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}},
      // Kd restarts the count: ambient keeps two values and its start rest.
      {"Ka 0.2 0.3\nKd 0.5 0.5 0.5\n", {0.2f, 0.3f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}},
      {"Kd 0.5 0.5\nmap_Kd tex.png\n", {0.2f, 0.2f, 0.2f, 1}, {0.5f, 0.5f, 0, 1}, {0, 0, 0, 1}},
      {"# Kd 1 1 1\n", {0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}},
      {"Ns 96.0\nd 0.5\nillum 2\n", {0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}},
      {"Ks 0.1 0.2 0.3 Ka 1 1 1\n", {1, 1, 1, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.1f, 0.2f, 0.3f, 1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mtl);
    temp_cwd::write("data/lib.mtl", r.mtl);
    temp_cwd::write("data/m.obj", "mtllib lib.mtl\n");
    const auto o = load("data/m.obj");
    ASSERT_EQ(o->materials.size(), 1u);
    const obj_material& m = *o->materials[0];
    EXPECT_EQ(m.name, "lib.mtl");
    expect_rgba(m.ambient, r.ambient);
    expect_rgba(m.diffuse, r.diffuse);
    expect_rgba(m.specular, r.specular);
    // Ns and d change nothing, so these hold even for the row with Ns 96.0 and d 0.5.
    EXPECT_EQ(m.shininess, 0.0f);
    EXPECT_EQ(m.alpha, 1.0f);
  }
}

TEST_F(ObjloaderTest, MissingFilesThrowAfterTheirLine) {
  const struct {
    const char* name;
    const char* line;
  } rows[] = {
      {"data/m.obj", "file \"data/missing.mtl\" not found\n"},  // a library, after one that loaded
      {"data/none.obj", "file \"data/none.obj\" not found\n"},
      {"x\\y.obj", "file \"x\\y.obj\" not found\n"},  // only '/' splits
  };
  temp_cwd::write("data/a.mtl", "Kd 1 1 1\n");
  // One library and two faces are read before the missing name, and yet the only output expected
  // is the line for the missing file.
  temp_cwd::write("data/m.obj", std::string(SQUARE_OBJ) + "f 1 2 3\nmtllib a.mtl\nf 1 2 3\nmtllib missing.mtl\n");
  for (const auto& r : rows) {
    EXPECT_THROW(load(r.name), fileNotFound) << r.name;
    EXPECT_EQ(out, r.line);
  }
}

// A library named again, by the same path or another way to the same
// file, is parsed once: each naming still gives its own material, named as
// written, with the colours and faces it gets when read afresh.
TEST_F(ObjloaderTest, ALibraryNamedAgainIsParsedOnce) {
  temp_cwd::write("data/a.mtl", "Kd 1 0 0\nKs 0.5 0.5 0.5\n");
  temp_cwd::write("data/b.mtl", "Kd 0 1 0\n");
  // Makes data/sub exist, so that sub/../a.mtl can be resolved.
  temp_cwd::write("data/sub/x", "");
  std::string obj = std::string(SQUARE_OBJ) + "mtllib a.mtl\nf 1 2 3\nmtllib b.mtl\nf 1 3 4\n";
  const char* const again[] = {"a.mtl", "./a.mtl", "sub/../a.mtl", "b.mtl"};
  for (int k = 0; k < 100; ++k) obj += std::string("mtllib ") + again[k % 4] + "\nf 1 2 3\n";
  temp_cwd::write("data/m.obj", obj);
  const auto o = load("data/m.obj");
  // 102 namings, but three of the four spellings lead to a.mtl, so two files are read.
  EXPECT_EQ(o->libraries_read, 2);
  ASSERT_EQ(o->materials.size(), 102u);
  for (size_t k = 0; k < 100; ++k) {
    const obj_material& m = *o->materials[k + 2];
    EXPECT_EQ(m.name, again[k % 4]);
    const bool a = k % 4 != 3;
    expect_rgba(m.diffuse, a ? std::vector<float>{1, 0, 0, 1} : std::vector<float>{0, 1, 0, 1});
    // b.mtl has no Ks: its specular must stay at the start value and not take over that of a.mtl.
    expect_rgba(m.specular, a ? std::vector<float>{0.5f, 0.5f, 0.5f, 1} : std::vector<float>{0, 0, 0, 1});
    EXPECT_EQ(m.faces.size(), 1u);
  }
  EXPECT_EQ(o->materials[0]->faces.size(), 1u);
}

TEST_F(ObjloaderTest, FolderSplitAtTheLastSlash) {
  temp_cwd::write("mesh.obj", "mtllib lib.mtl\n");
  temp_cwd::write("lib.mtl", "");
  temp_cwd::write("data/models/mesh.obj", "mtllib lib.mtl\n");
  temp_cwd::write("data/models/lib.mtl", "Kd 1 0 0\n");
  EXPECT_EQ(load("mesh.obj")->folder, "");
  const auto o = load("data/models/mesh.obj");
  EXPECT_EQ(o->folder, "data/models/");
  // Red 1 comes from the library beside the mesh; the empty lib.mtl in the working folder would
  // leave 0.8.
  EXPECT_EQ(o->materials[0]->diffuse[0], 1.0f);
  EXPECT_EQ(load("data/models/mesh.obj", true)->folder, "data/models/");
  EXPECT_EQ(out, "data/models/mesh.obj init...finished\n\n");
}

TEST_F(ObjloaderTest, FacesFanFollowTheirLibraryAndSkipOtherRecords) {
  temp_cwd::write("a.mtl", "Kd 1 0 0\n");
  temp_cwd::write("b.mtl", "Kd 0 1 0\n");
  temp_cwd::write("m.obj", std::string("# a comment\no thing\ng part\ns 1\n") + SQUARE_OBJ +
                               "vt 0 0\nvn 0 0 1\nusemtl x\n"
                               "f 1 2 3 4\n"                    // before any library: the default material
                               "mtllib a.mtl\nf 1/1 2/1 3/1\n"  // the other corner forms count positions only
                               "f 1/1/1 3/1/1 4/1/1\n"
                               "mtllib b.mtl\nf -4//1 -3//1 -1//1\n");
  const auto o = load("m.obj");
  ASSERT_EQ(o->materials.size(), 3u);
  EXPECT_EQ(o->materials[0]->name, "default");
  EXPECT_EQ(o->materials[0]->diffuse[0], 0.8f);
  using F = std::vector<std::vector<uint32_t>>;
  EXPECT_EQ(faces(*o->materials[0]), (F{{1, 2, 3}, {1, 3, 4}}));
  EXPECT_EQ(o->materials[1]->name, "a.mtl");
  EXPECT_EQ(faces(*o->materials[1]), (F{{1, 2, 3}, {1, 3, 4}}));
  // With four vertices read, -4 is 4 - 4 + 1 = 1, and -3 and -1 are 2 and 4.
  EXPECT_EQ(faces(*o->materials[2]), (F{{1, 2, 4}}));
  EXPECT_EQ(o->vertices.size(), 4u);
  EXPECT_EQ(o->skipped_faces, 0);
  for (const obj_material* m : o->materials)
    for (const obj_face& f : m->faces) expect_vec(f.normal, 0, 0, 1);
  // The constructor computed the box, every vertex included.
  expect_vec(o->local_corners[0], 0, 0, 0);
  expect_vec(o->local_corners[6], 1, 1, 0);
}

TEST_F(ObjloaderTest, VertexNormalsSumTheirFaces) {
  // Two faces at right angles share vertices 1 and 2; vertex 5 is in no
  // face; the third face is degenerate and adds nothing.
  temp_cwd::write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 7 7 7\nf 1 2 3\nf 1 4 2\nf 1 1 2\n");
  const auto o = load("m.obj");
  ASSERT_EQ(o->normals.size(), o->vertices.size());
  // The faces point along +z and +y, so a shared vertex sums to (0, 1, 1) and each part is divided
  // by sqrt(2).
  const float h = 1.0f / std::sqrt(2.0f);
  expect_vec(o->normals[0], 0, h, h);
  expect_vec(o->normals[1], 0, h, h);
  expect_vec(o->normals[2], 0, 0, 1);
  expect_vec(o->normals[3], 0, 1, 0);
  expect_vec(o->normals[4], 0, 0, 0);
  expect_vec(o->materials[0]->faces[2].normal, 0, 0, 0);
}

TEST_F(ObjloaderTest, FacesNamingNoVertexAreSkipped) {
  temp_cwd::write("m.obj", std::string("f 1 2 3\n") + SQUARE_OBJ +
                               "f 0 1 2\nf 1 2 5\nf -5 1 2\nf 1 2\nf 1 2 3\nf 2/1 x 3\n");
  const auto o = load("m.obj");
  // Refused are the face before any vertex, those with 0, 5 and -5, the one with two corners and
  // the one with x; "f 1 2 3" after the vertices stays.
  EXPECT_EQ(o->skipped_faces, 6);
  ASSERT_EQ(o->materials.size(), 1u);
  EXPECT_EQ(faces(*o->materials[0]), (std::vector<std::vector<uint32_t>>{{1, 2, 3}}));
  EXPECT_EQ(o->normals.size(), 4u);
}
