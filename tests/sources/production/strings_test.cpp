// The strings source: splines from the histories, the history feed, the
// five strings and their shader slot, the needles' reveal and growth, the
// circles' alpha and the state lines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/runstate.h"
#include "core/base/text.h"
#include "mixer/control/shaders.h"
#include "sources/production/sources.h"
#include "sources/production/strings.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using src_test::SourceTest;

class StringsTest : public SourceTest {
 protected:
  static constexpr int32_t SW = 640, SH = 480;
  void SetUp() override {
    start(SW, SH);
    strings_reset();
    std::memset(spectrum_bins(), 0, sizeof(float) * 256);
    rec_clock = 100000;
  }
  void TearDown() override {
    std::memset(spectrum_bins(), 0, sizeof(float) * 256);
    strings_reset();
    tavrel_reset();
    runstate_reset();
    rec_clock = 0;
    finish();
  }
  void ready(std::initializer_list<int> decks) {
    load({"strings"});
    for (int d : decks) attach(d, "strings");
  }
  static strings_state& st(int d) { return *state<strings_state>(d); }
  std::vector<uint32_t> frame_of(int d) const { return {out_ptr[d], out_ptr[d] + size_t(SW) * SH}; }
  // Renders deck d at the clock with the given lines applied at their own
  // clocks before.
  std::vector<uint32_t> shot(int d, const std::vector<std::pair<int32_t, std::string>>& lines, int32_t now) {
    for (const auto& [at, line] : lines) {
      rec_clock = at;
      apply(d, line);
    }
    rec_clock = now;
    render(d);
    return frame_of(d);
  }
  // The rightmost column at which two frames differ (-1 when none).
  static int32_t last_diff_column(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int32_t right = -1;
    for (size_t i = 0; i < a.size(); ++i)
      if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF)) right = std::max(right, int32_t(i % SW));
    return right;
  }
};

const float* point(const string_curve& c, int i) { return c.q[i]; }

TEST_F(StringsTest, CurvesFollowTheHistories) {
  float h[STRINGS_HISTORY] = {};
  string_curve c{};
  // Empty histories: straight strings at their offsets; odd controls are
  // the points, even ones the midpoints of neighbours.
  for (int s = 0; s < STRINGS_COUNT; ++s) {
    strings_build_curve(&c, float(50 * s - 100), 0.0f, h, float(0.3 + 0.6 * s), 0);
    EXPECT_EQ(c.segments, 95.0f);
    for (int k : {0, 1, 2, 50, 95}) {
      const int i = k == 0 ? 0 : 2 * k - 1;
      EXPECT_EQ(point(c, i)[0], float(50 * s - 100)) << s << " " << k;
      EXPECT_EQ(point(c, i)[1], float(-100 + 10 * k)) << s << " " << k;
      EXPECT_EQ(point(c, i)[2], float(60 + 16 * k)) << s << " " << k;
    }
    for (int cc : {0, 40, 93})
      for (int a = 0; a < 3; ++a)
        EXPECT_EQ(point(c, 2 * cc + 2)[a], (point(c, 2 * cc + 1)[a] + point(c, 2 * cc + 3)[a]) * 0.5f) << cc;
  }
  // A half sample swings a string by its whole amplitude: 30, 90, ... 270.
  std::fill(std::begin(h), std::end(h), 0.5f);
  const float amplitude[STRINGS_COUNT] = {30, 90, 150, 210, 270};
  for (int s = 0; s < STRINGS_COUNT; ++s) {
    strings_build_curve(&c, float(50 * s - 100), 0.0f, h, float(0.3 + 0.6 * s), 0);
    EXPECT_FLOAT_EQ(point(c, 1)[0], float(50 * s - 100) + amplitude[s]) << s;
    EXPECT_FLOAT_EQ(point(c, 1)[1], -90.0f + amplitude[s]) << s;
  }
  // String 2 with only h[0] = 0.5; 0 and 1 give no displacement.
  std::fill(std::begin(h), std::end(h), 0.0f);
  h[0] = 0.5f;
  h[2] = 1.0f;
  strings_build_curve(&c, 0.0f, 0.0f, h, float(0.3 + 0.6 * 2), 0);
  EXPECT_EQ(point(c, 0)[0], 150.0f);
  EXPECT_EQ(point(c, 0)[1], 50.0f);
  EXPECT_EQ(point(c, 0)[2], 60.0f);
  EXPECT_EQ(point(c, 3)[1], -80.0f);  // P_2: h[2] = 1
  EXPECT_EQ(point(c, 3)[0], 0.0f);    // h[1] = 0
  // The single string: base (-30, -7), amplitude 20, depth 10 + 3k.
  strings_build_curve(&c, -30.0f, -7.0f, h, 0.2f, 1);
  EXPECT_EQ(point(c, 0)[0], -10.0f);
  EXPECT_EQ(point(c, 0)[1], 13.0f);
  EXPECT_EQ(point(c, 0)[2], 10.0f);
  EXPECT_EQ(point(c, 5)[0], -15.0f);  // P_3: 15 - 30, h[1] = 0
  EXPECT_EQ(point(c, 5)[2], 19.0f);
}

TEST_F(StringsTest, HistoriesTakeTheSpectrum) {
  ready({0});
  float* spec = spectrum_bins();
  for (int i = 0; i < 20; ++i) spec[i] = 0.01f * float(i + 1);
  render(0);
  for (int s = 0; s < STRINGS_COUNT; ++s)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(st(0).string_history[s][j], spec[4 * s + j]) << s << " " << j;
  for (int i = 0; i < 20; ++i) spec[i] = 0.5f;
  render(0);
  for (int s = 0; s < STRINGS_COUNT; ++s)
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(st(0).string_history[s][j], 0.5f);  // unsmoothed
      EXPECT_EQ(st(0).string_history[s][4 + j], 0.01f * float(4 * s + j + 1));  // moved on by four
    }
  // The single string: string 0 moves on by eight and blends 0.3 new, 0.7 old.
  const std::vector<float> before(st(0).string_history[0], st(0).string_history[0] + STRINGS_HISTORY);
  const float other = st(0).string_history[1][0];
  apply(0, "type,1");
  for (int i = 0; i < 8; ++i) spec[i] = 1.0f;
  render(0);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(st(0).string_history[0][j], float(0.3 + 0.7 * double(before[j]))) << j;
  for (int j = 8; j < STRINGS_HISTORY; ++j) EXPECT_EQ(st(0).string_history[0][j], before[j - 8]) << j;
  EXPECT_EQ(st(0).string_history[1][0], other);  // kept across the type change
}

TEST_F(StringsTest, NewSlotDrawsFiveStillStringsAndSelectsTheShader) {
  ready({0, 1});
  shader_mix_state.current = -7;
  render(0);
  EXPECT_EQ(shader_mix_state.current, 2);  // the fast shader set by default
  gpu_option = 0;
  render(0);
  EXPECT_EQ(shader_mix_state.current, 4);
  // Five strings, drawn white on black, and the picture stays still.
  const std::vector<uint32_t> first = frame_of(0);
  int lit = 0;
  for (uint32_t p : first) {
    const uint32_t c = p & 0xFFFFFF;
    EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);  // grey: white over black
    lit += c != 0;
  }
  EXPECT_GT(lit, 1000);
  rec_clock += 500;
  render(0);
  EXPECT_EQ(frame_of(0), first);
  // The single string selects nothing.
  shader_mix_state.current = -7;
  apply(1, "type,1");
  render(1);
  EXPECT_EQ(shader_mix_state.current, -7);
}

TEST_F(StringsTest, NeedlesAreRevealedFromTheLeftOrGrow) {
  ready({0, 1, 2, 3});
  const int32_t now = 100000;
  const auto fresh = shot(0, {{now, "type,1"}}, now);  // reveal -100: no needle
  // 20 ms on the reveal stands at x -40: only needles based off the frame's
  // left edge, reaching about 100 pixels in.
  const int32_t r20 = last_diff_column(shot(1, {{now - 20, "type,1"}}, now), fresh);
  EXPECT_LT(r20, -40 + 120);
  // 100 ms on the reveal stands at x 200: only the needles based left of it.
  const auto early = shot(2, {{now - 100, "type,1"}}, now);
  const int32_t right = last_diff_column(early, fresh);
  EXPECT_GT(right, r20);
  EXPECT_LT(right, 200 + 120);
  // With fade the needles all show at once, as long as 5 after 800 ms: the
  // picture of every needle revealed.
  const auto all = shot(3, {{now - 60000, "type,1"}}, now);
  EXPECT_GT(last_diff_column(all, early), right);
  for (int d : {0, 1, 2}) attach(d, "strings");
  EXPECT_EQ(shot(0, {{now - 800, "type,1"}, {now - 800, "fade,1"}}, now), all);
  EXPECT_NE(shot(1, {{now - 960, "type,1"}, {now - 960, "fade,1"}}, now), all);  // one longer
  EXPECT_EQ(shot(2, {{now - 800, "type,1"}, {now - 800, "fade,-1"}}, now), all);
}

// Growing needles started at 40 s, the clock set back before the start:
// they show as needles started at that moment do, instead of pointing the
// other way, and grow again past the start.
TEST_F(StringsTest, NeedlesHoldTheirStartBeforeIt) {
  ready({0, 1});
  const std::vector<std::pair<int32_t, std::string>> lines = {{40000, "type,1"}, {40000, "fade,1"}};
  const auto grown = shot(0, lines, 40400);
  for (int32_t now : {10000, 29000, 39999}) {
    const auto fresh = shot(1, {{now, "type,1"}, {now, "fade,1"}}, now);
    EXPECT_EQ(shot(0, {}, now), fresh) << 40000 - now << " ms before the start";
  }
  EXPECT_EQ(shot(0, {}, 40400), grown);
}

TEST_F(StringsTest, AnyTypeButZeroIsTheSingleString) {
  ready({0, 1, 2});
  const int32_t now = 100000;
  const auto one = shot(0, {{now - 300, "type,1"}}, now);
  for (const char* line : {"type,-5", "type,7"}) {
    attach(1, "strings");
    EXPECT_EQ(shot(1, {{now - 300, line}}, now), one) << line;
  }
}

TEST_F(StringsTest, CircleAlphaIsTheLowByteHalved) {
  const struct {
    float y;
    uint8_t alpha;
  } rows[] = {{1100.0f, 1}, {540.0f, 63}, {0.0f, 0}, {1079.0f, 127}};
  for (const auto& r : rows) EXPECT_EQ(strings_circle_alpha(r.y), r.alpha) << r.y;
}

TEST_F(StringsTest, TypeLineRestartsTheNeedleClock) {
  ready({0});
  EXPECT_EQ(st(0).start_ms, 100000);
  const struct {
    int32_t clock;
    const char* line;
    int32_t type, fade, start;
  } rows[] = {
      {101000, "type,1", 1, 0, 101000},  {102000, "type,1", 1, 0, 102000},  // same value: restarts
      {103000, "fade,3", 1, 3, 102000},  {104000, "speed,9", 1, 3, 102000},
      {105000, "typex,0", 1, 3, 102000}, {106000, "type,99999999999", INT32_MAX, 3, 106000},
  };
  for (const auto& r : rows) {
    rec_clock = r.clock;
    apply(0, r.line);
    EXPECT_EQ(st(0).type, r.type) << r.line;
    EXPECT_EQ(st(0).fade, r.fade) << r.line;
    EXPECT_EQ(st(0).start_ms, r.start) << r.line;
  }
  EXPECT_TRUE(write(0).empty());  // no state lines are written
}

// Needles grown for ten hours reach behind the eye; their corners and alphas
// are held in range before conversion.
TEST_F(StringsTest, NeedlesGrownForHoursDrawSafely) {
  ready({0});
  rec_clock = 1000;
  apply(0, "type,1");
  apply(0, "fade,1");
  rec_clock = 1000 + 10 * 3600 * 1000;
  render(0);
  int lit = 0;
  for (uint32_t p : frame_of(0)) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 0);
}

TEST_F(StringsTest, PanelIsTheStandardFrame) {
  ready({0});
  source_call rec;
  src_strings(MSG_BUILD_GUI, &rec);
  ASSERT_NE(rec.panel, nullptr);
  EXPECT_STREQ(rec.panel->title, "BLACK");
  EXPECT_EQ(rec.state_size, sizeof(strings_state));
  EXPECT_EQ(rec.default_state, &strings.templ);
}

}  // namespace
