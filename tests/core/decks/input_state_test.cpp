#include "core/decks/input_state.h"

#include <gtest/gtest.h>

#include "gfx/picture.h"

namespace {

class InputSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    input_state_reset();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    // Every channel c holds distinct values; the current fields start at a
    // marker so an untouched record shows.
    for (int c = 0; c < INPUT_CHANNELS; ++c) {
      st.chan_x[c] = 100 + c;
      st.chan_y[c] = 200 + c;
      st.chan_left[c] = 0x100 | (c & 1);  // only the low byte counts
      st.chan_right[c] = uint8_t(c + 10);
      st.chan_wheel[c] = c * 3;
      st.chan_middle[c] = uint8_t(c + 20);
    }
    st.x = st.y = st.wheel = -7;
    st.left = st.right = st.middle = 99;
  }
  void TearDown() override { input_state_reset(); }
  input_state st{};
};

TEST_F(InputSelect, ChannelsAndViewModes) {
  struct {
    int channel;
    uint8_t view;
    int expect;  // channel whose values show, -1 untouched
  } cases[] = {
      {0, 0, 0},   {3, 0, 3},   {7, 0, 7},                 // plain channels
      {-1, 0, 0},  {-1, 1, 3},  {-1, 4, 6},  {-1, 5, 1},  {-1, 6, 2},
      {-1, 8, 7},  {-1, 9, 1},  {-1, 200, 1},              // view table; above 8 is fader 1
      {-1, 7, -1},                                         // split view has no channel
      {8, 0, -1},  {-2, 0, -1}, {100, 0, -1},              // slot 5's channel 8, and garbage
  };
  for (auto& c : cases) {
    SetUp();
    view_mode = c.view;
    input_select_channel(&st, c.channel);
    if (c.expect < 0) {
      EXPECT_EQ(st.x, -7) << c.channel << " view " << int(c.view);
      EXPECT_EQ(st.left, 99);
      continue;
    }
    EXPECT_EQ(st.x, 100 + c.expect) << c.channel << " view " << int(c.view);
    EXPECT_EQ(st.y, 200 + c.expect);
    EXPECT_EQ(st.left, c.expect & 1);
    EXPECT_EQ(st.right, c.expect + 10);
    EXPECT_EQ(st.wheel, c.expect * 3);
    EXPECT_EQ(st.middle, c.expect + 20);
  }
}

TEST_F(InputSelect, ViewChannelTable) {
  const int expect[] = {0, 3, 4, 5, 6, 1, 2, -1, 7, 1};
  for (int mode = 0; mode < 10; ++mode) {
    view_mode = uint8_t(mode);
    EXPECT_EQ(view_channel(), expect[mode]) << mode;
  }
}

TEST_F(InputSelect, OffsetClampsToTheFrameOnlyWhenSet) {
  st.chan_x[3] = 5000;
  st.chan_y[3] = -40;
  input_select_channel(&st, 3);
  EXPECT_EQ(st.x, 5000);  // no offset: taken as it is
  EXPECT_EQ(st.y, -40);

  pointer_offset_x = 1;
  input_select_channel(&st, 3);
  EXPECT_EQ(st.x, 639);
  EXPECT_EQ(st.y, 0);

  pointer_offset_x = 0;
  pointer_offset_y = 10;
  st.chan_x[3] = 20;
  st.chan_y[3] = 30;
  input_select_channel(&st, 3);
  EXPECT_EQ(st.x, 20);
  EXPECT_EQ(st.y, 40);
}

}  // namespace
