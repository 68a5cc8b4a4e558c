/*
 * Checks the BVH loader by writing small hierarchy texts into a temporary working folder, building
 * a skeleton from each and comparing the resulting nodes, matrices and console text. The fixture's
 * load() writes m.bvh, puts what the constructor prints into out, and either returns the skeleton
 * or lets fileNotFound through. Matrix 0 of a node is its rest pose, so motion frame n is matrix n
 * and framesNum is one more than the number of complete motion frames. The table tests overwrite
 * the same m.bvh for each row, while meshes are looked up under Other/obj.
 */
#include "scenekit/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "tests/scenekit/temp_cwd.h"

namespace {

const char* const WALK =
    "HIERARCHY\nROOT hip\n{\n  OFFSET 0 0 0\n"
    "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "  JOINT abdomen\n  {\n    OFFSET 0 1 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    End Site\n    {\n      OFFSET 0 1 0\n    }\n  }\n}\n"
    "MOTION\nFrames: 3\nFrame Time: 0.0333333\n"
    "0 0 0 0 0 0  0 0 0\n0 0 0 90 0 0  0 0 0\n1 0 0 0 0 0  0 45 0\n";

// A hierarchy of a root with the given body and one frame-time line.
std::string bvh(const std::string& body, const std::string& motion) {
  // The body lands inside the root's braces after its single channel, so each frame in motion
  // starts with one value for hip. The 0.1 is already taken as the frame time.
  return "HIERARCHY ROOT hip { OFFSET 0 0 0 CHANNELS 1 Zrotation " + body + " } MOTION Frame Time: 0.1 " + motion;
}
// Gives the enclosing joint a child. Without one a joint takes no motion values, and a root
// without children is refused.
const std::string END = " End Site { OFFSET 0 1 0 } ";

class SkeletonTest : public ::testing::Test {
 protected:
  std::unique_ptr<skeleton> load(const std::string& text) {
    temp_cwd::write("m.bvh", text);
    testing::internal::CaptureStdout();
    std::unique_ptr<skeleton> s;
    try {
      s = std::make_unique<skeleton>("m.bvh");
    } catch (const fileNotFound&) {
      // The capture must end before the exception leaves, because GoogleTest allows one stdout
      // capture at a time and the next load() would abort. It also keeps the printed message for
      // the caller.
      out = testing::internal::GetCapturedStdout();
      throw;
    }
    out = testing::internal::GetCapturedStdout();
    return s;
  }

  static void write_mesh(const std::string& path) {
    temp_cwd::write(path, "mtllib part.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The material goes beside the meshes in Other/obj, whatever path is given, as the mesh names
    // it without a folder.
    temp_cwd::write("Other/obj/part.mtl", "Kd 1 0 0\n");
  }

  temp_cwd cwd{"skeleton"};
  std::string out;
};

}  // namespace

TEST_F(SkeletonTest, LoadsTheWalk) {
  const auto s = load(WALK);
  EXPECT_EQ(out, "File \"m.bvh\" found.\n0\nframesNum = 4\nframetime = 0.0333333\n1 bodyparts\n");
  joint& hip = *s->root;
  ASSERT_EQ(hip.children.size(), 1u);
  joint& abdomen = *hip.children[0];
  ASSERT_EQ(abdomen.children.size(), 1u);
  EXPECT_EQ(abdomen.name, "abdomen");
  EXPECT_EQ(hip.matrices.size(), 4u);
  EXPECT_EQ(abdomen.matrices.size(), 4u);
  // The End Site has no channels, so it keeps its rest pose alone and is absent from joints below.
  EXPECT_EQ(abdomen.children[0]->matrices.size(), 1u);
  EXPECT_EQ(s->joints, (std::vector<joint*>{&hip, &abdomen}));
  EXPECT_EQ(abdomen.channels, (std::vector<int32_t>{BVH_ZROTATION, BVH_XROTATION, BVH_YROTATION}));
  EXPECT_EQ(abdomen.matrices[0].m[13], 1.0f);  // the rest pose holds the offset
  const float* m = hip.matrices[2].m;
  // The first two columns of a quarter turn about z, stored column by column: x goes to +y (0, 1,
  // 0) and y goes to -x (-1, 0, 0). Matrix 2 is the second motion line, with Zrotation 90.
  const float want[8] = {0, 1, 0, 0, -1, 0, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(m[k], want[k], 1e-6) << k;
  EXPECT_EQ(hip.matrices[3].m[12], 1.0f);  // a frame holds its position channels
  // 45 degrees about x, in the standard sense.
  EXPECT_NEAR(abdomen.matrices[3].m[6], std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(abdomen.matrices[3].m[9], -std::sqrt(0.5f), 1e-6);
}

TEST_F(SkeletonTest, TokensDriveTheStates) {
  // Needed by the rows with a joint called Neck, since a missing mesh file makes the constructor
  // throw.
  write_mesh("Other/obj/neck.obj");
  const struct {
    const char* what;
    std::string text;
    std::function<void(skeleton&)> check;
  } rows[] = {
      {"frame count from the data", "Frames: 5 " + bvh("JOINT a { CHANNELS 1 Xrotation" + END + "}", "1 2 3 4 5 6"),
       [](skeleton& s) { EXPECT_EQ(s.framesNum, 4); }},
      {"no MOTION, no Frames:", "ROOT hip { CHANNELS 1 Zrotation" + END + "} Frame Time: 0.5 7 8",
       [](skeleton& s) {
         // The first number, 0.5, is the frame time. The root has one channel, so 7 and 8 are a
         // frame each, and the rest pose makes 3.
         EXPECT_EQ(s.framesNum, 3);
         EXPECT_EQ(s.frametime, 0.5f);
       }},
      {"table names", bvh("JOINT Chest { CHANNELS 1 Xrotation JOINT Neck { CHANNELS 1 Xrotation" + END + "} }", "1 2 3"),
       [](skeleton& s) {
         joint& chest = *s.root->children[0];
         EXPECT_FALSE(chest.mesh);
         ASSERT_TRUE(chest.children[0]->mesh);
         EXPECT_EQ(chest.children[0]->mesh->model.m[10], 1.0f);
         EXPECT_EQ(chest.children[0]->mesh->vertices.size(), 3u);
       }},
      {"a part named again reads its mesh once",
       [] {
         // Builds 40 sibling joints of the same name and one frame of 41 values, so that the mesh
         // can be seen to belong to the first of them alone.
         std::string joints;
         std::string frame = "0";  // the root's channel, then one a joint
         for (int k = 0; k < 40; ++k) {
           joints += "JOINT Neck { CHANNELS 1 Xrotation" + END + "} ";
           frame += " 1";
         }
         return bvh(joints, frame);
       }(),
       [](skeleton& s) {
         ASSERT_EQ(s.root->children.size(), 40u);
         ASSERT_TRUE(s.root->children[0]->mesh);
         EXPECT_EQ(s.root->children[0]->mesh->vertices.size(), 3u);
         for (size_t k = 1; k < 40; ++k) EXPECT_FALSE(s.root->children[k]->mesh) << k;
       }},
      {"a root named Head", "ROOT Head { CHANNELS 1 Xrotation" + END + "} Frame Time: 1 2",
       [](skeleton& s) { EXPECT_FALSE(s.root->mesh); }},
      {"a childless joint takes no values",
       bvh("JOINT a { CHANNELS 1 Xrotation } JOINT b { CHANNELS 1 Yposition" + END + "}", "10 20"),
       [](skeleton& s) {
         // Joint a has a channel but no child, so it gets the rest pose only. The frame is then
         // two values long: 10 goes to the root and 20 to b, where a value for a would have
         // shifted them.
         EXPECT_EQ(s.root->children[0]->matrices.size(), 1u);
         EXPECT_EQ(s.root->children[1]->matrices[1].m[13], 20.0f);
       }},
      {"a second root", "ROOT old { CHANNELS 1 Xrotation" + END + "} " + bvh(END, "1"),
       [](skeleton& s) { EXPECT_EQ(s.root->name, "hip"); }},
      {"{OFFSET is no keyword", "ROOT hip {OFFSET 1 2 3 CHANNELS 1 Xrotation" + END + "} Frame Time: 1 2",
       [](skeleton& s) { EXPECT_EQ(s.root->offset[0], 0.0f); }},
      {"End site shifts the braces",
       bvh("JOINT abdomen { CHANNELS 1 Xrotation JOINT chest { End site { OFFSET 0 5 0 } } "
           "JOINT neck { CHANNELS 1 Xrotation" + END + "} }",
           "1 2 3"),
       [](skeleton& s) {
         // Spelled with a small s, the site adds no node: its offset goes to chest and its closing
         // brace closes chest. The next brace closes abdomen, so neck becomes the root's second
         // child.
         joint& abdomen = *s.root->children[0];
         EXPECT_EQ(abdomen.children[0]->offset[1], 5.0f);
         ASSERT_EQ(s.root->children.size(), 2u);
         EXPECT_EQ(s.root->children[1]->name, "neck");
       }},
      {"a joint named Site", bvh("JOINT Site { OFFSET 0 2 0 } CHANNELS 1 Xrotation }", "4 5"),
       [](skeleton& s) {
         joint& j = *s.root->children[0];
         EXPECT_EQ(j.name, "");
         EXPECT_EQ(j.children[0]->offset[1], 2.0f);  // the keyword made an End Site below it
       }},
      {"channel orders", bvh("JOINT a { CHANNELS 3 Yrotation Xrotation Zrotation JOINT b { CHANNELS 3 "
                             "Zrotation Xrotation Yrotation Xposition" + END + "} }",
                             "0 10 20 30 30 20 10"),
       [](skeleton& s) {
         // Both joints get z 30, x 20 and y 10, listed in opposite orders, and must end with
         // identical matrices: channel order decides which value goes where, not the order of the
         // turns. The Xposition after b's three channels takes no value, so the frame is 1 + 3 + 3
         // numbers.
         const matrix4& a = s.root->children[0]->matrices[1];
         const matrix4& b = s.root->children[0]->children[0]->matrices[1];
         for (int k = 0; k < 16; ++k) EXPECT_EQ(a.m[k], b.m[k]) << k;
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::unique_ptr<skeleton> s;
    // A fatal check, since s would still be null in the call below if the load threw.
    ASSERT_NO_THROW(s = load(r.text));
    r.check(*s);
  }
}

// Text after the longest decimal prefix is ignored, and no prefix gives 0. An exponent without
// digits is dropped, so "3e" is 3, and "0x10" stops at the x, leaving 0.
TEST(BvhNumbers, LongestPrefixInTheCLocale) {
  const struct {
    const char* text;
    float value;
  } rows[] = {{"1.5", 1.5f}, {"-2e1x", -20.0f}, {"+.5", 0.5f}, {"3e", 3.0f}, {"abc", 0.0f},
              {"nan", 0.0f}, {"0x10", 0.0f},    {".", 0.0f},   {"7.", 7.0f}};
  for (const auto& r : rows) EXPECT_EQ(bvh_float(r.text), r.value) << r.text;
}

TEST_F(SkeletonTest, BadFilesAreRefusedOrRepaired) {
  std::string deep = "ROOT r { CHANNELS 1 Xrotation ";
  // The root counts as the first level, so the loop starts at 1 and leaves exactly
  // SKELETON_MAX_DEPTH nested nodes, all still open.
  for (int i = 1; i < SKELETON_MAX_DEPTH; ++i) deep += "JOINT j { CHANNELS 1 Xrotation ";
  // The deepest joint closes childless: one value for each of the others.
  std::string deep_ok = deep + "} Frame Time: 1 ";
  // Adds SKELETON_MAX_DEPTH - 1 values, one complete frame, which with the rest pose gives the 2
  // expected below.
  for (int i = 1; i < SKELETON_MAX_DEPTH; ++i) deep_ok += "1 ";
  const struct {
    const char* what;
    std::string text;
    int32_t frames;  // 0: refused
  } rows[] = {
      {"nodes before the root", "JOINT a OFFSET 1 2 3 CHANNELS 1 Xrotation End Site } " + bvh(END, "1"), 2},
      {"no frame time", "ROOT hip { CHANNELS 1 Xrotation" + END + "} MOTION 1 2 3", 0},
      {"a root without children", bvh("", "1 2"), 0},
      {"a parent with CHANNELS 0", bvh("JOINT a { CHANNELS 0" + END + "}", "1 2"), 0},
      {"a parent without CHANNELS", bvh("JOINT a {" + END + "}", "1 2"), 0},
      {"motion cut in a frame", bvh("JOINT a { CHANNELS 1 Xrotation" + END + "}", "1 2 3"), 2},
      {"a joint made after the motion started", bvh(END, "1 JOINT late 2"), 0},
      {"nested to the cap", deep_ok, 2},
      {"nested past the cap", deep + "JOINT x { End Site { } } Frame Time: 1", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.frames == 0) {
      EXPECT_THROW(load(r.text), fileNotFound);
      continue;
    }
    std::unique_ptr<skeleton> s;
    ASSERT_NO_THROW(s = load(r.text));
    EXPECT_EQ(s->framesNum, r.frames);
    // All joints must end with equally many matrices, also when the motion stops inside a frame.
    // With two channels and the values 1 2 3, the 3 is dropped for the root too, leaving the rest
    // pose and one frame.
    for (const joint* j : s->joints) EXPECT_EQ(int32_t(j->matrices.size()), s->framesNum);
  }
}

TEST_F(SkeletonTest, MissingFilesLeaveNothing) {
  testing::internal::CaptureStdout();
  EXPECT_THROW(skeleton("none.bvh"), fileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File \"none.bvh\" not found.\n");
  // No mesh was written in this test's fresh folder, so the Neck joint makes the load fail. load()
  // has filled out by the time the exception arrives here.
  EXPECT_THROW(load(bvh("JOINT Neck { CHANNELS 1 Xrotation" + END + "}", "1 2")), fileNotFound);
  EXPECT_NE(out.find("file \"Other/obj/neck.obj\" not found\n"), std::string::npos);
}
