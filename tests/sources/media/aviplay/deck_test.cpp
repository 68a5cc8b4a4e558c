/*
 * Takes one clip through real deck slots: a text line fills the clip table, another opens the
 * clip, and after rendering, copying, emptying and clearing the decks the reference count is 0 and
 * the fake's opens equal its closes.
 */
#include "tests/sources/media/aviplay/deck_fixture.h"

namespace aviplay_test {
namespace {

TEST_F(AviDeck, AFileLinePlaysAGeneratedClipInADeck) {
  load({"aviplay"});
  ASSERT_EQ(source_rows[row_of("aviplay")].state_size, sizeof(aviplay_state));
  clip_file("clip.avi", W / 2, H / 2, 50);
  attach(0, "aviplay");
  apply(0, "load,0 q clip.avi");
  ASSERT_EQ(avi_clip_count, 1);
  apply(0, "file,clip");
  ASSERT_EQ(deck_state(0)->clip, 0);
  rec_clock_store(400);
  step(0, 20);
  render(0);
  EXPECT_EQ(at(0, 0, 0), 0x0Au);
  // The fake's pixels carry column, row and frame in their bytes: 31, 23 and 10.
  EXPECT_EQ(at(0, W - 1, H - 1), uint32_t(31 << 16 | 23 << 8 | 10));
  EXPECT_EQ(write(0).front(), "file,dat\\aviplay\\clip.avi");

  // Deck 1 copied from deck 0 plays the clip with a reader of its own.
  slot_copy(0, 1, 0);
  EXPECT_EQ(avi_clip_table[0].references, 2);
  render(1);
  EXPECT_EQ(at(1, 2, 0), uint32_t(1 << 16 | 10));
  apply(0, "nofile");
  render(0);
  EXPECT_EQ(at(0, 0, 0), 0u);
  key(0, 'Q');
  EXPECT_EQ(deck_state(0)->clip, 0);
  slot_clear(0);
  slot_clear(1);
  EXPECT_EQ(avi_clip_table[0].references, 0);
  EXPECT_EQ(avi_fake_files.opens, avi_fake_files.closes);
}

}  // namespace
}  // namespace aviplay_test
