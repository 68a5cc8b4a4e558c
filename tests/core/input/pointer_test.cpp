// Pointer routing at a 1280 x 720 frame: previews, capture, split view,
// the GUI pointer and the middle-button records.
#include "tests/core/input/input_fixture.h"

namespace {

class pointer_test : public input_test {
 protected:
  void SetUp() override {
    input_test::SetUp();
    all_decks = 1;
    frame(0, 0);  // the first frame with every button up ends the start capture
    fakes::calls.clear();
    fakes::records.clear();
  }
  void TearDown() override {
    all_decks = 0;
    input_test::TearDown();
  }
  // One frame with the raw mouse at (x, y) and the buttons.
  static void frame(int32_t x, int32_t y, int32_t left = 0, int32_t right = 0, int32_t middle = 0,
                    int32_t wheel = 0) {
    mouse_raw = mouse_raw_record{x, y, wheel, left, right, middle};
    mouse_input();
  }
  static int deliveries() {
    int n = 0;
    for (const std::string& c : fakes::calls) n += c.rfind("slot ", 0) == 0 || c.rfind("fader_select", 0) == 0;
    return n;
  }
};

}  // namespace

TEST_F(pointer_test, MainPreviewRowsMapIntoTheFrame) {
  view_mode = 1;  // deck down: channel 3, slot 0
  frame(320, 59, 1);
  EXPECT_EQ(pointer.thumb_height, 360);
  EXPECT_EQ(pointer.margin, 60);
  EXPECT_EQ(pointer_region, 1);
  EXPECT_EQ(deliveries(), 0);
  frame(320, 60, 1);
  EXPECT_EQ(input.chan_x[3], 640);
  EXPECT_EQ(input.chan_y[3], 0);
  EXPECT_EQ(fakes::joined(), "slot 0,3,global|pfx 0,3|fader_select 3");
  EXPECT_EQ(input.x, 640);  // the view channel's fields became current
  // The last preview row stays inside the frame.
  frame(320, 420, 1);
  EXPECT_EQ(input.chan_y[3], 719);
  frame(320, 421, 1);
  EXPECT_EQ(input.chan_y[3], 719);
  EXPECT_EQ(input.type, 3);
}

TEST_F(pointer_test, HoveringOverTheStripDeliversNothing) {
  frame(80, 300);
  frame(81, 301);
  EXPECT_EQ(pointer_region, 2);
  EXPECT_EQ(deliveries(), 0);
  EXPECT_EQ(input.chan_x[4], 0);
}

TEST_F(pointer_test, PressOnTheStripCapturesUntilRelease) {
  // Row 2 is deck up: channel 4, slot 1, captured as 14.
  frame(80, 240 + 15 + 10, 1);
  EXPECT_EQ(pointer_capture, 14);
  EXPECT_EQ(fakes::joined(), "slot 1,3,global|pfx 1,3");
  EXPECT_EQ(input.chan_x[4], 640);
  EXPECT_EQ(input.chan_y[4], 10 * 720 / 90);
  fakes::calls.clear();
  view_mode = 0;
  frame(400, 200, 1);  // dragged onto the main preview
  frame(410, 210, 0);  // released there
  EXPECT_EQ(deliveries(), 0);
  EXPECT_EQ(pointer_capture, -1);
  frame(420, 220, 1);
  EXPECT_EQ(fakes::joined(), "fader_select 0");
}

TEST_F(pointer_test, SplitViewQuartersGiveTheirChannels) {
  view_mode = 7;
  gui_shift = 1;  // the main preview right of the strip
  struct row {
    const char* name;
    int32_t x, y;
    uint8_t rctrl, ralt;
    int channel;
  };
  const row rows[] = {
      {"top left is up", 100, 100, 0, 0, 4},      {"top right is right", 400, 100, 0, 0, 5},
      {"bottom left is down", 100, 300, 0, 0, 3}, {"bottom right is the output", 400, 300, 0, 0, 0},
      {"with rctrl fader 2", 400, 300, 1, 0, 2},  {"with ralt fader 1", 400, 300, 0, 1, 1},
      {"rctrl wins", 400, 300, 1, 1, 2},
  };
  for (const row& r : rows) {
    fakes::calls.clear();
    input.rctrl = r.rctrl;
    input.ralt = r.ralt;
    input.x = -7;
    frame(160 + r.x, r.y, 1);
    frame(160 + r.x, r.y, 0);
    EXPECT_EQ(fakes::calls.back(), "fader_select " + std::to_string(r.channel)) << r.name;
    EXPECT_EQ(input.x, -7) << r.name;  // the split view has no current channel
  }
  // A quarter's letterbox delivers nothing.
  fakes::calls.clear();
  frame(260, 10, 1);
  EXPECT_EQ(deliveries(), 0);
  frame(260, 30, 1);
  EXPECT_EQ(input.chan_y[4], 0);
}

TEST_F(pointer_test, WithTheGuiShownAnIdleMoveKeepsThePosition) {
  gui_active = 1;
  view_mode = 1;
  frame(320, 240, 1);
  frame(320, 240, 0);
  const int32_t x = input.chan_x[3], y = input.chan_y[3];
  fakes::calls.clear();
  frame(500, 300);
  EXPECT_EQ(input.chan_x[3], x);
  EXPECT_EQ(input.chan_y[3], y);
  EXPECT_EQ(fakes::joined(), "pointer 500,300|gui_input 0|slot 0,3,global|pfx 0,3|fader_select 3");
  // Without the GUI the same move updates the channel.
  gui_active = 0;
  frame(510, 300);
  EXPECT_EQ(input.chan_x[3], 510 * 2);
}

TEST_F(pointer_test, MiddleButtonChangesAreRecorded) {
  view_mode = 1;
  frame(320, 240);
  fakes::records.clear();
  frame(320, 240, 0, 0, 1);
  frame(320, 240, 0, 0, 0);
  EXPECT_EQ(fakes::records,
            (std::vector<std::string>{"mouse_wheel_button 1", "mouse_wheel_button 0"}));
}

TEST_F(pointer_test, NegativeCoordinatesWrapAndWheelCountsOnce) {
  view_mode = 1;
  all_decks = 0;
  frame(-1230, -620, 1, 0, 0, 2);  // 50, 100 after the wrap
  EXPECT_EQ(input.chan_x[3], 100);
  EXPECT_EQ(mouse_raw.wheel, 0);
  EXPECT_EQ(input.chan_wheel[3], 0);  // cleared after the delivery
}
