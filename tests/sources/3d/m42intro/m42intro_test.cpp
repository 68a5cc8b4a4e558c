// The m42intro title card: its registry row and attach time, the scale and
// spark divisors by frame width, the lettering's growth, break-up and end,
// and a replay of the generator's draws on a seeded render thread.
#include <algorithm>
#include <climits>
#include <vector>

#include "core/decks/slots.h"
#include "sources/3d/m42intro/m42intro.h"
#include "tests/sources/3d/m42/m42_fixture.h"
#include "tests/sources/clock_jump.h"

namespace {

using namespace m42_test;

void rec_intro_circle(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* c, uint8_t alpha) {
  rec_circle(buf, cx, cy, r, c, alpha);
}

class M42introTest : public M42Test {
 protected:
  void SetUp() override {
    M42Test::SetUp();
    m42intro_reset();
  }
  void TearDown() override {
    m42intro_reset();
    M42Test::TearDown();
  }
  // A card on a w x h frame attached at start_ms, its draws recorded.
  void card(int32_t w, int32_t h, int32_t start_ms = 1000) {
    finish();
    start(w, h);
    m42intro_reset();
    rec_clock = start_ms;
    load({"m42intro"});
    attach(0, "m42intro");
    m42intro_draw = {rec_line, rec_intro_circle};
    draws.clear();
  }
  // The recorded draws of one frame at t 16 ms units after the attach.
  std::vector<drawn> at_t(int32_t t, unsigned seed = 1) {
    rec_clock = state<m42intro_state>(0)->start_ms + 16 * t;
    draws.clear();
    crt_srand(seed);
    render(0);
    return draws;
  }
};

TEST_F(M42introTest, RowAttachTimeAndTheTemplateAfterEveryMessage) {
  card(64, 48, 4321);
  const int row = row_of("m42intro");
  EXPECT_EQ(source_rows[row].state, SOURCE_LOADED);
  EXPECT_EQ(source_rows[row].state_size, sizeof(m42intro_state));
  EXPECT_EQ(state<m42intro_state>(0)->start_ms, 4321);
  for (uint8_t msg : {uint8_t(0), uint8_t(3), uint8_t(5), uint8_t(11), uint8_t(20)}) {
    const source_call rec = call(src_m42intro, msg);
    EXPECT_EQ(rec.default_state, source_rows[row].default_state) << int(msg);
    EXPECT_EQ(rec.state_size, sizeof(m42intro_state)) << int(msg);
    EXPECT_EQ(rec.panel, nullptr);
  }
}

TEST_F(M42introTest, LogoIsFiftySegmentsInsideTheDesignBox) {
  int n = 0;
  for (const m42intro_segment* g = m42intro_logo; g->x1 != -1; ++g, ++n) {
    for (int32_t x : {g->x1, g->x2}) EXPECT_TRUE(x >= 0 && x <= 127) << n;
    for (int32_t y : {g->y1, g->y2}) EXPECT_TRUE(y >= 0 && y <= 18) << n;
  }
  EXPECT_EQ(n, M42INTRO_SEGMENTS);
}

// Design point (x, y) at t: trunc(cx + t / A x (x - 64)), trunc(cy + ...).
TEST_F(M42introTest, ScaleAndSparkDivisorsFollowTheWidth) {
  struct width_case {
    int32_t w, h, a, b;
  };
  for (const width_case& c : {width_case{640, 480, 15, 3}, width_case{1280, 720, 10, 2},
                              width_case{1920, 1080, 4, 1}, width_case{800, 600, 15, 3}}) {
    SCOPED_TRACE(c.w);
    card(c.w, c.h);
    const std::vector<drawn> d = at_t(60);
    ASSERT_EQ(d.size(), size_t(M42INTRO_SEGMENTS));
    const float s = 60.0f / float(c.a);
    for (size_t k = 0; k < d.size(); ++k) {
      const m42intro_segment& g = m42intro_logo[k];
      EXPECT_EQ(d[k].x1, int32_t(float(c.w / 2) + s * float(g.x1 - 64))) << k;
      EXPECT_EQ(d[k].y1, int32_t(float(c.h / 2) + s * float(g.y1 - 8))) << k;
      EXPECT_EQ(d[k].x2, int32_t(float(c.w / 2) + s * float(g.x2 - 64))) << k;
      EXPECT_EQ(d[k].y2, int32_t(float(c.h / 2) + s * float(g.y2 - 8))) << k;
      EXPECT_TRUE(d[k].colour(0, 255, 0));
    }
    // Sparks at t = 130: radius 30 / B + width / 80, wherever they fall.
    size_t circles = 0;
    for (unsigned seed = 1; seed < 12; ++seed)
      for (const drawn& x : at_t(130, seed))
        if (x.kind == 'c') {
          EXPECT_EQ(x.size, 30 / c.b + c.w / 80);
          ++circles;
        }
    EXPECT_GT(circles, 0u);
  }
}

TEST_F(M42introTest, GrowsFromThePointDrawsWholeUntil99AndNothingFrom200) {
  card(640, 480);
  std::vector<drawn> d = at_t(0);
  ASSERT_EQ(d.size(), size_t(M42INTRO_SEGMENTS));
  for (const drawn& x : d) {
    EXPECT_EQ(x.kind, 'l');
    EXPECT_TRUE(x.x1 == 320 && x.y1 == 240 && x.x2 == 320 && x.y2 == 240);
  }
  // Up to t = 99 every segment is a line and the generator is left alone.
  crt_srand(5);
  const int first = crt_rand();
  for (int32_t t : {1, 50, 99}) {
    d = at_t(t, 5);
    EXPECT_EQ(count('l'), size_t(M42INTRO_SEGMENTS)) << t;
    EXPECT_EQ(count('c'), 0u);
    EXPECT_EQ(crt_rand(), first) << t;
  }
  for (int32_t t : {200, 201, 260, 100000})
    for (unsigned seed = 1; seed < 6; ++seed) EXPECT_TRUE(at_t(t, seed).empty()) << t;
}

// A card attached at 40 s, the clock set 30 s back before it: the lettering
// stays the point it grows from instead of growing mirrored.
TEST_F(M42introTest, HoldsThePointBeforeTheAttach) {
  card(640, 480, 40000);
  clock_jump::expect_held_before_start({"lettering width", 40000, 16 * 99, 0, 127 * 99 / 15 + 1, [this](int32_t now) {
                                          rec_clock = now;
                                          draws.clear();
                                          crt_srand(1);
                                          render(0);
                                          int32_t lo = INT_MAX, hi = INT_MIN;
                                          for (const drawn& x : draws)
                                            lo = std::min({lo, x.x1, x.x2}), hi = std::max({hi, x.x1, x.x2});
                                          return draws.empty() ? -1.0 : double(hi - lo);
                                        }});
}

// The generator's draws made in the order the tests consume them: the line
// test, then 1/8 and the circle test only as far as they get.
TEST_F(M42introTest, BreakUpMatchesAReplayOfTheGenerator) {
  card(640, 480);
  for (int32_t t : {100, 150, 175}) {
    for (unsigned seed : {1u, 77u, 4242u}) {
      SCOPED_TRACE(testing::Message() << "t " << t << " seed " << seed);
      const std::vector<drawn> d = at_t(t, seed);
      crt_srand(seed);
      const float s = float(t) / 15.0f;
      size_t k = 0, lines = 0, circles = 0;
      for (const m42intro_segment* g = m42intro_logo; g->x1 != -1; ++g) {
        const int32_t x1 = int32_t(320.0f + s * float(g->x1 - 64)), y1 = int32_t(240.0f + s * float(g->y1 - 8));
        const int32_t x2 = int32_t(320.0f + s * float(g->x2 - 64)), y2 = int32_t(240.0f + s * float(g->y2 - 8));
        if (t - 100 < 50 * (crt_rand() % 3)) {
          ASSERT_LT(k, d.size());
          EXPECT_EQ(d[k].kind, 'l');
          EXPECT_TRUE(d[k].x1 == x1 && d[k].y1 == y1 && d[k].x2 == x2 && d[k].y2 == y2);
          ++k, ++lines;
          continue;
        }
        if (crt_rand() % 8 != 7 || t >= 50 * (crt_rand() % 5)) continue;
        const int32_t r = (t - 100) / 3 + 8;
        ASSERT_LT(k + 1, d.size());
        EXPECT_TRUE(d[k].kind == 'c' && d[k].x1 == x1 && d[k].y1 == y1 && d[k].size == r);
        EXPECT_TRUE(d[k + 1].kind == 'c' && d[k + 1].x1 == x2 && d[k + 1].y1 == y2 && d[k + 1].size == r);
        k += 2, circles += 2;
      }
      EXPECT_EQ(d.size(), k);
      EXPECT_EQ(count('l'), lines);
      EXPECT_EQ(count('c'), circles);
      EXPECT_GT(lines, 0u);
    }
  }
  // At t = 100 on a 640-wide frame the sparks start at radius 8.
  size_t circles = 0;
  for (unsigned seed = 1; seed < 60; ++seed)
    for (const drawn& x : at_t(100, seed)) {
      if (x.kind != 'c') continue;
      EXPECT_EQ(x.size, 8);
      ++circles;
    }
  EXPECT_GT(circles, 0u);
}

TEST_F(M42introTest, ClockBeforeTheAttachShowsTheAttachsPoint) {
  card(640, 480, 100000);
  const std::vector<drawn> d = at_t(-31);
  ASSERT_EQ(d.size(), size_t(M42INTRO_SEGMENTS));
  for (const drawn& x : d) {
    EXPECT_EQ(x.kind, 'l');
    EXPECT_TRUE(x.x1 == 320 && x.y1 == 240 && x.x2 == 320 && x.y2 == 240);
  }
}

// Real drawing: green lettering about the centre; a clock as far as it goes
// before the attach draws no farther than the frame's edges allow.
TEST_F(M42introTest, DrawsGreenAndSurvivesAClockFarBeforeTheAttach) {
  card(640, 480);
  m42intro_reset();
  rec_clock = 1000 + 16 * 40;
  render(0);
  EXPECT_GT(lit(), 0);
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(at(0, x, y) & 0xFF00FF, 0u);
  card(640, 480, INT_MAX);
  m42intro_reset();
  rec_clock = INT_MIN;
  render(0);
  rec_clock = INT_MAX;  // back at the attach: one point at the centre
  render(0);
  EXPECT_NE(at(0, 320, 240) & 0xFF00, 0u);
}

}  // namespace
