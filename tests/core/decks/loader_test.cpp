/*
 * Exercises loading, notifying and freeing the registry rows, and starting the post-effects
 * chains. Most tests add config keys, run sources_init and then compare the calls, events and log
 * lines recorded by the fakes. Loading also settles max_state_size, the size of the slot blocks,
 * and posteffects_start follows it. Records are cleared between phases so that a check sees only
 * the phase it is about.
 */
#include <algorithm>

#include "tests/core/decks/decks_fakes.h"

namespace {

using namespace fakes;

class Loader : public DecksTest {};

// With "sources_off" the key for a has no effect: a is not called, so its size of 100 is not
// counted and c's 40 becomes the maximum. Row c gets its single load call and ends up off.
TEST_F(Loader, SourcesOffLoadsOnlyTheInitOnlyRow) {
  table[2].state = SOURCE_INIT_ONLY;
  mods[0].state_size = 100;
  mods[2].state_size = 40;
  ini_add_line("sources_off");
  ini_add_line("source_a");
  sources_init();
  ASSERT_EQ(calls.size(), 1u);  // message 0 to c, no message 13 for it
  EXPECT_EQ(calls[0].who, 2);
  EXPECT_EQ(calls[0].msg, MSG_LOAD);
  EXPECT_EQ(calls[0].name, "c");
  EXPECT_EQ(table[2].state, SOURCE_OFF);
  EXPECT_EQ(table[0].state, SOURCE_OFF);
  EXPECT_EQ(max_state_size, 40);
  // Zero-filled blocks of that size.
  for (auto& s : deck_slots) {
    ASSERT_NE(s.state, nullptr);
    EXPECT_EQ(counter_of(s.state), 0u);
  }
}

// The size is taken from the reply even when it reports an error, so b's 300 beats a's default of
// 16 although b stays off and misses the all-loaded message.
TEST_F(Loader, ErrorReplySkipsTheRowButCountsItsSize) {
  mods[1].error = true;
  mods[1].state_size = 300;
  ini_add_line("source_a");
  ini_add_line("source_b");
  sources_init();
  EXPECT_EQ(table[0].state, SOURCE_LOADED);
  EXPECT_EQ(table[1].state, SOURCE_OFF);
  EXPECT_EQ(max_state_size, 300);
  EXPECT_EQ(of(1, MSG_ALL_LOADED).size(), 0u);
  EXPECT_EQ(of(0, MSG_ALL_LOADED).size(), 1u);
  EXPECT_EQ(logged(), (std::vector<std::string>{"SOURCE > a < loading", "SOURCE > b < loading",
                                                "source > b < skipping due to error"}));
  EXPECT_EQ(table[0].default_state, mods[0].templ);
  EXPECT_EQ(table[0].state_size, 16u);
  EXPECT_EQ(events.back(), "imgcache_init");
}

// Growth is counted in whole MiB and reported only above 32. One byte short of 33 MiB rounds down
// to 32 and stays silent, while exactly 33 MiB is logged.
TEST_F(Loader, MemoryReportAboveThirtyTwoMiB) {
  struct {
    int row;
    int64_t grow;
    const char* line;  // null: nothing reported
  } cases[] = {
      {0, 32 * 1048576LL, nullptr},
      {0, 33 * 1048576LL - 1, nullptr},
      {0, 33 * 1048576LL, "SOURCE > a < use 33 MB"},
      {4, 40 * 1048576LL, "TOOL > t < use 40 MB"},
  };
  for (auto& c : cases) {
    // Each case needs its own load, with the rows off, the config empty and the previous case's
    // growth back at 0.
    reset();
    mods[c.row].grow = c.grow;
    ini_add_line(c.row == 4 ? "tool_t" : "source_a");
    sources_init();
    auto lines = logged();
    auto it = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.find(" < use ") != std::string::npos; });
    if (c.line) {
      ASSERT_NE(it, lines.end()) << c.grow;
      EXPECT_EQ(*it, c.line);
    } else {
      EXPECT_EQ(it, lines.end()) << c.grow;
    }
  }
}

TEST_F(Loader, OvercontrolLaterRowWinsAndToolsWithWindows) {
  mods[4].has_window = true;  // t answers has_window, u does not
  // Both a (row 0) and c (row 2) ask for overcontrol, and 2 is the row that remains.
  for (const char* k : {"source_a", "source_c", "tool_t", "tool_u", "source_a_overcontrol", "source_c_overcontrol"})
    ini_add_line(k);
  sources_init();
  EXPECT_EQ(overcontrol_row, 2);
  EXPECT_EQ(tools_loaded, 2);
  EXPECT_EQ(table[4].kind, SOURCE_KIND_TOOL | SOURCE_KIND_WINDOW);
  EXPECT_EQ(table[5].kind, SOURCE_KIND_TOOL);  // has_window does not carry over
  // The two sources log one loading line each, so index 2 is the first tool.
  EXPECT_EQ(logged()[2], "TOOL > t < loading");
}

TEST_F(Loader, FailedBlocksStopTheStartAndAreNeverUsed) {
  ini_add_line("source_a");
  // The size in the expected error line, 16, is the fakes' default state size.
  alloc_fail_next(1);  // the first slot block
  sources_init();
  EXPECT_EQ(alloc_error.load(), 1);
  EXPECT_EQ(deck_slots[0].state, nullptr);
  auto lines = logged();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ALLOC_MEM ERROR [size:16]"), lines.end());
  alloc_fail_next(1);  // the first chain
  posteffects_start();
  EXPECT_EQ(fx_chain[0], nullptr);
  calls.clear();
  // No module is attached without a block, and no chain runs without one.
  slot_put(0, 0);
  // Slot 1 must refuse a module too, although only the first allocation was told to fail, because
  // the start stops there.
  slot_put(1, 0);
  EXPECT_EQ(deck_slots[0].source, -1);
  EXPECT_EQ(deck_slots[1].source, -1);
  render_deck(0, nullptr);
  pfx_deck_reset(0);
  pfx_chain_get(0);
  slot_swap(0, 1, 1);
  slot_copy(0, 1, 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Loader, PosteffectsStartOrderAndChains) {
  ini_add_line("source_a");
  sources_init();
  events.clear();
  posteffects_start();
  // Events read as name, message, slot: the handler gets message 0 once, then message 1 for each
  // of the four chains. Deck 0 gets message 1 again after the combos are loaded.
  EXPECT_EQ(events, (std::vector<std::string>{"log > posteffects < init", "fx 0 0", "fx 1 0", "fx 1 1", "fx 1 2",
                                              "fx 1 3", "log . loading combos", "combo_load_all", "fx 1 0",
                                              "log > 3dsystem < init", "gfx_static_init"}));
  EXPECT_EQ(fx_chain_size, FX_SIZE);
  EXPECT_EQ(fx_work, fx_settings);
  for (int d = 0; d < DECK_CHAINS; ++d) {
    ASSERT_NE(fx_chain[d], nullptr);
    // The handler's attach reply fills its settings with 0xD0 from byte 4 on, and every chain must
    // hold a copy of them.
    EXPECT_EQ(std::memcmp(fx_chain[d], fx_settings, FX_SIZE), 0) << d;
  }
}

// Row b failed to load and gets no message 9. The loaded rows are freed in table order, before the
// post-effects handler and the static graphics.
TEST_F(Loader, FreeSendsNineOnlyToLoadedRows) {
  mods[1].error = true;
  ini_add_line("source_a");
  ini_add_line("source_b");
  ini_add_line("tool_t");
  sources_init();
  posteffects_start();
  events.clear();
  calls.clear();
  sources_free();
  EXPECT_EQ(events, (std::vector<std::string>{"a 9 0", "t 9 0", "fx 9 0", "gfx_static_free"}));
  for (auto& c : of(0, MSG_FREE)) {
    EXPECT_EQ(c.row_state, SOURCE_OFF);  // off before its call
    EXPECT_EQ(c.name, "a");
  }
  EXPECT_EQ(table[0].default_state, nullptr);
  EXPECT_EQ(table[0].state_size, 0u);
  EXPECT_EQ(table[4].state, SOURCE_OFF);
}

// Row b has no key and stays off, so it is passed over and the second call belongs to c.
TEST_F(Loader, NotifyReachesEveryRowThatIsNotOff) {
  ini_add_line("source_a");
  ini_add_line("source_c");
  sources_init();
  calls.clear();
  events.clear();
  int pic = 0;
  sources_notify(0, &pic);
  EXPECT_EQ(events, (std::vector<std::string>{"a 14 0", "c 14 0"}));
  EXPECT_EQ(calls[1].name, "c");
  EXPECT_FALSE(calls[1].has_input);
}

}  // namespace
