// The panel builders of the picture-source frame, over a small fake panel.
#include <gtest/gtest.h>

#include <vector>

#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "sources/picture/frame.h"

namespace {

// Builds panel windows from a two-row layout, a bar and a number field bound to one static state,
// and checks the widget lists, the windows' private copies and the release. The layout's
// definitions are file-level objects shared by both windows and by the tests, so a test that
// changes one has to put it back. The fixture registers the widget types before a test and
// afterwards releases the panel before it resets those types.
struct fake_state {
  int32_t level;
  int32_t pic;
};
fake_state templ;
wt_bar_def level_bar{0, "lvl", 4, 8, 0, 255, &templ.level, -1, "", 0, nullptr, {}, 0};
wt_int_def pic_field{"pic", -4, 0, &templ.pic, -1, "^HELP^", -1};
// No row count goes to the builders, so the closing GUI_PLACEMENT_END entry is what marks the end.
// It adds no widget of its own.
const gui_placement rows[] = {{wt_bar, 1, 2, &level_bar}, {wt_int, 10, 3, &pic_field}, {GUI_PLACEMENT_END, 0, 0, nullptr}};

std::vector<gui_widget*> widgets(const gui_window& w) {
  std::vector<gui_widget*> v;
  for (gui_widget* n = w.widgets; n; n = n->next) v.push_back(n);
  return v;
}

class PanelBuild : public ::testing::Test {
 protected:
  void SetUp() override { gui_widgets_register(); }
  void TearDown() override {
    panel_release(&panel);
    widget_types_reset();
    gui_widget_assets_reset();
  }
  source_panel panel{};
};

TEST_F(PanelBuild, PairIsTwoClonedWindowsOfTheFrameThenTheRows) {
  source_call rec;
  panel_pair_build(&rec, &panel, "FAKE", rows);
  ASSERT_EQ(rec.panel, &panel.win[0]);
  ASSERT_EQ(rec.panel2, &panel.win[1]);
  for (const gui_window& w : panel.win) {
    EXPECT_STREQ(w.title, "FAKE");
    EXPECT_EQ(w.x | w.y | w.w | w.h, 0);
    EXPECT_EQ(w.cloned, 1);
    const std::vector<gui_widget*> n = widgets(w);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0]->type, wt_custom);
    EXPECT_EQ(n[0]->x | n[0]->y, 0);
    const wt_custom_def* frame = static_cast<wt_custom_def*>(n[0]->def);
    EXPECT_EQ(frame->draw_pixels, gui_panel_backdrop);
    EXPECT_EQ(frame->draw_cells, gui_panel_clear);
    EXPECT_EQ(n[1]->def, &level_bar);
    EXPECT_EQ(n[2]->def, &pic_field);
    // Checks both coordinates at once: x 10 and y 3 give 10 * 100 + 3 = 1003.
    EXPECT_EQ(n[2]->x * 100 + n[2]->y, 1003);
    for (gui_widget* k : n) EXPECT_NE(k->copy, nullptr);
  }
  // Each window owns its copies and the bar picture its layout made.
  const std::vector<gui_widget*> a = widgets(panel.win[0]), b = widgets(panel.win[1]);
  const auto* bar_a = static_cast<wt_bar_def*>(a[1]->copy);
  const auto* bar_b = static_cast<wt_bar_def*>(b[1]->copy);
  ASSERT_NE(bar_a->pic.pixels, nullptr);
  EXPECT_NE(bar_a->pic.pixels, bar_b->pic.pixels);
  // A definition changed while the first window is handled stays with it.
  gui_window_load(&panel.win[0]);
  // Load puts a window's copy into the shared definition and store takes it back, so the 7 lands
  // in the first window's copy alone. Loading the second window brings 0 back, and loading the
  // first again brings 7.
  pic_field.max = 7;
  gui_window_store(&panel.win[0]);
  gui_window_load(&panel.win[1]);
  EXPECT_EQ(pic_field.max, 0);
  gui_window_load(&panel.win[0]);
  EXPECT_EQ(pic_field.max, 7);
  // The definition outlives this test, and later builds start from it.
  pic_field.max = 0;
}

TEST_F(PanelBuild, SingleWindowLeavesTheSecondReplyAndClonesOnlyWhenAsked) {
  for (bool clone : {false, true}) {
    source_call rec;
    // A window of the test's own in the second reply tells a field left alone from one set to
    // null.
    gui_window other{};
    rec.panel2 = &other;
    panel_single_build(&rec, &panel, "ONE", rows, clone);
    EXPECT_EQ(rec.panel, &panel.win[0]);
    EXPECT_EQ(rec.panel2, &other);
    EXPECT_EQ(panel.win[0].cloned, int32_t(clone));
    EXPECT_EQ(widgets(panel.win[0]).size(), 3u);
    EXPECT_EQ(panel.win[1].widgets, nullptr);
  }
}

TEST_F(PanelBuild, FrameAloneWithNoRowsAndBuildingAgainKeepsOneSetOfWindows) {
  const gui_placement none[] = {{GUI_PLACEMENT_END, 0, 0, nullptr}};
  source_call rec;
  panel_pair_build(&rec, &panel, "EMPTY", none);
  EXPECT_EQ(widgets(panel.win[0]).size(), 1u);
  // Built again over the rows: the first build's nodes, copies and pictures
  // are freed (the leak check of the sanitizer build sees any left).
  panel_pair_build(&rec, &panel, "FAKE", rows);
  panel_pair_build(&rec, &panel, "FAKE", rows);
  // The three builds made 1, 3 and 3 widgets; a build that appended would leave 7 here.
  EXPECT_EQ(widgets(panel.win[1]).size(), 3u);
  // TearDown releases the same panel again, so a release must also work on one that is already
  // empty.
  panel_release(&panel);
  EXPECT_EQ(panel.win[0].widgets, nullptr);
  EXPECT_EQ(panel.win[0].title, nullptr);
}

}  // namespace
