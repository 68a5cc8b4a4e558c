// View tests, transforms and projection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "tests/gfx/3d/mesh_fixture.h"

namespace {

using namespace mesh_fixture;
using Cull = mesh_test;

TEST_F(Cull, HalfAnglesAndStartingPlanes) {
  EXPECT_EQ(r3d_half_angle_x(), float(std::atan2(320.0, 4096.0) - 0.001));
  EXPECT_EQ(r3d_half_angle_y(), float(std::atan2(240.0, 4096.0) - 0.001));
  r3d_plane p[6];
  r3d_camera_planes(0, p);
  EXPECT_EQ(p[R3D_NEAR].d, -500.0f);
  EXPECT_EQ(p[R3D_FAR].d, 2000.0f);
  EXPECT_EQ(p[R3D_LEFT].a, std::cos(r3d_half_angle_x()));
  EXPECT_EQ(p[R3D_TOP].b, -std::cos(r3d_half_angle_y()));
  r3d_camera_planes(1, p);
  EXPECT_EQ(p[R3D_NEAR].d, 0.0f);
  EXPECT_EQ(p[R3D_FAR].d, 0.0f);
}

TEST_F(Cull, VerticesFacesAndLists) {
  // 0..2 inside (0 on the near plane, 1 on the far plane); 3 too near; 4, 5, 6
  // outside three different planes; 7 inside.
  owned_object o({{0, 0, 500}, {0, 0, 2000}, {30, 30, 1000}, {0, 0, 100},
                  {-10000, 0, 1000}, {10000, 0, 1000}, {0, 10000, 1000}, {-30, 20, 1000}},
                 {{0, 1, 2}, {3, 0, 1}, {1, 3, 2}, {2, 7, 3}, {4, 5, 6}, {0, 4, 5}});
  const std::vector<float> cam = identity_matrix();
  r3d_cull(0, &o, cam.data());
  const uint8_t outside[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(o.vertices[i].outside, outside[i]) << i;
  const uint8_t state[6] = {1, 2, 2, 2, 0, 2};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(o.faces[j].state, state[j]) << j;
  EXPECT_EQ(o.paint_face_count, 1);
  EXPECT_EQ(o.clip_face_count, 4);
  // Inside vertices in array order, then each crossing face's outside
  // corners: vertex 3 once for each of its three faces.
  const int listed[] = {0, 1, 2, 7, 3, 3, 3, 4, 5};
  ASSERT_EQ(o.visible_vertex_count, 9);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(o.visible_vertices[k], &o.vertices[listed[k]]) << k;
  ASSERT_EQ(o.visible_normal_count, 5);
  EXPECT_EQ(o.visible_normals[0], o.faces[0].normal);
  EXPECT_EQ(o.visible_normals[4], o.faces[5].normal);

  // The classify path hides every face with a corner outside and lists nothing.
  o.visible_vertex_count = 77;
  r3d_classify(0, &o, cam.data());
  const uint8_t classified[6] = {1, 0, 0, 0, 0, 0};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(o.faces[j].state, classified[j]) << j;
  EXPECT_EQ(o.visible_vertex_count, 77);
}

TEST_F(Cull, PlacementsAndSlotsWithoutNearAndFar) {
  owned_object o({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 700}}, {});
  std::vector<float> cam = identity_matrix();
  r3d_cull(1, &o, cam.data());
  EXPECT_EQ(o.vertices[0].outside, 0);
  EXPECT_EQ(o.vertices[1].outside, 1);
  EXPECT_EQ(o.vertices[2].outside, 1);
  EXPECT_EQ(o.vertices[3].outside, 1);
  // Moving the object back by 600 and the camera forward by 200 brings
  // vertex 0 to camera z 400 (too near) and vertex 3 to 1100.
  mat4_translate(o.matrix, 0, 0, 600);
  mat4_translate(cam.data(), 0, 0, 200);
  r3d_set_near(2, 500);
  r3d_set_far(2, 2000);
  r3d_cull(2, &o, cam.data());
  EXPECT_EQ(o.vertices[0].outside, 1);
  EXPECT_EQ(o.vertices[3].outside, 0);
  r3d_transform_visible(&o, cam.data());
  EXPECT_EQ(o.vertices[3].cz, 1100.0f);
}

TEST_F(Cull, FullListDropsFurtherVertices) {
  std::vector<std::array<float, 3>> v(R3D_LIST_MAX + 1, {0.0f, 0.0f, 1000.0f});
  owned_object o(v, {});
  const std::vector<float> cam = identity_matrix();
  r3d_cull(0, &o, cam.data());
  EXPECT_EQ(o.visible_vertex_count, R3D_LIST_MAX);
  EXPECT_EQ(o.vertices[R3D_LIST_MAX].outside, 0);
  EXPECT_EQ(o.visible_vertices[R3D_LIST_MAX - 1], &o.vertices[R3D_LIST_MAX - 1]);
}

int32_t lift_y(int32_t, float*, float* y, float*, float, float, float) {
  *y += 10.0f;
  return 0;
}

TEST_F(Cull, TransformAllAndProjection) {
  owned_object o({{100, 50, 1000}, {0, 0, 1000}, {0, 100, 1000}}, {{0, 1, 2}});
  const std::vector<float> cam = identity_matrix();
  o.vertices[2].outside = 1;
  o.vertices[2].cy = -7.0f;
  r3d_transform_all(&o, cam.data(), lift_y);
  EXPECT_EQ(o.vertices[0].cy, 60.0f);
  EXPECT_EQ(o.vertices[0].y, 50.0f);
  EXPECT_EQ(o.vertices[2].cy, -7.0f);  // outside: left as it was
  // The normal of a face in the plane z = 1000 points along z.
  EXPECT_NEAR(std::fabs(o.faces[0].normal->cz), 1.0f, 1e-6f);
  r3d_project_all(&o);
  EXPECT_EQ(o.vertices[0].sx, int32_t(100.0f * 4096.0f / 1000.0f + 320.0f));
  EXPECT_EQ(o.vertices[0].sy, int32_t(240.0f - 60.0f * 4096.0f / 1000.0f));

  // Corners at cz = 0 or NaN get positions held inside the screen limit.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    float cx, cz;
  } rows[] = {{1, 0}, {-1, 0}, {0, 0}, {1, nan}, {nan, 5}, {1e30f, 1e-30f}};
  for (const row& r : rows) {
    mesh_vertex v{};
    v.cx = r.cx;
    v.cy = r.cx;
    v.cz = r.cz;
    r3d_project_vertex(&v);
    EXPECT_LE(std::abs(int64_t(v.sx)), R3D_SCREEN_LIMIT);
    EXPECT_LE(std::abs(int64_t(v.sy)), R3D_SCREEN_LIMIT);
  }
}

}  // namespace
