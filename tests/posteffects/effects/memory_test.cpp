#include <random>

#include "mixer/modes/luma.h"
#include "posteffects/kernels/difference.h"
#include "posteffects/kernels/tables.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

// A pixel faded toward its complement by f, as the strobe's kernel does.
uint32_t inverted(uint32_t p, int32_t f) {
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const int32_t a = int32_t(p >> 8 * k & 0xFF);
    out |= uint32_t(a + ((255 - 2 * a) * f >> 8)) << 8 * k;
  }
  return out;
}

class Memory : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    mul_table();
  }
  std::vector<uint32_t> noise() {
    std::vector<uint32_t> v(frame_pixels());
    for (uint32_t& p : v) p = uint32_t(rng_()) & 0x00FFFFFF;
    return v;
  }
  static void put(uint32_t* f, const std::vector<uint32_t>& v) { std::copy(v.begin(), v.end(), f); }
  std::mt19937 rng_{7};
};

// Feedback "out" by direction, mix and level against the kernel it must
// run: A and B by direction, the factor by mix.
TEST_F(Memory, FeedbackMixesByDirection) {
  struct fb_case {
    uint8_t dir, mix;
    int32_t level;
    // Expected frame and buffer from the entering frame f and buffer b.
    void (*expect)(std::vector<uint32_t>& f, std::vector<uint32_t>& b, int32_t level);
  };
  const fb_case cases[] = {
      // up, cross: the frame fades toward the buffer; the buffer stays.
      {0, 0, 100, [](auto& f, auto& b, int32_t l) { pix_xfade(f.data(), b.data(), l, int32_t(f.size())); }},
      // down, cross at 255: factor 0; the frame shows the buffer's old
      // content and the buffer the entering frame.
      {1, 0, 255, [](auto& f, auto& b, int32_t) { std::swap(f, b); }},
      // down, cross at 100: the buffer fades toward the frame by 155.
      {1, 0, 100,
       [](auto& f, auto& b, int32_t) {
         pix_xfade(b.data(), f.data(), 155, int32_t(f.size()));
         std::swap(f, b);
       }},
      // down, lumashade keeps the level.
      {1, 2, 200,
       [](auto& f, auto& b, int32_t l) {
         lumashade_apply(0, b.data(), f.data(), l);
         std::swap(f, b);
       }},
      // up, lumacutinv inverts the factor.
      {0, 9, 100, [](auto& f, auto& b, int32_t l) { lumacutinv_copy(f.data(), b.data(), 255 - l); }},
      // up, offset at 128: strength 127 and fade factor 0.
      {0, 7, 128,
       [](auto& f, auto& b, int32_t) {
         std::vector<uint32_t> out(f.size() + size_t(gfx_frame_width));
         pix_displace(out.data(), f.data(), b.data(), 127);
         f.assign(out.begin(), out.begin() + ptrdiff_t(f.size()));
       }},
      // down, offset at 100: factor 155, the result lands in the buffer,
      // which then changes places with the frame.
      {1, 7, 100,
       [](auto& f, auto& b, int32_t) {
         std::vector<uint32_t> out(f.size() + size_t(gfx_frame_width));
         pix_displace(out.data(), b.data(), f.data(), 100);
         pix_xfade(out.data(), f.data(), 2 * 155 - 256, int32_t(f.size()));
         b = f;
         f.assign(out.begin(), out.begin() + ptrdiff_t(f.size()));
       }},
      // mix 10 mixes nothing; "down" still exchanges.
      {0, 10, 100, [](auto&, auto&, int32_t) {}},
      {1, 10, 100, [](auto& f, auto& b, int32_t) { std::swap(f, b); }},
  };
  for (const fb_case& c : cases) {
    const auto f0 = noise(), b0 = noise();
    put(frame(), f0);
    put(pfx.pfx_feedback_frame[0], b0);
    s().feedback = 1;
    s().feedback_level = c.level;
    s().feedback_level_dir = c.dir;
    s().feedback_fader = c.mix;
    luma_table_build(0, 0);
    auto f = f0, b = b0;
    c.expect(f, b, c.level);
    run("feedback_out");
    EXPECT_EQ(copy(frame()), f) << int(c.dir) << "/" << int(c.mix);
    EXPECT_EQ(copy(pfx.pfx_feedback_frame[0]), b) << int(c.dir) << "/" << int(c.mix);
    EXPECT_EQ(s().feedback_level, c.level);
  }
}

TEST_F(Memory, LevelZeroChangesNothing) {
  s().merge = 1;
  s().merge_level_dir = 1;
  EXPECT_EQ(pfx_merge_out_is_on(&s()), 0);
  // A generator that brings the level to 0: no mix, no exchange.
  s().merge_level = 20;
  s().merge_level_gen = 2;
  s().gen[1].out_x = -50;
  ASSERT_NE(pfx_merge_out_is_on(&s()), 0);
  const auto f0 = noise(), b0 = noise();
  put(frame(), f0);
  put(pfx.pfx_merge_frame[0], b0);
  uint32_t* f = frame();
  run("merge_out");
  EXPECT_EQ(frame(), f);
  EXPECT_EQ(copy(frame()), f0);
  EXPECT_EQ(copy(pfx.pfx_merge_frame[0]), b0);
}

TEST_F(Memory, InAndSwapMoveTheBuffers) {
  s().feedback = s().merge = s().merge_swap = 1;
  const auto f0 = noise();
  put(frame(), f0);
  run("feedback_in");
  run("merge_in");
  EXPECT_EQ(copy(pfx.pfx_feedback_frame[0]), f0);
  EXPECT_EQ(copy(pfx.pfx_merge_frame[0]), f0);
  uint32_t* f = frame();
  uint32_t* m = pfx.pfx_merge_frame[0];
  run("merge_swap");
  EXPECT_EQ(frame(), m);
  EXPECT_EQ(pfx.pfx_merge_frame[0], f);
}

TEST_F(Memory, GapperHoldsEachFrameForThePeriod) {
  s().gapper = 1;
  s().gapper_xfd = 0;
  s().gapper_frames = s().gapper_frames_next = 2;
  // Frame i is filled with i; the output by frame: four pass, then the
  // hold frames show twice each, two frames late.
  const uint32_t shown[] = {1, 2, 3, 4, 3, 3, 5, 5, 7, 7, 9};
  for (uint32_t i = 1; i <= 11; ++i) {
    fill(frame(), i);
    run("gapper");
    EXPECT_EQ(frame()[0], shown[i - 1]) << i;
    EXPECT_EQ(frame()[frame_pixels() - 1], shown[i - 1]) << i;
  }
  // Off: the copy of the period follows the period; the counter stays.
  const uint8_t count = s().gapper_count;
  s().gapper = 0;
  s().gapper_frames_next = 5;
  EXPECT_EQ(pfx_gapper_is_on(&s()), 0);
  EXPECT_EQ(s().gapper_frames_next, 2);
  EXPECT_EQ(s().gapper_count, count);
}

TEST_F(Memory, GapperAveragesIntoAFreshHoldFrame) {
  s().gapper = 1;
  s().gapper_xfd = 1;
  s().gapper_frames = s().gapper_frames_next = 2;
  // Each hold frame starts from black at the first of its two frames and
  // takes 128 / n of each; it never carries an earlier cycle over.
  std::vector<uint32_t> want(frame_pixels(), 0);
  const std::vector<uint32_t> in(frame_pixels(), 0x00406080);
  for (int i = 0; i < 2; ++i) pix_mix_add(want.data(), in.data(), 64, int32_t(want.size()));
  for (int i = 1; i <= 12; ++i) {
    fill(frame(), 0x00406080);
    run("gapper");
    if (i > 4) {
      EXPECT_EQ(copy(frame()), want) << i;
    }
  }
}

TEST_F(Memory, GapperSurvivesAShorterPeriodAndZero) {
  s().gapper = 1;
  s().gapper_frames = s().gapper_frames_next = 64;
  s().gapper_count = 120;  // left from the long period
  s().gapper_frames_next = 2;
  fill(frame(), 9);
  run("gapper");
  EXPECT_LT(s().gapper_count, 4);
  s().gapper_frames = s().gapper_frames_next = 0;
  run("gapper");
  EXPECT_LT(s().gapper_count, 2);
}

TEST_F(Memory, StroboAlternatesWithoutFade) {
  s().strobo = 1;
  for (int i = 0; i < 6; ++i) {
    fill(frame(), 0x00102030);
    run("strobo");
    EXPECT_EQ(frame()[0] & 0x00FFFFFF, i % 2 == 0 ? inverted(0x00102030, 255) : 0x00102030u) << i;
  }
}

TEST_F(Memory, StroboFadeWrapsItsPositionAtLongDelays) {
  s().strobo = 1;
  s().strobo_xfd = 1;
  s().strobo_fade_dir = 1;
  s().strobo_delay = 127;  // period 256: the byte wraps before it gets there
  for (int i = 1; i <= 255; ++i) run("strobo");
  EXPECT_EQ(s().strobo_fade, 255);
  fill(frame(), 0);
  run("strobo");
  EXPECT_EQ(s().strobo_fade, 0);
  EXPECT_EQ(s().strobo_fade_dir, 1);
  EXPECT_EQ(frame()[0], 0u);
  // Short delay, switched off on the way up: it runs down to 0 and stops.
  s().strobo_delay = 2;  // period 6
  s().strobo_fade = 3;
  s().strobo = 0;
  s().strobo_fade_dir = 0;
  int runs = 0;
  while (pfx_strobo_is_on(&s()) && runs < 10) {
    fill(frame(), 0);
    run("strobo");
    ++runs;
    EXPECT_EQ(frame()[0] & 0x00FFFFFF, inverted(0, s().strobo_fade * 255 / 6));
  }
  EXPECT_EQ(runs, 3);
}

TEST_F(Memory, ScreenshotTakesThenHolds) {
  s().screenshot_take = 1;
  s().screenshot_held = 1;
  fill(frame(), 5);
  run("screenshot");
  EXPECT_EQ(frame()[0], 5u);
  EXPECT_EQ(pfx.pfx_hold_frame[0][frame_pixels() - 1], 5u);
  EXPECT_EQ(s().screenshot_take, 0);
  EXPECT_EQ(s().screenshot_held, 1);
  fill(frame(), 6);
  run("screenshot");
  EXPECT_EQ(frame()[frame_pixels() - 1], 5u);
}

TEST_F(Memory, DifferenceByTypeAndGrey) {
  diff_table_init();
  ASSERT_NE(pfx_diff_table, nullptr);
  struct diff_case {
    uint8_t type, gray;
    uint32_t now, before, out;
  };
  const diff_case cases[] = {
      {0, 0, 0x00C8C8C8, 0x00323232, 0x00969696}, {1, 0, 0x00C8C8C8, 0x00323232, 0x00FFFFFF},
      {2, 0, 0x00C8C8C8, 0x00323232, 0x00323232}, {0, 0, 0x00323232, 0x00C8C8C8, 0},
      {1, 0, 0x00323232, 0x00C8C8C8, 0x00323232}, {2, 0, 0x00323232, 0x00C8C8C8, 0x00323232},
      {0, 1, 0x00C8C8C8, 0x00323232, 0x00969696},
  };
  for (const diff_case& c : cases) {
    s().difference = 1;
    s().difference_type = c.type;
    s().gray = c.gray;
    fill(frame(), c.now);
    fill(pfx.pfx_hold_frame[0], c.before);
    run("difference");
    EXPECT_EQ(frame()[0] & 0x00FFFFFF, c.out) << int(c.type) << " " << int(c.gray);
    EXPECT_EQ(pfx.pfx_hold_frame[0][frame_pixels() - 1], c.now);
  }
  diff_table_reset();
}

}  // namespace
