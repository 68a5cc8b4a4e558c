// The model viewer's panel: one window of 86 widgets over the template,
// and its buttons.
#include <set>
#include <utility>

#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "sources/3d/colours.h"
#include "tests/sources/3d/view3d_fixture.h"

namespace {

using namespace view3d_test;

// Each test builds the panel through the source's MSG_BUILD_GUI message, then walks the window's
// linked widget list or calls a button's handler directly. The widgets edit view3d.templ, not the
// state of the attached deck.
class View3dPanel : public View3dTest {
 protected:
  void SetUp() override {
    View3dTest::SetUp();
    gui_widgets_register();
  }
  // The base class goes first so that the window is freed while its widget types are still
  // registered.
  void TearDown() override {
    View3dTest::TearDown();  // the reset frees the window
    widget_types_reset();
    gui_widget_assets_reset();
  }
  source_call build() {
    pack_mesh("a.3d", tetrahedron());
    pack_mesh("b.3d", grid());
    pack_list("a.3d\nb.3d\n");
    ready();
    source_call rec;
    // A marker address put in before the call: if the source replied with a second window, it
    // would be overwritten.
    rec.panel2 = reinterpret_cast<gui_window*>(&sentinel_);
    src_qd_3d(MSG_BUILD_GUI, &rec);
    return rec;
  }
  // nth counts from 0 in list order and drops only at buttons, because the type test comes first.
  // With too few buttons the result is null, which the callers do not check for.
  static gui_widget* button(const gui_window* w, int nth) {
    for (gui_widget* n = w->widgets; n; n = n->next)
      if (n->type == wt_button && nth-- == 0) return n;
    return nullptr;
  }
  int sentinel_ = 0;
};

TEST_F(View3dPanel, OneWindowOfTheFrameAndEightyFiveWidgetsInsideThePanelAndTheTemplate) {
  const source_call rec = build();
  ASSERT_EQ(rec.panel, &view3d.panel.win[0]);
  EXPECT_EQ(rec.panel2, reinterpret_cast<gui_window*>(&sentinel_));  // one window: the second reply is left
  const uint8_t* templ = reinterpret_cast<const uint8_t*>(&view3d.templ);
  int count = 0;
  // The frame, first in the list, is left out of this set, so a widget may share its cell but no
  // two other widgets may share one.
  std::set<std::pair<int32_t, int32_t>> cells;
  std::vector<int32_t> maxima;
  for (const gui_widget* n = rec.panel->widgets; n; n = n->next, ++count) {
    EXPECT_TRUE(n->x >= 0 && n->x <= 45 && n->y >= 0 && n->y <= 21) << n->x << "," << n->y;
    if (count == 0) {
      ASSERT_EQ(n->type, wt_custom);
      EXPECT_EQ(static_cast<wt_custom_def*>(n->def)->draw_cells, gui_panel_clear);
      continue;
    }
    EXPECT_TRUE(cells.insert({n->x, n->y}).second) << "two widgets at " << n->x << "," << n->y;
    // Bars and integers edit four bytes and toggles one. Widgets of other types leave field null
    // and skip the bounds check, which needs the whole value, not just its first byte, to lie
    // inside the template.
    const void* field = nullptr;
    size_t size = 4;
    if (n->type == wt_bar) field = static_cast<wt_bar_def*>(n->def)->value;
    if (n->type == wt_int) {
      field = static_cast<wt_int_def*>(n->def)->value;
      maxima.push_back(static_cast<wt_int_def*>(n->def)->max);
    }
    if (n->type == wt_toggle) field = static_cast<wt_toggle_def*>(n->def)->value, size = 1;
    if (!field) continue;
    const uint8_t* f = static_cast<const uint8_t*>(field);
    EXPECT_TRUE(f >= templ && f + size <= templ + sizeof(view3d_state)) << n->x << "," << n->y;
  }
  EXPECT_EQ(count, 86);
  // Model numbers up to the last model, textures up to the last texture
  // (none here), for both models.
  EXPECT_EQ(maxima, (std::vector<int32_t>{1, -1, 1, -1}));
}

TEST_F(View3dPanel, ColCopiesTheFiveBandsAndRStopsOneModelsSpin) {
  const source_call rec = build();
  // The third component runs from 256 to 260 to show the narrowing to a byte: 258 is stored as 2.
  for (int k = 0; k < 5; ++k) colour_bands[k][0] = k, colour_bands[k][1] = 10 + k, colour_bands[k][2] = 256 + k;
  static_cast<wt_button_def*>(button(rec.panel, 0)->def)->on_click();
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(view3d.templ.colour[k][0], k);
    EXPECT_EQ(view3d.templ.colour[k][1], 10 + k);
    EXPECT_EQ(view3d.templ.colour[k][2], k);  // the low byte
  }
  // Seven in every field makes a partial reset visible: the untouched model still sums to 21, and
  // rot_xs, which is no spin rate, must keep its 7.
  for (view3d_model& m : view3d.templ.obj) m.rot_xadd = m.rot_yadd = m.rot_zadd = m.rot_xs = 7;
  static_cast<wt_button_def*>(button(rec.panel, 2)->def)->on_click();  // the second model's
  // References, so the checks after the last click read the template's new values.
  const view3d_model& a = view3d.templ.obj[0];
  const view3d_model& b = view3d.templ.obj[1];
  EXPECT_EQ(a.rot_xadd + a.rot_yadd + a.rot_zadd, 21);
  EXPECT_EQ(b.rot_xadd | b.rot_yadd | b.rot_zadd, 0);
  EXPECT_EQ(b.rot_xs, 7);
  static_cast<wt_button_def*>(button(rec.panel, 1)->def)->on_click();
  EXPECT_EQ(a.rot_xadd | a.rot_yadd | a.rot_zadd, 0);
}

}  // namespace
