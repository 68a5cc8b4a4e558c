/*
 * Tests the markup inside printed text, where ~ gives a glyph by number, # sets the colours and ^
 * switches modes. Text is formatted first, then its codes are carried out while cells are written
 * to the grid, so the tests read characters, colours and flags back from the cells without
 * rendering. Helpers that measure or rewrite marked-up strings are checked too.
 */
#include <string>

#include "gui/core/markup.h"
#include "gui_fixture.h"

using Markup = GuiTest;

namespace {

// The glyphs of row 0 from column 0 until the first blank cell.
std::string row0(int from = 0) {
  std::string s;
  for (int c = from; c < gui_cells.cols && gui_cells.chars[c] != 255; c++) s += char(gui_cells.chars[c]);
  return s;
}

}  // namespace

TEST_F(Markup, PrintsCodesSwitchesAndLiterals) {
  struct row {
    const char* text;
    std::string cells;
    uint8_t colour;
  };
  // Numbers keep their low byte: 300 & 255 is 44, a comma. The colour is that of the row's last
  // cell.
  const row rows[] = {
      {"~169~", std::string(1, char(169)), 0},
      {"~~", "~", 0},
      {"##", "#", 0},
      {"^^", "^", 0},
      {"~12x~", "\x0c", 0},
      {"~abc~", std::string(1, '\0'), 0},
      {"~300~", ",", 0},
      {"~12345678~a", std::string(1, char(12345678 & 255)) + "a", 0},
      {"~123456789~", "\1\1", 0},  // nine digits: glyph 1; the tenth character opens a code
      {"~12", "\1", 0},
      {"#5#ab", "ab", 0},
      {"#3a#x#zz#y", "xy", 0xA0},  // invalid digits: bg from the old fg, fg 0
      {"^Aabc^a1", "ABC1", 0},
      {"^O19", "\1\x09", 0},
      {"^O^A0z", std::string(1, '\0') + "Z", 0},
      {"a^xb", "ab", 0},
  };
  for (const row& r : rows) {
    gui_fill(0, 0, 20, 1);
    gui_markup_print(0, 0, "%s", r.text);
    std::string got;
    // The count comes from the expected text, as it may contain zero bytes; the blank cell after
    // it proves nothing more was printed.
    for (size_t k = 0; k < r.cells.size(); k++) got += char(gui_cells.chars[k]);
    EXPECT_EQ(got, r.cells) << r.text;
    EXPECT_EQ(gui_cells.chars[r.cells.size()], 255) << r.text;
    EXPECT_EQ(gui_cells.colours[r.cells.size() - 1], r.colour) << r.text;
  }
}

TEST_F(Markup, FormatsWithColourAndKeepsDarkenAndCountdownBits) {
  gui_cells.flags[0] = 0x41;
  gui_cells.flags[1] = 0x80;
  gui_markup_print(0, 0, "#20#%04d", 7);
  EXPECT_EQ(row0(), "0007");
  EXPECT_EQ(gui_cells.colours[0], 0x20);
  EXPECT_EQ(gui_cells.flags[0], 0x41);
  EXPECT_EQ(gui_cells.flags[1], 0x00);  // see-through bit replaced
  gui_markup_print(0, 1, "^0^+a^-^1b");
  // ^0 and ^+ together leave 0x82 on the first cell; ^- and ^1 undo both for the second.
  EXPECT_EQ(gui_cells.flags[cell(0, 1)], 0x82);
  EXPECT_EQ(gui_cells.flags[cell(1, 1)], 0x00);
}

TEST_F(Markup, CutsAtTheEdgesOfTheGrid) {
  gui_markup_print(0, 0, "ab^");
  EXPECT_EQ(row0(), "ab");
  gui_markup_print(17, 1, "abcdef");
  EXPECT_EQ(gui_cells.chars[cell(19, 1)], 'c');
  gui_markup_print(-2, 2, "abcd");  // cells left of the grid are skipped
  EXPECT_EQ(gui_cells.chars[cell(0, 2)], 'c');
  EXPECT_EQ(gui_cells.chars[cell(1, 2)], 'd');
  const std::vector<uint8_t> before(gui_cells.chars, gui_cells.chars + gui_cells.count);
  gui_markup_print(0, 12, "x");
  gui_markup_print(0, -1, "x");
  gui_markup_print(20, 0, "x");
  EXPECT_EQ(std::vector<uint8_t>(gui_cells.chars, gui_cells.chars + gui_cells.count), before);
}

TEST_F(Markup, LongTextsAreCutAtTheBuffer) {
  // The grid is wider than the text limit, so the cut after 1023 characters cannot come from the
  // grid's edge.
  start(1280 * 8, 16);  // 1,280 columns
  const std::string text(1500, 'q');
  gui_markup_print(0, 0, "%s", text.c_str());
  EXPECT_EQ(gui_cells.chars[1022], 'q');
  EXPECT_EQ(gui_cells.chars[1023], 255);
}

TEST_F(Markup, PrintfPrintsAPercentFromItsArguments) {
  gui_cell_x = 2;
  gui_cell_y = 1;
  // The text passes through formatting once, as an argument, so its percent sign is printed as it
  // stands.
  gui_printf(1, 0, "%s", "50%");
  EXPECT_EQ(gui_cells.chars[cell(3, 1)], '5');
  EXPECT_EQ(gui_cells.chars[cell(5, 1)], '%');
}

TEST_F(Markup, LengthAndGlyphDigits) {
  // The colour code counts nothing, ~169~ one, ab two and ## one.
  EXPECT_EQ(gui_text_len("#20#~169~ab##"), 4);
  EXPECT_EQ(gui_text_len("^+x"), 3);
  EXPECT_EQ(gui_text_len("~~#1"), 1);
  // The text is rewritten in place, hence an array. Digit 0 becomes byte 10, as a zero byte would
  // end the string; the part between tildes stays as it was.
  char label[] = "a10~12~";
  gui_text_glyph_digits(label);
  EXPECT_EQ(std::string(label), std::string("A\x01\x0a~12~"));
}
