// The signal-flow diagram of the STRUCTURE page.
#include <cstring>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "mixer/mixer.h"
#include "tests/gui/windows/main_screen_fixture.h"

namespace {

// Drawing a layout stores each box's position in structure_layout, origin included. The tests draw
// first, then look boxes up by kind and compare their coordinates, or sample single pixels next to
// them. Box texts, the layout choice and the page itself are checked through their own functions,
// driven by the global master switches, deck focus, deck slots and mixer modes.
constexpr int SX = 8, SY = 8;  // diagram origin in the tests

class Structure : public MainScreenTest {
 protected:
  void SetUp() override {
    MainScreenTest::SetUp();
    // Blanks what the base fixture left in the picture, so that sampled pixels come from the
    // diagram alone.
    std::fill(pixels.begin(), pixels.end(), 0u);
  }
  void TearDown() override {
    // Both switches are globals that decide the current layout, so they go back to 0 for the next
    // test.
    master_with_fx = master_last = 0;
    MainScreenTest::TearDown();
  }
  // For a kind that the layout lacks this returns entry STRUCTURE_NODES, so the reference is valid
  // but its position is not a box's.
  const structure_node& node(int layout, int kind) const {
    for (const structure_node& n : structure_layout[layout])
      if (n.kind == kind) return n;
    return structure_layout[layout][STRUCTURE_NODES];
  }
};

TEST_F(Structure, LayoutDFeedsTheMasterToFader3AndItsChainBeforeTheOutput) {
  structure_diagram_draw(SX, SY, STRUCTURE_D);
  // Source 4 .. Source 1 from the top, 48 pixels apart; chains level with them.
  for (int k = 0; k < 4; k++) {
    // Kind 3 is at the top with y 8, and kind 0 at the bottom with y 8 + 144 = 152.
    EXPECT_EQ(node(STRUCTURE_D, 3 - k).y, SY + 48 * k);
    EXPECT_EQ(node(STRUCTURE_D, 3 - k).x, SX);
  }
  EXPECT_EQ(node(STRUCTURE_D, 5).y, node(STRUCTURE_D, 1).y);
  // A fader sits halfway between the two boxes that feed it.
  EXPECT_EQ(node(STRUCTURE_D, 8).y, (node(STRUCTURE_D, 5).y + node(STRUCTURE_D, 4).y) / 2);
  const structure_node& f3 = node(STRUCTURE_D, 10);
  EXPECT_EQ(f3.y, (node(STRUCTURE_D, 3).y + node(STRUCTURE_D, 9).y) / 2);
  // Columns are 68 pixels apart: the master chain is in column 6 at x 416, the output in column 7
  // at x 484.
  EXPECT_EQ(node(STRUCTURE_D, 7).x, SX + 68 * 6);
  EXPECT_EQ(node(STRUCTURE_D, 12).x, SX + 68 * 7);
  // The output's feed from the master chain, in its white.
  EXPECT_EQ(px(SX + 68 * 7 - 8, node(STRUCTURE_D, 7).y + 16), 0xFFFFFFu);
  // Fader 1's box outline in orange.
  EXPECT_EQ(px(node(STRUCTURE_D, 8).x + 20, node(STRUCTURE_D, 8).y), rgb_of(255, 128, 0));
}

TEST_F(Structure, TheMasterSwitchesPickTheLayouts) {
  struct row {
    uint8_t fx, last;
    int32_t layout;
    int32_t chain_column;
  };
  // All four switch settings. The master's chain is in column 1 when the master has effects,
  // otherwise in 5 or 6.
  for (const row r : {row{1, 0, STRUCTURE_A, 1}, row{1, 1, STRUCTURE_B, 1}, row{0, 1, STRUCTURE_C, 5}, row{0, 0, STRUCTURE_D, 6}}) {
    master_with_fx = r.fx;
    master_last = r.last;
    EXPECT_EQ(structure_layout_current(), r.layout);
    structure_draw_current();
    // The page draws with its left edge at 48, not SX, so column 5 is at 48 + 340 = 388.
    EXPECT_EQ(node(r.layout, 7).x, 48 + 68 * r.chain_column);
  }
}

TEST_F(Structure, TheFocusMarksTheBoxesThatInputDrives) {
  struct row {
    int32_t focus;
    std::vector<int> marked;
  };
  for (const row& r : {row{6, {9, 11}}, row{1, {1, 5}}, row{5, {8, 11}}, row{4, {}}, row{8, {}}}) {
    // Wiped for each focus, or marks from the previous one would still be found.
    std::fill(pixels.begin(), pixels.end(), 0u);
    deck_focus = r.focus;
    structure_diagram_draw(SX + 8, SY + 8, STRUCTURE_A);
    for (const structure_node& n : structure_layout[STRUCTURE_A]) {
      // A negative kind ends the layout's list of boxes.
      if (n.kind < 0) break;
      const bool want = std::find(r.marked.begin(), r.marked.end(), n.kind) != r.marked.end();
      // A mark is recognised 3 pixels up and left of the box, in the box's own colour. Unmarked
      // boxes must not show it.
      EXPECT_EQ(px(n.x - 3, n.y - 3) == rgb_of(n.red, n.green, n.blue), want) << r.focus << " kind " << n.kind;
    }
  }
}

TEST_F(Structure, BoxTextsNameTheDecksSourcesEffectsAndModes) {
  // The entry only has to be non-null, because a null one ends the table. It must not be called.
  static source_row rows[] = {{reinterpret_cast<source_entry>(1), "noise", "noise", 0, 0, nullptr, nullptr, nullptr, 0},
                              {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0}};
  source_rows = rows;
  deck_slots[0].source = -1;
  deck_slots[1].source = 0;
  std::strcpy(mixer.fader2_mode, "lumakey");
  char text[256];
  structure_text(0, text, sizeof text);
  EXPECT_STREQ(text, "\n<none>");
  structure_text(1, text, sizeof text);
  EXPECT_STREQ(text, "\nNOISE");
  structure_text(9, text, sizeof text);
  EXPECT_STREQ(text, "\nlumakey");
  structure_text(12, text, sizeof text);
  EXPECT_STREQ(text, "");
  structure_title(10, text, sizeof text);
  EXPECT_STREQ(text, "Mix 3");
  // Puts back the global deck and mixer mode, and resets the sources, whose table pointer was set
  // to the rows above.
  deck_slots[1].source = -1;
  mixer.fader2_mode[0] = 0;
  sources_reset();
}

TEST_F(Structure, ThePageDrawsItsRuleAndTheBuilderAddsThreeWidgets) {
  structure_window_create();
  EXPECT_STREQ(structure_window.title, "STRUCTURE");
  int n = 0;
  // Counted before the window is shown, straight from its widget list.
  for (gui_widget* w = structure_window.widgets; w; w = w->next) n++;
  EXPECT_EQ(n, 3);
  gui_window_show(&structure_window);
  // Character 196 is the rule on row 17, and the S at column 36 of the same row interrupts it.
  EXPECT_EQ(gui_cells.chars[cell(5, 17)], 196);
  EXPECT_EQ(gui_cells.chars[cell(36, 17)], 'S');
  EXPECT_EQ(gui_cells.chars[cell(10, 20)], 32);
  EXPECT_EQ(gui_cells.colours[cell(10, 20)], 0x20);
  gui_window_release(&structure_window);
}

}  // namespace
