// The scope and the colour picker, and the picker's backdrop.
#include <string>

#include "mixer/finish/colour.h"
#include "tests/gui/widgets/value_fixture.h"

namespace {

using ScopeWidgets = ValueWidgetTest;

uint32_t wheel_colour(int i) {
  return uint32_t(colour_wheel[i][0]) << 16 | uint32_t(colour_wheel[i][1]) << 8 | colour_wheel[i][2];
}

TEST_F(ScopeWidgets, ScopePlotsBarsFromTheMiddleAndScrolls) {
  struct row {
    int32_t value;
    int top, bottom;
  };
  const row rows[] = {{100, 10, 20}, {-100, 20, 30}, {0, 20, 20}, {1000, 0, 20}, {-1000, 20, 39}, {9, 20, 20}};
  int32_t v = 0, offset = 0;
  wt_scope_def d{2, 5, &v, &offset, 10, "", {}};
  add(&d, wt_scope);
  auto pics = layout();
  show();
  int prev_top = 20, prev_bottom = 20;
  for (const row& r : rows) {
    v = r.value;
    update();
    for (int y = 0; y < 40; y++) {
      ASSERT_EQ(at(15, y), y >= r.top && y <= r.bottom ? 0xffffffu : 0x404040u) << r.value << " row " << y;
      ASSERT_EQ(at(14, y), y >= prev_top && y <= prev_bottom ? 0xffffffu : 0x404040u) << r.value << " row " << y;
    }
    prev_top = r.top;
    prev_bottom = r.bottom;
  }
  // A draw starts the history afresh: the middle row only.
  show();
  v = 0;
  update();
  for (int y = 0; y < 40; y++) ASSERT_EQ(at(0, y), y == 20 ? 0xffffffu : 0x404040u) << y;
}

TEST_F(ScopeWidgets, ScopeDragWritesTheOffsetUntilRelease) {
  int32_t v = 0, offset = 0;
  wt_scope_def d{2, 5, &v, &offset, 10, "", {}};
  add(&d, wt_scope);
  for (bool release_inside : {true, false}) {
    down(8, 5);  // 15 pixels above the middle
    EXPECT_EQ(offset, 150);
    EXPECT_EQ(gui_capture, 1);
    drag(8, 30);
    EXPECT_EQ(offset, -100);
    drag(30, -10);  // outside: the offset stays
    EXPECT_EQ(offset, -100);
    if (release_inside) release(8, 30);
    else release(30, -10);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(gui_capture, 0);
  }
}

TEST_F(ScopeWidgets, BackdropStripShowsTheHueOfEachColumnAndTheSquareShades) {
  const picture& b = colour_picker_backdrop;
  ASSERT_EQ(b.type, PIC_32BIT);
  ASSERT_EQ(b.width * 100 + b.height, 40 * 100 + 40);
  const uint32_t* p = reinterpret_cast<const uint32_t*>(b.pixels);
  for (int y = 32; y < 40; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(p[y * 40 + x], wheel_colour(x * 255 / 39)) << x << "," << y;
  // The square: white at the top left, dark along the bottom and right;
  // brightness never rises to the right or downwards.
  EXPECT_EQ(p[0] & 0xff, 255u);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      const uint32_t here = p[y * 40 + x] & 0xff;
      ASSERT_LE(here, x ? p[y * 40 + x - 1] & 0xff : 255u) << x << "," << y;
      ASSERT_LE(here, y ? p[(y - 1) * 40 + x] & 0xff : 255u) << x << "," << y;
    }
  EXPECT_EQ(p[31 * 40] & 0xff, 0u);
  EXPECT_EQ(p[31] & 0xff, 0u);
}

TEST_F(ScopeWidgets, PickerHueFromTheColourWheelAndStrip) {
  int32_t r = 255, g = 0, b = 0;
  wt_colour_def d{&r, &g, &b, -1, "", 0, {}, 0, 0};
  add(&d, wt_colour);
  auto pics = layout();
  show();
  EXPECT_EQ(d.hue, 0);
  r = 0, g = 255, b = 1;
  show();
  EXPECT_EQ(d.hue, 85);
  update();
  // The square's top right is the hue, its top left white.
  EXPECT_EQ(at(0, 0), 0xffffffu);
  uint32_t hue_at_full = 0;  // the tint at full strength: c * 255 >> 8 per channel
  for (int k = 0; k < 3; k++) hue_at_full = hue_at_full << 8 | uint32_t(colour_wheel[85][k] * 255 >> 8);
  EXPECT_EQ(at(31, 0), hue_at_full);
  struct row {
    int32_t start;
    int x, y, wheel;
    bool lctrl, lalt;
    int32_t want;
  };
  const row rows[] = {
      {10, 5, 5, 1, false, false, 14},  {254, 5, 5, 1, false, false, 3},  {1, 5, 5, -1, false, false, 252},
      {10, 5, 5, 1, true, false, 26},   {10, 5, 5, -1, false, true, 9},   {10, 5, 35, 1, false, false, 14},
      {10, 35, 5, 1, false, false, 10},  // the swatch takes no input
  };
  for (const row& w : rows) {
    d.hue = w.start;
    wheel(w.x, w.y, w.wheel, w.lctrl, w.lalt);
    EXPECT_EQ(d.hue, w.want) << w.start << " at " << w.x << "," << w.y;
  }
  for (const auto& [x, want] : {std::pair{39, 255}, std::pair{20, 130}, std::pair{0, 0}}) {
    down(x, 36);
    EXPECT_EQ(d.hue, want);
    EXPECT_EQ(d.mode, 2);
    release(x, 36);
    EXPECT_EQ(d.mode, 0);
  }
  // A strip drag does not pick in the square.
  down(20, 36);
  drag(10, 10);
  EXPECT_EQ(g, 255);
  release(10, 10);
}

TEST_F(ScopeWidgets, PickerPressTakesTheShownColourIntoTheSwatch) {
  int32_t r = 0, g = 0, b = 255;
  wt_colour_def d{&r, &g, &b, -1, "", 0, {}, 0, 0};
  add(&d, wt_colour);
  auto pics = layout();
  show();
  update();
  EXPECT_EQ(at(35, 10), 0x0000ffu);
  const uint32_t shown = at(20, 6);
  down(20, 6);
  EXPECT_EQ(uint32_t(r << 16 | g << 8 | b), shown);
  EXPECT_EQ(d.mode, 1);
  const int32_t hue = d.hue;
  drag(20, 36);  // onto the strip: the pick holds, the hue stays
  EXPECT_EQ(d.hue, hue);
  release(20, 36);
  update();
  EXPECT_EQ(at(35, 10), shown);
  EXPECT_EQ(at(32, 31), shown);
  // Values above 255 spill into the next channel, inside the swatch.
  r = 0x1ff;
  g = 0;
  b = 0;
  const uint32_t right_of = at(40, 10);
  update();
  EXPECT_EQ(at(39, 0), 0x01ff0000u);
  EXPECT_EQ(at(40, 10), right_of);
}

}  // namespace
