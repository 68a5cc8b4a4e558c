#include "scenekit/body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "tests/scenekit/kit_feedback.h"
#include "tests/scenekit/kit_fixture.h"
#include "tests/scenekit/temp_cwd.h"

namespace {

// Four frames: hip turns 90 degrees about z in frame 2 and moves by x in 3.
const char* const BODY_WALK =
    "HIERARCHY ROOT hip { OFFSET 0 0 0 CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation "
    "JOINT abdomen { OFFSET 0 1 0 CHANNELS 3 Zrotation Xrotation Yrotation End Site { OFFSET 0 1 0 } } } "
    "MOTION Frames: 4 Frame Time: 0.0333333 "
    "0 0 0 0 0 0  0 0 0  0 0 0 90 0 0  0 0 0  1 0 0 0 0 0  0 45 0  0 2 0 0 30 0  10 0 0\n";

std::unique_ptr<body> make_body(const std::string& text) {
  temp_cwd::write("m.bvh", text);
  testing::internal::CaptureStdout();
  std::unique_ptr<body> b;
  try {
    b = std::make_unique<body>("m.bvh");
  } catch (const fileNotFound&) {
    ADD_FAILURE() << testing::internal::GetCapturedStdout();
    throw;
  }
  testing::internal::GetCapturedStdout();
  return b;
}

bool is_identity(const matrix4& m) {
  matrix4 id;
  matrix4_identity(id);
  return std::memcmp(m.m, id.m, sizeof id.m) == 0;
}

}  // namespace

TEST(BodyFrames, SelectionAndStepping) {
  const struct {
    float frame;
    int32_t f, a, b;
    float t;
  } rows[] = {
      {11.5f, 5, 2, 3, 0.5f}, {1.0f, 4, 2, 3, 0.0f}, {1.999f, 4, 2, 3, 1.999f - 1.0f},
      {1.0f, 1, 1, 1, 0.0f},  {-2.5f, 3, 1, 2, 0.5f}, {NAN, 4, 2, 3, 0.0f},
      {INFINITY, 4, 2, 3, 0.0f}, {5.0f, 0, 0, 0, 0.0f},
  };
  for (const auto& r : rows) {
    const body_frames s = body_select_frames(r.frame, r.f);
    EXPECT_EQ(s.a, r.a) << r.frame << " " << r.f;
    EXPECT_EQ(s.b, r.b) << r.frame << " " << r.f;
    EXPECT_EQ(s.t, r.t) << r.frame << " " << r.f;
  }
  temp_cwd cwd("body_frames");
  auto b = make_body(BODY_WALK);  // F = 4
  EXPECT_EQ(b->frame, 1.0f);
  EXPECT_EQ(b->draw_mode, 1);
  EXPECT_EQ(b->head_shift, 0);
  ASSERT_EQ(b->matrix_stack.size(), 1u);
  EXPECT_TRUE(is_identity(b->matrix_stack[0]));
  movable& m = *b;
  for (float want : {2.0f, 3.0f, 4.0f, 1.0f}) {
    m.animate();
    EXPECT_EQ(b->frame, want);
  }
  auto one = make_body("ROOT hip { CHANNELS 1 Xrotation End Site { } } Frame Time: 1 5");  // F = 1
  body_advance_frame(*one);
  EXPECT_EQ(one->frame, 1.0f);
}

TEST(BodyLoad, MissingPartLeavesNoBody) {
  temp_cwd cwd("body_load");
  temp_cwd::write("m.bvh", "ROOT hip { CHANNELS 1 Xrotation JOINT Neck { CHANNELS 1 Xrotation End Site { } } } "
                           "Frame Time: 1 5 6");
  testing::internal::CaptureStdout();
  EXPECT_THROW(body("m.bvh"), fileNotFound);
  EXPECT_THROW(body("none.bvh"), fileNotFound);
  testing::internal::GetCapturedStdout();
}

namespace {

class BodyDraw : public KitGlTest {
 protected:
  void SetUp() override {
    KitGlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    kit_feedback_view();
    // 19 groups of one small triangle each.
    std::string obj = "v 0 0 0\nv 0.01 0 0\nv 0 0.01 0\n";
    for (int g = 0; g < 19; ++g) obj += "o part" + std::to_string(g) + "\nf 1 2 3\n";
    temp_cwd::write("parts.obj", obj);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(objmesh_load(parts, "parts.obj", false));
    testing::internal::GetCapturedStdout();
  }

  // The primitives of one draw, the caller's matrix scaled by 0.1.
  std::vector<kit_primitive> capture(body& b, double arm_spread = 1.0) {
    glPushMatrix();
    glScalef(0.1f, 0.1f, 0.1f);
    float before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    auto prims = kit_feedback([&] { body_draw(b, &parts, 1.0, 1.0, arm_spread); });
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    glPopMatrix();
    EXPECT_EQ(b.parts, &parts);
    EXPECT_EQ(b.matrix_stack.size(), 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return prims;
  }

  // Triangles drawn: with the layouts' one-triangle groups, the group draws.
  GLuint triangles(body& b) {
    GLuint query = 0, count = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    body_draw(b, &parts, 1.0, 1.0, 1.0);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
  }

  static void expect_at(const std::array<float, 7>& v, float x, float y, float z) {
    EXPECT_NEAR(v[0] * 10, x, 1e-3);
    EXPECT_NEAR(v[1] * 10, y, 1e-3);
    EXPECT_NEAR(v[2] * 10, z, 1e-3);
  }

  temp_cwd cwd{"body_draw"};
  objmesh parts;
};

}  // namespace

TEST_F(BodyDraw, BonesUnderTheirJointsInTwoColours) {
  auto b = make_body(BODY_WALK);
  b->draw_mode = 0;
  b->frame = 1.0f;  // motion matrix 2: hip turned 90 degrees about z
  const auto prims = capture(*b);
  ASSERT_EQ(prims.size(), 2u);
  expect_at(prims[0].v[0], 0, 0, 0);
  expect_at(prims[0].v[1], -1, 0, 0);
  EXPECT_NEAR(prims[0].v[0][3], 1.0f, 1e-6);
  EXPECT_NEAR(prims[0].v[0][4], 0.1f, 1e-6);
  expect_at(prims[1].v[0], -1, 0, 0);
  expect_at(prims[1].v[1], -2, 0, 0);
  EXPECT_NEAR(prims[1].v[0][3], 0.9f, 1e-6);
  EXPECT_NEAR(prims[1].v[0][4], 0.5f, 1e-6);
  EXPECT_NEAR(prims[1].v[0][5], 0.0f, 1e-6);

  // Half-way positions draw the mean of the two frames around them,
  // negative ones wrapping the same way (seen on the root's bone: a child's
  // blend starts from its parent's blended matrix).
  for (float half : {2.5f, -2.5f}) {
    b->frame = std::floor(half);
    const auto lo = capture(*b);
    b->frame = std::floor(half) + 1.0f;
    const auto hi = capture(*b);
    b->frame = half;
    const auto mid = capture(*b);
    for (size_t v = 0; v < 2; ++v)
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(mid[0].v[v][k], (lo[0].v[v][k] + hi[0].v[v][k]) / 2, 1e-5) << half;
  }

  b->draw_mode = 3;
  EXPECT_TRUE(capture(*b).empty());

  // A motion without frames draws the rest pose.
  auto still = make_body(
      "ROOT hip { CHANNELS 1 Xrotation JOINT a { OFFSET 0 1 0 CHANNELS 1 Xrotation End Site { OFFSET 1 0 0 } } } "
      "Frame Time: 1");
  still->draw_mode = 0;
  const auto rest = capture(*still);
  ASSERT_EQ(rest.size(), 2u);
  expect_at(rest[0].v[1], 0, 1, 0);
  expect_at(rest[1].v[0], 0, 1, 0);
  expect_at(rest[1].v[1], 1, 1, 0);
}

TEST_F(BodyDraw, LayoutAGroupsByJointName) {
  // hip has no row, chest draws once for each of its three children, Head
  // in capitals matches nothing (the load gives it its table mesh), head
  // draws its group.
  temp_cwd::write("Other/obj/head.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  auto b = make_body(
      "ROOT hip { CHANNELS 1 Xrotation JOINT chest { CHANNELS 1 Xrotation End Site { } End Site { } End Site { } } "
      "JOINT Head { CHANNELS 1 Xrotation End Site { } } JOINT head { CHANNELS 1 Xrotation End Site { } } } "
      "Frame Time: 1 0 0 0 0");
  glEnable(GL_LIGHTING);
  EXPECT_EQ(triangles(*b), 4u);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(b->name, "head");
  // The head group: scaled by 44.16 and mirrored in y, then (0, -0.18, 0),
  // with head_shift (0, -0.1, 0) before it.
  for (int32_t shift : {0, 1}) {
    b->head_shift = shift;
    const auto prims = capture(*b);
    ASSERT_EQ(prims.size(), 4u);
    expect_at(prims.back().v[0], 0, 44.16f * (shift ? 0.28f : 0.18f), 0);
  }
  // Without a mesh the walk runs and draws nothing.
  body_draw(*b, nullptr, 1, 1, 1);
  EXPECT_EQ(b->parts, nullptr);
  EXPECT_EQ(b->matrix_stack.size(), 1u);
}

TEST_F(BodyDraw, LayoutBSpreadsTheArmsBeforeTheJoint) {
  auto b = make_body(
      "ROOT hip { CHANNELS 1 Xrotation JOINT rCollar { CHANNELS 1 Xrotation End Site { } } "
      "JOINT lShldr { CHANNELS 1 Xrotation End Site { } } } Frame Time: 1 0 0 0");
  b->draw_mode = 2;
  EXPECT_EQ(triangles(*b), 4u);  // hip twice (group 11), rCollar (3), lShldr (6)
  glEnable(GL_LIGHTING);
  const auto one = capture(*b, 1.0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  const auto three = capture(*b, 3.0);
  ASSERT_EQ(one.size(), 4u);
  ASSERT_EQ(three.size(), 4u);
  const float dx[4] = {0, 2, 0, -2};  // rCollar 3 - s, lShldr s - 1
  for (size_t p = 0; p < 4; ++p) {
    EXPECT_NEAR((one[p].v[0][0] - three[p].v[0][0]) * 10, dx[p], 1e-4) << p;
    EXPECT_NEAR(one[p].v[0][1], three[p].v[0][1], 1e-6) << p;
  }
}
