// Modulation-source selectors: source names, lamps and stored codes.
#include <map>
#include <string>
#include <vector>

#include "core/input/touchpad.h"
#include "posteffects/posteffects.h"
#include "tests/gui/widgets/value_fixture.h"

namespace {

// Drives the modulation-source selectors with clicks and checks that the drawn name, the drawn
// lamp and the stored byte agree. A click on the name steps to the next source, and a click on the
// lamp switches the byte between 0 and the shown source's code. The sources a click can reach
// depend on the globals touchpad.enabled and pfx_gens_all, so tests set them before drawing and
// TearDown puts them back for the next test.
class SourceWidgets : public ValueWidgetTest {
 protected:
  void TearDown() override {
    touchpad_reset();
    pfx.pfx_gens_all = 0;
    ValueWidgetTest::TearDown();
  }
  void click_name() { click(4); }
  void click_lamp() { click(8 * 3 + 8); }
};

// The byte stored for a name is a code, not a table position: gn4 stores 4 but sits at index 3.
const std::map<std::string, uint8_t> codes = {{"gn1", 1},  {"gn2", 2},  {"gn3", 3},  {"gn4", 4},
                                              {"gn5", 5},  {"gn6", 6},  {"tpx", 76}, {"tpy", 77},
                                              {"g12", 12}, {"g34", 34}, {"g56", 56}, {"txy", 75}};

TEST_F(SourceWidgets, NameClicksStepThroughTheSourcesAParameterTakes) {
  struct row {
    int32_t a, b;
    bool touchpad, gens_all;
    std::vector<std::string> names;  // the first shown at draw, then one per click
  };
  const row rows[] = {
      {3, 4, false, false, {"gn3", "gn4", "gn3"}},
      {56, 12, true, false, {"g56", "txy", "g12", "g34", "g56"}},
      {56, 12, false, false, {"g56", "g12", "g34", "g56"}},
      {1, 2, true, false, {"gn1", "gn2", "tpx", "tpy", "gn1"}},
      {1, 2, false, true, {"gn1", "gn2", "gn3", "gn4", "gn5", "gn6", "gn1"}},
      {1, 2, true, true, {"gn1", "gn2", "gn3", "gn4", "gn5", "gn6", "tpx", "tpy", "gn1"}},
      {6, 5, false, false, {"gn6", "gn5", "gn6"}},
      {12, 34, true, false, {"g12", "g34", "g56", "txy", "g12"}},
  };
  uint8_t byte = 0;
  for (const row& r : rows) {
    touchpad.enabled = r.touchpad;
    pfx.pfx_gens_all = r.gens_all;
    wt_gen_link_def d{r.a, r.b, &byte, "", 0, 0, -1, -1};
    gui_widget* n = add(&d, wt_gen_link);
    byte = uint8_t(r.a);
    show();
    for (size_t k = 0; k < r.names.size(); k++) {
      if (k) click_name();
      update();
      EXPECT_EQ(glyphs(0, 0, 3), r.names[k]) << r.a << "," << r.b << " click " << k;
      EXPECT_EQ(byte, codes.at(r.names[k]));
    }
    // Each row adds another widget on the same cell. This one must leave the passes, or it would
    // join the next row's clicks and draws with a definition that has gone out of scope.
    n->enabled = 0;
  }
}

TEST_F(SourceWidgets, LampSwitchesTheModulationAndCellsShowIt) {
  uint8_t byte = 0;
  wt_gen_link_def d{3, 4, &byte, "", 0, 0, -1, -1};
  add(&d, wt_gen_link);
  show();
  update();
  const std::string off = "gn3\xa6\xa0\xa1";
  EXPECT_EQ(glyphs(0, 0, 6), off);
  EXPECT_EQ(colour(0, 0), 0x03);
  EXPECT_EQ(colour(4, 0), 0x05);
  // The lamp covers pixels 32 to 47, so 31 and 48 lie just outside it and leave the byte alone.
  click(8 * 3 + 7);  // between the name and the lamp
  click(8 * 3 + 24);
  EXPECT_EQ(byte, 0);
  click_lamp();
  EXPECT_EQ(byte, 3);
  update();
  EXPECT_EQ(glyphs(0, 0, 6), "gn3\xa6\xa2\xa3");
  EXPECT_EQ(colour(4, 0), 0x01);
  click(8 * 3 + 23);
  EXPECT_EQ(byte, 0);
  click_name();  // while off: the name steps, the byte stays off
  update();
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(glyphs(0, 0, 6), "gn4\xa6\xa0\xa1");
  pointer(4, 3, false);  // no click
  EXPECT_EQ(glyphs(0, 0, 3), "gn4");
  // The index remembers the shown source while the byte is 0.
  EXPECT_EQ(d.index, 3);
}

TEST_F(SourceWidgets, ByteOutsideTheTableKeepsTheIndexUntilAClick) {
  uint8_t byte = 99;
  wt_gen_link_def d{3, 4, &byte, "", 5, 0, -1, -1};
  add(&d, wt_gen_link);
  show();
  update();
  EXPECT_EQ(d.index, 5);
  EXPECT_EQ(glyphs(0, 0, 6), "gn6\xa6\xa2\xa3");
  click_name();
  // gn6 is neither of the two sources 3 and 4, so the step lands on the first of them.
  EXPECT_EQ(byte, 3);
  // An index outside the table reads as the entry it wraps to.
  d.index = 40;
  // 200 matches no entry, so the draw keeps the index. Over the twelve sources 40 wraps to 40 - 36
  // = 4, which is gn5.
  byte = 200;
  update();
  EXPECT_EQ(glyphs(0, 0, 3), "gn5");
  click_lamp();
  EXPECT_EQ(byte, 0);
}

TEST_F(SourceWidgets, TwoChoiceSwitchAlternatesItsLabelsAndTheTouchpadAxes) {
  uint8_t byte = 9;
  wt_switch2_def d{"one", "#04#two", 9, 11, &byte, 0, 0, -1, -1};
  add(&d, wt_switch2);
  for (bool pad : {false, true}) {
    touchpad.enabled = pad;
    // The pass without touchpad ends on "two" with 11, so the byte is set back before the draw
    // that reads it.
    byte = 9;
    show();
    update();
    EXPECT_EQ(glyphs(0, 0, 6), "one\xa6\xa2\xa3");
    const std::vector<std::pair<std::string, uint8_t>> want =
        pad ? std::vector<std::pair<std::string, uint8_t>>{{"two", 11}, {"tpx", 76}, {"tpy", 77}, {"one", 9}}
            : std::vector<std::pair<std::string, uint8_t>>{{"two", 11}, {"one", 9}, {"two", 11}};
    for (const auto& [name, code] : want) {
      click_name();
      update();
      EXPECT_EQ(glyphs(0, 0, 3), name) << pad;
      EXPECT_EQ(byte, code);
    }
  }
  click_lamp();
  EXPECT_EQ(byte, 0);
  show();  // a draw reads the byte: off shows the first label
  update();
  EXPECT_EQ(glyphs(0, 0, 6), "one\xa6\xa0\xa1");
  byte = 77;
  show();
  update();
  EXPECT_EQ(glyphs(0, 0, 6), "tpy\xa6\xa2\xa3");
}

}  // namespace
