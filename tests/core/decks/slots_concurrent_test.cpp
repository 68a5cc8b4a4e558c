#include <thread>

#include "tests/core/decks/decks_fakes.h"

namespace {

using namespace fakes;

class SlotsConcurrent : public DecksTest {};

// A close reply on a render worker only marks the leave; the engine thread
// carries it out after the hand-off.
TEST_F(SlotsConcurrent, CloseOnAWorkerLeavesOnTheEngineThread) {
  load_all();  // this thread is the engine thread
  mods[1].close_on = MSG_RENDER;
  for (int d = 0; d < 4; ++d) slot_put(d, d);
  master_with_fx = 1;
  calls.clear();
  events.clear();

  uint32_t frames[3][W * H];
  std::thread workers[3];
  for (int d = 1; d < 4; ++d)
    workers[d - 1] = std::thread([d, &frames] {
      uint32_t* f = frames[d - 1];
      render_deck(d, &f);
    });
  render_deck(0, nullptr);
  for (auto& w : workers) w.join();

  EXPECT_EQ(deck_slots[1].source, 1);  // still in place
  EXPECT_TRUE(of(1, MSG_LEAVE).empty());
  EXPECT_EQ(of(FX, MSG_RENDER).size(), 4u);

  calls.clear();
  decks_apply_leaves();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].who, 1);
  EXPECT_EQ(calls[0].msg, MSG_LEAVE);
  EXPECT_EQ(calls[0].slot, 1);
  EXPECT_EQ(deck_slots[1].source, -1);
  for (int d : {0, 2, 3}) EXPECT_EQ(deck_slots[d].source, d);

  calls.clear();
  decks_apply_leaves();  // nothing left to do
  EXPECT_TRUE(calls.empty());
}

}  // namespace
