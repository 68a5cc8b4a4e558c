// Labels, buttons, text lines, choices, toggles and choice pairs.
#include <cstring>

#include "tests/gui/widgets/widget_fixture.h"

namespace {

using TextWidgets = WidgetTest;

TEST_F(TextWidgets, ButtonReactsOnItsGlyphOnlyAndLabelPrints) {
  wt_label_def label{"#05#ab"};
  add(&label, wt_label, 2, 5);
  wt_button_def b{"~141~", [] { calls.push_back("click"); }, "^HELP^"};
  add(&b, wt_button);
  show();
  EXPECT_EQ(gui_cells.chars[cell(2, 5)], 'a');
  EXPECT_EQ(gui_cells.colours[cell(2, 5)], 0x05);
  EXPECT_EQ(glyph(0, 0), 141);
  for (int x : {0, 7, 8, -1}) {
    calls.clear();
    click(x);
    EXPECT_EQ(calls.size(), x >= 0 && x <= 7 ? 1u : 0u) << x;
  }
  pointer(3, 3, false);  // no click
  EXPECT_EQ(calls.size(), 0u);
  b.on_click = nullptr;
  click(3);  // a null callback is skipped
}

struct line_src {
  static inline std::string text = "abc";
  static inline uint8_t force = 0;
  static const char* get(uintptr_t user, uint8_t* f) {
    calls.push_back("get " + std::to_string(user));
    *f = force;
    return text.c_str();
  }
};

TEST_F(TextWidgets, TextLinePrintsOnChangeOrForce) {
  line_src::text = "abc";
  line_src::force = 0;
  wt_text_line_def d{{}, line_src::get, 7, [](uintptr_t u) { calls.push_back("click " + std::to_string(u)); },
                     "", 0};
  add(&d, wt_text_line);
  show();
  EXPECT_EQ(glyphs(0, 0, 3), "abc");
  EXPECT_EQ(d.length, 3);
  EXPECT_EQ(calls[0], "get 7");
  scribble(0, 0, 3);
  update();
  EXPECT_EQ(glyphs(0, 0, 3), "...");  // same text: not printed again
  line_src::force = 1;
  update();
  EXPECT_EQ(glyphs(0, 0, 3), "abc");
  line_src::force = 0;
  line_src::text = "xy";
  update();
  EXPECT_EQ(glyphs(0, 0, 3), "xyc");  // shorter text leaves the old cell
  // The click area is one pixel wider than the text; no button is needed.
  calls.clear();
  pointer(16, 3, false);
  pointer(17, 3, false);
  EXPECT_EQ(calls, std::vector<std::string>{"click 7"});
}

TEST_F(TextWidgets, TextLineCutsAnOverlongTextAtItsBuffer) {
  line_src::text = std::string(600, 'q');
  line_src::force = 0;
  wt_text_line_def d{{}, line_src::get, 0, nullptr, "", 0};
  add(&d, wt_text_line);
  show();
  EXPECT_EQ(std::strlen(d.buffer), size_t(TEXT_LINE_BYTES - 1));
  scribble(0, 0, 1);
  update();  // the cut text counts as unchanged
  EXPECT_EQ(glyph(0, 0), '.');
}

struct choice_src {
  static inline int32_t index = 1;
  static int32_t get() { return index; }
  static void select(int32_t i) { calls.push_back("select " + std::to_string(i)); }
};

TEST_F(TextWidgets, ChoiceAsksForTheNextItemAndIgnoresAClickWithoutItem) {
  wt_choice_of<2> c{{2, -1, choice_src::get, choice_src::select}, {{"one", ""}, {"two", ""}}};
  EXPECT_EQ(widget_def_size(add(&c, wt_choice)), sizeof(wt_choice_def));  // header only
  choice_src::index = 1;
  show();
  EXPECT_EQ(glyphs(0, 0, 3), "two");
  click(23);
  click(24);
  EXPECT_EQ(calls, std::vector<std::string>{"select 0"});
  EXPECT_EQ(c.head.current, 1);  // the widget waits for get_index

  choice_src::index = -1;
  scribble(0, 0, 3);
  update();
  EXPECT_EQ(c.head.current, -1);
  EXPECT_EQ(glyphs(0, 0, 3), "...");  // nothing to print
  calls.clear();
  click(0);
  EXPECT_TRUE(calls.empty());
  choice_src::index = 0;
  update();
  EXPECT_EQ(glyphs(0, 0, 3), "one");
}

TEST_F(TextWidgets, ToggleFlipsBitZeroAndShowsOnForAnyNonZero) {
  uint8_t v = 2;
  wt_toggle_def t{&v, -1, "#05#off", "", "#01#on!", ""};
  add(&t, wt_toggle);
  show();
  EXPECT_EQ(glyphs(0, 0, 3), "on!");
  EXPECT_EQ(colour(0, 0), 0x01);
  click(24);  // beyond the text
  EXPECT_EQ(v, 2);
  click(23);
  EXPECT_EQ(v, 3);
  scribble(0, 0, 3);
  update();
  EXPECT_EQ(glyphs(0, 0, 3), "on!");
  click(0);
  EXPECT_EQ(v, 2);
  v = 0;
  update();
  EXPECT_EQ(glyphs(0, 0, 3), "off");
}

struct pair_src {
  static inline int32_t a = 0, b = 1;
  static int32_t get_a() { return a; }
  static int32_t get_b() { return b; }
  static void set_a(int32_t i) { calls.push_back("a " + std::to_string(i)); }
};

TEST_F(TextWidgets, CyclePairStepsOnItsSwitchAndSwapsRecordsOnTheName) {
  // Names end in the separator and a two-glyph switch (three cells).
  wt_choice_of<2> first{{2, -1, pair_src::get_a, pair_src::set_a},
                        {{"ab~166~~162~~163~", ""}, {"cd~166~~162~~163~", ""}}};
  wt_choice_of<2> second{{2, -1, pair_src::get_b, nullptr}, {{"xy~166~~160~~161~", ""}, {"zw~166~~160~~161~", ""}}};
  wt_cycle_pair_def p{&first.head, &second.head, 0};
  add(&p, wt_cycle_pair);
  pair_src::a = 0;
  pair_src::b = 1;
  show();
  EXPECT_EQ(glyphs(0, 0, 2), "ab");
  click(16);  // the switch: steps the first record
  click(39);
  EXPECT_EQ(calls, (std::vector<std::string>{"a 1", "a 1"}));
  EXPECT_EQ(p.selector, 0);
  click(40);  // beyond the name
  click(15);  // the name: the second record at once
  EXPECT_EQ(p.selector, 1);
  EXPECT_EQ(glyphs(0, 0, 2), "zw");
  EXPECT_EQ(second.head.current, 1);
  calls.clear();
  click(20);  // the second record has no on_select
  EXPECT_TRUE(calls.empty());
  // A current index outside the list: the click is ignored.
  pair_src::b = 5;
  update();
  click(0);
  EXPECT_EQ(p.selector, 1);
}

}  // namespace
