// Integer and float number fields.
#include <string>

#include "tests/gui/widgets/value_fixture.h"

namespace {

using NumberWidgets = ValueWidgetTest;

// Three digit cells make the hit range x 0 to 24 with both ends included, so x 25 changes nothing.
// A wheel step adds 1, or 4 with lctrl held: 10 and two steps give 18. The upper bound is applied
// before the lower one: with min 10 and max 5, 7 steps to 8, drops to 5 and is then lifted to 10.
TEST_F(NumberWidgets, IntegerWheelStepsAndClampsMaxFirst) {
  struct row {
    int32_t min, max, start;
    int x, wheel;
    bool lctrl;
    int32_t want;
  };
  const row rows[] = {
      {0, 255, 254, 0, 1, true, 255},  {0, 255, 10, 24, -1, false, 9}, {0, 255, 10, 25, 1, false, 10},
      {0, 255, 10, 3, 2, true, 18},    {0, 255, 3, 3, -1, true, 0},
      {10, 5, 7, 3, 1, false, 10},  // min above max: the minimum wins
  };
  int32_t v = 0;
  wt_int_def i{"#02#lab", 0, 0, &v, -1, "", -1};
  wt_int_fmt_def f{"#20#%03d#22#x%d", 0, 0, 3, &v, -1, "", -1};  // three cells: 0..24 like wt_int
  wt_int_cb_def c{"", 0, 0, cb_value::get, cb_value::set, -1, ""};
  struct kind {
    void* def;
    int32_t type;
    int32_t *min, *max;
  };
  for (const kind& k : {kind{&i, wt_int, &i.min, &i.max}, kind{&f, wt_int_fmt, &f.min, &f.max},
                        kind{&c, wt_int_cb, &c.min, &c.max}}) {
    gui_widget* n = add(k.def, k.type);
    for (const row& r : rows) {
      *k.min = r.min;
      *k.max = r.max;
      // The callback kind works on cb_value::v and the other two on v, so both get the start
      // value.
      v = cb_value::v = r.start;
      wheel(r.x, 3, r.wheel, r.lctrl);
      EXPECT_EQ(k.type == wt_int_cb ? cb_value::v : v, r.want) << "type " << k.type << " from " << r.start;
    }
    // The fields are added at the same place, and i and f share v: if i stayed enabled, it would
    // step v as well during f's rows.
    n->enabled = 0;
  }
  EXPECT_EQ(gui_capture, 0);
}

// The value moves by one per pixel and grows upwards: pressed at y 4 with 100, y -6 gives 110 and
// y 30 gives 100 - 26 = 74. While gui_capture is set the field keeps the drag wherever the pointer
// goes; anchor holds the y of the press and is -1 when no drag runs.
TEST_F(NumberWidgets, IntegerDragFollowsThePointerUntilRelease) {
  int32_t v = 100, other = 7;
  wt_int_def d{"", 0, 255, &v, -1, "", -1};
  add(&d, wt_int);
  down(5, 4);
  EXPECT_EQ(gui_capture, 1);
  EXPECT_EQ(d.anchor, 4);
  drag(5, -6);  // ten pixels up
  EXPECT_EQ(v, 110);
  drag(200, 30);  // far outside: still the field's drag
  EXPECT_EQ(v, 74);
  drag(5, -400);
  EXPECT_EQ(v, 255);
  release(5, -400);
  EXPECT_EQ(gui_capture, 0);
  EXPECT_EQ(d.anchor, -1);
  // After the release a held button outside the field starts nothing.
  wt_int_def near{"", 0, 255, &other, -1, "", -1};
  add(&near, wt_int, WX, WY + 3);
  drag(5, -400);
  drag(5, 20);
  EXPECT_EQ(v, 255);
  EXPECT_EQ(gui_capture, 0);
}

TEST_F(NumberWidgets, CallbackFieldIgnoresTheButtonAndFormatFieldTakesTheWheelWhileDragging) {
  cb_value::v = 50;
  wt_int_cb_def c{"", 0, 99, cb_value::get, cb_value::set, -1, ""};
  add(&c, wt_int_cb);
  down(3, 3);
  drag(3, -20);
  EXPECT_EQ(gui_capture, 0);
  EXPECT_TRUE(calls.empty());
  // The callback field heads the widget list; it is switched off because the next field takes the
  // same place.
  win_.widgets->enabled = 0;

  int32_t v = 40;
  wt_int_fmt_def f{"%03d", 0, 255, 5, &v, -1, "", -1};
  add(&f, wt_int_fmt);
  down(39, 4);  // the last column of five cells
  ASSERT_EQ(gui_capture, 1);
  // The pointer's move and the wheel count in the same event: 40 + 2 + 1 = 43.
  event(39, 2, {true, false, false, 1});  // two up, one wheel step
  EXPECT_EQ(v, 43);
  EXPECT_EQ(gui_capture, 1);
  release(100, 100);
  EXPECT_EQ(gui_capture, 0);
  EXPECT_EQ(f.anchor, -1);
}

TEST_F(NumberWidgets, IntegerFieldsPrintOnDrawAndChange) {
  int32_t v = 7;
  cb_value::v = 1234;
  wt_int_def i{"#02#ab", 0, 9999, &v, -1, "", -1};
  wt_int_cb_def c{"cd", 0, 9999, cb_value::get, cb_value::set, -1, ""};
  wt_int_fmt_def f{"#05#%03d:%d", 0, 9999, 3, &v, -1, "", -1};
  add(&i, wt_int);
  add(&c, wt_int_cb, WX, WY + 1);
  add(&f, wt_int_fmt, WX, WY + 2);
  show();
  EXPECT_EQ(glyphs(0, 0, 5), "007ab");
  EXPECT_EQ(colour(3, 0), 0x02);
  EXPECT_EQ(glyphs(0, 1, 6), "1234cd");
  EXPECT_EQ(glyphs(0, 2, 5), "007:7");
  EXPECT_EQ(colour(0, 2), 0x05);
  // Dots over the printed cells reveal which of them the next update writes.
  scribble(0, 0, 5);
  scribble(0, 1, 6);
  scribble(0, 2, 5);
  update();  // nothing changed
  EXPECT_EQ(glyphs(0, 0, 5) + glyphs(0, 1, 6) + glyphs(0, 2, 5), std::string(16, '.'));
  v = 12;
  cb_value::v = 5;
  update();  // the number again, without the label
  EXPECT_EQ(glyphs(0, 0, 5), "012..");
  EXPECT_EQ(glyphs(0, 1, 6), "005...");
  // The format is the field's whole text and takes the value for both conversions, so a change
  // reprints all of it: five cells for 7, six for 12.
  EXPECT_EQ(glyphs(0, 2, 6), "012:12");
}

// int_width is the length of the longer bound, sign included and held to the i32 range: -1000
// gives 5, 100 gives 3. The integer part is padded with zeros to that width and carries a sign
// even at zero, as in "-0." for -0.5. Fraction digits are cut, not rounded: 12.75 without decimals
// prints "+12.".
TEST_F(NumberWidgets, FloatTextDigitsAndDecimals) {
  struct row {
    float min, max, step, value;
    const char* text;
    int32_t int_width, decimals;
  };
  const row rows[] = {
      {-1000, 1000, 0.01f, -12.34f, "-0012.3", 5, 1},
      {-1000, 1000, 0.01f, 12.34f, "+0012.3", 5, 1},
      {-1, 1, 0.1f, -0.5f, "-0.", 2, 0},
      {0, 1, 0.1f, 0.5f, "+0.", 1, 0},
      {0, 1, 0.05f, 0.25f, "+0.2", 1, 1},
      {0, 1, 0.005f, 0.25f, "+0.25", 1, 2},
      {0, 1, 0.001f, 0.125f, "+0.12", 1, 2},
      {0, 1, 0.0001f, 0.125f, "+0.125", 1, 3},
      {0, 1, 1e-12f, 0.5f, "+0.50000000", 1, 8},  // never more than the eight digits
      {0, 100, 0.0f, 12.75f, "+12.", 3, 0},        // no step: no fraction digits
      {0, 100, -0.5f, 12.75f, "+12.", 3, 0},
      {-5e9f, 5e9f, 0.1f, 3e9f, "+2147483647.", 11, 0},  // held inside the i32 range
      {-5e9f, 5e9f, 0.1f, -3e9f, "-2147483648.", 11, 0},
  };
  for (const row& r : rows) {
    float v = r.value;
    wt_float_def d{"#02#u", r.min, r.max, r.step, &v, -1.0f, "", 0, 0};
    gui_widget* n = add(&d, wt_float);
    show();
    const std::string text(r.text);
    EXPECT_EQ(glyphs(0, 0, int(text.size()) + 1), text + "u") << r.value << " step " << r.step;
    EXPECT_EQ(d.int_width, r.int_width);
    EXPECT_EQ(d.decimals, r.decimals);
    n->enabled = 0;
    // The texts differ in length, so a longer one would leave its tail behind a shorter one.
    gui_fill_char(0, 0, 40, 12, 255, 0);
  }
  // Steps of the decimals rule in single precision.
  const float steps[] = {0.1f, 0.05f, 0.01f, 0.005f, 0.001f, 0.0001f};
  const int32_t want[] = {0, 1, 1, 2, 2, 3};
  // Powers of ten lie on the edge of the rule: 0.01 still gives one digit while 0.005 gives two,
  // so a small rounding error in the step could tip the count.
  for (int k = 0; k < 6; k++) {
    float v = 0;
    wt_float_def d{"", 0, 1, steps[k], &v, -1.0f, "", 0, 0};
    gui_widget* n = add(&d, wt_float);
    show();
    EXPECT_EQ(d.decimals, want[k]) << steps[k];
    n->enabled = 0;
  }
}

// Over the integer part a wheel step adds 1, over the fraction it adds the step, and lctrl makes
// either tenfold. Both ranges include x 40, so there both apply: -12.34 + 1 + 0.01 = -11.33.
TEST_F(NumberWidgets, FloatWheelOverTheIntegerPartAndTheFraction) {
  struct row {
    float step;
    int x, wheel;
    bool lctrl;
    float want;
  };
  // int_width 5: integer part 0..40, fraction 40..56 (one decimal).
  const row rows[] = {
      {0.01f, 8, 1, false, -11.34f},  {0.01f, 48, 1, false, -12.33f}, {0.01f, 40, 1, false, -11.33f},
      {0.01f, 0, 1, true, -2.34f},    {0.01f, 56, -1, true, -12.44f}, {0.01f, 57, 1, false, -12.34f},
      {0.01f, 8, -2000, false, -1000.0f},
      {-0.5f, 44, 1, false, -12.34f},  // a negative step leaves the fraction wheel inert
  };
  float v = 0;
  wt_float_def d{"", -1000, 1000, 0.01f, &v, -1.0f, "", 0, 0};
  add(&d, wt_float);
  for (const row& r : rows) {
    d.step = r.step;
    v = -12.34f;
    // The draw derives the widths from the current step, and the wheel's ranges follow from them.
    // Step -0.5 leaves no decimals, so the fraction is just the point, x 40 to 48, and 44 still
    // lies on it.
    show();
    wheel(r.x, 3, r.wheel, r.lctrl);
    EXPECT_FLOAT_EQ(v, r.want) << "x " << r.x << " wheel " << r.wheel;
  }
  // The update prints a changed value with the widths of the draw.
  v = -11.5f;
  // The last row left the step at -0.5, hence no digit after the point.
  update();
  EXPECT_EQ(glyphs(0, 0, 6), "-0011.");
}

}  // namespace
