// The curves source: the paths made at attach, the crawl and wrap of the
// strokes and what a frame shows of them.
#include <cmath>
#include <vector>

#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct curve_path {
  float position, segments, window;
  float points[64][2];
};
struct curves_state {
  curve_path paths[32];
};

class Curves : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    load({"curves"});
    attach(1, "curves");
  }
  static curves_state& st(int d = 1) { return *state<curves_state>(d); }
  // Only path 0, off the frame but for its first segment (columns 5..45
  // of row 30) and its last (columns 10..50 of row 20).
  static void one_path(float position) {
    for (curve_path& p : st().paths) p.segments = 0;
    curve_path& p = st().paths[0];
    p.segments = 29;
    p.position = position;
    for (auto& q : p.points) q[0] = q[1] = -100.0f;
    const float ends[6][2] = {{5, 30}, {25, 30}, {45, 30}, {10, 20}, {30, 20}, {50, 20}};
    for (int k = 0; k < 3; ++k) {
      std::memcpy(p.points[k], ends[k], sizeof ends[k]);
      std::memcpy(p.points[56 + k], ends[3 + k], sizeof ends[k]);
    }
  }
  // Lit columns of a row.
  std::vector<int32_t> lit(int32_t y) {
    std::vector<int32_t> cols;
    for (int32_t x = 0; x < W; ++x)
      if (at(1, x, y)) cols.push_back(x);
    return cols;
  }
};

TEST_F(Curves, PathsLieInTheDoubledArea) {
  for (const curve_path& p : st().paths) {
    EXPECT_EQ(p.position, 0.0f);
    EXPECT_EQ(p.segments, 29.0f);
    EXPECT_EQ(p.window, 0.3f);
    for (int k = 0; k <= 58; ++k) {
      ASSERT_GE(p.points[k][0], float(-W / 2));
      ASSERT_LT(p.points[k][0], float(2 * W - W / 2));
      ASSERT_GE(p.points[k][1], float(-H / 2));
      ASSERT_LT(p.points[k][1], float(2 * H - H / 2));
    }
    for (int k = 1; k < 29; ++k) ASSERT_EQ(p.points[2 * k][0], (p.points[2 * k - 1][0] + p.points[2 * k + 1][0]) * 0.5f);
  }
}

TEST_F(Curves, StrokesCrawlTwoSegmentsASecond) {
  const curves_state before = st();
  step(1, 0);
  EXPECT_EQ(std::memcmp(&before, &st(), sizeof before), 0);
  for (int s = 0; s < 362; ++s) step(1, 20);
  EXPECT_NEAR(st().paths[0].position, 14.48f, 1e-3);
  for (int s = 362; s < 725; ++s) step(1, 20);  // 14.5 s: once along the path
  const float p = st().paths[31].position;
  EXPECT_TRUE(p < 1e-3f || std::fabs(p - 29.0f) < 1e-3f) << p;
  for (const curve_path& q : st().paths) EXPECT_EQ(q.position, p);  // all in step
}

TEST_F(Curves, TheStrokeAtThePathsEnd) {
  // The last segment at f lies at column 10 + 40 f.
  const struct {
    float position;
    int32_t first_lo, first_hi, last_lo, last_hi;  // lit columns of row 20; first_lo -1: none
  } rows[] = {
      {28.5f, 30, 32, 40, 41},   // the whole window of 0.3 segments
      {28.85f, 44, 46, 48, 49},  // cut at the path's end
      {29.0f, -1, 0, 0, 0},      // not wrapped: nothing left to show
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.position);
    one_path(r.position);
    render(1);
    EXPECT_TRUE(lit(30).empty());  // never the path's start
    const std::vector<int32_t> cols = lit(20);
    if (r.first_lo < 0) {
      EXPECT_TRUE(cols.empty());
      continue;
    }
    ASSERT_FALSE(cols.empty());
    EXPECT_GE(cols.front(), r.first_lo);
    EXPECT_LE(cols.front(), r.first_hi);
    EXPECT_GE(cols.back(), r.last_lo);
    EXPECT_LE(cols.back(), r.last_hi);
  }
  // Past the end the position wraps and the stroke starts again.
  one_path(28.99f);
  step(1, 20);
  EXPECT_NEAR(st().paths[0].position, 0.03f, 1e-4);
  render(1);
  EXPECT_TRUE(lit(20).empty());
  const std::vector<int32_t> cols = lit(30);
  ASSERT_FALSE(cols.empty());
  EXPECT_GE(cols.front(), 7);
  EXPECT_LE(cols.back(), 17);
}

// A stored state far off the path or without segments still steps.
TEST_F(Curves, StepsEndForAnyStoredPosition) {
  st().paths[0].position = 3e9f;
  st().paths[1].segments = 0;
  step(1, 20);
  EXPECT_LE(st().paths[0].position, 29.0f);
  EXPECT_NEAR(st().paths[1].position, 0.04f, 1e-6);
}

}  // namespace
