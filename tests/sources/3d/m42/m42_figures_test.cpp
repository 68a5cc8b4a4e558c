// The m42 figures at 640 x 480, called as the render walk calls them, with
// their primitives recorded: sizes, lifetimes, restarts, record reuse and
// the counts of what a frame draws.
#include <algorithm>
#include <array>
#include <climits>
#include <set>

#include "tests/sources/3d/m42/m42_fixture.h"

namespace {

using namespace m42_test;

constexpr uint8_t k_test_green[3] = {128, 255, 0};

double dist(int32_t x, int32_t y, int32_t cx = 320, int32_t cy = 240) { return std::hypot(x - cx, y - cy); }

class M42Figures : public M42Full {
 protected:
  m42_state s{};
  void SetUp() override {
    M42Full::SetUp();
    source_call rec;
    m42_setup(&rec);
    s = m42.templ;
    record_draws();
  }
  uint32_t* f() { return out_ptr[0]; }
};

TEST_F(M42Figures, TheSpiralFadesOverTwentyStepsAndARestartKeepsItsPhase) {
  const int32_t levels[] = {29, 26, 23, 21, 19, 17, 15, 13, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  float phase = 0;
  for (int i = 0; i < 20; ++i) {
    draws.clear();
    EXPECT_EQ(m42_draw_spiral(&s, f(), i == 0, 1, 0, 0), levels[i] != 0) << i;
    phase = float(double(phase) - 0.11);
    EXPECT_EQ(m42.spiral_level, levels[i]) << i;
    EXPECT_EQ(m42.spiral_phase, phase) << i;
    if (i == 0) {
      EXPECT_TRUE(draws[0].colour(116, 0, 145));
    }
  }
  // The hand from radius 100 to the centre, then 158 segments, each k
  // further out at its end than at its start, 3 further out a segment.
  ASSERT_EQ(draws.size(), 159u);
  EXPECT_NEAR(dist(draws[0].x1, draws[0].y1), 100, 1.5);
  EXPECT_EQ(draws[0].x2, 320);
  EXPECT_EQ(draws[0].y2, 240);
  for (const int k : {3, 4, 50, 160}) {
    const drawn& d = draws[size_t(k - 2)];
    EXPECT_NEAR(dist(d.x1, d.y1), 100 + 3 * (k - 3), 1.5) << k;
    EXPECT_NEAR(dist(d.x2, d.y2), 100 + 3 * (k - 3) + k, 1.5) << k;
  }
  m42_draw_spiral(&s, f(), 1, 1, 0, 0);
  EXPECT_EQ(m42.spiral_level, 29);
  EXPECT_EQ(m42.spiral_phase, float(double(phase) - 0.11));
}

TEST_F(M42Figures, TheRunnerLightsThirtyTwoStepsAndJumpsOnARestart) {
  m42.path_cursor = 10;
  EXPECT_EQ(m42_draw_path(&s, f(), 1, 1, 0, 0), 1);
  EXPECT_EQ(m42.path_cursor, 211);
  ASSERT_EQ(draws.size(), 300u);
  EXPECT_TRUE(draws[0].colour(186, 0, 0));
  EXPECT_EQ(draws[0].x1, m42.path[211].x);
  EXPECT_EQ(draws[0].y2, m42.path[212].y);
  EXPECT_EQ(s.path_end_x, m42.path[511].x);
  EXPECT_EQ(s.path_end_y, m42.path[511].y);
  for (int i = 2; i <= 32; ++i) EXPECT_EQ(m42_draw_path(&s, f(), 0, 1, 0, 0), i < 32) << i;
  EXPECT_EQ(m42.path_flash, 0);
  EXPECT_EQ(m42_draw_path(&s, f(), 1, 1, 0, 0), 1);
  EXPECT_EQ(m42.path_cursor, 211 + 31 + 201);
  EXPECT_EQ(m42.path_flash, 31);
}

TEST_F(M42Figures, TheRunnersWindowWrapsToThePathsFirstPoint) {
  m42.path_cursor = 5450;
  m42_draw_path(&s, f(), 0, 1, 0, 0);
  ASSERT_EQ(draws.size(), 300u);
  const drawn& last = draws[9];  // from the last point, 5460
  EXPECT_EQ(last.x1, m42.path[5460].x);
  EXPECT_EQ(last.x2, 320);
  EXPECT_EQ(last.y2, 240);
  EXPECT_EQ(draws[10].x1, 320);
  EXPECT_EQ(draws[10].x2, m42.path[1].x);
  EXPECT_EQ(s.path_end_x, m42.path[290].x);
  EXPECT_EQ(s.path_end_y, m42.path[290].y);
}

TEST_F(M42Figures, RingsAreBornAtTheRunnersEndAndFlyOut) {
  // Before the runner drew, the end is the corner: the ring is born there
  // with its circle and leaves the frame in the same frame.
  EXPECT_EQ(m42_draw_rings(&s, f(), 1, 1, 0, 0), 1);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].kind, 'c');
  EXPECT_EQ(draws[0].x1, 0);
  EXPECT_EQ(draws[0].size, 32);
  for (int32_t a : s.ring_age) EXPECT_EQ(a, -1);

  // Born on the centre: moved off both centre lines first, so it still
  // flies out (slowly at one pixel away, then ever faster).
  s.path_end_x = 320, s.path_end_y = 240;
  m42_draw_rings(&s, f(), 1, 1, 0, 0);
  const int k = int(std::find_if(s.ring_age, s.ring_age + 64, [](int32_t a) { return a != -1; }) - s.ring_age);
  ASSERT_LT(k, 64);
  EXPECT_EQ(s.ring_x[k], 321);
  EXPECT_EQ(s.ring_y[k], 239);
  int frames = 0;
  while (s.ring_age[k] != -1 && frames < 100) m42_draw_rings(&s, f(), 0, 64, 0, 0), ++frames;
  EXPECT_EQ(s.ring_age[k], -1);
  EXPECT_GT(frames, 3);

  // All 64 alive: a start births nothing; each ring is drawn with its
  // age's radius and joined to the one before.
  for (int i = 0; i < 64; ++i) s.ring_x[i] = 100 + i, s.ring_y[i] = 300, s.ring_age[i] = 79;
  draws.clear();
  m42_draw_rings(&s, f(), 1, 1, 0, 0);
  ASSERT_EQ(draws.size(), 64u + 63u);
  EXPECT_EQ(draws[0].size, 80 / 8 + 4);
  EXPECT_TRUE(draws[2].colour(255, 192, 0));
  EXPECT_EQ(draws[2].x1, draws[0].x1);
  EXPECT_EQ(draws[2].x2, draws[1].x1);
}

TEST_F(M42Figures, BubblesRiseUntilAboveTheTopAndTheSixtyFifthOverwrites) {
  crt_srand(5);
  m42_draw_bubbles(&s, f(), 1, 1, 0, 0);
  EXPECT_EQ(s.bubble_y[0], 470 - 8);
  EXPECT_GE(s.bubble_x[0], 10);
  EXPECT_LT(s.bubble_x[0], 630);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].size, 4);
  m42_draw_bubbles(&s, f(), 1, 1, 0, 0);  // the dotted line joins bottom to top
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[3].kind, 'd');
  EXPECT_EQ(draws[3].size, 2);
  EXPECT_EQ(draws[3].y1, 454 + 4);
  EXPECT_EQ(draws[3].y2, 462 - 4);
  m42_draw_bubbles(&s, f(), 0, 56, 0, 0);
  EXPECT_EQ(s.bubble_y[0], 6);
  m42_draw_bubbles(&s, f(), 0, 5, 0, 0);
  EXPECT_EQ(s.bubble_y[0], -2);  // stops moving once above the top
  EXPECT_EQ(s.bubble_y[1], -2);
  draws.clear();
  m42_draw_bubbles(&s, f(), 0, 1, 0, 0);
  EXPECT_TRUE(draws.empty());
  for (int32_t& y : s.bubble_y) y = 100;
  s.bubble_next = 5;
  m42_draw_bubbles(&s, f(), 1, 1, 0, 0);
  EXPECT_EQ(s.bubble_y[5], 462);
  EXPECT_EQ(s.bubble_next, 6);
}

TEST_F(M42Figures, DriftGroupsJoinOnlyTheirOwnLiveRecords) {
  s.drift_pulses[0] = {301, 10, 1};
  s.drift_pulses[2] = {201, 50, 2};  // record 1 is free: the gap is bridged
  s.drift_pulses[15] = {101, 100, 1};  // group 1, alone
  m42_fig_drift(&s, f(), 0, 1, 0, 0);
  EXPECT_EQ(s.drift_pulses[2].x, 199);
  const std::vector<std::array<int32_t, 5>> expect = {
      {'c', 300, 10, 0, 0},    {'c', 339, 10, 0, 0},    {'d', 300, 14, 199, 46}, {'d', 339, 14, 440, 46},
      {'c', 199, 50, 0, 0},    {'c', 440, 50, 0, 0},    {'c', 100, 100, 0, 0},   {'c', 539, 100, 0, 0}};
  ASSERT_EQ(draws.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) {
    const drawn& d = draws[i];
    EXPECT_EQ((std::array<int32_t, 5>{d.kind, d.x1, d.y1, d.kind == 'd' ? d.x2 : 0, d.kind == 'd' ? d.y2 : 0}),
              expect[i])
        << i;
  }
  // Starts fill the rows from the top, fifteen to a column.
  m42.drift_next = 16;
  m42_fig_drift(&s, f(), 1, 1, 0, 0);
  EXPECT_EQ(s.drift_pulses[16].y, 16 + 33);
  EXPECT_LE(s.drift_pulses[16].x, 288 - 1);
  EXPECT_GE(s.drift_pulses[16].x, 288 - 5);
  EXPECT_EQ(m42.drift_next, 17);
}

TEST_F(M42Figures, TheSunburstsArmsEndOutsideItsRingAndFadeInSixtyFourSteps) {
  crt_srand(11);
  EXPECT_EQ(m42_fig_burst(&s, f(), 1, 1, 0, 0), 1);
  EXPECT_EQ(m42.burst_level, 252);
  ASSERT_EQ(draws[0].kind, 'b');
  EXPECT_EQ(draws[0].size, 60);
  EXPECT_EQ(draws[0].density, 252);
  // An arm is drawn when the level beats its draw: its tip, h / 120 = 4,
  // lies just outside (h * 64) / 480 beyond the inner ring.
  ASSERT_GT(draws.size(), 20u);
  for (size_t i = 1; i < draws.size(); ++i) {
    EXPECT_EQ(draws[i].size, 4);
    EXPECT_NEAR(dist(draws[i].x1, draws[i].y1), 60 + 64 + 4, 1.5) << i;
  }
  const m42_burst_arm arm = s.burst_arms[3];
  m42_fig_burst(&s, f(), 1, 1, 0, 0);  // level 252: the start is ignored
  EXPECT_EQ(m42.burst_count, 1);
  EXPECT_EQ(s.burst_arms[3].length, arm.length);
  EXPECT_EQ(s.burst_arms[3].angle, arm.angle + arm.turn);
  int frames = 2;
  while (m42_fig_burst(&s, f(), 0, 1, 0, 0)) ++frames;
  EXPECT_EQ(frames + 1, 64);
  // Below 32 a start takes, turning the other way.
  m42.burst_level = 28;
  m42_fig_burst(&s, f(), 1, 1, 0, 0);
  EXPECT_EQ(m42.burst_count, 2);
  EXPECT_EQ(m42.burst_level, 252);
  EXPECT_EQ(s.burst_arms[0].turn, -0.005f);
}

TEST_F(M42Figures, TheTriangleRingReachesFourHundredAfterSeventyEightSteps) {
  EXPECT_EQ(m42_fig_triangles(&s, f(), 1, 1, 0, 0), 1);
  EXPECT_EQ(m42.tri_turn, 1);
  EXPECT_FLOAT_EQ(m42.tri_angle, -0.005f);
  // One circle and three nests of 121 circles; 363 lines a nest and the
  // three of the top level.
  EXPECT_EQ(count('c'), 364u);
  EXPECT_EQ(count('l'), 1092u);
  EXPECT_EQ(draws[0].size, 8);
  for (int i = 2; i <= 6; ++i) m42_fig_triangles(&s, f(), 0, 1, 0, 0);
  EXPECT_FLOAT_EQ(m42.tri_radius, 40.5f);
  int i = 7;
  for (; i <= 77; ++i) ASSERT_EQ(m42_fig_triangles(&s, f(), 0, 1, 0, 0), 1) << i;
  EXPECT_EQ(m42_fig_triangles(&s, f(), 0, 1, 0, 0), 0);
  const float angle = m42.tri_angle;
  m42_fig_triangles(&s, f(), 1, 1, 0, 0);
  EXPECT_EQ(m42.tri_turn, 0);
  EXPECT_FLOAT_EQ(m42.tri_angle, angle + 0.005f);
}

// An event file may show the ring before any start (the module's start
// values, no ratio): the ring and its triangle are drawn, no nests, and
// every point stays on the frame.
TEST_F(M42Figures, ATriangleRingShownBeforeAnyStartDrawsNoNests) {
  for (int step = 0; step < 2; ++step) {
    draws.clear();
    ASSERT_EQ(m42_fig_triangles(&s, f(), 0, 1, 0, 0), 1);
    EXPECT_EQ(count('c'), 1u);
    EXPECT_EQ(count('l'), 3u);
    for (const drawn& d : draws) {
      EXPECT_EQ(d.size, 0);
      for (int32_t v : {d.x1, d.y1, d.x2, d.y2}) EXPECT_TRUE(v >= 0 && v < 640) << v;
    }
  }
  m42_draw_flower(&s, f(), 320, 240, 100, k_test_green, 0.0f, 0.0f, 3, 5);
  EXPECT_EQ(count('c'), 1u);
}

TEST_F(M42Figures, AFlowerDrawsItsLevelsDepthFirstThroughSharedPoints) {
  m42_draw_flower(&s, f(), 320, 240, 100, k_test_green, 0.0f, 4.0f, 3, 0);
  EXPECT_TRUE(draws.empty());
  m42_draw_flower(&s, f(), 320, 240, 100, k_test_green, 0.0f, 4.0f, 3, 5);
  EXPECT_EQ(count('c'), 121u);
  EXPECT_EQ(count('l'), 363u);
  // Depth 1: the circle, then a line from the previous point to each child
  // centre in turn (angle 0 points down: 75 below).
  draws.clear();
  s.flower_prev_x = 1, s.flower_prev_y = 2;
  m42_draw_flower(&s, f(), 320, 240, 100, k_test_green, 0.0f, 4.0f, 3, 1);
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ((std::array<int32_t, 4>{draws[1].x1, draws[1].y1, draws[1].x2, draws[1].y2}),
            (std::array<int32_t, 4>{1, 2, 320, 315}));
  EXPECT_EQ((std::array<int32_t, 4>{draws[2].x1, draws[2].y1, draws[2].x2, draws[2].y2}),
            (std::array<int32_t, 4>{320, 315, 384, 202}));
  // Depth 2: the child's own circle and lines come first; the line after
  // it joins the point the child left to itself.
  draws.clear();
  m42_draw_flower(&s, f(), 320, 240, 100, k_test_green, 0.0f, 4.0f, 3, 2);
  ASSERT_EQ(draws.size(), 16u);
  EXPECT_EQ((std::array<int32_t, 3>{draws[1].x1, draws[1].y1, draws[1].size}), (std::array<int32_t, 3>{320, 315, 25}));
  EXPECT_EQ(draws[5].x1, draws[5].x2);
  EXPECT_EQ(draws[5].y1, draws[5].y2);
  EXPECT_EQ(draws[5].x1, draws[4].x2);
}

TEST_F(M42Figures, TheTreeGrowsALevelEveryTwoTicksAndEndsAtTwentyEight) {
  crt_srand(3);
  EXPECT_EQ(m42_fig_tree(&s, f(), 1, 1, 0, 0), 1);
  ASSERT_GT(s.branch_total, 3);
  EXPECT_LE(s.branch_total, M42_BRANCHES);
  // Tick 1: the root alone, solid, with its tip circle.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].kind, 'l');
  EXPECT_EQ(draws[0].x1, 320);
  EXPECT_NEAR(dist(draws[0].x2, draws[0].y2), 20, 1.5);
  EXPECT_EQ(draws[1].kind, 'c');
  EXPECT_EQ(draws[1].size, 4);
  EXPECT_NEAR(dist(draws[1].x1, draws[1].y1), 24, 1.5);
  int32_t depth1 = 0;
  for (int32_t i = 0; i < s.branch_total; ++i) depth1 += m42.branches[i].depth == 1;
  // Ticks 2 and 3: depth 1 solid, the root dotted with step 2.
  for (int tick = 2; tick <= 3; ++tick) {
    draws.clear();
    m42_fig_tree(&s, f(), 0, 1, 0, 0);
    ASSERT_EQ(draws.size(), 1u + 2u * size_t(depth1)) << tick;
    EXPECT_EQ(draws[0].kind, 'd');
    EXPECT_EQ(draws[0].size, 2);
    EXPECT_EQ(count('l'), size_t(depth1));
  }
  int ticks = 3;
  while (m42_fig_tree(&s, f(), 0, 1, 0, 0)) ++ticks;
  EXPECT_EQ(ticks + 1, 28);
}

TEST_F(M42Figures, BranchesStopAtDepthTwelveAndATreeStaysWithinTheTable) {
  s.branch_count = 0;
  m42_grow_branches(&s, 10, 10, 0.0f, 5.0f, 12);
  EXPECT_EQ(s.branch_count, 0);
  m42_grow_branches(&s, 10, 10, 0.0f, 5.0f, 11);
  EXPECT_EQ(s.branch_count, 1);
  EXPECT_EQ(m42.branches[0].x2, 10);
  EXPECT_EQ(m42.branches[0].y2, 15);
  EXPECT_EQ(m42.branches[0].tip_y, 19);
  EXPECT_EQ(m42.branches[0].depth, 11);
  int32_t most = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    crt_srand(seed);
    m42_fig_tree(&s, f(), 1, 1, 0, 0);
    most = std::max(most, s.branch_total);
    for (int32_t i = 0; i < s.branch_total; ++i) ASSERT_LE(m42.branches[i].depth, 11);
  }
  EXPECT_LE(most, M42_BRANCHES);
  EXPECT_GT(most, 100);
}

TEST_F(M42Figures, TargetsChangeCornerAndTheirLinesOpenAndCloseAgain) {
  int last = -1;
  for (int i = 0; i < 40; ++i) {
    m42_fig_targets(&s, f(), 1, 0, 0, 0);
    const m42_target& t = s.targets[i % 16];  // the record of start i
    ASSERT_EQ(t.t, 0);
    const int q = (t.x >= 320) + 2 * (t.y >= 240);
    ASSERT_NE(q, last) << i;
    last = q;
    EXPECT_TRUE((t.x >= 10 && t.x < 90) || (t.x >= 550 && t.x < 630)) << t.x;
    EXPECT_TRUE((t.y >= 10 && t.y < 70) || (t.y >= 410 && t.y < 470)) << t.y;
  }
  // Life h / 15 = 32: the lines open to 16, jump out to 32 and close in.
  for (m42_target& t : s.targets) t.t = 255;
  s.targets[m42.target_next] = {100, 50, 0};
  for (const auto& [steps, e] : std::vector<std::pair<int, int>>{{1, 1}, {14, 15}, {1, 32}, {4, 28}}) {
    draws.clear();
    m42_fig_targets(&s, f(), 0, steps, 0, 0);
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].x1, 100 - e);
    EXPECT_EQ(draws[0].y2, 479);
    EXPECT_EQ(draws[1].x1, 100 + e);
    EXPECT_EQ(draws[3].y1, 50 + e);
    EXPECT_EQ(draws[3].x2, 639);
    EXPECT_EQ(draws[4].size, 8);
  }
  draws.clear();
  m42_fig_targets(&s, f(), 0, 20, 0, 0);
  EXPECT_TRUE(draws.empty());
}

// A web ring near the centre, alive.
void web_ring(m42_state& s, int32_t k) {
  m42_web& w = s.webs[k];
  w.active = 1;
  w.scale = 1.0f;
  w.speed = 0.15f;
  for (int32_t j = 0; j < 16; ++j) w.x[j] = float(j), w.y[j] = float(k);
}

TEST_F(M42Figures, WebRingsAreBornNineStepsApart) {
  m42_draw_web(&s, f(), 1, 1, 0, 0);  // the first activation: web_age is 0
  EXPECT_EQ(m42.web_next, 0);
  for (int i = 0; i < 8; ++i) m42_draw_web(&s, f(), 0, 1, 0, 0);
  EXPECT_EQ(m42.web_age, 9);
  m42_draw_web(&s, f(), 1, 1, 0, 0);
  EXPECT_EQ(m42.web_next, 1);
  EXPECT_EQ(s.webs[0].active, 1);
  EXPECT_FLOAT_EQ(s.webs[0].scale, 1.15f);
  EXPECT_FLOAT_EQ(s.webs[0].y[0], 10.0f);  // k 0 even: radius 10, angle 0 down
  EXPECT_FLOAT_EQ(s.webs[0].x[4], 10.0f);
  EXPECT_FLOAT_EQ(s.webs[0].x[5], float(std::sin(5 * 0.392699081625) * 15));
  m42_draw_web(&s, f(), 1, 8, 0, 0);  // 1 + 8 steps: not yet
  EXPECT_EQ(m42.web_next, 1);
  m42_draw_web(&s, f(), 1, 1, 0, 0);
  EXPECT_EQ(m42.web_next, 2);
  EXPECT_FLOAT_EQ(s.webs[1].x[0], float(std::sin(-0.392699081625 + 0.09817477040625) * 15));
}

TEST_F(M42Figures, WithSevenWebRingsEdgesAndSpokesDropOut) {
  for (int32_t k = 0; k < 6; ++k) web_ring(s, k);
  m42_draw_web(&s, f(), 0, 1, 0, 0);
  EXPECT_EQ(count('d'), 6u * 8 + 5u * 16);
  for (const drawn& d : draws) ASSERT_EQ(d.size, 3);
  // A spoke joins point k + 1 of the ring before to point k.
  const drawn& spoke = draws[16];
  EXPECT_EQ(spoke.x1, 320 + 1);
  EXPECT_EQ(spoke.y1, 240);
  EXPECT_EQ(spoke.y2, 241);
  draws.clear();
  web_ring(s, 6);
  crt_srand(9);
  m42_draw_web(&s, f(), 0, 1, 0, 0);
  EXPECT_LT(count('d'), 7u * 8 + 6u * 16);
  EXPECT_GT(count('d'), 7u * 4);
  for (const drawn& d : draws) ASSERT_EQ(d.size, 4);
}

TEST_F(M42Figures, AWebRingFarOutsideTheFrameIsDropped) {
  web_ring(s, 0);
  s.webs[0].x[5] = 320.0f + 255.0f;  // 255 px right of the frame: in the margin
  m42_draw_web(&s, f(), 0, 0, 0, 0);
  EXPECT_EQ(s.webs[0].active, 1);
  s.webs[0].x[5] = 320.0f + 256.0f;
  m42_draw_web(&s, f(), 0, 0, 0, 0);
  EXPECT_EQ(s.webs[0].active, 0);
}

TEST_F(M42Figures, TheStarsSizeFollowsValueD) {
  for (const auto& [value_d, size] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 5}, {23, 93}}) {
    crt_srand(21);
    std::vector<int32_t> expect;
    for (int i = 0; i < 48; ++i) expect.push_back(crt_rand() % size);
    crt_srand(21);
    m42_draw_star(&s, f(), 1, 1, 0, value_d);
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(s.star_points[i].x, expect[3 * i]) << value_d;
      ASSERT_EQ(s.star_points[i].z, expect[3 * i + 2]) << value_d;
    }
  }
}

TEST_F(M42Figures, TheStarsCornerLinesStartInsideAndItsEdgeLinesComeLate) {
  m42_draw_star(&s, f(), 1, 1, 0, 10);
  EXPECT_EQ(m42.star_timer, 62);
  // The line to P(0), 27 passes of two lines and two dotted lines, four
  // corner lines.
  ASSERT_EQ(draws.size(), 1u + 27 * 4 + 4);
  std::set<std::pair<int32_t, int32_t>> corners;
  for (const drawn& d : draws)
    if (d.kind == 'd' && (d.x1 == 124 || d.x1 == 515)) corners.insert({d.x1, d.y1});
  EXPECT_EQ(corners, (std::set<std::pair<int32_t, int32_t>>{{124, 124}, {515, 124}, {124, 355}, {515, 355}}));
  for (int i = 0; i < 14; ++i) m42_draw_star(&s, f(), 0, 1, 0, 10);
  EXPECT_EQ(m42.star_timer, 34);
  draws.clear();
  m42_draw_star(&s, f(), 0, 1, 0, 10);  // 32: not yet
  EXPECT_EQ(draws.size(), 1u + 27 * 4 + 4);
  draws.clear();
  EXPECT_EQ(m42_draw_star(&s, f(), 0, 1, 0, 10), 1);  // 30: the edges join
  ASSERT_EQ(draws.size(), 1u + 27 * 4 + 4 + 4);
  EXPECT_EQ(draws.back().x1, 640 - 60 - 1);
  EXPECT_EQ(draws.back().x2, 320);
  m42.star_timer = 0;
  draws.clear();
  EXPECT_EQ(m42_draw_star(&s, f(), 0, 1, 0, 10), 0);
  for (const drawn& d : draws)
    if (d.kind == 'l') {
      ASSERT_TRUE(d.x1 == 320 && d.y1 == 240 && d.x2 == 320 && d.y2 == 240);
    }
}

// At 360 lines a size of 0 makes R = 0: taken as 1, the points sit on the
// centre and each still takes its three draws.
TEST_F(M42Figures, AStarWithNoRoomCollapsesOnTheCentre) {
  gfx_frame_height = 360;
  s.centre_y = 180;
  crt_srand(4);
  for (int i = 0; i < 48; ++i) crt_rand();
  const int next = crt_rand();
  crt_srand(4);
  EXPECT_EQ(m42_draw_star(&s, f(), 1, 1, 0, 0), 1);
  EXPECT_EQ(crt_rand(), next);
  for (const drawn& d : draws)
    if (d.kind == 'l') {
      ASSERT_TRUE(d.x1 == 320 && d.y1 == 180 && d.x2 == 320 && d.y2 == 180);
    }
  gfx_frame_height = 480;
}

}  // namespace
