// The extra3d drawers on hand-made faces and walks: the walk curve's points,
// fan and sampling, the tendril windows, the title drawers, and the face
// drawers' fills, contours, peeling and arrows.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

#include "gfx/raster/fill.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "tests/sources/3d/extra3d/extra3d_fixture.h"
#include "tests/sources/clock_jump.h"

namespace extra3d_test {
namespace {

using Extra3dCurve = Extra3dTest;
using Extra3dFaces = Extra3dTest;

// 32 camera-space vertices in a row from (x0, 0, z), 0.1 apart along x, and
// every face's three walks over them in order.
struct straight_walks {
  std::vector<mesh_vertex> v;
  mesh_object object{};
  std::vector<int32_t> table;
  int32_t walk[32];
  straight_walks(float x0, float z, int32_t faces) : v(32) {
    for (int i = 0; i < 32; ++i) {
      v[i].cx = x0 + 0.1f * float(i), v[i].cz = z;
      v[i].index = walk[i] = i;
    }
    object.vertices = v.data();
    object.vertex_count = 32;
    for (int32_t f = 0; f < faces * 3; ++f) table.insert(table.end(), walk, walk + 32);
  }
  void use(int32_t thread, float spread) {
    extra3d.draw.object[thread] = &object;
    extra3d.draw.walks[thread] = table.data();
    extra3d.draw.spread[thread] = spread;
  }
};

TEST_F(Extra3dCurve, PointsFanOutFromTheStartAndStopAtAnOutsideVertex) {
  straight_walks s(0.0f, 200.0f, 1);
  extra3d_point p[EXTRA3D_POINTS];
  float depth;
  ASSERT_EQ(extra3d_walk_points(p, &s.object, s.walk, 32, 0.0f, &depth), 61);
  EXPECT_FLOAT_EQ(p[58].x, 2.95f);  // between vertices 29 and 30
  EXPECT_FLOAT_EQ(depth, 200.0f * 61 / 62);
  // Spread 1.25 puts the last control point a full walk uses 1.715 times as far.
  ASSERT_EQ(extra3d_walk_points(p, &s.object, s.walk, 32, 1.25f, &depth), 61);
  EXPECT_NEAR(p[58].x / 2.95f, 1.715f, 1e-4);
  EXPECT_FLOAT_EQ(p[8].x, 0.45f);  // the first nine points keep their places

  canvas inside, outside;
  extra3d_draw_walk(inside.data(), &s.object, s.walk, 32, 255, 0.0f);
  EXPECT_GT(inside.lit(), 20);
  s.v[1].outside = 1;
  EXPECT_EQ(extra3d_walk_points(p, &s.object, s.walk, 32, 0.0f, &depth), 1);
  extra3d_draw_walk(outside.data(), &s.object, s.walk, 32, 255, 0.0f);
  EXPECT_EQ(outside.lit(), 0);
}

TEST_F(Extra3dCurve, FarWalksAreSampledMoreCoarsely) {
  const struct {
    float depth, step;
  } cases[] = {{-5.0f, 0.05f}, {999.0f, 0.05f}, {1000.0f, 0.1f}, {4999.0f, 0.1f}, {5000.0f, 0.2f}, {9e9f, 0.2f}};
  for (const auto& c : cases) EXPECT_EQ(extra3d_walk_step(c.depth), c.step) << c.depth;
}

// The window holds span + 1 faces, stamps each face once, and stops at the
// last face rather than wrapping to face 0.
TEST_F(Extra3dCurve, TendrilWindowsStampTheirFacesWithoutWrapping) {
  straight_walks s(-1.0f, 200.0f, 20);
  s.use(0, 0.0f);
  std::vector<int32_t> stamps(20, 0);
  extra3d.draw.stamps = stamps.data();
  extra3d.draw.window_span = 15;
  const struct {
    int32_t from;
    int32_t first, last;
  } cases[] = {{2, 2, 17}, {17, 17, 19}};
  for (const auto& c : cases) {
    std::fill(stamps.begin(), stamps.end(), 0);
    extra3d.draw.window_from = c.from;
    canvas out;
    rec_clock_store(500);
    for (int32_t i = 0; i < 20; ++i) {
      test_face f = middle_face(200.0f, i);
      extra3d_face_tendrils(out.data(), 0, &f.face);
    }
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(stamps[i], i >= c.first && i <= c.last ? 500 : 0) << c.from << " " << i;
    EXPECT_GT(out.lit(), 0);
    // A stamped face keeps its first time.
    rec_clock_store(900);
    test_face f = middle_face(200.0f, c.first);
    extra3d_face_tendrils(out.data(), 0, &f.face);
    EXPECT_EQ(stamps[c.first], 500);
  }
}

// Alpha 255 draws at 127 (254 too, 256 does not) and falls to 0 at
// 255 / 7 units from the sweep.
TEST_F(Extra3dCurve, TitleSweepFadesWithDistanceFromTheSweep) {
  straight_walks s(-1.0f, 200.0f, 262);
  s.use(1, 0.0f);
  extra3d.draw.window_from = 0;
  extra3d.draw.window_span = 5;
  auto walk = [&](int32_t alpha) {
    canvas c;  // the walks of the face's three corners, here all one
    for (int k = 0; k < 3; ++k) extra3d_draw_walk(c.data(), &s.object, s.walk, 32, alpha, 0.0f);
    return c;
  };
  auto sweep = [&](float distance, int32_t index = 0) {
    canvas c;
    test_face f = middle_face(200.0f, index);
    extra3d.draw.sweep_x = f.v[0].cx + distance;
    extra3d_face_title_sweep(c.data(), 1, &f.face);
    return c;
  };
  const canvas full = walk(255);
  EXPECT_GT(full.lit(), 20);
  EXPECT_TRUE(sweep(0.0f) == full);
  EXPECT_TRUE(walk(254) == full);
  EXPECT_FALSE(walk(256) == full);
  EXPECT_TRUE(sweep(-35.5f) == walk(6));
  EXPECT_TRUE(sweep(36.5f) == walk(0));
  // The window takes the low eight bits of the index.
  EXPECT_TRUE(sweep(0.0f, 256 + 5) == full);
  EXPECT_EQ(sweep(0.0f, 6).lit(), 0);
}

// The sixteenth shown follows the clock in steps of 64 ms; indices ending
// in 15 never show.
TEST_F(Extra3dCurve, TitleFlickerShowsASixteenthThatNeverEndsInFifteen) {
  straight_walks s(-1.0f, 200.0f, 48);
  s.use(2, 0.0f);
  std::set<int32_t> ever;
  for (int32_t clock : {0, 63, 64, 640, 64 * 14, 64 * 15, 64 * 16 + 1, 100000}) {
    rec_clock_store(clock);
    std::set<int32_t> shown;
    for (int32_t i = 0; i < 48; ++i) {
      canvas c;
      test_face f = middle_face(200.0f, i);
      extra3d_face_title_flicker(c.data(), 2, &f.face);
      if (c.lit()) shown.insert(i);
    }
    const int32_t r = (clock >> 6) % 15;
    EXPECT_EQ(shown, (std::set<int32_t>{r, r + 16, r + 32})) << clock;
    ever.insert(shown.begin(), shown.end());
  }
  for (int32_t i : {15, 31, 47}) EXPECT_EQ(ever.count(i), 0u);
}

// Points in front, on and either side of the near limit, far past the
// screen, at the edges of the integer range and not finite, in runs of every
// length up to twenty on both kernel paths: all at once they land where each
// one alone does.
TEST_F(Extra3dCurve, PointsProjectAllAtOnceAsOneByOne) {
  const float inf = INFINITY, nan = NAN, near = 0.0001f;
  const extra3d_point points[] = {
      {1, 2, 200},        {-3, 0.5f, 40},     {0.3f, -0.2f, near}, {0.3f, -0.2f, std::nextafter(near, 1.0f)},
      {1, 1, 0},          {2, -1, -5},        {1e6f, -1e6f, 1},    {-1e9f, 1e9f, 0.5f},
      {524288, -524288, 1}, {524287.9f, -524288.1f, 1}, {nan, 1, 10},    {1, nan, 10},
      {1, 1, nan},        {inf, -inf, 10},    {1, 1, inf},         {-inf, inf, -inf},
      {0, 0, 1e-30f},     {-0.0f, 0.0f, 70},  {5, 7, std::nextafter(near, 0.0f)}, {-2, 3, -0.0f},
      {7, -7, 0.7f},      {1, 1, 1e-4f * 0.999f}, {1e-3f, -1e-3f, 3e4f}, {-640, 360, 1}};
  const int32_t count = int32_t(std::size(points));
  for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_AVX2}) {
    pix_path_set(path);
    for (int32_t from = 0; from < count; ++from)
      for (int32_t n = 1; n <= 20 && from + n <= count; ++n) {
        extra3d_screen_point got[20];
        extra3d_project_all(points + from, n, got);
        for (int32_t i = 0; i < n; ++i) {
          const extra3d_screen_point want = extra3d_project(points[from + i]);
          EXPECT_EQ(got[i].x, want.x) << from + i << " path " << int(path);
          EXPECT_EQ(got[i].y, want.y) << from + i << " path " << int(path);
          EXPECT_EQ(std::bit_cast<uint32_t>(got[i].z), std::bit_cast<uint32_t>(want.z)) << from + i;
        }
      }
  }
  pix_kernels_reset();
}

// Curve samples on the AVX2 path equal the one-coordinate-at-a-time ones
// bit for bit: ordinary, huge, tiny, signed-zero, infinite and NaN control
// points, batches cut at the limit, and the t each run stops at.
TEST_F(Extra3dCurve, CurveSamplesAlikeOnBothPaths) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  const float odd[] = {0.0f, -0.0f, 1e-30f, -3.5f, 1e30f, -1e38f, INFINITY, -INFINITY, NAN, 123.456f, 7.0f, 1e-7f};
  uint32_t seed = 5;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int32_t round = 0; round < 200; ++round) {
    const int32_t segments = 1 + round % 7;
    extra3d_point p[EXTRA3D_POINTS];
    for (int32_t i = 0; i < 2 * segments + 2; ++i) {
      float v[3];
      for (float& c : v) c = next() % 4 == 0 ? odd[next() % std::size(odd)] : float(int32_t(next() % 20001) - 10000) / 7.0f;
      p[i] = {v[0], v[1], v[2]};
    }
    const float step = std::vector<float>{0.05f, 0.1f, 0.2f, 0.37f, 0.01f}[round % 5];
    float t1 = round % 3 == 0 ? 0.0f : float(next() % 100) / 100.0f, t2 = t1;
    const uint32_t hidden = round % 2 ? next() : 0;
    while (t1 < float(segments)) {
      extra3d_point one[EXTRA3D_CURVE_BATCH + 1], four[EXTRA3D_CURVE_BATCH + 1];
      const int32_t n1 = extra3d_curve_samples(p, &t1, step, segments, hidden, one);
      const int32_t n2 = extra3d_curve_samples_avx2(p, &t2, step, segments, hidden, four);
      ASSERT_EQ(n1, n2);
      ASSERT_EQ(std::bit_cast<uint32_t>(t1), std::bit_cast<uint32_t>(t2));
      for (int32_t i = 0; i < n1; ++i)
        for (int32_t k = 0; k < 3; ++k)
          ASSERT_EQ(std::bit_cast<uint32_t>((&one[i].x)[k]), std::bit_cast<uint32_t>((&four[i].x)[k]))
              << "round " << round << " sample " << i << " coordinate " << k;
    }
  }
}

// A walk curve as every sample gives it: each sample projected and a line
// from the one before wherever the position moved and both lie beyond
// depth 40.
void curve_every_sample(uint32_t* dest, const extra3d_point* p, int32_t segments, float step, uint8_t a) {
  const uint8_t white[3] = {255, 255, 255};
  extra3d_screen_point before{0, 0, -1.0f};
  float t = 0.0f;
  while (t < float(segments)) {
    extra3d_point c[EXTRA3D_CURVE_BATCH + 1];
    const int32_t n = extra3d_curve_samples(p, &t, step, segments, 0, c);
    for (int32_t i = 0; i < n; ++i) {
      const extra3d_screen_point q = extra3d_project(c[i]);
      if ((q.x != before.x || q.y != before.y) && q.z > 40.0f && before.z > 40.0f)
        gfx_line_aa(dest, before.x, before.y, q.x, q.y, white, a, 1);
      before = q;
    }
  }
}

// Curves wandering on and off the frame, across and along its borders (a
// pixel either side of each), behind depth 40, through the viewer's plane
// and through points that are not finite draw the pixels that every
// sample's line draws on a kernel path, with or without the AVX-512 forms;
// many of their segments are passed over whole, the same ones as on the
// scalar path.
void expect_curves_draw_every_sample(uint8_t path, bool avx512) {
  const auto use_path = [path, avx512] {
    pix_path_set(path);
    pix_wide_set(avx512);
  };
  use_path();
  const float W = float(gfx_frame_width), H = float(gfx_frame_height);
  const float edges_x[] = {-2.0f, -1.0001f, -1.0f, -0.999f, 0.0f, W - 2.0f, W - 1.0f, W - 0.001f, W, W + 0.5f};
  const float edges_y[] = {-2.0f, -1.0001f, -1.0f, -0.999f, 0.0f, H - 2.0f, H - 1.0f, H - 0.001f, H, H + 0.5f};
  const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f};
  const float depths[] = {39.999f, 40.0f, 40.001f, 1.0f, 0.5f, 0.0001f, -3.0f, 80.0f, 5000.0f};
  uint32_t seed = 11;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto unit = [&next] { return float(next() % 10001) / 10000.0f; };
  int32_t hidden_seen = 0, shown_seen = 0;
  for (int32_t round = 0; round < 300; ++round) {
    const int32_t segments = 1 + int32_t(next() % 31);
    extra3d_point p[EXTRA3D_POINTS];
    // Wide wanders cross the frame, narrow ones hug a border.
    const float wander = std::vector<float>{0.5f, 0.05f, 0.002f}[(round / 3) % 3];
    float sx = W * (4.0f * unit() - 1.5f), sy = H * (4.0f * unit() - 1.5f), z = 40.0f + 400.0f * unit();
    for (int32_t i = 0; i < 2 * segments + 2; ++i) {
      // A wander on screen, now and then onto a border, a depth from the
      // list or a coordinate that is not finite.
      const uint32_t pick = next() % 24;
      sx += W * (unit() - 0.5f) * wander, sy += H * (unit() - 0.5f) * wander;
      if (pick == 0) sx = edges_x[next() % std::size(edges_x)];
      if (pick == 1) sy = edges_y[next() % std::size(edges_y)];
      if (pick == 2) z = depths[next() % std::size(depths)];
      if (pick == 3) z = 40.0f + 400.0f * unit();
      const float zz = z > 0.0f ? z : 1.0f;
      p[i] = {(sx - float(gfx_frame_width >> 1)) * zz / EXTRA3D_FOCAL,
              (float(gfx_frame_height >> 1) - sy) * zz / EXTRA3D_FOCAL, z};
      if (pick == 4) (&p[i].x)[next() % 3] = odd[next() % std::size(odd)];
    }
    // The walk steps, whose positions are tabulated, and one that is not.
    const float step = std::vector<float>{0.05f, 0.1f, 0.2f, 0.3f}[round % 4];
    const uint8_t a = uint8_t(next());
    canvas got, want;
    for (size_t i = 0; i < got.px.size(); ++i) got.px[i] = want.px[i] = next();
    extra3d_draw_curve(got.data(), p, segments, step, a);
    curve_every_sample(want.data(), p, segments, step, a);
    ASSERT_TRUE(got == want) << "path " << int(path) << " avx512 " << avx512 << " round " << round;
    const uint32_t hidden = extra3d_hidden_segments(p, segments);
    pix_path_set(PIX_PATH_SCALAR);
    ASSERT_EQ(extra3d_hidden_segments(p, segments), hidden) << "path " << int(path) << " round " << round;
    use_path();
    hidden_seen += std::popcount(hidden);
    shown_seen += segments - std::popcount(hidden);
  }
  EXPECT_GT(hidden_seen, 500);
  EXPECT_GT(shown_seen, 500);
}

TEST_F(Extra3dCurve, HiddenSegmentsDrawWhatEverySampleDraws) {
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) expect_curves_draw_every_sample(path, false);
}

TEST_F(Extra3dCurve, HiddenSegmentsDrawWhatEverySampleDrawsOnAvx512) {
  if (!pix_kernels.wide) GTEST_SKIP() << "no AVX-512";
  expect_curves_draw_every_sample(PIX_PATH_AVX2, true);
}

TEST_F(Extra3dFaces, StreaksSkipThreeFacesOutOfFour) {
  extra3d.draw.sweep_depth = 1000.0f;
  for (int32_t i = 0; i < 9; ++i) {
    canvas c;
    test_face f = middle_face(200.0f, i);
    extra3d_face_streaks(c.data(), 0, &f.face);
    EXPECT_EQ(c.lit() > 0, i % 4 == 0) << i;
  }
  // Not reached while the sweep lies short of the face's depth.
  extra3d.draw.sweep_depth = 150.0f;
  canvas c;
  test_face f = middle_face(200.0f, 0);
  extra3d_face_streaks(c.data(), 0, &f.face);
  EXPECT_EQ(c.lit(), 0);
}

// Levels 0 and 1 fill the face in an eighth of its grey; more levels step
// through the subdivided gradient.
TEST_F(Extra3dFaces, RevealStartsAsADimFlatFace) {
  test_face f = middle_face(200.0f, 0, {0, 0, -1});  // grey 253 from n.x = 0
  canvas flat;
  const uint8_t dim[3] = {31, 31, 31};
  gfx_fill_triangle(flat.data(), 0, &f.face, dim);
  const float d = 200.0f - 31.0f;
  for (float past : {0.0f, 0.2f}) {
    canvas c;
    extra3d.draw.sweep_depth = d + past;
    extra3d_face_reveal(c.data(), 0, &f.face);
    EXPECT_TRUE(c == flat) << past;
  }
  canvas none, full;
  extra3d.draw.sweep_depth = d - 0.5f;
  extra3d_face_reveal(none.data(), 0, &f.face);
  EXPECT_EQ(none.lit(), 0);
  extra3d.draw.sweep_depth = d + 2.0f;
  extra3d_face_reveal(full.data(), 0, &f.face);
  EXPECT_FALSE(full == flat);
  EXPECT_GT(full.lit(), flat.lit() / 2);
}

// Max depth 2 fills each half at once, in the colours of corners a and m.
TEST_F(Extra3dFaces, SubdivisionToDepthTwoFillsTwoFlatHalves) {
  const extra3d_corner a{20, 20, 32}, b{80, 100, 128}, c{140, 20, 255}, m{80, 20, 143};
  const uint8_t base[3] = {200, 100, 50};
  canvas got, want;
  extra3d_tri_subdivide(got.data(), 0, a, b, m, base, 1, 2);
  extra3d_tri_subdivide(got.data(), 0, m, b, c, base, 1, 2);
  auto fill = [&](const extra3d_corner& p, const extra3d_corner& q, const extra3d_corner& r) {
    mesh_vertex v[3]{};
    v[0].sx = int32_t(p.x), v[0].sy = int32_t(p.y), v[1].sx = int32_t(q.x), v[1].sy = int32_t(q.y);
    v[2].sx = int32_t(r.x), v[2].sy = int32_t(r.y);
    mesh_face face{};
    face.a = &v[0], face.b = &v[1], face.c = &v[2];
    const uint8_t rgb[3] = {uint8_t(base[0] * p.w >> 8), uint8_t(base[1] * p.w >> 8), uint8_t(base[2] * p.w >> 8)};
    gfx_fill_triangle(want.data(), 0, &face, rgb);
  };
  fill(a, b, m);
  fill(m, b, c);
  EXPECT_TRUE(got == want);
  // Deeper, the halves break into pieces of stepped colours.
  canvas deeper;
  extra3d_tri_subdivide(deeper.data(), 0, a, b, m, base, 1, 8);
  std::set<uint32_t> colours(deeper.px.begin(), deeper.px.end());
  EXPECT_GT(colours.size(), 4u);
}

// A subdivision of more pieces than are filled at once (256 from one level
// above the usual start) gives the pixels of its two halves, filled in turn.
TEST_F(Extra3dFaces, SubdivisionOfManyPiecesFillsThemAllInOrder) {
  const extra3d_corner a{20, 20, 32}, b{140, 100, 128}, c{30, 110, 255};
  const extra3d_corner m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.w + b.w) / 2};
  const uint8_t base[3] = {200, 100, 50};
  canvas whole, halves;
  extra3d_tri_subdivide(whole.data(), 0, a, b, c, base, -1, 8);
  extra3d_tri_subdivide(halves.data(), 0, a, m, c, base, 0, 8);
  extra3d_tri_subdivide(halves.data(), 0, m, b, c, base, 0, 8);
  EXPECT_GT(std::set<uint32_t>(whole.px.begin(), whole.px.end()).size(), 8u);
  EXPECT_TRUE(whole == halves);
}

// Subdivisions on AVX2, with or without the AVX-512 forms, fill what the
// recursion fills, for every split count from none to seven (and more,
// which the recursion takes) and every edge the levels start on: triangles
// on and off the frame, up to the fitted limit and past it, with corners
// that are not finite and values that are negative or beyond a byte.
void expect_subdivisions_alike(bool avx512) {
  const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 536870912.0f, -536870912.0f, 536870880.0f};
  const int32_t depths[][2] = {{0, 8}, {1, 8}, {2, 8}, {3, 7}, {5, 8}, {7, 8}, {8, 8}, {1, 2},
                               {0, 1}, {4, -3}, {-5, 3}, {-1, 8}, {2, 100}, {6, 9}};
  uint32_t seed = 3;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const auto& [d, max] : depths)
    for (int32_t round = 0; round < 12; ++round) {
      extra3d_corner c[3];
      for (extra3d_corner& q : c) {
        const float span = round % 3 == 0 ? 1000.0f : 200.0f;
        q = {float(int32_t(next() % 20001) - 5000) / 10000.0f * span, float(int32_t(next() % 20001) - 5000) / 10000.0f * span,
             round % 4 == 0 ? int32_t(next() % 2001) - 1000 : int32_t(next() % 256)};
        if (next() % 8 == 0) (next() % 2 ? q.x : q.y) = odd[next() % std::size(odd)];
      }
      const uint8_t base[3] = {uint8_t(next()), uint8_t(next()), uint8_t(next())};
      canvas one, two;
      pix_path_set(PIX_PATH_SSE2);
      extra3d_tri_subdivide(one.data(), 0, c[0], c[1], c[2], base, d, max);
      pix_path_set(PIX_PATH_AVX2);
      pix_wide_set(avx512);
      extra3d_tri_subdivide(two.data(), 0, c[0], c[1], c[2], base, d, max);
      ASSERT_TRUE(one == two) << "depth " << d << " max " << max << " round " << round << " avx512 " << avx512;
    }
}

TEST_F(Extra3dFaces, SubdivisionsAlikeOnBothPaths) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  expect_subdivisions_alike(false);
}

TEST_F(Extra3dFaces, SubdivisionsAlikeOnAvx512) {
  if (!pix_kernels.wide) GTEST_SKIP() << "no AVX-512";
  expect_subdivisions_alike(true);
}

// A face turned to the viewer has an alpha above 255 whose low byte is used;
// one turned away past 2 draws nothing.
TEST_F(Extra3dFaces, ContourAlphaComesFromTheNormal) {
  test_face f = middle_face(200.0f, 0, {0, 0, -0.5f});
  canvas got, want, low;
  extra3d_face_contour(got.data(), 0, &f.face);
  extra3d_contour(want.data(), {f.v[0].cx, f.v[0].cy, 200}, {f.v[1].cx, f.v[1].cy, 200}, {f.v[2].cx, f.v[2].cy, 200}, 126);
  EXPECT_GT(got.lit(), 20);
  EXPECT_TRUE(got == want);
  extra3d_contour(low.data(), {f.v[0].cx, f.v[0].cy, 200}, {f.v[1].cx, f.v[1].cy, 200}, {f.v[2].cx, f.v[2].cy, 200}, 382);
  EXPECT_TRUE(low == want);
  test_face away = middle_face(200.0f, 0, {0, 0, 1.5f});
  canvas none;
  extra3d_face_contour(none.data(), 0, &away.face);
  EXPECT_EQ(none.lit(), 0);
}

// A face stamped at T with T mod 7 = 6 and flight 60 moves one unit along
// its normal every 42 ms and is gone after 2.1 s; an unstamped face keeps
// its contour where it is.
TEST_F(Extra3dFaces, PeelingFacesFlyAlongTheirNormal) {
  std::vector<int32_t> stamps(4, 0);
  extra3d.draw.stamps = stamps.data();
  extra3d.draw.flight = 60;
  extra3d.draw.shrink = 0;
  const int32_t T = 13;
  auto contour_at = [](float dz) {
    canvas c;
    test_face f = middle_face(200.0f);
    extra3d_contour(c.data(), {f.v[0].cx, f.v[0].cy, 200 - dz}, {f.v[1].cx, f.v[1].cy, 200 - dz},
                    {f.v[2].cx, f.v[2].cy, 200 - dz}, 510);
    return c;
  };
  auto peel_at = [&](int32_t clock) {
    canvas c;
    rec_clock_store(clock);
    test_face f = middle_face(200.0f, 1, {0, 0, -1});
    extra3d_face_peel(c.data(), 0, &f.face);
    return c;
  };
  EXPECT_TRUE(peel_at(T + 420) == contour_at(0.0f));  // not stamped
  stamps[1] = T;
  for (int32_t units : {0, 1, 10, 50}) EXPECT_TRUE(peel_at(T + 42 * units) == contour_at(float(units))) << units;
  EXPECT_EQ(peel_at(T + 2101).lit(), 0);
  // Shrinking, the face has gathered at its centre by 50 units.
  extra3d.draw.shrink = 1;
  EXPECT_LT(peel_at(T + 2100).lit(), contour_at(50.0f).lit());
  // Peeling from behind skips faces turned to the viewer.
  canvas back;
  test_face f = middle_face(200.0f, 1, {0, 0, -1});
  extra3d_face_peel_back(back.data(), 0, &f.face);
  EXPECT_EQ(back.lit(), 0);
}

// A face stamped at 40 s, the clock set 30 s back before the stamp: it keeps
// its place instead of flying the other way.
TEST_F(Extra3dFaces, PeelingFacesHoldTheirPlaceBeforeTheirStamp) {
  constexpr int32_t T = 40000;
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::vector<int32_t> stamps(4, 0);
  stamps[1] = T;
  extra3d.draw.stamps = stamps.data();
  extra3d.draw.flight = 60;
  extra3d.draw.shrink = 1;
  clock_jump::expect_held_before_start({"peeling face", T, 2000, -inf, inf, [](int32_t now) {
                                          canvas c;
                                          rec_clock_store(now);
                                          test_face f = middle_face(200.0f, 1, {0, 0, -1});
                                          extra3d_face_peel(c.data(), 0, &f.face);
                                          return clock_jump::frame_value(c.data(), c.px.size());
                                        }, 0});
}

TEST_F(Extra3dFaces, ArrowsSkipOddAndUnstampedFaces) {
  std::vector<int32_t> stamps(4, 0);
  extra3d.draw.stamps = stamps.data();
  extra3d.draw.flight = 800;
  stamps[1] = stamps[2] = 7;
  rec_clock_store(7 + 8000);  // ten units along
  const struct {
    int32_t index;
    bool drawn;
  } cases[] = {{0, false}, {1, false}, {2, true}};
  for (const auto& c : cases) {
    canvas out;
    test_face f = middle_face(200.0f, c.index, {0.6f, 0, 0.8f});
    extra3d_face_arrows(out.data(), 0, &f.face);
    EXPECT_EQ(out.lit() > 0, c.drawn) << c.index;
  }
  rec_clock_store(7 + 80801);  // past 100 units
  canvas gone;
  test_face f = middle_face(200.0f, 2, {0.6f, 0, 0.8f});
  extra3d_face_arrows(gone.data(), 0, &f.face);
  EXPECT_EQ(gone.lit(), 0);
}

// Only faces turned to -x are drawn; n.x = 0 gives (253, 250, 244), the
// green and blue of 255 k wrapping.
TEST_F(Extra3dFaces, DisplacementMapColoursFromTheNormal) {
  const struct {
    float nx;
    bool drawn;
    uint8_t rgb[3];
  } cases[] = {{0.0f, true, {253, 250, 244}}, {-1.0f, true, {0, 0, 0}}, {0.01f, false, {}}};
  for (const auto& c : cases) {
    canvas got, want;
    test_face f = middle_face(200.0f, 0, {c.nx, 0, -1});
    extra3d_face_dispmap(got.data(), 0, &f.face);
    if (c.drawn) gfx_fill_triangle(want.data(), 0, &f.face, c.rgb);
    EXPECT_TRUE(got == want) << c.nx;
  }
  canvas some;
  test_face f = middle_face(200.0f, 0, {0.0f, 0, -1});
  extra3d_face_dispmap(some.data(), 0, &f.face);
  EXPECT_GT(some.lit(), 50);
}

}  // namespace
}  // namespace extra3d_test
