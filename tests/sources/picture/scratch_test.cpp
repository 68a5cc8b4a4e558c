// The scratch source: hairs and lines made from the random sequence, their
// lives over time steps and how they are drawn.
#include <algorithm>
#include <vector>

#include "gfx/raster/line.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct scratch_hair {
  float segments;
  float points[16][2];
  int32_t life, alpha;
};
struct scratch_line {
  float x, drift;
  int32_t alpha, life;
};
struct scratch_state {
  scratch_hair hairs[24];
  scratch_line lines[12];
};

class Scratch : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    load({"scratch"});
    attach(1, "scratch");
  }
  static scratch_state& st(int d = 1) { return *state<scratch_state>(d); }
  static bool same(const scratch_state& a, const scratch_state& b) { return !std::memcmp(&a, &b, sizeof a); }
  // Leaves only the strokes a test sets up.
  static void blank(scratch_state& s) {
    for (scratch_hair& h : s.hairs) h.segments = 0;
    for (scratch_line& l : s.lines) l.x = -100, l.alpha = 0;
  }
  static uint32_t blue(uint32_t p) { return p & 255; }
};

TEST_F(Scratch, StepsMoveLinesAndReplaceWhatHasDied) {
  const scratch_state before = st();
  step(1, 0);
  EXPECT_TRUE(same(before, st()));

  // A life that reaches 0 survives; below 0 it is replaced.
  st().hairs[3].life = 5;
  st().lines[2].life = 5;
  const scratch_hair hair = st().hairs[3];
  const float x = st().lines[2].x, drift = st().lines[2].drift;
  step(1, 5);
  EXPECT_EQ(st().hairs[3].life, 0);
  EXPECT_EQ(std::memcmp(st().hairs[3].points, hair.points, sizeof hair.points), 0);
  EXPECT_EQ(st().lines[2].life, 0);
  EXPECT_EQ(st().lines[2].x, x + 5.0f * drift);
  const scratch_hair other = st().hairs[4];
  step(1, 1);
  EXPECT_GE(st().hairs[3].life, 50);
  EXPECT_NE(std::memcmp(st().hairs[3].points, hair.points, sizeof hair.points), 0);
  EXPECT_GE(st().lines[2].life, 200);
  EXPECT_EQ(st().hairs[4].life, other.life - 1);  // the others only age
}

TEST_F(Scratch, EachAttachMakesAFreshSetFromTheSequence) {
  attach(2, "scratch");
  EXPECT_FALSE(same(st(1), st(2)));
  const scratch_state* templ = static_cast<scratch_state*>(call(src_scratch, MSG_NONE_12).default_state);
  EXPECT_TRUE(same(*templ, st(2)));

  // The first hair starts at the first two numbers drawn; its even control
  // points after the first lie midway between their neighbours.
  crt_srand(7);
  const int32_t x0 = crt_rand() % W, y0 = crt_rand() % H;
  crt_srand(7);
  call(src_scratch, MSG_ATTACH);
  const scratch_hair& h = templ->hairs[0];
  EXPECT_EQ(h.points[0][0], float(x0));
  EXPECT_EQ(h.points[0][1], float(y0));
  EXPECT_EQ(h.segments, 5.0f);
  for (int k = 1; k < 5; ++k)
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(h.points[2 * k][c], (h.points[2 * k - 1][c] + h.points[2 * k + 1][c]) * 0.5f) << k;
  for (int k = 11; k < 16; ++k) EXPECT_EQ(h.points[k][0], 0.0f);
}

TEST_F(Scratch, NewHairsAndLinesStayInTheirRanges) {
  int32_t life[2] = {1 << 30, 0}, alpha[2] = {1 << 30, 0};
  int32_t line_life[2] = {1 << 30, 0}, line_alpha[2] = {1 << 30, 0};
  float drift[2] = {1, -1};
  auto widen = [](auto* range, auto v) { range[0] = std::min(range[0], v), range[1] = std::max(range[1], v); };
  for (int a = 0; a < 420; ++a) {  // 10,080 hairs
    const scratch_state* s = static_cast<scratch_state*>(call(src_scratch, MSG_ATTACH).default_state);
    for (const scratch_hair& h : s->hairs) widen(life, h.life), widen(alpha, h.alpha);
    for (const scratch_line& l : s->lines) {
      widen(line_life, l.life), widen(line_alpha, l.alpha), widen(drift, l.drift);
      ASSERT_GE(l.x, 0.0f);
      ASSERT_LT(l.x, float(W));
    }
  }
  EXPECT_EQ(life[0], 50);
  EXPECT_EQ(life[1], 449);
  EXPECT_EQ(alpha[0], 32);
  EXPECT_EQ(alpha[1], 223);
  EXPECT_EQ(line_life[0], 200);
  EXPECT_EQ(line_life[1], 599);
  EXPECT_EQ(line_alpha[0], 32);
  EXPECT_EQ(line_alpha[1], 159);
  EXPECT_GE(drift[0], -0.1875f);
  EXPECT_LE(drift[1], 0.1846f);
}

TEST_F(Scratch, ALineLightsFiveColumns) {
  blank(st());
  st().lines[0].x = 10.5f;
  st().lines[0].alpha = 159;
  render(1);
  const int32_t y = 20;
  const uint32_t c8 = blue(at(1, 8, y)), c9 = blue(at(1, 9, y)), c10 = blue(at(1, 10, y));
  const uint32_t c11 = blue(at(1, 11, y)), c12 = blue(at(1, 12, y));
  EXPECT_GT(c10, c11);
  EXPECT_GT(c11, c9);
  EXPECT_EQ(c9, c12);
  EXPECT_GT(c12, c8);
  EXPECT_GT(c8, 0u);
  EXPECT_EQ(at(1, 7, y), 0u);
  EXPECT_EQ(at(1, 13, y), 0u);
  for (int32_t yy = 0; yy < H - 1; ++yy) ASSERT_EQ(at(1, 10, yy), at(1, 10, 0)) << yy;  // top to bottom
}

TEST_F(Scratch, HairsAreDrawnOnlyInsideTheFrame) {
  blank(st());
  // Hair 0 wholly left of the frame, hair 1 crossing its right edge.
  scratch_hair& out = st().hairs[0];
  scratch_hair& across = st().hairs[1];
  out.segments = across.segments = 5;
  out.alpha = across.alpha = 200;
  for (int k = 0; k <= 10; ++k) {
    out.points[k][0] = -400.0f + 10 * k, out.points[k][1] = 10.0f + k;
    across.points[k][0] = 40.0f + 8 * k, across.points[k][1] = 30.0f;
  }
  render(1);
  EXPECT_GT(blue(at(1, 50, 30)), 0u);
  int lit = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) lit += at(1, x, y) != 0;
  EXPECT_GT(lit, 0);
  for (int32_t y = 0; y < H; ++y) ASSERT_EQ(at(1, 0, y), 0u) << y;  // nothing from hair 0
}

// A stored state with a wrong segment count reads no control point past
// the hair's sixteen (the walk would otherwise run far past the state, or
// for ever once 0.05 no longer moves u).
TEST_F(Scratch, ASegmentCountPastThePointsStopsAtTheLastPoint) {
  blank(st());
  scratch_hair& h = st().hairs[23];
  h.segments = 1e9f;
  h.alpha = 100;
  for (int k = 0; k < 16; ++k) h.points[k][0] = 2.0f + 3 * k, h.points[k][1] = 20.0f;
  render(1);
  EXPECT_GT(blue(at(1, 30, 20)), 0u);  // the seven whole segments are drawn
}

}  // namespace
