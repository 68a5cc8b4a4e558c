// Paired bars and integer fields on one selector, and the time field.
#include <string>

#include "tests/gui/widgets/value_fixture.h"

namespace {

using PairWidgets = ValueWidgetTest;

TEST_F(PairWidgets, PairsOnOneSelectorFollowALabelClick) {
  int32_t rnd = 64, len = 127, sel = 0;
  wt_bar_def bar_r{BAR_VERTICAL, "#02#r", 1, 4, 0, 127, &rnd, -1, "", 0, nullptr, {}, 0};
  wt_bar_def bar_l{BAR_VERTICAL, "#02#l", 1, 4, 0, 127, &len, -1, "", 0, nullptr, {}, 0};
  wt_int_def int_r{"#02#~169~rnd", 0, 127, &rnd, -1, "", -1};
  wt_int_def int_l{"#02#~169~len", 0, 127, &len, -1, "", -1};
  wt_bar_pair_def bars{&bar_r, &bar_l, &sel, -1};
  wt_int_pair_def ints{&int_r, &int_l, &sel, -1};
  add(&bars, wt_bar_pair);
  add(&ints, wt_int_pair, WX + 2, WY);
  auto pics = layout();
  EXPECT_EQ(bar_l.label_length, 1);
  ASSERT_NE(bar_l.pic.pixels, nullptr);
  show();
  update();
  EXPECT_EQ(glyphs(0, 4, 1), "r");
  EXPECT_EQ(glyphs(2, 0, 7), "064\xa9rnd");
  EXPECT_EQ(at(0, 15), 0x404040u);  // 64 of 127: half lit

  down(16 + 23, 3);  // the digits of the field: a drag, no switch
  release(16 + 23, 3);
  EXPECT_EQ(sel, 0);
  click(16 + 24 + 31);  // the label's last pixel
  EXPECT_EQ(sel, 1);
  EXPECT_EQ(glyphs(2, 0, 7), "127\xa9len");  // at once
  EXPECT_EQ(glyphs(0, 4, 1), "r");           // the bars wait for their next action
  update();
  EXPECT_EQ(glyphs(0, 4, 1), "l");
  EXPECT_EQ(at(0, 0), 0xffffffu);
  len = 0;
  update();
  EXPECT_EQ(glyphs(2, 0, 3), "000");
  EXPECT_EQ(at(0, 31), 0x404040u);

  // A click on the bar sets its value and never switches; one on the
  // bar's label switches back.
  down(3, 0);
  release(3, 0);
  EXPECT_EQ(len, 127);
  EXPECT_EQ(sel, 1);
  click(3, 35);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(glyphs(0, 4, 1), "r");
  update();
  EXPECT_EQ(glyphs(2, 0, 7), "064\xa9rnd");
  // The field's drag runs on the chosen definition.
  down(16 + 3, 4);
  drag(16 + 3, 2);
  release(16 + 3, 2);
  EXPECT_EQ(rnd, 66);
  EXPECT_EQ(int_r.anchor, -1);
}

struct changes {
  static inline int n = 0;
  static void note() { n++; }
};

TEST_F(PairWidgets, TimeFieldStepsItsPartsWithCarryAndBorrow) {
  struct row {
    int32_t start;
    int x, wheel;
    bool lctrl, lalt;
    int32_t want;
  };
  constexpr int32_t H = 3600000, M = 60000;
  const row rows[] = {
      {59999, 80, 1, false, false, 60000},   {1000, 80, -1, true, false, 999},
      {1000, 80, 1, false, true, 1010},      {1000, 50, 3, false, false, 2000},   // +3 is one step
      {0, 0, -1, false, false, 0},           {0, 30, -1, false, false, 0},
      {0, 50, -1, false, false, 0},          {0, 80, -1, true, false, 0},
      {H, 30, -1, false, false, 59 * M},     {H, 55, -1, false, false, 59 * M + 59000},
      {99 * H, 5, 1, false, false, 99 * H},  {98 * H + 59 * M, 30, 1, false, false, 99 * H},
      {5000, 20, 1, false, false, 5000},     // a separator
      {5000, 96, 1, false, false, 5000},     // beyond the field
      {5000, 80, 0, false, false, 5000},
  };
  int32_t v = 0;
  wt_time_def d{&v, " CUR", -1, -1, 0, changes::note, "", -1, 0, 0, 0, 0};
  add(&d, wt_time);
  show();
  for (const row& r : rows) {
    v = r.start;
    show();  // split afresh even when the value was shown before
    update();
    wheel(r.x, 3, r.wheel, r.lctrl, r.lalt);
    EXPECT_EQ(v, r.want) << r.start << " at " << r.x << " wheel " << r.wheel;
  }
  v = 59999;
  changes::n = 0;
  update();
  EXPECT_EQ(glyphs(0, 0, 16), "00:00:59.999 CUR");
  EXPECT_EQ(colour(0, 0), 0x0a);
  EXPECT_EQ(colour(2, 0), 0x00);
  wheel(72, 3, 1);
  update();
  EXPECT_EQ(glyphs(0, 0, 12), "00:01:00.000");
  update();
  EXPECT_EQ(changes::n, 2);
}

TEST_F(PairWidgets, ShortTimeFieldKeepsItsBounds) {
  int32_t v = 15;
  changes::n = 0;
  wt_time_def d{&v, "#02#~169~~170~time", 15, 59999, 1, changes::note, "", -1, 0, 0, 0, 0};
  add(&d, wt_time);
  show();
  update();
  EXPECT_EQ(glyphs(0, 0, 6), "00.015");
  wheel(30, 3, -1);
  EXPECT_EQ(v, 15);
  v = 1000;
  update();
  wheel(5, 3, -1);
  EXPECT_EQ(v, 15);
  v = 59999;
  update();
  wheel(30, 3, 1, true);
  EXPECT_EQ(v, 59999);
  v = 70000;  // set elsewhere: clamped and shown by the update
  update();
  EXPECT_EQ(v, 59999);
  EXPECT_EQ(glyphs(0, 0, 8), "59.999\xa9\xaa");
  EXPECT_EQ(changes::n, 4);  // after every reprint
  update();
  EXPECT_EQ(changes::n, 4);
}

}  // namespace
