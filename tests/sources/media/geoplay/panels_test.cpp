// Message 11 of geoplay and vectvid: geoplay's one window over the
// template's fill settings, restart switch and video name; vectvid's window
// of the standard frame alone.
#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/media/geoplay/geoplay_fixture.h"

namespace {

using namespace geoplay_test;

// Sends the build message to both sources and checks the window each leaves in the record: its
// widgets in list order, then the definitions behind them. Geoplay's widgets must point straight
// into its template state, so that an edit in the window is an edit of the template. The widget
// types are registered before each test and reset after it.
class VectorPanels : public Geoplay {
 protected:
  void SetUp() override {
    Geoplay::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    fresh();  // the module resets free their panels while the types are registered
    widget_types_reset();
    gui_widget_assets_reset();
    Geoplay::TearDown();
  }
  // Follows the next links from the head, so an index into the result is a place in the window's
  // own list.
  static std::vector<gui_widget*> widgets_of(const gui_window* w) {
    std::vector<gui_widget*> v;
    for (gui_widget* n = w->widgets; n; n = n->next) v.push_back(n);
    return v;
  }
  static void expect_frame(const gui_widget* n) {
    // Guards the casts below, which hold only for this type. A failure returns from this helper
    // alone; the calling test goes on.
    ASSERT_EQ(n->type, wt_custom);
    // The OR is 0 only when both coordinates are 0.
    EXPECT_EQ(n->x | n->y, 0);
    EXPECT_EQ(static_cast<wt_custom_def*>(n->def)->draw_pixels, gui_panel_backdrop);
    EXPECT_EQ(static_cast<wt_custom_def*>(n->def)->draw_cells, gui_panel_clear);
  }
};

TEST_F(VectorPanels, GeoplayWindowEditsTheTemplate) {
  pack_text("geoplay\\list.txt", "first.vec\nsecond.vec\n");
  open_pack();
  source_call rec = call(src_geoplay, MSG_LOAD);
  call(src_geoplay, MSG_ATTACH);
  // Cleared so that a panel found afterwards can only have been set by the build message.
  rec.panel = rec.panel2 = nullptr;
  src_geoplay(MSG_BUILD_GUI, &rec);
  ASSERT_EQ(rec.panel, &geoplay.panel.win[0]);
  EXPECT_EQ(rec.panel2, nullptr);
  EXPECT_STREQ(rec.panel->title, "GEOPLAY");
  const std::vector<gui_widget*> n = widgets_of(rec.panel);
  ASSERT_EQ(n.size(), 6u);
  expect_frame(n[0]);
  const geoplay_state& t = geoplay.templ;
  struct row {
    int32_t type, x, y;
  } rows[] = {{wt_toggle, 1, 3}, {wt_int, 10, 3}, {wt_int, 20, 3}, {wt_text_line, 1, 1}, {wt_toggle, 1, 5}};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(n[k + 1]->type, rows[k].type) << k;
    EXPECT_EQ(n[k + 1]->x, rows[k].x) << k;
    EXPECT_EQ(n[k + 1]->y, rows[k].y) << k;
  }
  const auto* fill = static_cast<wt_toggle_def*>(n[1]->def);
  // Compares addresses, not values: the toggle has to work on the template's own field, not on a
  // copy.
  EXPECT_EQ(fill->value, &t.fill);
  EXPECT_STREQ(fill->off_text, "fill~166~#05#~160~~161~");
  EXPECT_STREQ(fill->on_text, "fill~166~#01#~162~~163~");
  const auto* period = static_cast<wt_int_def*>(n[2]->def);
  EXPECT_EQ(period->value, &t.fill_period);
  EXPECT_EQ(period->min, 1);
  EXPECT_EQ(period->max, 99);
  EXPECT_STREQ(period->label, " freq");
  const auto* alpha = static_cast<wt_int_def*>(n[3]->def);
  EXPECT_EQ(alpha->value, &t.fill_alpha);
  EXPECT_EQ(alpha->max, 255);
  EXPECT_STREQ(alpha->label, " alfa");
  const auto* name = static_cast<wt_text_line_def*>(n[4]->def);
  uint8_t force = 0;
  EXPECT_STREQ(name->get_text(name->user, &force), "first.vec");
  // The text is asked for anew at each call, so changing the template's video is enough to turn
  // first.vec into second.vec.
  geoplay.templ.video = 1;
  EXPECT_STREQ(name->get_text(name->user, &force), "second.vec");
  const auto* restart = static_cast<wt_toggle_def*>(n[5]->def);
  EXPECT_EQ(restart->value, &t.restart);
  EXPECT_STREQ(restart->on_text, "restart~166~#01#~162~~163~");
}

TEST_F(VectorPanels, VectvidWindowIsTheFrameAlone) {
  // No load or attach comes first: unlike geoplay's test, this one expects the window without
  // either.
  source_call rec;
  src_vectvid(MSG_BUILD_GUI, &rec);
  ASSERT_EQ(rec.panel, &vectvid.panel.win[0]);
  EXPECT_EQ(rec.panel2, nullptr);
  EXPECT_STREQ(rec.panel->title, "VETVID");
  const std::vector<gui_widget*> n = widgets_of(rec.panel);
  ASSERT_EQ(n.size(), 1u);
  expect_frame(n[0]);
  EXPECT_EQ(rec.state_size, sizeof(vectvid_state));
}

}  // namespace
