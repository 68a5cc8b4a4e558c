// The show's frame guard (tools/show/check; lv_showcheck runs it over the
// whole show at 1280 x 720) on short stretches of the shipped show at
// 480 x 270, the smallest frame that still shows the faults below; each play
// jumps from its first frame to a little before the scenes it checks: a
// scene whose mix once hid a deck it loads, and scenes whose deck up once
// kept the picture of the scene before.
#include <gtest/gtest.h>

#include <vector>

#include "tools/show/check/check.h"

namespace {

showcheck_options stretch(int32_t from_ms, int32_t end_ms) {
  showcheck_options o{LV_RUN_DIR, 480, 270, end_ms, 1};
  o.from_ms = from_ms;
  return o;
}

const char* const deck_names[SHOWCHECK_DECKS] = {"down", "up"};

// A scene whose mix hides a deck: without the deck's source line its
// frames are the same.
struct hidden_case {
  int32_t scene, deck, from_ms, end_ms;
};
// Two seconds of the scene suffice: a hidden deck changes none of its frames.
const hidden_case hidden_cases[] = {
    {10, 0, 53700, 55760},  // luma cut at a level deck up passes everywhere
};

TEST(ShowCheck, EveryDeckTheScenesLoadChangesTheirFrames) {
  std::vector<showcheck_child> plays;
  for (const hidden_case& c : hidden_cases) {
    plays.push_back(showcheck_start(stretch(c.from_ms, c.end_ms)));
    showcheck_options without = stretch(c.from_ms, c.end_ms);
    without.drop_scene = c.scene;
    without.drop_deck = c.deck;
    plays.push_back(showcheck_start(without));
  }
  for (size_t i = 0; i < std::size(hidden_cases); ++i) {
    const hidden_case& c = hidden_cases[i];
    const showcheck_result base = showcheck_finish(plays[2 * i]);
    const showcheck_result variant = showcheck_finish(plays[2 * i + 1]);
    ASSERT_EQ(base.code, 0);
    ASSERT_EQ(variant.code, 0);
    ASSERT_GT(base.scene_count, c.scene);
    EXPECT_TRUE(base.scenes[size_t(c.scene)].sources[c.deck]) << c.scene;
    const showcheck_change change = showcheck_changed(base, variant, c.scene);
    EXPECT_GT(change.frames, 40) << c.scene;
    EXPECT_GT(change.changed, 0) << "scene " << c.scene << ": deck " << deck_names[c.deck] << " is hidden";
  }
}

TEST(ShowCheck, DeckUpShownAloneKeepsNoPictureOfTheSceneBefore) {
  // Scenes 5 and 6 after scene 4.
  showcheck_options o = stretch(19000, 30720);
  o.alone = 1;
  const showcheck_result r = showcheck_play(o);
  ASSERT_EQ(r.code, 0);
  ASSERT_GT(r.scene_count, 6);
  for (int32_t s = 5; s <= 6; ++s) {
    const showcheck_deck& deck = r.scenes[size_t(s)].decks[1];
    EXPECT_GT(deck.frames, 10) << s;
    EXPECT_FALSE(showcheck_frozen(deck)) << "scene " << s << ": its frames keep " << 100 * deck.kept << " %";
  }
}

}  // namespace
