/*
 * Checks what one frame's elapsed milliseconds become in the mixer: whole steps for the chains,
 * decks and tool, a shifted live fade level, and timed preset changes. The fakes log each step
 * they are given, so the tests compare whole sequences and see remainders carried between calls.
 * The preset test swaps callbacks into the shared service table and must put the old ones back.
 */
#include <vector>

#include "tests/mixer/frame_fixture.h"

namespace frame_test {
namespace {

using DecksAnimateTest = FrameTest;

// A chain step is 20 ms: 50 gives 2 with 10 left over, then 10 + 50 gives 3 with nothing left.
TEST_F(DecksAnimateTest, ChainsGetWholeStepsWithTheRemainderCarried) {
  for (int n = 0; n < 4; ++n) decks_animate(50);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(chain_steps[d], (std::vector<int>{2, 3, 2, 3})) << d;
}

TEST_F(DecksAnimateTest, DeckStepsFollowSpeedAndFixedTick) {
  deck_slots[0].level = 50;
  deck_slots[0].fixed_tick = 1;
  deck_slots[1].level = 50;
  decks_animate(40);
  decks_animate(40);
  EXPECT_EQ(fakes[0].steps, (std::vector<int>{1, 1}));
  EXPECT_EQ(fakes[1].steps, (std::vector<int>{20, 20}));
  // A step longer than a byte holds saturates.
  decks_animate(300);
  EXPECT_EQ(fakes[2].steps.back(), 255);
}

TEST_F(DecksAnimateTest, ToolGetsTheMastersStepAndRendersInItsView) {
  start(8, 4, true);
  deck_slots[3].level = 50;
  view_mode = 8;
  decks_animate(40);
  ASSERT_EQ(fakes[4].steps.size(), 1u);
  EXPECT_EQ(fakes[4].steps[0], 20);
}

// The stored level of 20 plus the nudge of -40 is clamped to 0 in the live level only.
// mixer_gens_step must run first, since mixer_fades_swap uses its out_x.
TEST_F(DecksAnimateTest, GeneratorModulatesTheLiveLevelOnly) {
  mixer.cross_fade = 20;
  mixer.cross_fade_gen.on = 1;
  mixer.cross_fade_gen.sin = 0;
  mixer.cross_fade_gen.nudge = -40;
  mixer.frame_elapsed = 20;
  mixer_gens_step();
  ASSERT_EQ(mixer.cross_fade_gen.out_x, -40);
  mixer_fades_swap();
  EXPECT_EQ(mixer.cross_fade_live, 0);
  EXPECT_EQ(mixer.cross_fade, 20);

  mixer.cross_fade_gen.on = 0;
  mixer_gens_step();
  mixer_fades_swap();
  EXPECT_EQ(mixer.cross_fade_live, 20);
}

// Three marked presets, numbered by their slot.
std::vector<int32_t> activated;
int32_t three_marked() { return 3; }
// Returns 0 when found; otherwise 1, with both outputs untouched.
int32_t find_marked(int32_t n, int32_t* bank, int32_t* slot) {
  if (n < 0 || n >= 3) return 1;
  *bank = 0;
  *slot = n;
  return 0;
}
void activate(int32_t, int32_t slot) { activated.push_back(slot); }

TEST_F(DecksAnimateTest, AutoChangePingPong) {
  const mixer_frame_services saved = mixer_svc;
  mixer_svc = {three_marked, find_marked, activate, saved.gui_redraw_frames, saved.snap_notice};
  activated.clear();
  preset_fade_block& p = preset_fade_settings;
  p.autochange_on = 1;
  p.autochange_mode = 2;
  p.autochange_time = 1000;
  p.autochange_last = -1;
  for (int n = 0; n < 12; ++n) decks_animate(500);  // 6 s; the cycle restarts at 5 s
  // After the first 0 there is one change a second: 1, 2, 2, 1, then 0 at the 5 s restart and 1 at
  // 6 s. The top preset fires twice at the turn.
  EXPECT_EQ(activated, (std::vector<int32_t>{0, 1, 2, 2, 1, 0, 1}));

  // An interval of 0 takes no step.
  activated.clear();
  p.autochange_time = 0;
  decks_animate(500);
  EXPECT_TRUE(activated.empty());
  mixer_svc = saved;
}

}  // namespace
}  // namespace frame_test
