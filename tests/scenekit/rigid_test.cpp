/*
 * Checks how a rigid takes its geometry from an OBJ file and what it sends to GL when drawn plain,
 * transparent, with its bounds shown, or lit. Each test writes a small mesh and two material
 * libraries into its own folder, builds the rigid from them, and captures the emitted primitives
 * with kit_feedback. Primitives are then checked by position in the capture, so the order of
 * drawing is part of what is tested. Several tests also check that the modelview stack is back at
 * depth 1.
 */
#include "scenekit/rigid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/scenekit/kit_feedback.h"
#include "tests/scenekit/kit_fixture.h"
#include "tests/scenekit/temp_cwd.h"

namespace {

// A skip or fatal failure in the base SetUp only returns from that function, so the check after it
// is needed to keep GL calls from running without a context.
class RigidTest : public KitGlTest {
 protected:
  void SetUp() override {
    KitGlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    kit_feedback_view();
  }

  // A rigid from the given OBJ text, with libraries a.mtl and b.mtl.
  std::unique_ptr<rigid> make(const std::string& obj) {
    temp_cwd::write("a.mtl", "Kd 1 0 0\n");
    temp_cwd::write("b.mtl", "Kd 0 1 0\n");
    temp_cwd::write("m.obj", obj);
    return std::make_unique<rigid>("m.obj");
  }

  // The stack starts at depth 1, so any other value after a draw means a push without its pop.
  static GLint depth() {
    GLint d = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d);
    return d;
  }

  // Feedback coordinates have been through the view and viewport transforms, hence a tolerance
  // instead of exact equality.
  static void expect_at(const std::array<float, 7>& v, float x, float y, float z) {
    EXPECT_NEAR(v[0], x, 1e-3);
    EXPECT_NEAR(v[1], y, 1e-3);
    EXPECT_NEAR(v[2], z, 1e-3);
  }

  temp_cwd cwd{"rigid"};
};

// A unit square in two triangles. Each mtllib line starts the material for the faces after it, so
// the two triangles land in different materials.
const char* const TWO_MATERIALS = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nmtllib a.mtl\nf 1 2 3\nmtllib b.mtl\nf 1 3 4\n";

}  // namespace

TEST_F(RigidTest, CopiesTheLoaderAndBoxesOnlyWhenAsked) {
  auto r = make(TWO_MATERIALS);
  EXPECT_EQ(r->vertices.size(), 4u);
  EXPECT_EQ(r->normals.size(), 4u);
  // The elements are pointers, so equality means the rigid shares the loader's material objects.
  EXPECT_EQ(r->materials, r->loader->materials);
  EXPECT_EQ(r->visible, 1);
  EXPECT_EQ(r->transparent, 0);
  EXPECT_EQ(r->local_corners[6].x, 0.0f);
  movable& m = *r;
  // Called through the base type, it must still measure the rigid's mesh. Corner 6 goes from x = 0
  // to x = 1, and the extent is half the size: 0.5 for a height of 1.
  m.compute_bounds();
  EXPECT_EQ(r->local_corners[6].x, 1.0f);
  EXPECT_EQ(r->local_extent.y, 0.5f);
  testing::internal::CaptureStdout();
  // The message is printed before the exception leaves the constructor, so callers see both.
  EXPECT_THROW(rigid("none.obj"), fileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "file \"none.obj\" not found\n");
}

TEST_F(RigidTest, MaterialsWithoutFacesDrawNothing) {
  auto r = make("v 0 0 0\nmtllib a.mtl\n");
  EXPECT_TRUE(kit_feedback([&] { rigid_draw_mesh(*r); }).empty());
  EXPECT_TRUE(kit_feedback([&] { rigid_draw(*r); }).empty());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RigidTest, TransparentSetsOneColourPerMaterial) {
  auto r = make(TWO_MATERIALS);
  r->materials[0]->alpha = 0.25f;
  r->materials[1]->alpha = 0.75f;
  for (uint8_t transparent : {0, 1}) {
    r->transparent = transparent;
    const auto prims = kit_feedback([&] {
      // A known current colour shows whether the draw sets its own: opaque drawing must leave 0.5
      // in place.
      glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
      rigid_draw_mesh(*r);
    });
    ASSERT_EQ(prims.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
      for (const auto& v : prims[k].v) {
        // Index 3 is red and 6 is alpha, after x, y and z. Red is 1 for b.mtl too, whose Kd has
        // red 0, so the transparent colour is not the diffuse one; only alpha comes from the
        // material.
        EXPECT_EQ(v[3], transparent ? 1.0f : 0.5f);
        EXPECT_EQ(v[6], transparent ? r->materials[k]->alpha : 0.5f);
      }
  }
  EXPECT_EQ(depth(), 1);
}

TEST_F(RigidTest, BoundsAroundTheTriangles) {
  auto r = make(TWO_MATERIALS);
  r->compute_bounds();
  // With world at identity the world box equals the local one, so its corner 4 stays at (1, 0, 0).
  matrix4_identity(r->world);
  movable_update_world_bounds(*r);
  r->centre = {0.5f, 0.5f, 0.0f};
  matrix4_identity(r->model);
  r->model.m[12] = 2.0f;  // the local box and the cross move with the model, the world box not
  for (uint8_t show : {0, 1}) {
    r->show_bounds = show;
    const auto prims = kit_feedback([&] { r->draw(); });
    EXPECT_EQ(bool(glIsEnabled(GL_LIGHTING)), bool(show));
    if (!show) {
      ASSERT_EQ(prims.size(), 2u);
      continue;
    }
    // In drawing order: 12 edges of the world box (0 to 11), 2 triangles (12, 13), 12 edges of the
    // local box (14 to 25) and 3 lines of the cross (26 to 28).
    ASSERT_EQ(prims.size(), 12u + 2u + 12u + 3u);
    expect_at(prims[0].v[0], 0, 0, 0);  // world corner 0 to 4, unmoved
    expect_at(prims[0].v[1], 1, 0, 0);
    EXPECT_EQ(prims[12].token, GL_POLYGON_TOKEN);
    expect_at(prims[12].v[1], 3, 0, 0);  // the triangles under the model
    expect_at(prims[14].v[1], 3, 0, 0);  // local corner 4, moved
    // Half-lengths of the cross lines along y, x and z. The centre (0.5, 0.5, 0) moves by 2 in x,
    // so the line along x runs from 3.0 to 2.0.
    const float a[3][3] = {{0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}};
    for (int k = 0; k < 3; ++k) {
      const auto& line = prims[size_t(26 + k)];
      expect_at(line.v[0], 2.5f + a[k][0], 0.5f + a[k][1], a[k][2]);
      expect_at(line.v[1], 2.5f - a[k][0], 0.5f - a[k][1], -a[k][2]);
    }
  }
  EXPECT_EQ(depth(), 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RigidTest, LitDrawScalesAndSetsEveryLightAtTheFirstCorner) {
  auto r = make("v 1 0 0\nv 1 1 0\nv 0 1 1\nmtllib a.mtl\nf 1 2 3\n");
  r->model.m[12] = 1.0f;
  // Without lights: the face under model and the fixed scale.
  glDisable(GL_LIGHTING);
  const auto prims = kit_feedback([&] { rigid_draw_lit(*r, {}); });
  ASSERT_EQ(prims.size(), 1u);
  // The mesh is scaled by 6.5, 7.5 and -6.5 before the model moves it: x is 6.5 * 1 + 1 = 7.5, and
  // the third vertex (0, 1, 1) becomes (1, 7.5, -6.5). Scaling after the move would give x = 13.
  expect_at(prims[0].v[0], 7.5f, 0, 0);
  expect_at(prims[0].v[2], 1, 7.5f, -6.5f);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(depth(), 1);

  // The first corner lands at (7.5, 0, 0) through the scaled model.
  light near(0, GL_LIGHT1, 4, 0, 1);
  near.model.m[12] = 7.5f;
  near.model.m[14] = 2.0f;  // d2 = 4: (16 - 4) / 16
  light plain(0, GL_LIGHT2, 0, 0, 1);
  rigid_draw_lit(*r, {&near, &plain});
  float c[4];
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, c);
  EXPECT_FLOAT_EQ(c[0], 0.5f * 0.75f);
  // Given 0 where the first light has 4, this light is not weakened by distance and keeps its full
  // 0.5.
  glGetLightfv(GL_LIGHT2, GL_DIFFUSE, c);
  EXPECT_FLOAT_EQ(c[0], 0.5f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
