// The gridconnect source: its defaults and state lines, the six placements
// of the grid, the struts and loops between them, and the renders without
// a mesh, with more vertices than a fixed table would hold, and with points
// whose two ends coincide.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/decks/slots.h"
#include "gfx/3d/matrix.h"
#include "tests/sources/3d/gridconnect/gridconnect_fixture.h"

namespace {

using namespace gridconnect_test;
using src_test::RGB;

TEST_F(GridconnectTest, DefaultsAndStateLines) {
  pack_grid(11, 11);
  ready({0, 1});
  const int row = row_of("gridconnect");
  EXPECT_EQ(source_rows[row].state, SOURCE_LOADED);
  EXPECT_EQ(source_rows[row].state_size, sizeof(gridconnect_state));
  const gridconnect_state& s = st();
  EXPECT_EQ(s.type, 0);
  EXPECT_TRUE(s.col_bg_r == 0 && s.col_bg_g == 0 && s.col_bg_b == 0);
  EXPECT_TRUE(s.col_pen_r == 192 && s.col_pen_g == 192 && s.col_pen_b == 192);
  EXPECT_EQ(s.distance, -150);
  float camera[16];
  gridconnect_camera(&s, camera);
  EXPECT_TRUE(camera[12] == 0.0f && camera[13] == 100.0f && camera[14] == -150.0f);

  struct line_case {
    const char* line;
    int32_t gridconnect_state::*field;
    int32_t want;
  };
  const line_case cases[] = {
      {"type,5", &gridconnect_state::type, 1},           {"type,-3", &gridconnect_state::type, 0},
      {"distance,-5000", &gridconnect_state::distance, -1000}, {"distance,777", &gridconnect_state::distance, 777},
      {"col_bg_g,300", &gridconnect_state::col_bg_g, 255}, {"col_pen_b,-1", &gridconnect_state::col_pen_b, 0},
      {" COL_BG_R , 17", &gridconnect_state::col_bg_r, 17},
  };
  for (const line_case& c : cases) {
    apply(0, c.line);
    EXPECT_EQ(st().*c.field, c.want) << c.line;
  }
  const gridconnect_state before = st();
  apply(0, "speed,3");
  apply(0, "type");
  EXPECT_EQ(std::memcmp(&before, &st(), sizeof before), 0);
  EXPECT_EQ(st(1).type, 0);  // the other deck keeps its own copy

  apply(0, "col_pen_r,10");
  const std::vector<std::string> w = write(0);
  const std::vector<std::string> want = {"type,0",       "col_bg_r,17",  "col_bg_g,255",  "col_bg_b,0",
                                         "col_pen_r,10", "col_pen_g,192", "col_pen_b,0", "distance,777"};
  EXPECT_EQ(w, want);
  // Written lines applied on a fresh deck restore every field.
  for (const std::string& l : w) apply(1, l);
  EXPECT_EQ(std::memcmp(&st(0), &st(1), sizeof(gridconnect_state)), 0);
}

// Placement k's points in placement 0's frame: through k's matrix, then
// back through the inverse of 0's.
TEST_F(GridconnectTest, SixPlacementsAreTheFacesOfACube) {
  float rest[GRIDCONNECT_PLACEMENTS][16];
  gridconnect_placements(0, rest);
  float want[16];
  mat4_identity(want);
  want[13] = 100.0f;  // at T = 0 every angle is 0: the lift alone
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(rest[0][k], want[k]) << k;

  for (int32_t t : {0, 12345, 33333, -7000}) {
    SCOPED_TRACE(t);
    float m[GRIDCONNECT_PLACEMENTS][16], back[16];
    gridconnect_placements(t, m);
    invert_matrix(m[0], back);
    float centre[GRIDCONNECT_PLACEMENTS][3];
    for (int k = 0; k < GRIDCONNECT_PLACEMENTS; ++k) {
      float local[16];
      mat4_multiply(back, m[k], local);
      auto put = [&](float x, float y, float z, float* out) {
        for (int c = 0; c < 3; ++c) out[c] = x * local[c] + y * local[4 + c] + z * local[8 + c] + local[12 + c];
      };
      put(0, 0, 0, centre[k]);
      for (float cx : {-100.0f, 100.0f})
        for (float cz : {-100.0f, 100.0f}) {
          float p[3];
          put(cx, 0, cz, p);
          // Every corner is a corner of the cube about (0, -100, 0).
          EXPECT_NEAR(std::fabs(p[0]), 100.0f, 0.05f) << k;
          EXPECT_NEAR(std::fabs(p[1] + 100.0f), 100.0f, 0.05f) << k;
          EXPECT_NEAR(std::fabs(p[2]), 100.0f, 0.05f) << k;
        }
      // The face's centre lies 100 from the cube's centre along one axis.
      const float d[3] = {centre[k][0], centre[k][1] + 100.0f, centre[k][2]};
      EXPECT_NEAR(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]), 100.0f, 0.05f) << k;
      EXPECT_NEAR(std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])}), 100.0f, 0.05f) << k;
    }
    // 0-1, 2-3 and 4-5 are opposite faces, each pair on its own axis.
    for (int p = 0; p < 3; ++p) {
      const float* a = centre[2 * p];
      const float* b = centre[2 * p + 1];
      EXPECT_NEAR(a[0] + b[0], 0.0f, 0.05f);
      EXPECT_NEAR(a[1] + b[1], -200.0f, 0.05f);
      EXPECT_NEAR(a[2] + b[2], 0.0f, 0.05f);
      for (int q = 0; q < p; ++q)
        EXPECT_NEAR(std::fabs((a[0] - b[0]) * (centre[2 * q][0] - centre[2 * q + 1][0]) +
                              (a[1] - b[1]) * (centre[2 * q][1] - centre[2 * q + 1][1]) +
                              (a[2] - b[2]) * (centre[2 * q][2] - centre[2 * q + 1][2])),
                    0.0f, 1.0f);
    }
  }
}

TEST_F(GridconnectTest, StrutsAndLoopsJoinTheSamePointOfEveryPlacement) {
  start_again_at(640, 480);
  pack_grid(11, 11);
  ready({1});
  record();
  apply(1, "col_pen_r,10");
  apply(1, "col_pen_g,20");
  apply(1, "distance,-1000");  // far enough for the cube's faces to turn into view
  for (int32_t t : {4500, 21000}) {
    rec_clock = t;
    lines.clear();
    render(1);
    const int32_t c = 121;
    for (const auto& points : gridconnect.grid_points) EXPECT_EQ(points.size(), size_t(c));
    // Placements 0 and 1 are opposite faces, both partly in view at these
    // times: many of their points differ.
    size_t apart = 0;
    for (int32_t u = 0; u < c; ++u)
      apart += gridconnect.grid_points[0][size_t(u)].y != gridconnect.grid_points[1][size_t(u)].y;
    EXPECT_GT(apart, 20u);
    ASSERT_EQ(lines.size(), size_t(3 * c));
    for (const line_drawn& l : lines)
      EXPECT_TRUE(l.r == 10 && l.g == 20 && l.b == 192 && l.alpha == 64 && l.skip_first == 0);
    // The last placement's points are its vertices' screen positions in
    // vertex order.
    const mesh_object& obj = gridconnect.mesh.objects[0];
    for (int32_t u = 0; u < c; ++u) {
      EXPECT_EQ(gridconnect.grid_points[5][size_t(u)].x, float(obj.vertices[u].sx));
      EXPECT_EQ(gridconnect.grid_points[5][size_t(u)].y, float(obj.vertices[u].sy));
    }
    // Struts: pairs 0-1, 2-3, 4-5, each point's ends pulled in or out by
    // the same share of their difference.
    const int32_t pairs[3][2] = {{0, 1}, {2, 3}, {4, 5}};
    for (int p = 0; p < 3; ++p)
      for (int32_t u = 0; u < c; ++u) {
        const line_drawn& l = lines[size_t(p * c + u)];
        const gridconnect_point& a = gridconnect.grid_points[pairs[p][0]][size_t(u)];
        const gridconnect_point& b = gridconnect.grid_points[pairs[p][1]][size_t(u)];
        const double sx = std::sin(double(float((t + 10 * u) % 3000)) * 6.283185306 / 3000);
        const double sy = std::sin(double(float((t + 10 * u) % 4000)) * 6.283185306 / 4000);
        EXPECT_EQ(l.x1, int32_t(a.x - sx * (a.x - b.x)));
        EXPECT_EQ(l.y1, int32_t(a.y - sy * (a.y - b.y)));
        EXPECT_EQ(l.x2, int32_t(b.x + sx * (a.x - b.x)));
        EXPECT_EQ(l.y2, int32_t(b.y + sy * (a.y - b.y)));
      }
  }
  // Loops: six lines a point through 0, 2, 4, 1, 3, 5 and back to 0.
  apply(1, "type,1");
  lines.clear();
  render(1);
  ASSERT_EQ(lines.size(), size_t(6 * 121));
  const int order[7] = {0, 2, 4, 1, 3, 5, 0};
  for (int32_t u = 0; u < 121; ++u)
    for (int j = 0; j < 6; ++j) {
      const line_drawn& l = lines[size_t(u * 6 + j)];
      const gridconnect_point& a = gridconnect.grid_points[order[j]][size_t(u)];
      const gridconnect_point& b = gridconnect.grid_points[order[j + 1]][size_t(u)];
      EXPECT_TRUE(l.x1 == int32_t(a.x) && l.y1 == int32_t(a.y) && l.x2 == int32_t(b.x) && l.y2 == int32_t(b.y));
    }
  // The render set the slot's view volume and face drawer.
  EXPECT_EQ(r3d.threads[1].near, 10);
  EXPECT_EQ(r3d.threads[1].far, 2000);
  EXPECT_EQ(r3d.threads[1].face_drawer, gridconnect_face_drawer);
}

// The grid behind the camera: no vertex is projected, so every pair of
// ends is the same point and each strut is a one-point line.
TEST_F(GridconnectTest, CoincidingEndsDrawOnePointLines) {
  pack_grid(11, 11);
  ready();
  apply(0, "distance,1000");
  apply(0, "col_pen_r,255");
  record();
  rec_clock = 1234;
  render(0);
  ASSERT_EQ(lines.size(), size_t(3 * 121));
  for (const line_drawn& l : lines) EXPECT_TRUE(l.x1 == l.x2 && l.y1 == l.y2);
  gridconnect.line = gfx_line_aa;
  render(0);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      if (x > 1 || y > 1) {
        EXPECT_EQ(at(0, x, y) & RGB, 0u) << x << "," << y;
      }
}

TEST_F(GridconnectTest, WithoutAMeshOnlyTheBackground) {
  ready();  // the pack holds no grid
  EXPECT_TRUE(logged("3D model fileread error gridconnect\\grid.3d"));
  apply(0, "col_bg_r,1");
  apply(0, "col_bg_g,2");
  apply(0, "col_bg_b,3");
  record();
  rec_clock = 5000;
  render(0);
  EXPECT_TRUE(lines.empty());
  for (uint32_t p : frame_of()) ASSERT_EQ(p & RGB, 0x010203u);
}

// More position vertices than the original's fixed 1,024 points a
// placement: every point is kept.
TEST_F(GridconnectTest, LargeGridKeepsEveryPoint) {
  pack_grid(50, 40);
  ready();
  for (const auto& points : gridconnect.grid_points) EXPECT_EQ(points.size(), 2000u);
  record();
  for (const char* type : {"type,0", "type,1"}) {
    apply(0, type);
    lines.clear();
    rec_clock += 777;
    render(0);
    EXPECT_EQ(lines.size(), size_t(st().type ? 6 : 3) * 2000u);
  }
  gridconnect.line = gfx_line_aa;
  render(0);
}

TEST_F(GridconnectTest, FaceDrawerOutlinesInWhite) {
  mesh_vertex v[3] = {};
  v[0].sx = 5, v[0].sy = 5, v[1].sx = 40, v[1].sy = 5, v[2].sx = 5, v[2].sy = 30;
  mesh_face f{};
  f.a = &v[0], f.b = &v[1], f.c = &v[2];
  gridconnect_face_drawer(out_ptr[0], 0, &f);
  // Anti-aliased: full weight gives 254 in each channel.
  EXPECT_EQ(at(0, 20, 5) & RGB, 0xFEFEFEu);
  EXPECT_EQ(at(0, 5, 20) & RGB, 0xFEFEFEu);
  EXPECT_EQ(at(0, 12, 12) & RGB, 0u);
}

// End to end: real lines over the background, changing with the clock.
TEST_F(GridconnectTest, RendersThroughTheDeckAsTheClockAdvances) {
  start_again_at(160, 120);
  pack_grid(11, 11);
  ready({2});
  apply(2, "col_bg_b,40");
  std::vector<std::vector<uint32_t>> frames;
  for (int32_t t : {0, 2500, 5000}) {
    rec_clock = t;
    render(2);
    frames.push_back(frame_of(2));
    size_t pen = 0;
    for (uint32_t p : frames.back()) pen += (p & RGB) != 0x000028u;
    EXPECT_GT(pen, 0u) << t;
  }
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_NE(frames[1], frames[2]);
}

}  // namespace
