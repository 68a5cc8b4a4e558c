/*
 * Checks the helpers that effects share: exchanging a deck's frame with its swap buffer, resolving
 * a setting that a generator or the touchpad drives, and blending an effect's result with the
 * saved picture during a combo fade. The fade helpers work as a pair around the effect, so the
 * test saves first, writes a made-up result into the frame and then blends. Driven values are
 * checked for both the value returned and what happens to the stored base.
 */
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

using Shared = EffectTest;

TEST_F(Shared, FrameExchangeMovesPointersOnly) {
  uint32_t* f = frame();
  uint32_t* w = *pfx_deck_swap_frame(0);
  source_call c = call();
  pfx_frame_exchange(&c, pfx_deck_swap_frame(0));
  EXPECT_EQ(frame(), w);
  EXPECT_EQ(*pfx_deck_swap_frame(0), f);
  EXPECT_NE(*pfx_deck_swap_frame(0), *pfx_deck_aux_frame(0));
}

TEST_F(Shared, DrivenValueByGeneratorMode) {
  // Generator n reads gen[n - 1], so generator 3 adds 30 and generator 1 adds 10: -50 + 10 is
  // still below the range and gives 0.
  for (int g = 0; g < PFX_GENS; ++g) s().gen[g].out_x = 10 * (g + 1);
  struct drive_case {
    int32_t base;
    uint8_t gen;
    int32_t used;
  };
  // Bounds 0..255. Generator 0 applies no range; 3 adds 30 and clamps;
  // position links and unknown modes leave the base.
  const drive_case cases[] = {{300, 0, 300}, {-5, 0, -5},  {100, 3, 130}, {250, 3, 255}, {-50, 1, 0},
                              {100, 12, 100}, {100, 34, 100}, {100, 56, 100}, {100, 75, 100}, {100, 7, 100},
                              {100, 78, 100}, {300, 6, 255}};
  for (const drive_case& d : cases) {
    int32_t base = d.base;
    source_call c = call();
    EXPECT_EQ(pfx_driven(&c, &base, d.gen, 0, 255), d.used) << d.base << " " << int(d.gen);
    EXPECT_EQ(base, d.base);
  }
}

TEST_F(Shared, TouchpadCountsFromTheNextFrame) {
  touchpad.on = 1;
  touchpad.effect_target = 1;
  touchpad.x = 127;
  s(1).feedback_level = 10;
  source_call c = call(1);
  // The call returns the old base and then stores the touchpad's value in it, 127 mapping to the
  // top of the range and 0 to the bottom. The new value is therefore seen one call later.
  EXPECT_EQ(pfx_driven(&c, &s(1).feedback_level, 76, 0, 200), 10);
  EXPECT_EQ(s(1).feedback_level, 200);
  touchpad.x = 0;
  EXPECT_EQ(pfx_driven(&c, &s(1).feedback_level, 76, 0, 200), 200);
  EXPECT_EQ(s(1).feedback_level, 0);
  // Aimed at another deck: the base stays.
  source_call c0 = call(0);
  s(0).feedback_level = 10;
  EXPECT_EQ(pfx_driven(&c0, &s(0).feedback_level, 77, 0, 200), 10);
  EXPECT_EQ(s(0).feedback_level, 10);
}

TEST_F(Shared, FadeBlendByState) {
  // Saved 0x00C84020, effect result 0x00400080; level 64.
  const uint32_t saved = 0x00C84020, result = 0x00400080;
  auto mix = [](uint32_t d, uint32_t sv, int32_t f) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      const int32_t a = int32_t(d >> 8 * k & 0xFF), b = int32_t(sv >> 8 * k & 0xFF);
      // Blue at level 64 goes from 128 toward 32: 128 + (-96 * 64 >> 8) = 104. State 2 uses the
      // complement, 255 - 64 = 191.
      const int32_t v = a + ((b - a) * f >> 8);
      out |= uint32_t(v & 0xFF) << 8 * k;
    }
    return out;
  };
  struct fade_case {
    uint8_t state;
    uint32_t expect;
  };
  const fade_case cases[] = {{0, result}, {1, mix(result, saved, 64)}, {2, mix(result, saved, 191)}};
  for (const fade_case& f : cases) {
    s().combo_fade_level = 64;
    uint32_t* save = *pfx_deck_aux_frame(0);
    // The marker shows that state 0 saves nothing.
    fill(save, 0x11111111);
    fill(frame(), saved);
    source_call c = call();
    pfx_fade_save(&c, f.state, save);
    EXPECT_EQ(save[5], f.state ? saved : 0x11111111u) << int(f.state);
    // Takes the place of the effect's own drawing between save and blend.
    fill(frame(), result);
    pfx_fade_blend(&c, f.state, save);
    EXPECT_EQ(frame()[0], f.expect) << int(f.state);
    EXPECT_EQ(frame()[frame_pixels() - 1], f.expect) << int(f.state);
  }
}

}  // namespace
