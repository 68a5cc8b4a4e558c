// The izocube panel: one window of the standard frame, the count and size
// bars, four bars for each of the six waves, the four colour pickers and the
// drift pad, bound to the template.
#include <string>
#include <vector>

#include "tests/sources/3d/izocube/izocube_fixture.h"
#include "tests/sources/3d/panel_check.h"

namespace {

using namespace izocube_test;
using panel_check::widget_row;

using IzocubePanel = panel_check::with_widgets<IzocubeTest>;

TEST_F(IzocubePanel, WidgetsAndBindings) {
  const source_call rec = build(src_izocube);
  EXPECT_EQ(rec.panel, &izocube.panel.win[0]);
  EXPECT_EQ(rec.panel2, &engine_panel2);
  // Each row gives widget type, column, row, state line, index of the value on that line, and the
  // range's low and high ends.
  std::vector<widget_row> rows = {{wt_bar, 1, 0, "num", 0, 1, 1024},
                                  {wt_bar, 3, 0, "size", 0, 16, 512},
                                  {wt_xy, 27, 12, "mov", 0, -64, 64}};
  struct wave_place {
    const char* line;
    int32_t x, y;
  };
  const wave_place waves[] = {{"sizeA", 5, 0},  {"sizeX", 15, 0}, {"sizeY", 24, 0},
                              {"sizeZ", 33, 0}, {"moveX", 15, 6}, {"moveY", 24, 6}};
  // Indexed by a value's place on its wave line: pr, ml, of, am. The bars start pr at 1, so a
  // period of 0 can come only from a state line.
  const int32_t lo[4] = {1, 0, 0, 0}, hi[4] = {40000, 1000, 512, 1024};
  for (const wave_place& w : waves)
    for (int k = 0; k < 4; ++k) rows.push_back({wt_bar, w.x + 2 * k, w.y, w.line, k, lo[k], hi[k]});
  panel_check::check_panel(rec.panel, src_izocube, rec.default_state, 32, rows);
  const char* labels[4] = {"Pr", "Ml", "Of", "Am"};
  // Labels and bar size are looked up on sizeZ's four bars alone, columns 33 to 39.
  for (int k = 0; k < 4; ++k) {
    const auto* d = static_cast<wt_bar_def*>(panel_check::widget_at(rec.panel, wt_bar, 33 + 2 * k, 0)->def);
    EXPECT_STREQ(d->label, labels[k]);
    EXPECT_TRUE(d->width == 2 && d->height == 4);
  }
  const auto* pad = static_cast<wt_xy_def*>(panel_check::widget_at(rec.panel, wt_xy, 27, 12)->def);
  EXPECT_TRUE(pad->width == 65 && pad->height == 65);
  const int32_t colour_x[4] = {1, 7, 13, 20};
  for (int c = 0; c < 4; ++c) {
    const std::string name = "col" + std::to_string(c + 1);
    // One line carries all three channels, so the name repeats and the indexes 0, 1, 2 tell them
    // apart.
    panel_check::check_colour(rec.panel, colour_x[c], 12, src_izocube, rec.default_state, {name, name, name},
                              {0, 1, 2});
  }
}

}  // namespace
