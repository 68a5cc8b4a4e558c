// The standard frame of the source panels, drawn through a window as a
// panel shows it.
#include "gui/widgets/panel_frame.h"
#include "tests/gui/widgets/widget_fixture.h"

namespace {

using PanelFrame = WidgetTest;

TEST_F(PanelFrame, BlacksOutThePixelsAndClearsTheCellsRightOfItsCell) {
  start(400, 240);
  gui_widgets_register();
  win_.x = 1, win_.y = 2;  // the frame at cell (3, 3): pixel (24, 24)
  wt_custom_def frame = gui_panel_frame();
  add(&frame, wt_custom);
  for (int r = 0; r < gui_cells.rows; r++)
    for (int c = 0; c < gui_cells.cols; c++) gui_cells.chars[cell(c, r)] = 'x', gui_cells.colours[cell(c, r)] = 0x12;
  show();
  update();
  // Pixels: 374 x 187 from (25, 20).
  EXPECT_EQ(px(25, 20), 0u);
  EXPECT_EQ(px(25 + 373, 20 + 186), 0u);
  for (auto [x, y] : {std::pair{24, 20}, {25, 19}, {25 + 374, 20}, {25, 20 + 187}}) EXPECT_NE(px(x, y), 0u) << x << "," << y;
  // Cells: 45 x 22 from (4, 3).
  auto blank = [this](int c, int r) { return gui_cells.chars[cell(c, r)] == 255 && gui_cells.colours[cell(c, r)] == 0; };
  EXPECT_TRUE(blank(4, 3));
  EXPECT_TRUE(blank(4 + 44, 3 + 21));
  for (auto [c, r] : {std::pair{3, 3}, {4, 2}, {4 + 45, 3}, {4, 3 + 22}}) EXPECT_FALSE(blank(c, r)) << c << "," << r;
}

}  // namespace
