#include <functional>

#include "tests/core/decks/decks_fakes.h"

namespace {

using namespace fakes;

class Slots : public DecksTest {
 protected:
  void SetUp() override {
    DecksTest::SetUp();
    for (int c = 0; c < INPUT_CHANNELS; ++c) input.chan_x[c] = 10 * c;
    load_all();
  }
  // Puts rows into slots and forgets the calls that took.
  void put(std::initializer_list<std::pair<int, int>> slot_rows) {
    for (auto [slot, row] : slot_rows) slot_put(slot, row);
    calls.clear();
    events.clear();
  }
};

TEST_F(Slots, PrivateInputCopyShowsTheSlotsChannel) {
  mods[0].scribble = true;
  put({{2, 0}});
  input.x = 1;
  const input_state before = input;
  source_call rec;
  slot_call(2, MSG_INPUT, &rec);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].has_input);
  EXPECT_EQ(calls[0].input_x, 50);  // channel 2 + 3
  EXPECT_EQ(calls[0].slot, 2);
  EXPECT_EQ(calls[0].state, deck_slots[2].state);
  EXPECT_EQ(std::memcmp(&before, &input, sizeof input), 0);  // the module wrote only into its copy
  EXPECT_EQ(rec.input, nullptr);  // no pointer to the copy outlives the call
}

TEST_F(Slots, AttachSelectsTheChannelGloballyAndCopiesTheTemplate) {
  mods[1].fixed_tick = 1;
  deck_slots[1].source = 1;
  slot_attach(1);
  EXPECT_EQ(input.x, 40);  // channel 1 + 3, in the global state
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].msg, MSG_ATTACH);
  EXPECT_EQ(calls[0].fixed_tick, 0);
  EXPECT_FALSE(calls[0].has_input);
  EXPECT_EQ(calls[0].state, nullptr);
  EXPECT_EQ(deck_slots[1].fixed_tick, 1);
  EXPECT_EQ(counter_of(deck_slots[1].state), 2000u);  // the template's counter

  // The same source again: it leaves, attaches again, and the state is fresh.
  source_call rec;
  slot_call(1, MSG_TIME_STEP, &rec);
  EXPECT_EQ(counter_of(deck_slots[1].state), 2001u);
  events.clear();
  slot_put(1, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"b 7 1", "b 1 1"}));
  EXPECT_EQ(counter_of(deck_slots[1].state), 2000u);

  // Nothing for an empty slot or an index beyond the slots.
  events.clear();
  deck_slots[0].source = -1;
  slot_attach(0);
  slot_attach(6);
  slot_clear(6);
  EXPECT_TRUE(events.empty());
}

TEST_F(Slots, CloseReplyLeavesTheSlotFromEveryHonouredMessage) {
  // Module a sits in decks 0 and 1 and answers close to one message; deck 0's
  // module leaves first. Swap and rotate then move the emptied slot.
  struct {
    const char* what;
    uint8_t msg;
    std::function<void()> send;
    int emptied;  // where the emptied slot ends up
  } cases[] = {
      {"slot_call", MSG_INPUT, [] { source_call r; slot_call(0, MSG_INPUT, &r); }, 0},
      {"render_deck", MSG_RENDER, [] { render_deck(0, nullptr); }, 0},
      {"render_deck_plain", MSG_RENDER, [] { render_deck_plain(0, nullptr); }, 0},
      {"slot_copy", MSG_COPIED, [] { slot_copy(1, 0, 0); }, 0},
      {"slot_swap", MSG_SWAP, [] { slot_swap(0, 1, 0); }, 1},
      {"decks_rotate", MSG_ROTATE, [] { decks_rotate(0, 0); }, 1},
  };
  for (auto& c : cases) {
    SetUp();
    mods[0].close_on = c.msg;
    put({{0, 0}, {1, 0}});
    std::strcpy(deck_slots[0].pending, "noise");
    std::strcpy(deck_slots[1].pending, "noise");
    c.send();
    auto leaves = of(0, MSG_LEAVE);
    ASSERT_FALSE(leaves.empty()) << c.what;
    EXPECT_EQ(leaves.back().slot, c.msg == MSG_ROTATE ? 1 : 0) << c.what;
    EXPECT_EQ(deck_slots[c.emptied].source, -1) << c.what;
    EXPECT_STREQ(deck_slots[c.emptied].pending, "") << c.what;
    TearDown();
  }
}

TEST_F(Slots, ChangedReplySetsTheSlotsFlag) {
  mods[2].changed_on = MSG_INPUT;
  put({{3, 2}});
  source_call rec;
  slot_call(3, MSG_TIME_STEP, &rec);
  EXPECT_EQ(deck_slots[3].changed, 0);
  slot_call(3, MSG_INPUT, &rec);
  EXPECT_EQ(deck_slots[3].changed, 1);
  // Slots outside the table are ignored.
  slot_call(-1, MSG_INPUT, &rec);
  slot_call(6, MSG_INPUT, &rec);
  slot_call(255, MSG_INPUT, &rec);
  EXPECT_EQ(of(2, MSG_INPUT).size(), 1u);
}

TEST_F(Slots, RenderDeckSourceThenChain) {
  put({{0, 0}, {1, 1}, {3, 3}, {4, 4}});
  deck_slots[1].level = 55;
  render_deck(1, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"b 4 1", "fx 4 1"}));
  EXPECT_EQ(calls[0].level, 55);
  EXPECT_EQ(calls[0].frame, &gfx_frame);  // null frame means gfx_frame
  EXPECT_EQ(calls[0].input_x, 40);
  EXPECT_EQ(calls[1].state, fx_chain[1]);
  EXPECT_EQ(calls[1].next_deck, -1);
  EXPECT_EQ(calls[1].input_x, 40);
  EXPECT_EQ(deck_slots[1].fx, 0x41);

  // The master's chain runs only with master_with_fx; the tool slot never has one.
  uint32_t* f = frame_b;
  events.clear();
  render_deck(3, &f);
  render_deck(4, &f);
  EXPECT_EQ(events, (std::vector<std::string>{"d 4 3", "t 4 4"}));
  EXPECT_EQ(calls.back().frame, &f);
  master_with_fx = 1;
  events.clear();
  render_deck(3, &f);
  EXPECT_EQ(events, (std::vector<std::string>{"d 4 3", "fx 4 3"}));
}

TEST_F(Slots, RenderDeckEmptyAndOutOfRange) {
  // An empty channel deck clears the frame and still runs its chain on it.
  std::fill(std::begin(frame_a), std::end(frame_a), 0xFFFFFFFFu);
  render_deck(2, nullptr);
  EXPECT_TRUE(frame_is(frame_a, 0));
  EXPECT_EQ(events, (std::vector<std::string>{"fx 4 2"}));
  // An empty master only with master_with_fx.
  events.clear();
  render_deck(3, nullptr);
  EXPECT_TRUE(events.empty());
  // Deck 5 and beyond: cleared frame, nothing sent.
  put({{5, 0}});
  uint32_t* f = frame_b;
  for (int deck : {5, 6, 100, -1}) {
    std::fill(std::begin(frame_b), std::end(frame_b), 7u);
    render_deck(deck, &f);
    EXPECT_TRUE(frame_is(frame_b, 0)) << deck;
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(Slots, RenderDeckFollowsOneForward) {
  put({{0, 0}});
  fx_forward[0] = 2;
  fx_forward[2] = 1;  // not followed: only one forward
  render_deck(0, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"a 4 0", "fx 4 0", "fx 4 2"}));
  EXPECT_EQ(calls[2].state, fx_chain[2]);
  EXPECT_EQ(calls[2].next_deck, 2);  // the handler sees a forwarded call
  EXPECT_EQ(calls[2].input_x, 50);
  EXPECT_EQ(deck_slots[2].fx, 0x42);
  // A forward outside the chains is ignored.
  events.clear();
  fx_forward[0] = 9;
  render_deck(0, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"a 4 0", "fx 4 0"}));
}

TEST_F(Slots, FocusedFollowsDeckFocus) {
  put({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 4}});
  struct {
    int focus;
    uint8_t expect[5];  // decks 0-4
  } cases[] = {
      {0, {1, 0, 0, 0, 0}}, {2, {0, 0, 1, 0, 0}}, {3, {0, 0, 0, 1, 0}}, {4, {1, 1, 0, 0, 0}},
      {8, {0, 0, 0, 0, 1}}, {5, {0, 0, 0, 0, 0}}, {6, {0, 0, 0, 0, 0}},
  };
  for (auto& c : cases) {
    deck_focus = c.focus;
    for (int deck = 0; deck < 5; ++deck) {
      calls.clear();
      render_deck(deck, nullptr);
      EXPECT_EQ(calls[0].focused, c.expect[deck]) << "focus " << c.focus << " deck " << deck;
      if (deck < 4) {
        calls.clear();
        render_deck_plain(deck, nullptr);
        EXPECT_EQ(calls[0].focused, c.expect[deck]) << "plain, focus " << c.focus << " deck " << deck;
      }
    }
  }
}

TEST_F(Slots, RenderDeckPlain) {
  put({{0, 0}, {1, 1}, {4, 4}});
  deck_slots[1].level = 30;
  render_deck_plain(1, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"b 4 1"}));  // no chain
  EXPECT_EQ(calls[0].level, 30);
  EXPECT_EQ(calls[0].selected_a, 0);
  EXPECT_EQ(calls[0].selected_b, 0);
  EXPECT_EQ(calls[0].next_deck, 0);  // untouched

  // The GUI's selections while it is shown.
  side_source[0] = 1;
  side_source[1] = 0;
  render_deck_plain(1, nullptr);
  EXPECT_EQ(calls.back().selected_a, 0);  // not shown yet
  gui_active = 1;
  render_deck_plain(1, nullptr);
  EXPECT_EQ(calls.back().selected_a, 1);
  EXPECT_EQ(calls.back().selected_b, 0);
  render_deck_plain(0, nullptr);
  EXPECT_EQ(calls.back().selected_a, 0);
  EXPECT_EQ(calls.back().selected_b, 1);

  // Deck 4 and beyond clear the frame and send nothing; an empty deck clears.
  events.clear();
  for (int deck : {4, 5, -1, 2}) {
    std::fill(std::begin(frame_a), std::end(frame_a), 3u);
    render_deck_plain(deck, nullptr);
    EXPECT_TRUE(frame_is(frame_a, 0)) << deck;
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(Slots, SwapSameModuleOnceDifferentModulesEach) {
  put({{0, 0}, {1, 0}});
  source_call rec;
  slot_call(0, MSG_TIME_STEP, &rec);  // slot 0: 1001, slot 1: 1000
  deck_slots[0].level = 20;
  deck_slots[1].fixed_tick = 1;
  std::strcpy(deck_slots[0].pending, "x");
  events.clear();
  calls.clear();
  slot_swap(0, 1, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"a 10 0"}));
  EXPECT_EQ(calls[0].swap_a, 0);
  EXPECT_EQ(calls[0].swap_b, 1);
  // Slot 0's block got the call (1002), then the contents were exchanged.
  EXPECT_EQ(counter_of(deck_slots[0].state), 1000u);
  EXPECT_EQ(counter_of(deck_slots[1].state), 1002u);
  EXPECT_EQ(deck_slots[1].level, 20);
  EXPECT_EQ(deck_slots[0].level, 100);
  EXPECT_EQ(deck_slots[0].fixed_tick, 1);
  EXPECT_STREQ(deck_slots[1].pending, "x");
  EXPECT_STREQ(deck_slots[0].name, "down");  // names stay
  EXPECT_STREQ(deck_slots[1].short_name, "s2");

  put({{2, 2}});
  slot_swap(1, 2, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"a 10 1", "c 10 2"}));
  EXPECT_EQ(calls[1].input_x, 50);
  EXPECT_EQ(deck_slots[1].source, 2);
  EXPECT_EQ(deck_slots[2].source, 0);

  // Both empty: nothing sent, nothing breaks.
  events.clear();
  slot_swap(3, 5, 0);
  slot_swap(1, 1, 0);
  slot_swap(1, 9, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"c 10 1"}));
}

TEST_F(Slots, SwapWithEffectsExchangesTheChains) {
  put({{0, 0}, {2, 2}});
  void* chain0 = fx_chain[0];
  void* chain2 = fx_chain[2];
  slot_swap(0, 2, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"a 10 0", "c 10 2", "fx 10 0"}));
  EXPECT_EQ(calls[2].swap_a, 0);
  EXPECT_EQ(calls[2].swap_b, 2);
  EXPECT_EQ(calls[2].state, chain0);
  EXPECT_EQ(fx_chain[0], chain2);
  EXPECT_EQ(fx_chain[2], chain0);
  EXPECT_EQ(deck_slots[0].fx, 0x40);
  // The tool slot has no chain: the slots are exchanged, the chains left alone.
  events.clear();
  slot_swap(0, 4, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"c 10 0"}));
  EXPECT_EQ(deck_slots[4].source, 2);
}

TEST_F(Slots, RotateThreeOrFourDecks) {
  struct {
    uint8_t mode;
    int order[4];  // old index now at 0..3
    uint8_t four;
  } cases[] = {
      {0, {2, 0, 1, 3}, 0},
      {1, {3, 0, 1, 2}, 1},
      {2, {3, 0, 1, 2}, 1},
  };
  for (auto& c : cases) {
    SetUp();
    put({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    deck_slots[1].level = 11;
    void* blocks[4];
    void* chains[4];
    for (int i = 0; i < 4; ++i) blocks[i] = deck_slots[i].state, chains[i] = fx_chain[i];
    decks_rotate(c.mode, 1);
    const int decks = c.four ? 4 : 3;
    std::vector<std::string> expect;
    for (int i = 0; i < decks; ++i) expect.push_back(std::string(1, char('a' + i)) + " 15 " + std::to_string(i));
    for (int i = 0; i < decks; ++i) expect.push_back("fx 15 " + std::to_string(i));
    EXPECT_EQ(events, expect) << int(c.mode);
    for (auto& call : calls) EXPECT_EQ(call.rotate_four, c.four);
    const char* names[] = {"down", "up", "right", "master"};
    for (int i = 0; i < 4; ++i) {
      const int old = c.order[i];
      EXPECT_EQ(deck_slots[i].source, old) << int(c.mode) << " deck " << i;
      EXPECT_STREQ(deck_slots[i].name, names[old]);
      EXPECT_EQ(deck_slots[i].state, blocks[old]);
      EXPECT_EQ(fx_chain[i], chains[old]);
      EXPECT_EQ(deck_slots[i].level, old == 1 ? 11 : 100);
    }
    TearDown();
  }
}

TEST_F(Slots, CopyFromEmptyAndOccupied) {
  put({{1, 1}, {2, 2}});
  source_call rec;
  slot_call(1, MSG_TIME_STEP, &rec);  // slot 1: 2001
  deck_slots[1].level = 40;
  // From an empty slot: the target's module leaves, no message 8.
  events.clear();
  slot_copy(0, 2, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"c 7 2"}));
  EXPECT_EQ(deck_slots[2].source, -1);
  // From an occupied slot: state bytes copied, then message 8.
  events.clear();
  slot_copy(1, 2, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"b 8 2"}));
  EXPECT_EQ(calls.back().input_x, 50);
  EXPECT_EQ(counter_of(deck_slots[2].state), 2002u);
  EXPECT_EQ(deck_slots[2].level, 100);  // not copied
  // A slot onto itself just empties it (its module left first).
  events.clear();
  slot_copy(1, 1, 1);
  EXPECT_EQ(deck_slots[1].source, -1);
  slot_copy(1, 7, 0);
  slot_copy(200, 1, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"b 7 1", "fx 8 1"}));
}

TEST_F(Slots, CopyWithEffectsCopiesTheChain) {
  put({{0, 0}});
  std::memset(static_cast<uint8_t*>(fx_chain[0]) + 4, 0x5A, FX_SIZE - 4);
  slot_copy(0, 3, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"a 8 3", "fx 8 3"}));
  EXPECT_EQ(calls[1].copy_from, 0);
  EXPECT_EQ(calls[1].state, fx_chain[3]);
  EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(fx_chain[3]) + 4, static_cast<uint8_t*>(fx_chain[0]) + 4, FX_SIZE - 4), 0);
  EXPECT_EQ(deck_slots[3].fx, 0x43);
}

TEST_F(Slots, ChainsGetPutResetAndDefaultCopies) {
  std::memset(fx_chain[2], 0x11, FX_SIZE);
  pfx_chain_get(2);
  EXPECT_EQ(fx_settings[5], 0x11);
  fx_settings[5] = 0x22;
  pfx_chain_put(1);
  EXPECT_EQ(static_cast<uint8_t*>(fx_chain[1])[5], 0x22);
  // Decks above 3 are ignored.
  fx_settings[5] = 0x33;
  pfx_chain_put(4);
  pfx_chain_get(4);
  pfx_chain_get(-1);
  EXPECT_EQ(fx_settings[5], 0x33);
  pfx_deck_call(4, MSG_INPUT, nullptr);
  EXPECT_TRUE(events.empty());

  // Reset: the handler's defaults end up in the chain.
  pfx_deck_reset(1);
  EXPECT_EQ(events, (std::vector<std::string>{"fx 1 1"}));
  EXPECT_EQ(static_cast<uint8_t*>(fx_chain[1])[5], 0xD0);
  EXPECT_EQ(deck_slots[1].fx, 0x41);
  EXPECT_EQ(calls[0].input_x, 40);

  // The slot's state over the template and back.
  put({{0, 3}});
  source_call rec;
  slot_call(0, MSG_TIME_STEP, &rec);
  slot_state_save_default(0);
  EXPECT_EQ(counter_of(mods[3].templ), 4001u);
  std::memset(deck_slots[0].state, 0, 4);
  slot_state_load_default(0);
  EXPECT_EQ(counter_of(deck_slots[0].state), 4001u);
}

}  // namespace
