/*
 * Checks how a parameter generator turns time into an x and y output, and how those outputs and
 * the touchpad change a parameter. gen_step normally takes its phase from the global tempo_clock
 * and scales by the mixer's master level; with gen_old set it runs on a phase of its own, advanced
 * by the time step. param_add_wrap and gen_key_adjust then add the outputs to values within a
 * range, while touchpad links set the value outright. The tests set these globals directly before
 * each call, so the order of setting and stepping matters.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/core/time/time_fixture.h"

namespace {

// Starts from gen_reset, which leaves freq 8, len 127 and zeros elsewhere. A test therefore states
// just the fields it changes.
param_gen fresh() {
  param_gen g;
  gen_reset(&g);
  return g;
}

struct step_case {
  const char* what;
  int32_t tick_count;
  param_gen g;
  int32_t dt;
  int32_t scale;
  int32_t level;  // generators master level
  int32_t want_x;
  int32_t want_y;
};

// Takes a plain function pointer, so the lambdas in the table cannot capture anything.
param_gen with(void (*set)(param_gen&)) {
  param_gen g = fresh();
  set(g);
  return g;
}

using GenStepTest = TimeTest;

// At freq 8 a cycle lasts 96 ticks, so the square changes sides between ticks 47 and 48, and one
// unit of off is worth 6 ticks. For the sine, x is the sine and y the cosine, hence 0 and 100 at
// phase 0.
TEST_F(GenStepTest, BeatLockedOutputs) {
  // The random rows agree with rand - 2 * (draw % rand), scaled afterwards: 10 - 2 * 1 = 8 and 10
  // - 2 * 7 = -4, while rand 1 gives 1 whatever the draw, times scale 3. The inverted square turns
  // 100, 0 into 0, 100 before neg flips the sign. Level 64 gives 100 * 64 / 127 = 50.4, which neg
  // and truncation make -50.
  const std::vector<step_case> cases = {
      {"reset generator", 0, fresh(), 20, 1, 127, 0, 0},
      {"reset generator later in the cycle", 333, fresh(), 20, 1, 127, 0, 0},
      {"freq 0 sine rests at phase 0", 500, with([](param_gen& g) { g.freq = 0; g.sin = 100; }), 20, 1, 127, 0, 100},
      {"freq 0 square", 500, with([](param_gen& g) { g.freq = 0; g.sin = 100; g.wave = 2; }), 20, 1, 127, 100, 0},
      {"square first half", 47, with([](param_gen& g) { g.sin = 100; g.wave = 2; }), 20, 1, 127, 100, 0},
      {"square second half", 48, with([](param_gen& g) { g.sin = 100; g.wave = 2; }), 20, 1, 127, 0, 100},
      {"offset 8 moves 48 ticks", 0, with([](param_gen& g) { g.sin = 100; g.wave = 2; g.off = 8; }), 20, 1, 127, 0, 100},
      {"scale multiplies the amplitude", 0, with([](param_gen& g) { g.sin = 100; g.wave = 2; }), 20, 4, 127, 400, 0},
      {"len 63 runs the cycle in its first half", 12, with([](param_gen& g) { g.sin = 100; g.wave = 2; g.len = 63; }), 20, 1, 127, 100, 0},
      {"len 63 second quarter", 36, with([](param_gen& g) { g.sin = 100; g.wave = 2; g.len = 63; }), 20, 1, 127, 0, 100},
      {"ramp at phase 0", 0, with([](param_gen& g) { g.sin = 100; g.wave = 1; }), 20, 1, 127, 0, 100},
      {"ramp half way", 48, with([](param_gen& g) { g.sin = 100; g.wave = 1; }), 20, 1, 127, 50, 50},
      {"triangle at phase 0", 0, with([](param_gen& g) { g.sin = 100; g.wave = 3; }), 20, 1, 127, 0, 100},
      {"triangle at the top", 48, with([](param_gen& g) { g.sin = 100; g.wave = 7; }), 20, 1, 127, 99, 1},
      {"triangle on the way down", 72, with([](param_gen& g) { g.sin = 100; g.wave = 3; }), 20, 1, 127, 49, 51},
      {"rand 1 adds exactly scale", 0, with([](param_gen& g) { g.rand = 1; }), 20, 3, 127, 3, 3},
      {"rand 10 from seed 1 draws 41, 18467", 0, with([](param_gen& g) { g.rand = 10; }), 20, 1, 127, 8, -4},
      {"inv and neg where the plain square is A", 0, with([](param_gen& g) { g.sin = 100; g.wave = 2; g.inv = 1; g.neg = 1; }), 20, 1, 127, 0, -100},
      {"inv and neg where the plain square is 0", 48, with([](param_gen& g) { g.sin = 100; g.wave = 2; g.inv = 1; g.neg = 1; }), 20, 1, 127, -100, 0},
      {"inv alone", 0, with([](param_gen& g) { g.sin = 100; g.wave = 2; g.inv = 1; }), 20, 1, 127, 0, 100},
      {"nudge adds to both", 0, with([](param_gen& g) { g.sin = 100; g.wave = 2; g.nudge = -7; }), 20, 1, 127, 93, -7},
      {"master level 0 silences every part", 0, with([](param_gen& g) { g.sin = 100; g.rand = 50; g.nudge = 9; }), 20, 1, 0, 0, 0},
      {"master level scales and truncates toward zero", 0, with([](param_gen& g) { g.sin = 100; g.wave = 2; g.neg = 1; }), 20, 1, 64, -50, 0},
  };
  for (const auto& c : cases) {
    // Seeded for every row, so the draws do not depend on how many random numbers the rows before
    // used.
    crt_srand(1);
    tempo_clock.tick_count = c.tick_count;
    mixer.generators_master_level = c.level;
    param_gen g = c.g;
    gen_step(&g, c.dt, c.scale);
    EXPECT_EQ(g.out_x, c.want_x) << c.what;
    EXPECT_EQ(g.out_y, c.want_y) << c.what;
  }
}

TEST_F(GenStepTest, ShortLengthRestsAtTwoPiForTheSecondHalf) {
  param_gen g = fresh();
  g.sin = 100;
  g.len = 63;
  for (int32_t t = 48; t < 96; ++t) {
    tempo_clock.tick_count = t;
    gen_step(&g, 20, 1);
    EXPECT_FLOAT_EQ(g.phase, 6.283185306f) << "tick " << t;
    EXPECT_EQ(g.out_x, 0) << "tick " << t;
    EXPECT_EQ(g.out_y, 99) << "tick " << t;  // cos of the single-precision 2 pi, truncated
  }
  tempo_clock.tick_count = 47;
  // One tick before the rest the sine is still below zero, and far enough from it to survive
  // truncation to an integer.
  gen_step(&g, 20, 1);
  EXPECT_LT(g.out_x, 0);  // still on the way round
}

TEST_F(GenStepTest, Freq8CompletesACycleEvery96Ticks) {
  param_gen g = fresh();
  g.sin = 100;
  // The ramp gives different values at the two halves of a cycle, where a square would hide small
  // shifts in the phase.
  g.wave = 1;
  for (int32_t t : {5, 30, 77}) {
    tempo_clock.tick_count = t;
    gen_step(&g, 20, 1);
    const int32_t x = g.out_x;
    tempo_clock.tick_count = t + 96;
    gen_step(&g, 20, 1);
    EXPECT_EQ(g.out_x, x) << "tick " << t;
    // 768 * 5 ticks are exactly 40 cycles of 96, so the output must repeat far from the start too.
    tempo_clock.tick_count = t + 768 * 5;
    gen_step(&g, 20, 1);
    EXPECT_EQ(g.out_x, x) << "tick " << t;
  }
}

// Returns for each of `steps` steps whether the outputs were written.
std::string hold_pattern(int32_t dt, int steps) {
  param_gen g = fresh();
  g.sin = 100;
  g.hold = 5;
  std::string seen;
  for (int i = 0; i < steps; ++i) {
    // With sin 100 and scale 2 the outputs stay within 200 of zero, so -9999 can only mean that
    // the step wrote nothing.
    g.out_x = -9999;
    gen_step(&g, dt, 2);
    seen += g.out_x == -9999 ? '.' : '*';
  }
  return seen;
}

// The period is hold 5 times scale 2, which is 10. With dt 4 the sum runs 4, 8, 12 (writes, 2
// left), 6, 10 (writes, 0 left), 4. A dt of 20 passes the period every time, yet writes once a
// step.
TEST_F(GenStepTest, HoldUpdatesOncePerPeriodTimesScale) {
  EXPECT_EQ(hold_pattern(1, 30), ".........*.........*.........*");
  EXPECT_EQ(hold_pattern(20, 5), "*****");
  EXPECT_EQ(hold_pattern(4, 6), "..*.*.");  // the remainder carries over
}

TEST_F(GenStepTest, FreeRunningPhaseGrowsAndWrapsOnce) {
  // Switches to the free-running mode, where the phase advances by dt * (freq * scale + 1) / 1000:
  // here 1000 * 9 / 1000 = 9.
  gen_old = 1;
  param_gen g = fresh();
  g.sin = 100;
  g.freq = 8;
  tempo_clock.tick_count = 48;  // the beat plays no part
  gen_step(&g, 1000, 1);        // outputs from phase 0, then 0 + 9
  EXPECT_EQ(g.out_x, 0);
  EXPECT_EQ(g.out_y, 100);
  EXPECT_FLOAT_EQ(g.phase, static_cast<float>(9.0f - 6.283185306));
  // Copied because the next step overwrites the phase after using it for its outputs.
  const float stored = g.phase;
  gen_step(&g, 10, 1);  // outputs from the stored phase
  EXPECT_EQ(g.out_x, static_cast<int32_t>(std::sin(static_cast<double>(stored)) * 100));
  EXPECT_EQ(g.out_y, static_cast<int32_t>(std::cos(static_cast<double>(stored)) * 100));
  EXPECT_FLOAT_EQ(g.phase, stored + 0.09f);

  param_gen big = fresh();
  // A single turn is taken off, so the stored phase stays near 44.7, well above one turn.
  gen_step(&big, 3000, 2);  // 3000 * 17 / 1000 = 51: one wrap only
  EXPECT_FLOAT_EQ(big.phase, static_cast<float>(51.0f - 6.283185306));
}

TEST_F(GenStepTest, FreeRunningIgnoresMasterLevelAndWaveShape) {
  gen_old = 1;
  mixer.generators_master_level = 0;
  param_gen g = fresh();
  g.sin = 50;
  g.wave = 2;
  g.inv = 1;
  g.neg = 1;
  g.rand = 1;
  g.nudge = 2;
  gen_step(&g, 20, 2);
  // The parts are the random one (1 times scale 2), the sine or cosine of phase 0 (50 times scale
  // 2) and the unscaled nudge of 2. Had neg counted, y would have lost its 100.
  EXPECT_EQ(g.out_x, 2 + 0 + 2);
  EXPECT_EQ(g.out_y, 2 + 100 + 2);
}

TEST_F(GenStepTest, ResetKeepsOnlyFreqAndLen) {
  param_gen g;
  // Dirties every byte first, so a field that gen_reset leaves alone shows up in the memcmp below.
  std::memset(&g, 0x5a, sizeof g);
  gen_reset(&g);
  param_gen want{};
  want.freq = 8;
  want.len = 127;
  EXPECT_EQ(std::memcmp(&g, &want, sizeof g), 0);
}

TEST(ParamAddWrap, ClampsOrWraps) {
  param_gen g{};
  struct row {
    int32_t value, add, min, max, wrap, want;
  };
  // Both ends belong to the range, so 0 to 255 wraps by 256: 260 becomes 4, -7 becomes 249, 605
  // loses two spans to give 93, and -700 gains three to give 68. A range of one value always gives
  // that value.
  const row rows[] = {
      {250, 10, 0, 255, 1, 4},   {250, 10, 0, 255, 0, 255}, {3, -10, 0, 255, 1, 249},
      {3, -10, 0, 255, 0, 0},    {100, 5, 0, 255, 1, 105},  {5, 600, 0, 255, 1, 93},
      {-700, 0, 0, 255, 1, 68},  {10, 5, 10, 10, 1, 10},    {0, 2147483647, 0, 255, 0, 255},
  };
  for (const row& r : rows) {
    g.out_x = r.add;
    EXPECT_EQ(param_add_wrap(r.value, &g, r.min, r.max, r.wrap), r.want)
        << r.value << " + " << r.add << " wrap " << r.wrap;
  }
}

using GenKeyAdjustTest = TimeTest;

TEST_F(GenKeyAdjustTest, PairLinksAddTheirGenerators) {
  param_gen gens[6] = {};
  for (int i = 0; i < 6; ++i) gens[i].out_x = 10 * (i + 1);
  struct row {
    uint8_t link;
    int32_t want_x, want_y;
  };
  // The two digits name the generators counted from 1: 12 adds gens[0] to x and gens[1] to y. Link
  // 13 is no such pair, and 75 is the touchpad, which is off here, so both leave the values alone.
  const row rows[] = {{12, 110, 120}, {34, 130, 140}, {56, 150, 160}, {0, 100, 100}, {13, 100, 100}, {75, 100, 100}};
  for (const row& r : rows) {
    int32_t x = 100, y = 100;
    gen_key_adjust(r.link, &x, &y, gens, 0, 255, 1);
    EXPECT_EQ(x, r.want_x) << "link " << int(r.link);
    EXPECT_EQ(y, r.want_y) << "link " << int(r.link);
  }
  int32_t x = 250, y = 5;
  // Crosses both ends at once: 250 + 10 wraps to 4 and 5 - 10 wraps to 251.
  gens[4].out_x = 10;
  gens[5].out_x = -10;
  gen_key_adjust(56, &x, &y, gens, 0, 255, 1);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 251);
}

TEST_F(GenKeyAdjustTest, TouchpadLinkOnlyWhenOnAndAimed) {
  param_gen gens[6] = {};
  touchpad.x = 64;
  touchpad.y = 127;
  touchpad.effect_target = 2;
  // Set to 1 as a decoy: the call with target 1 below must still do nothing, since this function
  // compares with effect_target.
  touchpad.source_target = 1;

  int32_t x = 7, y = 9;
  gen_key_adjust(75, &x, &y, gens, 0, 255, 2);  // off
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);

  touchpad.on = 1;
  gen_key_adjust(75, &x, &y, gens, 0, 255, 1);  // aimed elsewhere
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);

  // The pad replaces the values instead of adding to them: 64 * 255 / 127 = 128.5 truncates to
  // 128, and 127 reaches the very end, 255.
  gen_key_adjust(75, &x, &y, gens, 0, 255, 2);
  EXPECT_EQ(x, 128);
  EXPECT_EQ(y, 255);

  gen_key_adjust(75, &x, &y, gens, -100, 100, 2);
  EXPECT_EQ(x, 0);  // -100 + 64 * 200 / 127 truncated
  EXPECT_EQ(y, 100);
}

// The return value tells whether the link is a touchpad axis, 76 for x and 77 for y, not whether
// the value changed. It is 1 even with the pad off or aimed elsewhere.
TEST_F(GenKeyAdjustTest, TouchpadMapAxes) {
  touchpad.x = 64;
  touchpad.y = 127;
  touchpad.effect_target = 0;
  int32_t v = 3;
  EXPECT_EQ(touchpad_map(0, &v, 76, 0, 255), 1);  // off: known axis, value kept
  EXPECT_EQ(v, 3);
  touchpad.on = 1;
  EXPECT_EQ(touchpad_map(1, &v, 77, 0, 255), 1);  // aimed elsewhere
  EXPECT_EQ(v, 3);
  EXPECT_EQ(touchpad_map(0, &v, 76, 0, 255), 1);
  EXPECT_EQ(v, 128);
  EXPECT_EQ(touchpad_map(0, &v, 77, 0, 255), 1);
  EXPECT_EQ(v, 255);
  // Put back to 3, so that a write by the two unknown links would show.
  v = 3;
  EXPECT_EQ(touchpad_map(0, &v, 75, 0, 255), 0);
  EXPECT_EQ(touchpad_map(0, &v, 78, 0, 255), 0);
  EXPECT_EQ(v, 3);
}

}  // namespace
