#include "scenekit/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>

#include "tests/scenekit/temp_cwd.h"

namespace {

spline square(uint8_t closed) {
  spline s;
  s.points = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 1, 0}};
  s.count = 4;
  s.closed = closed;
  return s;
}

tvec point_at(const spline& s, float t) {
  tvec out{1, 0, 0, 0};
  spline_point(s, t, out);
  return out;
}

void expect_near(const tvec& v, float x, float y, float z, float eps = 1e-6f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(Spline, PointOnTheSquareClosedAndOpen) {
  struct row {
    uint8_t closed;
    float t;
    float x, y;
  };
  const row rows[] = {
      {1, 0, 0, 0},      {1, 1, 1, 0},         {1, 2, 1, 1},     {1, 3, 0, 1},          {1, 4, 0, 0},
      {1, -1, 0, 1},     {1, 0.5f, 0.5f, -0.125f}, {0, 3.5f, -0.0625f, 1}, {0, 0.5f, 0.5f, -0.0625f},
      {0, 5, 0, 1},      {0, -0.5f, 0, 0},     {0, 1, 1, 0},
  };
  for (const row& r : rows) {
    const spline s = square(r.closed);
    SCOPED_TRACE(testing::Message() << "closed " << int(r.closed) << " t " << r.t);
    expect_near(point_at(s, r.t), r.x, r.y, 0);
  }
  // Beyond an open curve's ends the whole point is copied, state included.
  spline open = square(0);
  open.points[3].state = 7;
  open.points[0].state = 5;
  EXPECT_EQ(point_at(open, 5).state, 7);
  EXPECT_EQ(point_at(open, -0.5f).state, 5);
  EXPECT_EQ(point_at(open, 0.5f).state, 1);  // inside: out's own state is kept
  // No points: out is left alone.
  const spline empty;
  tvec out{3, 4, 5, 6};
  spline_point(empty, 1.5f, out);
  EXPECT_EQ(out.x, 4);
  EXPECT_EQ(out.state, 3);
}

TEST(Spline, ClosedEndBranchHasTheResolutionOfItsOffset) {
  spline s;
  for (int i = 0; i < 100; ++i) s.points.push_back({1, static_cast<float>(i), std::sin(float(i)), 0});
  s.count = 100;
  const tvec early = point_at(s, 0.3f);
  const tvec snapped = point_at(s, 0.3125f);
  EXPECT_EQ(early.x, snapped.x);
  EXPECT_EQ(early.y, snapped.y);
  EXPECT_NE(point_at(s, 0.27f).y, early.y);
  // Inside the curve the fraction is t's own.
  const tvec mid = point_at(s, 50.3f);
  EXPECT_NEAR(mid.x, 50.3f, 1e-5);
}

TEST(Spline, SegmentIndicesBeyondSixteenBits) {
  spline s;
  for (int i = 0; i < 40000; ++i) s.points.push_back({1, static_cast<float>(i), 0, 0});
  s.count = 40000;
  EXPECT_NEAR(point_at(s, 35000.5f).x, 35000.5f, 1e-3);
}

TEST(Spline, MeasureResampleAndSmooth) {
  spline s = square(1);
  spline_measure(s);
  EXPECT_DOUBLE_EQ(s.length, 3.0);
  spline_measure(s);
  EXPECT_DOUBLE_EQ(s.length, 3.0);  // measured afresh, not added to

  spline r = square(1);
  spline_resample(r, 8, 1);
  ASSERT_EQ(r.count, 8);
  ASSERT_EQ(r.points.size(), 8u);
  const spline ref = square(1);
  for (int i = 0; i < 8; ++i) {
    const tvec want = point_at(ref, 0.5f * i);
    expect_near(r.points[i], want.x, want.y, want.z);
    EXPECT_EQ(r.points[i].state, 1);
  }
  expect_near(r.points[3], 1.125f, 0.5f, 0);

  // k > 1 samples the curve: the points keep their order around the loop.
  spline fine = square(1);
  spline_resample(fine, 12, 8);
  ASSERT_EQ(fine.count, 12);
  expect_near(fine.points[0], 0, 0, 0);

  struct row {
    int32_t points, n, k;
    size_t want;
  };
  const row rows[] = {{3, 8, 1, 3}, {4, 8, 0, 4}, {4, 8, -2, 4}, {4, 0, 1, 0}, {4, -3, 1, 0}};
  for (const row& w : rows) {
    spline t = square(1);
    t.points.resize(w.points);
    t.count = w.points;
    t.length = 9;
    spline_resample(t, w.n, w.k);
    EXPECT_EQ(t.points.size(), w.want) << w.points << " " << w.n << " " << w.k;
    EXPECT_EQ(size_t(t.count), w.want);
  }

  spline y;
  y.points = {{1, 5, 0, 7}, {1, 6, 10, 8}, {1, 7, 0, 9}};
  y.count = 3;
  spline_smooth_y(y);
  EXPECT_NEAR(y.points[1].y, 10 * std::pow(0.8, 10), 1e-5);
  EXPECT_EQ(y.points[0].y, 0);
  EXPECT_EQ(y.points[2].y, 0);
  EXPECT_EQ(y.points[1].x, 6);
  EXPECT_EQ(y.points[1].z, 8);
}

TEST(Spline, EvalInterpolatesOnlyFilledChannels) {
  spline s;
  tvec pos{0, 1, 1, 1}, a1 = pos, a2 = pos;
  spline_eval(s, 1.5f, pos, a1, a2);
  for (const tvec& v : {pos, a1, a2}) {
    EXPECT_EQ(v.state, 1);
    EXPECT_EQ(v.x, 100);
    EXPECT_EQ(v.y, 0);
  }
  s.points = {{1, 2, 3, 4}};
  s.count = 1;
  tvec keep{9, 9, 9, 9};
  spline_eval(s, 0.0f, keep, keep, keep);
  EXPECT_EQ(keep.x, 9);

  // Channels 3 with empty attribute arrays (as after a load): only the
  // positions are written.
  s = square(1);
  tvec p{4, 0, 0, 0}, b1{4, 8, 8, 8}, b2{4, 8, 8, 8};
  spline_eval(s, 1.0f, p, b1, b2);
  EXPECT_EQ(p.state, 4);
  expect_near(p, 1, 0, 0);
  EXPECT_EQ(b1.x, 8);
  EXPECT_EQ(b2.x, 8);
  // With attrib1 filled and channels 2, attrib1 follows; attrib2 does not.
  s.attrib1 = {{1, 0.5f, 0, 0}, {1, 0.5f, 0, 0}, {1, 0.5f, 0, 0}, {1, 0.5f, 0, 0}};
  s.attrib2 = s.attrib1;
  s.channels = 2;
  spline_eval(s, 2.5f, p, b1, b2);
  EXPECT_FLOAT_EQ(b1.x, 0.5f);
  EXPECT_EQ(b2.x, 8);
}

TEST(Spline, AssignCopiesAndSurvivesItself) {
  spline a = square(0);
  a.attrib1 = {{1, 1, 2, 3}};
  a.channels = 2;
  a.length = 5;
  spline b;
  b.points = {{1, 9, 9, 9}};
  b.length = 7;
  spline_assign(b, a);
  EXPECT_EQ(b.points.size(), 4u);
  EXPECT_EQ(b.attrib1.size(), 1u);
  EXPECT_EQ(b.count, 4);
  EXPECT_EQ(b.channels, 2);
  EXPECT_EQ(b.closed, 0);
  EXPECT_EQ(b.length, 0.0);
  spline_assign(a, a);
  EXPECT_EQ(a.points.size(), 4u);
  EXPECT_EQ(a.count, 4);
  EXPECT_EQ(a.attrib1.size(), 1u);
}

namespace {
struct comma_point : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};
}  // namespace

TEST(Spline, PointFilesReadAndWriteInTheClassicLocale) {
  temp_cwd cwd("spline");
  // A process locale with a decimal comma changes nothing.
  const std::locale old = std::locale::global(std::locale(std::locale::classic(), new comma_point));
  temp_cwd::write("dat/p.txt", "2\n1 2 3 4 5 6\n");
  spline s;
  s.channels = 2;
  s.length = 3;
  spline_load(s, "dat\\p.txt");
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(s.channels, 3);
  EXPECT_EQ(s.length, 0.0);
  expect_near(s.points[1], 4, 5, 6);
  EXPECT_EQ(s.points[0].state, 1);
  spline_save(s, "dat\\q.txt");
  EXPECT_EQ(read_file("dat/q.txt"), "2\n1 2 3\n4 5 6\n");

  s.points = {{1, 0.1f, -2.5f, 1e6f}, {1, 0.5f, 1234567.0f, 0}};
  spline_save(s, "q.txt");
  EXPECT_EQ(read_file("q.txt"), "2\n0.1 -2.5 1e+06\n0.5 1.23457e+06 0\n");
  std::locale::global(old);

  struct row {
    const char* text;
    size_t count;
    float last[3];
  };
  const row rows[] = {
      {"3\n1 2 3 4 x 6 7 8 9", 3, {0, 0, 0}},  // from the bad token on, zeros
      {"2 1.5e1 -2 0.25", 2, {0, 0, 0}},
      {"1 1.5e1 -2 0.25 9 9 9", 1, {15, -2, 0.25f}},  // numbers beyond the count are ignored
      {"", 0, {}},
      {"99999999999 1 2 3", 32767, {0, 0, 0}},  // the count is limited to the spline's
      // Coordinates are held to the kit's bound; a word that is no finite
      // number, or only begins with one, ends the numbers.
      {"1 1e20 -1e40 7", 1, {1e17f, -1e17f, 7}},
      {"2 1 2 3 4 inf 6", 2, {4, 0, 0}},
      {"2 1 2 3 4 5,5 6", 2, {4, 0, 0}},
      {"1 1e400 2 3", 1, {0, 0, 0}},
  };
  for (const row& r : rows) {
    temp_cwd::write("r.txt", r.text);
    spline t;
    spline_load(t, "r.txt");
    ASSERT_EQ(t.points.size(), r.count) << r.text;
    EXPECT_EQ(size_t(t.count), r.count);
    if (r.count) expect_near(t.points.back(), r.last[0], r.last[1], r.last[2]);
  }
  spline t = square(1);
  spline_load(t, "missing.txt");
  EXPECT_TRUE(t.points.empty());
  EXPECT_EQ(t.count, 0);
  spline_save(t, "no/such/folder/x.txt");  // says nothing, writes nothing
}

// A coordinate far beyond the square root of the float range: the lengths
// are measured without overflow, so every resampled point is a number.
TEST(Spline, HugeCoordinatesResampleToFinitePoints) {
  temp_cwd cwd("spline_huge");
  temp_cwd::write("p.txt", "4\n0 1e20 0\n1 0 0\n0 0 0\n0 0 0\n");
  spline s;
  spline_load(s, "p.txt");
  ASSERT_EQ(s.count, 4);
  EXPECT_EQ(s.points[0].y, 1e17f);
  for (int32_t k : {1, 4}) {
    spline r;
    spline_assign(r, s);
    spline_resample(r, 16, k);
    ASSERT_EQ(r.count, 16) << k;
    for (const tvec& p : r.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << k;
    spline_measure(r);
    EXPECT_TRUE(std::isfinite(r.length)) << k;
  }
  // Points set directly at the float range's edge, past the file's bound:
  // the float curve's tangents overflow and its lengths are not numbers, yet
  // resampling stays defined, as no such parameter is made an index.
  spline edge;
  edge.points = {{1, 3e38f, 0, 0}, {1, -3e38f, 0, 0}, {1, 0, 3e38f, 0}, {1, 0, -3e38f, 0}};
  edge.count = 4;
  for (int32_t k : {1, 4}) {
    spline r;
    spline_assign(r, edge);
    spline_resample(r, 8, k);
    EXPECT_EQ(r.count, 8);
  }
}

// A parameter that names no place on the curve gives the first point, in
// both schemes, and is never made an index.
TEST(Spline, ParametersBeyondAnIndexGiveTheFirstPoint) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  struct row {
    uint8_t closed;
    float t;
    float x, y;
  };
  const row rows[] = {
      {1, nan, 0, 0}, {1, inf, 0, 0}, {1, -inf, 0, 0}, {1, 1e30f, 0, 0}, {1, -1e30f, 0, 0},
      {0, nan, 0, 0}, {0, inf, 0, 1},  // the open curve holds its ends
      {0, -inf, 0, 0}, {0, 1e30f, 0, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "closed " << int(r.closed) << " t " << r.t);
    spline s = square(r.closed);
    expect_near(point_at(s, r.t), r.x, r.y, 0);
    tvec pos{1, 9, 9, 9}, a1 = pos, a2 = pos;
    spline_eval(s, r.t, pos, a1, a2);
    if (r.closed) expect_near(pos, r.x, r.y, 0);
  }
}

TEST(Spline, InsideTestsEveryPointAgainstThePolygon) {
  spline poly;
  poly.points = {{1, 0, 0, 0}, {1, 2, 0, 0}, {1, 2, 2, 0}, {1, 0, 2, 0}};
  poly.count = 4;
  spline pts;
  pts.points = {{1, 1, 1, 5}, {1, 0.5f, 1.5f, -5}, {1, 1.9f, 0.1f, 0}};
  pts.count = 3;
  EXPECT_EQ(spline_inside(pts, poly), 1);
  pts.points.push_back({1, 3, 1, 0});
  pts.count = 4;
  EXPECT_EQ(spline_inside(pts, poly), 0);
  pts.points[3] = {1, -1, 1, 0};  // left of the polygon: both crossings count
  EXPECT_EQ(spline_inside(pts, poly), 0);

  // A nearly flat edge is skipped: counted, it would add a crossing at the
  // point's height and turn the count even.
  spline flat;
  flat.points = {{1, 0, 0, 0}, {1, 4, 5e-8f, 0}, {1, 4, 2, 0}, {1, 0, 2, 0}};
  flat.count = 4;
  spline one;
  one.points = {{1, -1, 0, 0}};
  one.count = 1;
  EXPECT_EQ(spline_inside(one, flat), 1);

  spline none;
  EXPECT_EQ(spline_inside(none, poly), 0);
  EXPECT_EQ(spline_inside(pts, one), 0);
}
