// The render source: playback of the mixer's frame history, the user count,
// keys, the encoder and state lines.
#include <vector>

#include "mixer/frame.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct render_state {
  int32_t skip, pos;
  uint8_t clear;
};

class Render : public SourceTest {
 protected:
  static render_state& st(int d = 1) { return *state<render_state>(d); }
  void SetUp() override {
    SourceTest::SetUp();
    for (int i = 0; i < HISTORY_FRAMES; ++i) {
      ring[i].assign(size_t(W) * H, 0x100u * uint32_t(i + 1));
      history_frames[i] = ring[i].data();
    }
    load({"render"});
  }
  std::vector<uint32_t> ring[HISTORY_FRAMES];
};

TEST_F(Render, PositionsPickFramesBackFromTheLastStored) {
  attach(1, "render");
  EXPECT_EQ(st().pos, 7);
  std::fill(out[1].begin(), out[1].end(), 0x42u);
  render(1);  // the first render after attach copies nothing
  EXPECT_EQ(at(1, 3, 3), 0x42u);
  const struct {
    uint8_t index;
    int32_t pos;
    int expect;  // ring entry shown
  } rows[] = {{3, 0, 3}, {3, 3, 0}, {3, 4, 7}, {3, 7, 4}, {0, 7, 1}, {7, 7, 0}, {0, 0, 0}};
  for (const auto& r : rows) {
    history_index = r.index;
    st().pos = r.pos;
    render(1);
    EXPECT_EQ(at(1, 0, 0), ring[r.expect][0]) << int(r.index) << " " << r.pos;
  }
}

// Fewer slots written since the users changed than the position goes back:
// the oldest written slot stands for the older ones.
TEST_F(Render, PositionsBeyondTheWrittenSlotsShowTheOldestWritten) {
  attach(1, "render");
  render(1);  // the skip after attach
  const struct {
    uint8_t index, filled;
    int32_t pos;
    int expect;
  } rows[] = {{3, 1, 7, 3}, {3, 2, 7, 2}, {3, 2, 1, 2}, {1, 3, 7, 7}, {3, 7, 7, 5}, {3, 8, 7, 4}, {3, 4, 2, 1}};
  for (const auto& r : rows) {
    history_index = r.index;
    history_filled = r.filled;
    st().pos = r.pos;
    render(1);
    EXPECT_EQ(at(1, 0, 0), ring[r.expect][0]) << int(r.index) << " " << int(r.filled) << " " << r.pos;
  }
}

TEST_F(Render, KeysEncoderAndStateLinesKeepThePositionInTheRing) {
  attach(1, "render");
  key(1, '1');
  EXPECT_EQ(st().pos, 0);
  key(1, '8');
  EXPECT_EQ(st().pos, 7);
  key(1, '9');
  EXPECT_EQ(st().pos, 7);
  key(1, 'O');
  EXPECT_EQ(history_after_colour, 1);
  key(1, 'M');
  EXPECT_EQ(history_after_colour, 0);
  encoder(1, 0, 5);
  EXPECT_EQ(st().pos, 7);
  encoder(1, 0, -3);
  EXPECT_EQ(st().pos, 4);
  encoder(1, 0, -100);
  EXPECT_EQ(st().pos, 0);
  const struct {
    const char* line;
    int32_t pos;
    uint8_t point;
  } rows[] = {{"render_pos,5", 5, 0},      {"render_pos,99", 7, 0},     {"render_pos,-3", 0, 0},
              {"store_point,output", 0, 1}, {"store_point,mixer", 0, 0}, {"store_point,output", 0, 1},
              {"store_point,", 0, 0},       {"store_point,out", 0, 0}};
  for (const auto& r : rows) {
    apply(1, r.line);
    EXPECT_EQ(st().pos, r.pos) << r.line;
    EXPECT_EQ(history_after_colour, r.point) << r.line;
  }
  apply(1, "store_point,output");
  apply(1, "render_pos,2");
  const std::vector<std::string> w = write(1);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], "store_point,output");
  EXPECT_EQ(w[1], "render_pos,2");
  attach(2, "render");  // attach selects the mixer point again
  EXPECT_EQ(history_after_colour, 0);
  for (const std::string& l : w) apply(2, l);
  EXPECT_EQ(history_after_colour, 1);
  EXPECT_EQ(st(2).pos, 2);
  // "clear" blanks the frame at the next render.
  apply(2, "clear,0");
  st(2).skip = 1;
  std::fill(out[2].begin(), out[2].end(), 0x42u);
  render(2);
  EXPECT_EQ(at(2, 1, 1), 0u);
}

TEST_F(Render, UsersCountDecksHoldingTheSourceIncludingCopies) {
  attach(0, "render");
  attach(1, "render");
  EXPECT_EQ(history_users, 2);
  slot_copy(1, 2, 0);
  EXPECT_EQ(history_users, 3);
  slot_copy(0, 2, 0);  // the copy replaces a render source: still three
  EXPECT_EQ(history_users, 3);
  slot_clear(1);
  slot_clear(0);
  EXPECT_EQ(history_users, 1);
  slot_clear(2);
  EXPECT_EQ(history_users, 0);
  source_call rec;
  src_render(MSG_LEAVE, &rec);  // never below zero
  EXPECT_EQ(history_users, 0);
}

}  // namespace
