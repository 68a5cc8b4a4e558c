// Level bars bound to a variable and through callbacks.
#include <string>

#include "tests/gui/widgets/value_fixture.h"

namespace {

using BarWidgets = ValueWidgetTest;

// Checks how level bars turn clicks, drags and wheel steps into values, and values into pixels,
// both for bars that write a variable and for bars that go through get and set callbacks. Tests
// add definitions to the fixture's window, send input in pixels counted from the first widget's
// corner, and then read the value, gui_capture or the picture. The two input tables run the same
// rows on both kinds of bar and rewrite one definition of each kind per row. Picture checks go
// through layout, show and update in that order.
wt_bar_def vertical_bar(int32_t* v, int32_t min = 0, int32_t max = 127) {
  return wt_bar_def{BAR_VERTICAL, "#02#lab", 1, 4, min, max, v, -1, "", 0, nullptr, {}, 0};
}

// A vertical bar 4 cells high has 32 pixel rows, with the maximum on row 0 and the minimum on row
// 31, so row 16 gives 127 * 15 / 31 = 61. A horizontal bar 8 cells wide has 64 columns, so column
// 32 gives 255 * 32 / 63 = 129. Both divisions round down.
TEST_F(BarWidgets, ClicksMapRowsAndColumnsToTheRange) {
  struct row {
    uint8_t style, width, height;
    int32_t max;
    int x, y;
    int32_t want;
  };
  const row rows[] = {
      {BAR_VERTICAL, 1, 4, 127, 3, 0, 127},   {BAR_VERTICAL, 1, 4, 127, 3, 31, 0},
      {BAR_VERTICAL, 1, 4, 127, 3, 16, 61},   {BAR_OWNER_DRAWN, 1, 4, 127, 7, 16, 61},
      {BAR_HORIZONTAL, 8, 1, 255, 0, 3, 0},   {BAR_HORIZONTAL, 8, 1, 255, 63, 3, 255},
      {BAR_HORIZONTAL, 8, 1, 255, 32, 3, 129}, {BAR_VERTICAL, 1, 4, 127, 8, 16, 50},  // beside the bar
      {BAR_BARE, 1, 4, 127, 3, 0, 50},
  };
  int32_t v = 0;
  cb_value::v = 0;
  wt_bar_def b{0, "", 0, 0, 0, 0, &v, -1, "", 0, nullptr, {}, 0};
  wt_bar_cb_def c{0, "", 0, 0, 0, 0, cb_value::get, cb_value::set, -1, "", 0, nullptr, {}};
  gui_widget* nb = add(&b, wt_bar);
  gui_widget* nc = add(&c, wt_bar_cb);
  // Both bars lie at the same place in the window, so they take turns; n == nb then tells which
  // storage holds the result.
  for (gui_widget* n : {nb, nc}) {
    alone(n);
    for (const row& r : rows) {
      b.flags = c.flags = r.style;
      b.width = c.width = r.width;
      b.height = c.height = r.height;
      b.max = c.max = r.max;
      // A wanted value of 50 marks a click that has to be ignored, and the capture check below
      // relies on that. A new row whose click really yields 50 would fail there.
      v = cb_value::v = 50;
      down(r.x, r.y);
      EXPECT_EQ(n == nb ? v : cb_value::v, r.want) << "style " << int(r.style) << " at " << r.x << "," << r.y;
      EXPECT_EQ(gui_capture, r.want != 50);
      release(r.x, r.y);
      EXPECT_EQ(gui_capture, 0);
    }
  }
}

// The step is the range divided by the bar's pixels, rounded down but at least 1: 127 over 32 rows
// and 255 over 64 columns both give 4. Left ctrl multiplies it by four, so 50 becomes 66, and left
// alt reduces it to 1. Results stop at the ends: 120 plus three steps of 4 gives 127, not 132.
// With a maximum of 8 on 32 rows, ctrl no longer enlarges the step, and 5 becomes 6.
TEST_F(BarWidgets, WheelStepsByThePixelShareOfTheRange) {
  struct row {
    uint8_t style, width, height;
    int32_t max, start;
    int wheel;
    bool lctrl, lalt;
    int32_t want;
  };
  const row rows[] = {
      {BAR_VERTICAL, 1, 4, 127, 50, 1, false, false, 54},    {BAR_VERTICAL, 1, 4, 127, 50, 1, true, false, 66},
      {BAR_VERTICAL, 1, 4, 127, 50, -1, false, true, 49},    {BAR_HORIZONTAL, 8, 1, 255, 50, 1, false, false, 54},
      {BAR_HORIZONTAL, 8, 1, 255, 50, 1, true, false, 66},   {BAR_HORIZONTAL, 8, 1, 255, 50, 1, false, true, 51},
      {BAR_VERTICAL, 1, 4, 127, 120, 3, false, false, 127},  {BAR_VERTICAL, 1, 4, 127, 2, -1, true, false, 0},
      // Ranges narrower than the bar step by one value.
      {BAR_VERTICAL, 1, 4, 8, 5, 1, true, false, 6},         {BAR_HORIZONTAL, 4, 1, 8, 5, 1, false, false, 6},
      {BAR_HORIZONTAL, 8, 1, 39, 5, -2, true, false, 3},
  };
  int32_t v = 0;
  wt_bar_def b{0, "", 0, 0, 0, 0, &v, -1, "", 0, nullptr, {}, 0};
  wt_bar_cb_def c{0, "", 0, 0, 0, 0, cb_value::get, cb_value::set, -1, "", 0, nullptr, {}};
  gui_widget* nb = add(&b, wt_bar);
  gui_widget* nc = add(&c, wt_bar_cb);
  for (gui_widget* n : {nb, nc}) {
    alone(n);
    for (const row& r : rows) {
      b.flags = c.flags = r.style;
      b.width = c.width = r.width;
      b.height = c.height = r.height;
      b.max = c.max = r.max;
      v = cb_value::v = r.start;
      wheel(2, 2, r.wheel, r.lctrl, r.lalt);
      EXPECT_EQ(n == nb ? v : cb_value::v, r.want)
          << "style " << int(r.style) << " max " << r.max << " wheel " << r.wheel << " ctrl " << r.lctrl;
    }
  }
}

TEST_F(BarWidgets, DragPinsTheEndItLeftByAndEndsOnRelease) {
  int32_t v = 50;
  wt_bar_def b = vertical_bar(&v);
  add(&b, wt_bar);
  // Row 10 is 21 rows above the bottom one, so the value is 127 * 21 / 31 = 86.
  down(3, 10);
  EXPECT_EQ(v, 127 * 21 / 31);
  drag(40, -1);  // above, and beside: only the axis counts
  EXPECT_EQ(v, 127);
  drag(40, 16);
  EXPECT_EQ(v, 61);
  drag(3, 32);
  EXPECT_EQ(v, 0);
  // The release comes from above the bar, where a drag would pin the value to 127; the 0 checked
  // below shows that a release ends the capture without moving the value.
  release(3, -5);
  EXPECT_EQ(gui_capture, 0);
  EXPECT_EQ(v, 0);
  event(3, -5, {true, false});  // a held button above no longer drags
  EXPECT_EQ(v, 0);

  int32_t h = 50;
  wt_bar_def hb{BAR_HORIZONTAL, "", 8, 1, 0, 255, &h, -1, "", 0, nullptr, {}, 0};
  add(&hb, wt_bar, WX, WY + 6);
  // This bar lies six cells lower, which is 48 pixels, so y is 48 + 3. The drags after it use y 0,
  // off the bar, since a captured horizontal bar follows x alone.
  event(3, 48 + 3, {true, true});
  EXPECT_EQ(h, 255 * 3 / 63);
  drag(-1, 0);
  EXPECT_EQ(h, 0);
  drag(64, 0);
  EXPECT_EQ(h, 255);
  release(64, 0);
}

TEST_F(BarWidgets, ReadOnlyBarIgnoresInputButFollowsItsVariable) {
  int32_t v = 40;
  wt_bar_def b{BAR_READ_ONLY | BAR_HORIZONTAL, "", 8, 1, 0, 255, &v, -1, "", 0, nullptr, {}, 0};
  add(&b, wt_bar);
  auto pics = layout();
  down(10, 3);
  drag(60, 3);
  wheel(10, 3, 1);
  release(10, 3);
  EXPECT_EQ(v, 40);
  EXPECT_EQ(gui_capture, 0);
  show();
  v = 128;
  update();
  // 128 of 255 over 64 columns fills 32 of them, so column 31 is the last lit one and column 32
  // the first dark one.
  EXPECT_EQ(at(31, 3), 0xffffffu);
  EXPECT_EQ(at(32, 3), 0x404040u);
}

// The rows probe the edges of each label. The vertical bar's three cells span x 0 to 23 on rows 32
// to 39, just below its 32 rows. The horizontal bar's two cells span x -16 to -1, left of the bar.
// A report needs a fresh click as well as the report argument, and the bare style has no label to
// hit.
TEST_F(BarWidgets, LabelClicksAreReportedOnlyWhenAsked) {
  int32_t v = 0;
  wt_bar_def b = vertical_bar(&v);  // label of three cells below the bar
  wt_bar_def h{BAR_HORIZONTAL, "ab", 8, 1, 0, 255, &v, -1, "", 0, nullptr, {}, 0};
  wt_bar_def bare{BAR_BARE, "ab", 1, 4, 0, 255, &v, -1, "", 0, nullptr, {}, 0};
  // The lengths are set by hand because gui_bar_input is called directly here, without the layout
  // pass that fills them in from the label text.
  b.label_length = 3;
  h.label_length = 2;
  bare.label_length = 2;
  struct row {
    wt_bar_def* def;
    int x, y;
    bool left, click, report;
    int32_t want;
  };
  const row rows[] = {
      {&b, 0, 32, true, true, true, 1},   {&b, 23, 39, true, true, true, 1}, {&b, 24, 35, true, true, true, 0},
      {&b, 5, 40, true, true, true, 0},   {&b, 5, 35, true, false, true, 0}, {&b, 5, 35, true, true, false, 0},
      {&h, -16, 3, true, true, true, 1},  {&h, -1, 7, true, true, true, 1},  {&h, -17, 3, true, true, true, 0},
      {&h, 0, 3, true, true, true, 0},    {&bare, 0, 32, true, true, true, 0},
  };
  for (const row& r : rows) {
    gui_in = gui_input_record{};
    gui_in.x = r.x;
    gui_in.y = r.y;
    gui_in.left = r.left;
    gui_in.left_click = r.click;
    EXPECT_EQ(gui_bar_input(r.def, r.report), r.want) << r.x << "," << r.y;
    // The row at x 0 of the horizontal bar lands on the bar itself, so the capture is cleared to
    // keep one row from affecting the next.
    gui_capture = 0;
  }
  // The point is one that returned 1 in the first row, so the read-only flag alone makes the
  // difference; left is still held from the last row.
  b.flags |= BAR_READ_ONLY;
  gui_in.x = 0;
  gui_in.y = 32;
  gui_in.left_click = 1;
  EXPECT_EQ(gui_bar_input(&b, true), 0);
}

TEST_F(BarWidgets, PictureShowsTheFilledPartForTwoUpdatesAfterAChange) {
  int32_t v = 64;
  wt_bar_def b = vertical_bar(&v);
  add(&b, wt_bar);
  auto pics = layout();
  // Layout counts visible characters: the #02# prefix sets the label's colour and takes no cell.
  EXPECT_EQ(b.label_length, 3);
  show();
  EXPECT_EQ(glyphs(0, 4, 3), "lab");
  EXPECT_EQ(colour(0, 4), 0x02);
  // True if one update marks exactly the bar's own 8 x 32 pixels as changed. The list is cleared
  // first so that rectangles from show or an earlier update don't count.
  auto bar_updates = [&] {
    dirty.clear();
    update();
    return dirty == std::vector<rect4>{{WX * 8, WY * 8, 8, 32}};
  };
  EXPECT_TRUE(bar_updates());
  // 64 of 127 over 32 rows fills 16 rows, counted from the bottom, so rows 0 to 15 stay dark.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 8; x++) ASSERT_EQ(at(x, y), y < 16 ? 0x404040u : 0xffffffu) << x << "," << y;
  EXPECT_TRUE(bar_updates());
  EXPECT_FALSE(bar_updates());
  v = 127;
  EXPECT_TRUE(bar_updates());
  EXPECT_EQ(at(0, 0), 0xffffffu);
  EXPECT_TRUE(bar_updates());
  EXPECT_FALSE(bar_updates());
  // Values beyond the range fill all or nothing and stay in the picture.
  for (int32_t out : {1000, -1000}) {
    v = out;
    update();
    EXPECT_EQ(at(0, 0), out > 0 ? 0xffffffu : 0x404040u);
    EXPECT_EQ(at(7, 31), out > 0 ? 0xffffffu : 0x404040u);
  }
}

TEST_F(BarWidgets, CallbackBarAndOwnerDrawnStyle) {
  cb_value::v = 10;
  // Static because the paint callback is a lambda without captures. It is set back to 0 at the end
  // so that a repeated run in the same process counts from zero again.
  static int painted = 0;
  wt_bar_cb_def c{BAR_OWNER_DRAWN, "xy", 1, 2, 0, 100, cb_value::get, cb_value::set, -1, "", 0,
                  [](wt_bar_cb_def* d) {
                    painted++;
                    reinterpret_cast<uint32_t*>(d->pic.pixels)[0] = 0x00abcdef;
                  },
                  {}};
  wt_bar_cb_def h{BAR_HORIZONTAL, "#05#lbl", 2, 1, 0, 100, cb_value::get, cb_value::set, -1, "", 0, nullptr, {}};
  add(&c, wt_bar_cb);
  add(&h, wt_bar_cb, WX + 6, WY);
  auto pics = layout();
  EXPECT_EQ(c.shown, 10);
  ASSERT_EQ(c.pic.type, PIC_32BIT);
  EXPECT_EQ(c.pic.width * 10 + c.pic.height, 8 * 10 + 16);
  show();
  EXPECT_EQ(glyphs(0, 2, 2), "xy");
  EXPECT_EQ(glyphs(3, 0, 3), "lbl");  // ends at the bar's left edge
  EXPECT_EQ(colour(3, 0), 0x05);
  update();
  EXPECT_EQ(painted, 1);
  // The callback's pixel reaches the screen, so the picture is copied there after the callback has
  // painted it.
  EXPECT_EQ(at(0, 0), 0x00abcdefu);
  wheel(2, 2, 1);
  EXPECT_EQ(calls, std::vector<std::string>{"set 16"});  // 101 values over 16 rows; no other set
  painted = 0;
}

TEST_F(BarWidgets, ClonedWindowsKeepTheirOwnShownValuesAnchorsAndPictures) {
  // Two windows built from one pair of definitions, as a panel is built
  // once per GUI side: each laid out, then cloned, then bound to its own
  // variable. B lies 20 cells right of A.
  int32_t va = 10, vb = 100;
  wt_int_def i{"", 0, 255, &va, -1, "", -1};
  wt_bar_def b = vertical_bar(&va);
  add(&i, wt_int);
  add(&b, wt_bar, WX, WY + 2);
  gui_window_layout(&win_);
  gui_window_clone(&win_);
  gui_window wb{};
  gui_window_create(&wb, "B", 20, 0, 10, 10);
  gui_window_register(&wb);
  gui_window_add_widget(&wb, WX, WY, &i, wt_int);
  gui_window_add_widget(&wb, WX, WY + 2, &b, wt_bar);
  gui_window_layout(&wb);
  gui_window_clone(&wb);
  // The variables are bound through the private copies. Writing to i or b here would leave the
  // cloned widgets as they are.
  static_cast<wt_int_def*>(wb.widgets->copy)->value = &vb;
  static_cast<wt_bar_def*>(wb.widgets->next->copy)->value = &vb;
  const picture pa = static_cast<wt_bar_def*>(win_.widgets->next->copy)->pic;
  const picture pb = static_cast<wt_bar_def*>(wb.widgets->next->copy)->pic;
  EXPECT_NE(pa.pixels, pb.pixels);
  for (gui_window* w : {&win_, &wb}) {
    gui_window_load(w);
    gui_window_show(w);
    gui_window_store(w);
  }
  render();
  EXPECT_EQ(glyphs(0, 0, 3), "010");
  EXPECT_EQ(glyphs(20, 0, 3), "100");
  EXPECT_EQ(at(0, 16 + 20), 0x404040u);  // A: 2 of 32 rows lit
  EXPECT_EQ(at(160, 16 + 20), 0xffffffu);  // B: 25 rows lit

  // A drag on A's field anchors in A's copy only.
  down(2, 4);
  drag(2, 1);
  EXPECT_EQ(va, 13);
  EXPECT_EQ(static_cast<wt_int_def*>(win_.widgets->copy)->anchor, 1);
  EXPECT_EQ(static_cast<wt_int_def*>(wb.widgets->copy)->anchor, -1);
  vb = 0;
  // Spoiling A's cells shows that they are printed again: if A took its change as already shown,
  // the dots would remain.
  scribble(0, 0, 3);
  render();
  EXPECT_EQ(glyphs(0, 0, 3), "013");  // A reprints its own change
  EXPECT_EQ(glyphs(20, 0, 3), "000");
  EXPECT_EQ(at(160, 16 + 31), 0x404040u);
  release(2, 1);
  EXPECT_EQ(static_cast<wt_int_def*>(win_.widgets->copy)->anchor, -1);
  EXPECT_EQ(static_cast<wt_int_def*>(win_.widgets->copy)->shown, 13);
  EXPECT_EQ(static_cast<wt_int_def*>(wb.widgets->copy)->shown, 0);

  for (gui_window* w : {&win_, &wb}) {
    gui_window_load(w);
    gui_window_free(w);
    gui_window_store(w);
  }
  // B's widgets and copies are freed by hand. The next pointer is read before its node goes, and
  // the copy is freed first because the node holds the pointer to it.
  for (gui_widget* n = wb.widgets; n;) {
    gui_widget* next = n->next;
    std::free(n->copy);
    std::free(n);
    n = next;
  }
  std::free(wb.title);
}

}  // namespace
