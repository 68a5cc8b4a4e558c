// Arrow selectors, radio labels and text menus.
#include "tests/gui/widgets/widget_fixture.h"

namespace {

using ListWidgets = WidgetTest;

// Checks widgets that pick one entry from a list: arrow selectors, radio labels and text menus.
// Pointer input goes through the fixture, and the outcome is read from a bound byte, from the
// recorded callback calls or from the text cells. Selectors come in variants that differ in where
// names and value are kept, so one table of steps runs over three of them. Printing is checked
// apart from input: show forgets what was displayed, and a later update prints the selector.
struct cb_src {
  static inline int32_t index = 0;
  static int32_t get() { return index; }
  static void set(int32_t i) {
    index = i;
    calls.push_back("set " + std::to_string(i));
  }
  static const char* name(int32_t i) {
    static const char* const names[] = {"#00#HOR", "#00#VER", "#00#DIA"};
    return names[i];
  }
};

TEST_F(ListWidgets, ArrowSelectorsStepWithWrapAround) {
  // Names of visible length 3: left arrow 0..13, wheel 16..40, right arrow 40..53.
  struct step {
    int start, x;
    bool click;
    int wheel, want;
  };
  // The wheel moves by its full count and wraps by the number of names: 1 - 4 = -3 becomes 0, and
  // 2 + 5 = 7 becomes 1. Clicks count on the arrows alone and the wheel between them, so in the
  // last row the click takes 1 to 0 and the wheel adds nothing.
  const step steps[] = {
      {0, 0, true, 0, 2},   {0, 13, true, 0, 2},  {0, 14, true, 0, 0},  {2, 40, true, 0, 0},
      {2, 53, true, 0, 0},  {1, 54, true, 0, 1},  {1, 20, true, 0, 1},  {1, 20, false, -4, 0},
      {2, 40, false, 5, 1}, {1, 16, false, 1, 2}, {1, 15, false, 1, 1}, {1, 5, false, 1, 1},
      {1, 45, false, -1, 1}, {1, 0, true, 1, 0},  // a click and a wheel step in one pass
  };
  uint8_t value = 0;
  wt_cycle_of<3> cycle{{3, &value, -1}, {{"#00#HOR", ""}, {"#00#VER", ""}, {"#00#DIA", ""}}};
  wt_cycle_named_def named{3, nullptr, -1, cb_src::name, cb_src::get, cb_src::set};
  const char* n0 = "#00#HOR";
  const char* n1 = "#00#VER";
  const char* n2 = "#00#DIA";
  // This variant holds the addresses of the string pointers, so n0 to n2 have to live as long as
  // the definition.
  wt_cycle_list_def list{3, &value, -1, {&n0, &n1, &n2}};
  struct kind {
    void* def;
    int32_t type;
    bool by_value;
  };
  for (const kind& k : {kind{&cycle, wt_cycle, true}, kind{&named, wt_cycle_named, false},
                        kind{&list, wt_cycle_list, true}}) {
    gui_widget* n = add(k.def, k.type);
    for (const step& s : steps) {
      // Both stores are set, because the callback variant reads cb_src::index and the other two
      // read the byte.
      value = uint8_t(s.start);
      cb_src::index = s.start;
      pointer(s.x, 3, s.click, s.wheel);
      EXPECT_EQ(k.by_value ? value : cb_src::index, s.want)
          << "type " << k.type << " from " << s.start << " at " << s.x << " wheel " << s.wheel;
    }
    // The next variant is added at the same place, so this one is switched off to keep it from
    // taking the same input.
    n->enabled = 0;
  }
}

TEST_F(ListWidgets, SelectorPrintsOnUpdateAfterDraw) {
  uint8_t value = 1;
  wt_cycle_of<3> cycle{{3, &value, -1}, {{"#00#HOR", ""}, {"#00#VER", ""}, {"#00#DIA", ""}}};
  add(&cycle, wt_cycle);
  show();
  EXPECT_EQ(glyph(0, 0), 255);  // nothing yet
  update();
  EXPECT_EQ(glyphs(0, 0, 7), "\x11\xb5VER\xb5\x10");
  EXPECT_EQ(colour(0, 0), 0x0a);
  EXPECT_EQ(colour(2, 0), 0x00);
  // Dots over the printed text make a reprint visible: they stay after an update with an unchanged
  // value and are gone after a new show.
  scribble(0, 0, 7);
  update();  // unchanged
  EXPECT_EQ(glyph(0, 0), '.');
  show();
  update();  // the draw forgot what was shown
  EXPECT_EQ(glyphs(2, 0, 3), "VER");
}

// The wheel area starts at 16 and grows by 8 pixels per character of the first name, whichever
// name is displayed. For "A" it ends at 24, so 25 is outside although LONGNAME covers it. One step
// from 1 with two names wraps to 0.
TEST_F(ListWidgets, CallbackSelectorWheelFollowsTheFirstName) {
  wt_cycle_cb_of<2> d{{2, cb_src::get, cb_src::set, -1}, {{"A", ""}, {"LONGNAME", ""}}};
  add(&d, wt_cycle_cb);
  cb_src::index = 1;
  pointer(25, 3, false, 1);  // over the long name, past the first name's area
  EXPECT_TRUE(calls.empty());
  pointer(24, 3, false, 1);
  EXPECT_EQ(calls, std::vector<std::string>{"set 0"});
}

// An empty list and a value past the end of the names print nothing, and neither clicks nor the
// wheel change them. The value 7 is still noted as shown. The second selector lies two cells
// lower, hence y 19 as well as 3.
TEST_F(ListWidgets, EmptyOrOutOfRangeSelectorIsInert) {
  wt_cycle_named_def empty{0, nullptr, -1, cb_src::name, cb_src::get, cb_src::set};
  add(&empty, wt_cycle_named);
  uint8_t value = 7;
  const char* n0 = "#00#HOR";
  wt_cycle_list_def list{1, &value, -1, {&n0}};
  add(&list, wt_cycle_list, 2, 3);
  cb_src::index = 0;
  show();
  update();
  EXPECT_EQ(glyph(0, 0), 255);
  EXPECT_EQ(gui_cells.chars[cell(2, 3)], 255);
  EXPECT_EQ(list.shown, 7);
  for (int x : {0, 20, 40}) {
    pointer(x, 3, true, 1);
    pointer(x, 19, true, 1);
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(value, 7);
}

struct radio_src {
  static inline int32_t index = -1;
  static int32_t get() { return index; }
  // Records the call but leaves index alone, so the selection changes just where a test sets it.
  static void set(int32_t i) { calls.push_back("set " + std::to_string(i)); }
};

TEST_F(ListWidgets, RadioMarksTheSelectedLabel) {
  wt_radio_of<3> r{{0, 3, -1, radio_src::get, radio_src::set, 0x05, 0x0a},
                   {{0, 0, "lum", ""}, {4, 0, "lsh", ""}, {5, 0, "col", ""}}};
  add(&r, wt_radio);
  radio_src::index = -1;
  show();
  EXPECT_EQ(glyphs(0, 0, 3), "lum");
  EXPECT_EQ(colour(0, 0), 0x0a);
  EXPECT_EQ(glyphs(4, 0, 1), "l");  // the third label overprints the second from cell 5
  update();
  radio_src::index = 1;
  update();
  // The selected label is printed in capitals in the first of the two colours, with a mark in the
  // cell after it. When the selection moves on, the old label returns to lower case and the mark's
  // cell is blanked.
  EXPECT_EQ(glyphs(4, 0, 3), "LSH");
  EXPECT_EQ(colour(4, 0), 0x05);
  EXPECT_EQ(glyph(7, 0), 251);
  EXPECT_EQ(colour(7, 0), 0x00);
  radio_src::index = 0;
  update();
  EXPECT_EQ(glyphs(4, 0, 4), "lsh ");  // the marker cell blanked
  EXPECT_EQ(glyphs(0, 0, 4), "LUM\xfb");
  // Overlapping labels: every hit reported, in order.
  click(8 * 5 + 2);
  // Pixel 42 is in cell 5, which belongs to the second label (cells 4 to 6) and the third (cells 5
  // to 7).
  EXPECT_EQ(calls, (std::vector<std::string>{"set 1", "set 2"}));
}

TEST_F(ListWidgets, RadioCutsALongSelectedLabel) {
  // The item keeps only a pointer to the text, so the string has to outlive the widget's use of
  // it.
  const std::string longer(200, 'a');
  wt_radio_of<1> r{{1, 1, -1, radio_src::get, radio_src::set, 0x05, 0x0a}, {{0, 0, longer.c_str(), ""}}};
  add(&r, wt_radio, 0, 2);
  radio_src::index = 0;
  show();
  EXPECT_EQ(gui_cells.chars[cell(0, 2)], 'A');
  EXPECT_EQ(gui_cells.chars[cell(39, 2)], 'A');
}

// Click areas follow the visible text. The first item prints four cells, since #29# is a colour
// and ~175~ and ~134~ are one character each (0xaf and 0x86). That makes 32 pixels, so x 31 hits
// it and x 32 doesn't.
TEST_F(ListWidgets, TextMenuReportsClicksAndBlanksOnHide) {
  wt_text_menu_of<2> m{{2, [](int32_t i) { calls.push_back("menu " + std::to_string(i)); }},
                       {{0, 0, "#29#~175~GO~134~", ""}, {6, 1, "stop", ""}}};
  add(&m, wt_text_menu);
  show();
  EXPECT_EQ(glyphs(0, 0, 4), "\xafGO\x86");
  EXPECT_EQ(glyphs(6, 1, 4), "stop");
  click(31, 3);
  click(32, 3);
  click(48, 8);
  pointer(48, 8, false);
  EXPECT_EQ(calls, (std::vector<std::string>{"menu 0", "menu 1"}));
  // Hiding takes the definition rather than the widget node, and sets the cells of both items back
  // to 255; the colour is checked on the first cell.
  gui_widget_hide(&win_, &m);
  EXPECT_EQ(glyphs(0, 0, 4), "\xff\xff\xff\xff");
  EXPECT_EQ(colour(0, 0), 0);
  EXPECT_EQ(glyphs(6, 1, 4), "\xff\xff\xff\xff");
}

}  // namespace
