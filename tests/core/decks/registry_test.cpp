#include <gtest/gtest.h>

#include <cstring>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/startup/registry.h"

namespace {

TEST(Registry, BuiltInTableShape) {
  decks_reset();
  int rows = 0, tools = 0;
  while (source_registry[rows].entry) {
    const source_row& r = source_registry[rows];
    EXPECT_LE(std::strlen(r.short_name), 8u) << r.name;
    EXPECT_EQ(r.state, rows == 1 ? SOURCE_INIT_ONLY : SOURCE_OFF) << r.name;
    tools += (r.kind & SOURCE_KIND_TOOL) != 0;
    ++rows;
  }
  EXPECT_EQ(rows, SOURCE_ROWS);
  EXPECT_EQ(tools, 8);
  EXPECT_STREQ(source_registry[1].name, "tavrel");
  EXPECT_STREQ(source_registry[54].name, "m42intro");
  // The painter serves a tool row and a source row through one entry.
  EXPECT_STREQ(source_registry[8].name, "painter");
  EXPECT_STREQ(source_registry[9].name, "painter");
  EXPECT_EQ(source_registry[8].entry, source_registry[9].entry);
  EXPECT_EQ(source_registry[8].kind, SOURCE_KIND_TOOL);
  EXPECT_EQ(source_registry[9].kind, SOURCE_KIND_SOURCE);
}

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
