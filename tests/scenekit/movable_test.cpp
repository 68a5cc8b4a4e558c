/*
 * Checks how a movable gets, carries and draws its bounding box. movable_local_box turns a vertex
 * list into centre, extent and eight corners, movable_update_world_bounds takes them through the
 * world matrix, and two draw functions emit either box as lines. The corner order in CORNER_SIGNS
 * ties the parts together, since the expected lines are pairs of corner indices. The box tests
 * compare floats exactly and make no GL call themselves; MovableDraw needs GL and reads the lines
 * back through feedback.
 */
#include "scenekit/movable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/scenekit/kit_feedback.h"
#include "tests/scenekit/kit_fixture.h"

namespace {

void expect_vec(const vector3& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

void expect_zero_box(const vector3& centre, const vector3& extent, const vector3 corners[8]) {
  expect_vec(centre, 0, 0, 0);
  expect_vec(extent, 0, 0, 0);
  for (int i = 0; i < 8; ++i) expect_vec(corners[i], 0, 0, 0);
}

// A box from (-1, -2, -3) to (1, 2, 3).
movable boxed() {
  movable o;
  movable_local_box(o, {{1, 2, -3}, {-1, -2, 3}});
  return o;
}

// Corners 0 to 3 run round the low-x face, each step changing one axis, and 4 to 7 repeat that
// order at high x. So corner 0 is the minimum, corner 6 the maximum, and i to i + 4 is an edge
// along x.
const float CORNER_SIGNS[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1},
                                  {1, -1, -1},  {1, -1, 1},  {1, 1, 1},  {1, 1, -1}};

}  // namespace

TEST(Movable, StartsWithMirroredModelAndZeroBoxes) {
  movable o;
  for (int k = 0; k < 16; ++k) EXPECT_EQ(o.model.m[k], k == 10 ? -1.0f : k % 5 == 0 ? 1.0f : 0.0f) << k;
  for (float w : o.world.m) EXPECT_EQ(w, 0.0f);
  expect_zero_box(o.local_centre, o.local_extent, o.local_corners);
  expect_zero_box(o.world_centre, o.world_extent, o.world_corners);
  expect_vec(o.prev_world_centre, 0, 0, 0);
  EXPECT_EQ(o.show_bounds, 0);
  EXPECT_EQ(o.highlight, 0);
  EXPECT_TRUE(o.name.empty());
  // The slots the base does not fill change nothing.
  o.model.m[3] = 7.0f;
  // m[3] was changed first, so a slot that put the starting matrix back would show in the
  // comparison.
  const movable before = o;
  movable* p = &o;
  p->draw();
  p->animate();
  p->compute_bounds();
  EXPECT_EQ(std::memcmp(o.model.m, before.model.m, sizeof o.model.m), 0);
  expect_zero_box(o.local_centre, o.local_extent, o.local_corners);
}

TEST(Movable, LocalBoxOverEveryVertex) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::vector<vector3> vertices;
    vector3 lo, hi;
  } rows[] = {
      {{}, {0, 0, 0}, {0, 0, 0}},                                     // empty: a zero box
      {{{2, 3, 4}}, {2, 3, 4}, {2, 3, 4}},                            // one vertex
      {{{-5, 9, 0}, {1, 1, 1}, {0, 0, 0}}, {-5, 0, 0}, {1, 9, 1}},  // the first vertex counts
      {{{1, 1, 1}, {nan, -2, nan}}, {1, -2, 1}, {1, 1, 1}},           // NaN never a bound
  };
  for (const auto& r : rows) {
    movable o;
    movable_local_box(o, r.vertices);
    for (int i = 0; i < 8; ++i) {
      const float* s = CORNER_SIGNS[i];
      // A negative sign picks the low bound: in the third row corner 2, with signs -, +, +, is
      // (-5, 9, 1).
      expect_vec(o.local_corners[i], s[0] < 0 ? r.lo.x : r.hi.x, s[1] < 0 ? r.lo.y : r.hi.y,
                 s[2] < 0 ? r.lo.z : r.hi.z);
    }
    expect_vec(o.local_centre, (r.lo.x + r.hi.x) / 2, (r.lo.y + r.hi.y) / 2, (r.lo.z + r.hi.z) / 2);
    expect_vec(o.local_extent, (r.hi.x - r.lo.x) / 2, (r.hi.y - r.lo.y) / 2, (r.hi.z - r.lo.z) / 2);
  }
}

TEST(Movable, WorldBoxThroughWorld) {
  movable o = boxed();
  // A made-up old centre shows that the update saves it in prev_world_centre before overwriting
  // it.
  o.world_centre = {4, 5, 6};
  movable_update_world_bounds(o);  // world all zero: everything at the origin
  expect_vec(o.prev_world_centre, 4, 5, 6);
  expect_zero_box(o.world_centre, o.world_extent, o.world_corners);

  matrix4_identity(o.world);
  movable_update_world_bounds(o);
  for (int i = 0; i < 8; ++i) expect_vec(o.world_corners[i], o.local_corners[i].x, o.local_corners[i].y,
                                         o.local_corners[i].z);
  expect_vec(o.world_extent, 1, 2, 3);

  // The translation moves the box once.
  o.world.m[12] = 5.0f;
  movable_update_world_bounds(o);
  // Low x becomes -1 + 5 = 4 and high x 1 + 5 = 6, while the extent, a half size, must not take
  // the translation.
  expect_vec(o.world_centre, 5, 0, 0);
  expect_vec(o.world_corners[0], 4, -2, -3);
  expect_vec(o.world_corners[6], 6, 2, 3);
  expect_vec(o.world_extent, 1, 2, 3);
}

class MovableDraw : public KitGlTest {
 protected:
  void SetUp() override {
    KitGlTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the feedback view would still be set up.
    if (IsSkipped() || HasFatalFailure()) return;
    kit_feedback_view();
  }
};

TEST_F(MovableDraw, BoxesAsLinesInTheirColours) {
  movable o = boxed();
  matrix4_identity(o.world);
  movable_update_world_bounds(o);
  const struct {
    bool world;
    uint8_t highlight;
    float r, g, b;
  } rows[] = {{true, 0, 0.4f, 0.3f, 0.7f},
              {true, 1, 0.7f, 0.3f, 0.4f},
              {false, 0, 0.2f, 0.4f, 0.2f},
              {false, 1, 0.9f, 0.3f, 0.2f}};
  for (const auto& r : rows) {
    o.highlight = r.highlight;
    // Turned off so that the check after the draw proves the draw function turned it on.
    glDisable(GL_LIGHTING);
    const auto prims = kit_feedback([&] { r.world ? movable_draw_world_box(o) : movable_draw_local_box(o); });
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    const vector3* c = r.world ? o.world_corners : o.local_corners;
    // Four single lines i to i + 4, then two closed loops of four segments
    // (the software driver marks no batch starts in feedback).
    std::vector<std::pair<int, int>> want = {{0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int face : {0, 4})
      for (int i = 0; i < 4; ++i) want.push_back({face + i, face + (i + 1) % 4});
    // 4 single lines and 2 loops of 4 segments make 12; the loop below indexes prims by want, so a
    // mismatch must stop here.
    ASSERT_EQ(prims.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_TRUE(prims[k].token == GL_LINE_TOKEN || prims[k].token == GL_LINE_RESET_TOKEN) << k;
      for (int e = 0; e < 2; ++e) {
        const auto& v = prims[k].v[size_t(e)];
        const vector3& want_v = c[e ? want[k].second : want[k].first];
        EXPECT_NEAR(v[0], want_v.x, 1e-4) << k;
        EXPECT_NEAR(v[1], want_v.y, 1e-4) << k;
        EXPECT_NEAR(v[2], want_v.z, 1e-4) << k;
        EXPECT_NEAR(v[3], r.r, 1e-6);
        EXPECT_NEAR(v[4], r.g, 1e-6);
        EXPECT_NEAR(v[5], r.b, 1e-6);
      }
    }
  }
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  // Depth 1 is the bare stack: whatever the draw functions pushed has been popped.
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
