#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scenekit/spline.h"
#include "tests/scenekit/kit_feedback.h"
#include "tests/scenekit/kit_fixture.h"

namespace {

// One captured vertex: position and, through the normal-map texture
// coordinates, its normal (the modelview is the identity).
struct fb_vertex {
  float pos[3];
  float normal[3];
};

class TubeTest : public KitGlTest {
 protected:
  void SetUp() override {
    KitGlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Window coordinates equal to object coordinates times 100: an
    // orthographic box of 10 and a viewport of 2000 around the origin.
    kit_feedback_view();
    // The texture coordinates carry the eye-space normal; the unit needs a
    // texture for them to be computed at all.
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    const uint32_t texel = 0xFFFFFFFF;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    for (GLenum c : {GL_S, GL_T, GL_R}) glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
    for (GLenum c : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) glEnable(c);
  }
  void TearDown() override {
    if (tex_) glDeleteTextures(1, &tex_);
    KitGlTest::TearDown();
  }

  // The triangles of one call as the feedback reports them.
  std::vector<std::vector<fb_vertex>> capture(spline& s, const tvec& up, double t0, double t1, int32_t segments,
                                              int32_t sides) {
    std::vector<float> buf(1 << 20);
    GLint used;
    {
      driver_allocations_unchecked unchecked;
      glFeedbackBuffer(GLsizei(buf.size()), GL_4D_COLOR_TEXTURE, buf.data());
      glRenderMode(GL_FEEDBACK);
      spline_tube(s, up, t0, t1, segments, sides);
      used = glRenderMode(GL_RENDER);
    }
    EXPECT_GE(used, 0);
    std::vector<std::vector<fb_vertex>> tris;
    for (GLint i = 0; i < used;) {
      const GLint token = GLint(buf[i++]);
      EXPECT_EQ(token, GL_POLYGON_TOKEN);
      if (token != GL_POLYGON_TOKEN) break;
      const int n = int(buf[i++]);
      std::vector<fb_vertex> poly;
      for (int v = 0; v < n; ++v, i += 12) {
        const float* f = &buf[i];  // x y z w, r g b a, s t r q
        poly.push_back({{f[0] / 100, f[1] / 100, 10 * (1 - 2 * f[2])}, {f[8], f[9], f[10]}});
      }
      tris.push_back(poly);
    }
    return tris;
  }

  static spline straight(int points, float radius) {
    spline s;
    for (int i = 0; i < points; ++i) {
      s.points.push_back({1, float(i), 0, 0});
      s.attrib1.push_back({1, radius, 0, 0});
    }
    s.count = points;
    return s;
  }

  GLuint tex_ = 0;
  const tvec up_{1, 0, 1, 0};
};

}  // namespace

TEST_F(TubeTest, RingsAroundAStraightSpline) {
  spline s = straight(4, 0.5f);
  const auto tris = capture(s, up_, 0.0, 1.0, 1, 4);
  // One slice from t = 0 to t = 1: a strip of 10 vertices, 8 triangles.
  ASSERT_EQ(tris.size(), 8u);
  ASSERT_EQ(tris[0].size(), 3u);
  // The strip's first vertices: ring 0 point 0, ring 1 point 0, ring 0 point 1.
  const float want[3][3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 0.5f, 0}};
  for (int v = 0; v < 3; ++v)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(tris[0][v].pos[c], want[v][c], 1e-5) << v << c;
  // Around the ring: (0, 0, 0.5), (0, 0.5, 0), (0, 0, -0.5), (0, -0.5, 0),
  // back to the start; every normal is the unit offset from the centre.
  const float ring[5][2] = {{0, 0.5f}, {0.5f, 0}, {0, -0.5f}, {-0.5f, 0}, {0, 0.5f}};
  std::vector<fb_vertex> ring0;
  for (const auto& t : tris)
    for (const fb_vertex& v : t)
      if (std::fabs(v.pos[0]) < 1e-4) ring0.push_back(v);
  for (int k = 0; k < 5; ++k) {
    bool seen = false;
    for (const fb_vertex& v : ring0)
      seen = seen || (std::fabs(v.pos[1] - ring[k][0]) < 1e-5 && std::fabs(v.pos[2] - ring[k][1]) < 1e-5);
    EXPECT_TRUE(seen) << k;
  }
  for (const auto& t : tris)
    for (const fb_vertex& v : t) {
      EXPECT_NEAR(v.normal[0], 0, 1e-5);
      EXPECT_NEAR(v.normal[1], 2 * v.pos[1], 1e-4);
      EXPECT_NEAR(v.normal[2], 2 * v.pos[2], 1e-4);
    }
}

TEST_F(TubeTest, SliceCountsAndDegenerateInput) {
  struct row {
    double t0, t1;
    int32_t segments, sides;
    size_t triangles;
  };
  const row rows[] = {
      {0, 9, 18, 3, 18 * 6},    // dt 0.5, 18 slices of 2 x 4 vertices
      {0, 9.5, 18, 3, 18 * 6},  // trunc(18 + 0.5 x 18 / 9.5) is still 18
      {0, 0, 18, 3, 0},         // t_end 0: no slice count
      {0, 9, 0, 3, 0},          // no segments
      {0, 9, 18, -2, 0},        // empty strips
      {0, 9, 18, 0, 0},         // a ring of no sides: empty strips too
      {0, 2, 2, 5000, 2 * 2 * 999},  // sides limited to the ring table's 999
  };
  for (const row& r : rows) {
    spline s = straight(11, 0.25f);
    s.channels = 3;
    const auto tris = capture(s, up_, r.t0, r.t1, r.segments, r.sides);
    EXPECT_EQ(tris.size(), r.triangles) << r.t1 << " " << r.segments << " " << r.sides;
    for (const auto& t : tris)
      for (const fb_vertex& v : t)
        for (float c : v.pos) EXPECT_TRUE(std::isfinite(c));
  }
  // channels is 2 once a slice ran, also with empty strips.
  spline s = straight(11, 0.25f);
  capture(s, up_, 0, 9, 18, -1);
  EXPECT_EQ(s.channels, 2);

  // Too few points, or fewer attrib1 entries than points: nothing at all.
  spline one = straight(1, 0.25f);
  EXPECT_TRUE(capture(one, up_, 0, 1, 1, 4).empty());
  spline bare = straight(5, 0.25f);
  bare.attrib1.pop_back();
  bare.channels = 3;
  EXPECT_TRUE(capture(bare, up_, 0.5, 3.5, 3, 4).empty());
  EXPECT_EQ(bare.channels, 3);
}

TEST_F(TubeTest, DirectionAlongUpCollapsesTheRing) {
  spline s;
  for (int i = 0; i < 4; ++i) {
    s.points.push_back({1, 0, float(i), 0});
    s.attrib1.push_back({1, 0.5f, 0, 0});
  }
  s.count = 4;
  const auto tris = capture(s, up_, 1.0, 2.0, 1, 4);
  ASSERT_EQ(tris.size(), 8u);
  for (const auto& t : tris)
    for (const fb_vertex& v : t) {
      EXPECT_NEAR(v.pos[0], 0, 1e-5);
      EXPECT_NEAR(v.pos[2], 0, 1e-5);
      EXPECT_TRUE(v.pos[1] == 1.0f || v.pos[1] == 2.0f) << v.pos[1];
      for (float n : v.normal) EXPECT_EQ(n, 0.0f);
    }
}

TEST_F(TubeTest, InterpolatedSamplesBetweenThePoints) {
  // Half-way parameters go through spline_eval: the ring sits at x = 1.5.
  spline s = straight(6, 0.5f);
  const auto tris = capture(s, up_, 1.5, 2.5, 2, 4);
  ASSERT_FALSE(tris.empty());
  EXPECT_NEAR(tris[0][0].pos[0], 1.5f, 1e-5);
  EXPECT_NEAR(tris[0][0].pos[2], 0.5f, 1e-5);
}
