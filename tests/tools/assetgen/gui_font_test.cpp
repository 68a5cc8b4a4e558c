// The GUI font the generator makes: every glyph code the GUI's texts print
// as a symbol has its own drawing, the label digits cannot be mixed up, and
// the two-cell switches show their state at a glance.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "gfx/text/font.h"
#include "tools/assetgen/assetgen.h"

namespace {

class GuiFont : public ::testing::Test {
 protected:
  // 256 glyphs of 8 bytes make 2048. The accessors below index without a bounds check, and a
  // failed assertion here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(font_.size(), 2048u); }

  // A glyph is 8 consecutive bytes, one for each row, so code 10 starts at byte 80.
  const uint8_t* glyph(int code) const { return font_.data() + code * 8; }
  static const uint8_t* pc_glyph(int code) { return font_records[2].bits + code * 8; }
  // Pixels set in one of two 8 x 8 pictures and not in the other.
  static int differing(const uint8_t* a, const uint8_t* b) {
    int n = 0;
    // XOR leaves a bit set where the two rows disagree. Its operands are promoted to int, and
    // std::popcount takes only unsigned types, hence the cast.
    for (int r = 0; r < 8; ++r) n += std::popcount(unsigned(a[r] ^ b[r]));
    return n;
  }
  int ink(int code) const {
    int n = 0;
    for (int r = 0; r < 8; ++r) n += std::popcount(unsigned(glyph(code)[r]));
    return n;
  }

  // GoogleTest constructs a fresh fixture for each test, so the generator runs again for each and
  // no test sees another's font.
  const std::vector<uint8_t> font_ = assetgen_gui_font();
};

TEST_F(GuiFont, EverySymbolCodeOfTheTextsHasItsOwnDrawing) {
  // The codes the GUI's markup prints ("~n~") and the label digits 1..10.
  struct use {
    int code;
    const char* as;
  };
  const use uses[] = {
      {1, "digit 1"}, {2, "digit 2"}, {3, "digit 3"}, {4, "digit 4"}, {5, "digit 5"},
      {6, "digit 6"}, {7, "digit 7"}, {8, "digit 8"}, {9, "digit 9"}, {10, "digit 0"},
      {14, "music"}, {16, "right arrow"}, {17, "left arrow"}, {24, "up"}, {25, "down"},
      {26, "from span end"}, {29, "to span start"}, {129, "from span start"}, {130, "to span end"},
      {132, "menu lead"}, {133, "button left cap"}, {134, "right cap"}, {135, "reset cap"},
      {136, "mix off left"}, {137, "mix off right"}, {138, "mix on left"}, {139, "mix on right"},
      {140, "fader frame end"}, {141, "invert"}, {142, "ramp 1"}, {143, "ramp 2, drive"},
      {144, "ramp 3, beat light"}, {145, "ramp 4"}, {146, "map corner"}, {147, "heavy bar"},
      {148, "thin bar"}, {150, "fader frame corner"}, {151, "side panel lead"}, {152, "deck lead"},
      {153, "tool lead"}, {154, "mix-mode lead"}, {155, "connector"}, {156, "colour corner"},
      {157, "map connector"}, {158, "map number corner"}, {159, "fx"}, {160, "switch off left"},
      {161, "switch off right"}, {162, "switch on left"}, {163, "switch on right"}, {165, "filler"},
      {166, "separator"}, {167, "frame line"}, {169, "frame left end"}, {170, "frame right end"},
      {174, "text line left end"}, {175, "menu cap"}, {181, "word gap"}, {182, "padding after"},
      {183, "padding before"}, {184, "delay corner"}, {190, "second kind right"}, {196, "title rule"},
      {198, "delay arrow"}, {199, "delay line"}, {200, "option off left"}, {201, "option off right"},
      {203, "field end, text hidden"}, {207, "field empty cell"}, {208, "field left end"},
      {209, "field right end"}, {210, "option on left"}, {211, "option on right"}, {212, "leader end"},
      {213, "learn left"}, {214, "learn middle"}, {215, "learn right"}, {221, "MIDI off"},
      {231, "gamma"}, {241, "generator"}, {250, "tap light"},
  };
  for (const use& u : uses) {
    SCOPED_TRACE(testing::Message() << u.code << " " << u.as);
    EXPECT_GT(ink(u.code), 0);
    // Ink alone would not be enough: a code left with the built-in font's picture has pixels too,
    // but shows the wrong symbol.
    EXPECT_GT(differing(glyph(u.code), pc_glyph(u.code)), 0) << "still the built-in font's drawing";
  }
  // The grid's blank cell is a deliberate blank; the letters and signs are
  // the built-in font's.
  EXPECT_EQ(ink(255), 0);
  EXPECT_EQ(ink(0), 0);
  // These are the printable ASCII codes, which must match the built-in font pixel for pixel.
  for (int c = 32; c <= 126; ++c) EXPECT_EQ(differing(glyph(c), pc_glyph(c)), 0) << c;
}

TEST_F(GuiFont, EachLabelDigitIsClosestToItsOwnDigit) {
  for (int n = 1; n <= 10; ++n) {
    // Label glyphs 1 to 9 stand for their own digit and glyph 10 stands for 0: n = 3 gives '3', n
    // = 10 gives '0' + 0.
    const int own = '0' + n % 10;
    const int d = differing(glyph(n), glyph(own));
    for (int other = '0'; other <= '9'; ++other) {
      if (other == own) continue;
      // The comparison is strict, so a label equally far from two digits fails: it could be read
      // as either.
      EXPECT_LT(d, differing(glyph(n), glyph(other))) << "glyph " << n << " vs " << char(other);
    }
  }
}

TEST_F(GuiFont, SwitchStatesDifferAtAGlance) {
  struct pair {
    int off_left, off_right, on_left, on_right;
  };
  // The third row repeats the second's off halves and left on half but ends in 190, so both right
  // halves that can close the on state are tested.
  for (const pair& p : {pair{160, 161, 162, 163}, pair{136, 137, 138, 139}, pair{136, 137, 138, 190},
                        pair{200, 201, 210, 211}}) {
    SCOPED_TRACE(p.off_left);
    EXPECT_GT(differing(glyph(p.off_left), glyph(p.off_right)), 0);
    EXPECT_GT(differing(glyph(p.on_left), glyph(p.on_right)), 0);
    // The limit of 8 pixels applies to both cells together, so one half may stay the same if the
    // other changes enough: 0 + 8 passes, 3 + 4 fails.
    EXPECT_GE(differing(glyph(p.off_left), glyph(p.on_left)) + differing(glyph(p.off_right), glyph(p.on_right)), 8);
  }
}

}  // namespace
