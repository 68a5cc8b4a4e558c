// The gridconnect panel: one window of the standard frame, the two colour
// pickers, the distance bar and the type number, bound to the template.
#include "tests/sources/3d/gridconnect/gridconnect_fixture.h"
#include "tests/sources/3d/panel_check.h"

namespace {

using namespace gridconnect_test;
using panel_check::widget_row;

using GridconnectPanel = panel_check::with_widgets<GridconnectTest>;

TEST_F(GridconnectPanel, WidgetsAndBindings) {
  source_call rec = build(src_gridconnect);
  EXPECT_EQ(rec.panel, &gridconnect.panel.win[0]);
  EXPECT_EQ(rec.panel2, &engine_panel2);
  panel_check::check_panel(rec.panel, src_gridconnect, rec.default_state, 5,
                           {widget_row{wt_bar, 1, 12, "distance", 0, -1000, 1000},
                            widget_row{wt_int, 1, 10, "type", 0, 0, 1}});
  EXPECT_STREQ(static_cast<wt_int_def*>(panel_check::widget_at(rec.panel, wt_int, 1, 10)->def)->label,
               "#0e#~169~~170~TYPE");
  EXPECT_STREQ(static_cast<wt_bar_def*>(panel_check::widget_at(rec.panel, wt_bar, 1, 12)->def)->label, "dist");
  panel_check::check_colour(rec.panel, 1, 0, src_gridconnect, rec.default_state,
                            {"col_bg_r", "col_bg_g", "col_bg_b"}, {0, 0, 0});
  panel_check::check_colour(rec.panel, 7, 0, src_gridconnect, rec.default_state,
                            {"col_pen_r", "col_pen_g", "col_pen_b"}, {0, 0, 0});
  // Building again releases the window built before.
  src_gridconnect(MSG_BUILD_GUI, &rec);
  EXPECT_EQ(rec.panel, &gridconnect.panel.win[0]);
}

}  // namespace
