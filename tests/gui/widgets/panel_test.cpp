// One generator block of a fader window on a full-size GUI: paired bars and
// fields on the generator's two view selectors, a bar and a field on its
// amplitude, the wave text and the scope of its first output, over a
// generator stepped every frame.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/decks/input_state.h"
#include "core/time/gen.h"
#include "gui/core/markup.h"
#include "gui/widgets/widgets.h"
#include "tests/gui/core/gui_fixture.h"

namespace {

// Global because wave_text and the click callback of the wave text are plain functions that cannot
// reach the fixture.
param_gen panel_gen;

const char* wave_text(uintptr_t, uint8_t*) {
  static const char* const names[] = {"#02#sin", "#02#saw", "#02#sqr", "#02#trg"};
  // A wave of 3 or more reads as the last name, which keeps the index inside the table.
  return names[panel_gen.wave < 3 ? panel_gen.wave : 3];
}

class GeneratorPanel : public GuiTest {
 protected:
  static constexpr int PX = 4, PY = 2;  // the window's cell

  void SetUp() override {
    GuiTest::SetUp();
    start(1280, 720);
    gui_widgets_register();
    gen_old = 1;
    gen_reset(&panel_gen);
    panel_gen.sin = 60;
    panel_gen.freq = 20;
    // Columns and rows count from the window's cell. The table ends with SetUp, but the
    // definitions it points to are members and live as long as the window.
    const gui_placement rows[] = {
        {wt_bar_pair, 1, 27, &bars_rl},  {wt_bar, 3, 27, &bar_s},         {wt_bar_pair, 5, 27, &bars_fo},
        {wt_bar, 7, 27, &bar_h},         {wt_label, 9, 27, &title},       {wt_int_pair, 9, 28, &ints_rl},
        {wt_int, 9, 29, &int_s},         {wt_text_line, 13, 29, &wave},   {wt_int_pair, 9, 30, &ints_fo},
        {wt_int, 9, 31, &int_h},         {wt_scope, 17, 27, &scope},      {GUI_PLACEMENT_END, 0, 0, nullptr},
    };
    gui_window_create(&win, "MIXER FADER1", PX, PY, 21, 32);
    gui_window_register(&win);
    gui_window_add_table(&win, rows);
    // Comes before the show because the layout provides the pictures that the bars and the scope
    // draw into.
    gui_window_layout(&win);
    gui_window_show(&win);
  }
  void TearDown() override {
    gui_window_free(&win);
    for (gui_widget* n = win.widgets; n;) {
      // The link is read before its node is freed.
      gui_widget* next = n->next;
      std::free(n);
      n = next;
    }
    std::free(win.title);
    gen_old = 0;
    gui_widget_assets_reset();
    input = input_state{};
    GuiTest::TearDown();
  }

  // Steps the generator, then draws. pointer_at handles input without drawing a frame, so a test
  // can tell what a widget prints at once from what waits for the next frame.
  void frame() {
    gen_step(&panel_gen, 100, 1);
    render();
  }
  // A pointer event at pixel (dx, dy) of the window's cell (col, row).
  void pointer_at(int col, int row, int dx, int dy, bool click, int wheel = 0) {
    // A fresh record keeps the button and wheel of an earlier event out of this one.
    gui_in = gui_input_record{};
    gui_in.x = (PX + col) * 8 + dx;
    gui_in.y = (PY + row) * 8 + dy;
    gui_in.left = gui_in.left_click = click;
    gui_in.wheel = wheel;
    gui_input();
  }
  std::string text(int col, int row, int n) const {
    std::string s;
    for (int k = 0; k < n; k++) s += char(gui_cells.chars[cell(PX + col + k, PY + row)]);
    return s;
  }
  // Pixel (dx, dy) of the window's cell (col, row).
  uint32_t pixel(int col, int row, int dx, int dy) const { return px((PX + col) * 8 + dx, (PY + row) * 8 + dy); }

  // Has to stay above the definitions: members are initialised in the order of declaration, and
  // those below take addresses through g.
  param_gen& g = panel_gen;
  wt_bar_def bar_r{BAR_VERTICAL, "#02#r", 1, 4, 0, 127, &g.rand, -1, "", 0, nullptr, {}, 0};
  wt_bar_def bar_l{BAR_VERTICAL, "#02#l", 1, 4, 0, 127, &g.len, -1, "", 0, nullptr, {}, 0};
  wt_bar_def bar_f{BAR_VERTICAL, "#02#f", 1, 4, 0, 128, &g.freq, -1, "", 0, nullptr, {}, 0};
  wt_bar_def bar_o{BAR_VERTICAL, "#02#o", 1, 4, 0, 127, &g.off, -1, "", 0, nullptr, {}, 0};
  // Shares panel_pick_b with ints_rl, as bars_fo shares panel_pick_a with ints_fo; a switch made
  // in one pair therefore shows in the other.
  wt_bar_pair_def bars_rl{&bar_r, &bar_l, &g.panel_pick_b, -1};
  wt_bar_pair_def bars_fo{&bar_f, &bar_o, &g.panel_pick_a, -1};
  wt_bar_def bar_s{BAR_VERTICAL, "#02#s", 1, 4, 0, 127, &g.sin, -1, "", 0, nullptr, {}, 0};
  wt_bar_def bar_h{BAR_VERTICAL, "#02#h", 1, 4, 0, 127, &g.hold, -1, "", 0, nullptr, {}, 0};
  wt_label_def title{"#04#CF~1~GEN~241~"};
  wt_int_def int_r{"#02#~169~rnd", 0, 127, &g.rand, -1, "", -1};
  wt_int_def int_l{"#02#~169~len", 0, 127, &g.len, -1, "", -1};
  wt_int_def int_f{"#02#~169~frq", 0, 128, &g.freq, -1, "", -1};
  wt_int_def int_o{"#02#~169~off", 0, 127, &g.off, -1, "", -1};
  wt_int_pair_def ints_rl{&int_r, &int_l, &g.panel_pick_b, -1};
  wt_int_pair_def ints_fo{&int_f, &int_o, &g.panel_pick_a, -1};
  // Three digits and one sign fill columns 9 to 12, so the wave text can start at column 13.
  wt_int_def int_s{"#02#~169~", 0, 127, &g.sin, -1, "", -1};
  wt_int_def int_h{"#02#~169~s&h", 0, 127, &g.hold, -1, "", -1};
  wt_text_line_def wave{{}, wave_text, 0, [](uintptr_t) {
                          // Acts on a click alone and wraps from 3 to 0.
                          if (gui_in.left_click) panel_gen.wave = (panel_gen.wave + 1) % 4;
                        },
                        "", 0};
  // Two by five cells: 16 pixel columns, the newest at 15, and 40 rows with zero at row 20 and ten
  // units to a row.
  wt_scope_def scope{2, 5, &g.out_x, &g.nudge, 10, "^HELP^", {}};
  gui_window win{};
};

// Digits take columns 9 to 11 and the sign 12, so column 13 is in the label. The field pair
// reprints during the click, while the bar pair reads the selector at the next frame.
TEST_F(GeneratorPanel, LabelClickFlipsTheSelectorAndBothPairsFollow) {
  frame();
  EXPECT_EQ(text(9, 28, 7), "000\xa9rnd");
  EXPECT_EQ(text(1, 31, 1), "r");
  EXPECT_EQ(pixel(1, 27, 0, 0), 0x404040u);  // rand 0
  pointer_at(13, 28, 3, 3, true);  // the label "rnd"
  EXPECT_EQ(g.panel_pick_b, 1);
  EXPECT_EQ(g.panel_pick_a, 0);
  EXPECT_EQ(text(9, 28, 7), "127\xa9len");
  frame();
  EXPECT_EQ(text(1, 31, 1), "l");
  EXPECT_EQ(pixel(1, 27, 0, 0), 0xffffffu);  // len 127
  EXPECT_EQ(text(5, 31, 1), "f");            // the other selector's pair stays
  EXPECT_EQ(text(9, 30, 7), "020\xa9" "frq");
}

TEST_F(GeneratorPanel, WheelOnTheAmplitudeBarReprintsItsField) {
  frame();
  EXPECT_EQ(text(9, 29, 3), "060");
  // One wheel step on this bar adds 4. It writes g.sin only; the field still shows 060 until its
  // own update.
  pointer_at(3, 28, 4, 4, false, 1);
  EXPECT_EQ(g.sin, 64);
  EXPECT_EQ(text(9, 29, 3), "060");
  frame();
  EXPECT_EQ(text(9, 29, 3), "064");
  pointer_at(13, 29, 2, 2, true);  // the wave text steps the wave
  EXPECT_EQ(g.wave, 1);
  frame();
  EXPECT_EQ(text(13, 29, 3), "saw");
}

TEST_F(GeneratorPanel, ScopeKeepsAHistoryOfTheFirstOutput) {
  // Column c of the scope after a frame: the lit rows.
  auto column = [&](int c) {
    std::string s;
    for (int y = 0; y < 40; y++) s += pixel(17, 27, c, y) == 0xffffffu ? '#' : '.';
    return s;
  };
  std::string last;
  int changes = 0;
  int32_t prev_out = 0;
  for (int f = 0; f < 8; f++) {
    frame();
    const int32_t out = g.out_x;
    // The bar runs from the middle row towards the value: 100 lights rows 10 to 20, -100 rows 20
    // to 30. Larger values stop at row 0 or 39, and anything under ten either way lights row 20
    // alone.
    const int top = out >= 0 ? std::max(20 - out / 10, 0) : 20;
    const int bottom = out >= 0 ? 20 : std::min(20 + -out / 10, 39);
    const std::string now = column(15);
    for (int y = 0; y < 40; y++) ASSERT_EQ(now[y] == '#', y >= top && y <= bottom) << "frame " << f << " row " << y;
    // Each frame shifts the plot one pixel left, so column 14 must repeat what column 15 showed
    // before. The first frame has nothing to compare with.
    if (f) {
      EXPECT_EQ(column(14), last) << "frame " << f;
    }
    changes += f && out != prev_out;
    prev_out = out;
    last = now;
  }
  // Of seven comparisons at least five must differ; a constant output would pass the scrolling
  // check without proving anything.
  EXPECT_GE(changes, 5);
}

}  // namespace
