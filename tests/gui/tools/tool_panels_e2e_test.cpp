// The clipboard tool chosen in side 0's TOOL window over the built-in
// registry, on a 1920 x 1080 GUI driven by pointer events only: a copy of
// deck 0 and a paste into deck 1 through the tool's panel; the generators
// tool's effect switches over the GUI's effect deck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "gui/tools/tools.h"
#include "posteffects/posteffects.h"
#include "tests/gui/windows/sides_e2e_fixture.h"

namespace {

class ToolPanelsEndToEnd : public SidesEndToEnd {
 protected:
  void SetUp() override {
    SidesEndToEnd::SetUp();
    clipboard_reset();
    open_pack();
    ini_add_line("tool_clipboard");
    ini_add_line("tool_generators");
    load({"black"});
    open_gui();
  }
  void TearDown() override {
    clipboard_reset();
    generators_reset();
    SidesEndToEnd::TearDown();
  }
  void click(int x, int y) {
    pointer(x, y, 1, 1);
    pointer(x, y, 0, 0);
    render();
  }
  // A click inside the tool panel's cell.
  void panel_click(int col, int row) { click(WIN_X + col * 8 + 2, PANEL_Y + row * 8 + 4); }
  // The frame tick's turn at a pending paste.
  static void frame_tick_paste() {
    if (!clipboard_paste_pending) return;
    clipboard_frame();
    clipboard_paste_pending = 0;
  }
  // A pointer move without a button: an input pass, then a render.
  void hover() {
    pointer(2, 2, 0, 0);
    render();
  }
  static bool has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
};

TEST_F(ToolPanelsEndToEnd, CopyAndPasteThroughThePanelRestoreDeckOneFromDeckZero) {
  choose(source_list, "black");  // side 0 shows deck 0
  ASSERT_EQ(deck_slots[0].source, row_of("black"));
  apply(0, "red_level,200");
  sources_select_deck(4);
  render();
  choose(tool_list, "clipboard");
  ASSERT_EQ(deck_slots[4].source, row_of("clipboard"));
  EXPECT_EQ(sources_sides[0].side_panel, source_rows[row_of("clipboard")].panel);
  render();

  panel_click(1, 1);  // "copy"
  ASSERT_EQ(clipboard.clip_has_data, 1);
  frame_tick_paste();
  apply(0, "red_level,10");  // deck 0 moves on after the copy

  panel_click(1, 8);   // deck 1's source choice steps back from src2 to src1
  panel_click(13, 8);  // "src2": paste a source into deck 1
  frame_tick_paste();
  EXPECT_EQ(deck_slots[1].source, -1);  // nothing pasted before "paste"
  panel_click(11, 1);  // "paste"
  EXPECT_EQ(clipboard_paste_pending, 1);
  frame_tick_paste();

  ASSERT_EQ(deck_slots[1].source, row_of("black"));
  EXPECT_TRUE(has(write(1), "red_level,200"));
  EXPECT_TRUE(has(write(0), "red_level,10"));
}

// The effect switches show the effect deck's generators from the input pass
// after a deck change, and a click changes only that deck's chain.
TEST_F(ToolPanelsEndToEnd, EffectSwitchesFollowTheEffectDeck) {
  fx_chain_size = sizeof(posteffect_settings);
  for (void*& c : fx_chain) c = std::calloc(1, fx_chain_size);
  fx_work = &pfx.pfx_template;
  auto chain = [](int d) -> posteffect_settings& { return *static_cast<posteffect_settings*>(fx_chain[d]); };
  chain(0).gen[2].inv = 1;
  gui_fx_deck = 0;
  sources_select_deck(4);
  render();
  choose(tool_list, "generators");
  ASSERT_EQ(deck_slots[4].source, row_of("generators"));
  hover();

  gui_widget* node = nullptr;
  for (gui_widget* n = sources_sides[0].side_panel->widgets; n; n = n->next)
    if (n->type == wt_toggle && n->x == 15 && n->y == 14) node = n;
  ASSERT_NE(node, nullptr);
  auto shown = [node] { return static_cast<wt_toggle_def*>(node->copy ? node->copy : node->def)->shown; };
  EXPECT_EQ(shown(), 1);
  gui_fx_deck = 1;
  hover();
  EXPECT_EQ(shown(), 0);

  panel_click(15, 14);  // GEN 3's "inv" on deck 1's chain
  EXPECT_EQ(chain(1).gen[2].inv, 1);
  EXPECT_EQ(chain(0).gen[2].inv, 1);
  EXPECT_EQ(chain(1).gen[2].neg, 0);
  gui_fx_deck = 0;
  hover();
  panel_click(15, 14);
  EXPECT_EQ(chain(0).gen[2].inv, 0);
  EXPECT_EQ(chain(1).gen[2].inv, 1);
}

}  // namespace
