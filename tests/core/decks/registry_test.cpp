/*
 * Checks the slots after decks_reset: long and short names, no source (-1) and level 100.
 * deck_by_name accepts either form of a name, but the tool slot's "tool" gives -1, as an unknown
 * name does.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/decks/slots.h"
#include "core/decks/source.h"

namespace {

TEST(Registry, SlotsStartEmptyWithTheirNames) {
  decks_reset();
  const char* names[][2] = {{"down", "s1"}, {"up", "s2"}, {"right", "s3"},
                            {"master", "mst"}, {"tool", "tl"}, {"tool2", "tl"}};
  for (int i = 0; i < DECK_SLOTS; ++i) {
    EXPECT_STREQ(deck_slots[i].name, names[i][0]);
    EXPECT_STREQ(deck_slots[i].short_name, names[i][1]);
    EXPECT_EQ(deck_slots[i].source, -1);
    EXPECT_EQ(deck_slots[i].level, 100);
  }
  EXPECT_EQ(deck_by_name("right"), 2);
  EXPECT_EQ(deck_by_name("mst"), 3);
  EXPECT_EQ(deck_by_name("tool"), -1);  // channel decks only
  EXPECT_EQ(deck_by_name("nope"), -1);
}

}  // namespace
