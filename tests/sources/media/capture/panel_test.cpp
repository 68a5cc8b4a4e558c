// The "CAPTURE" panel: the thumbnail of the GUI side's deck, refreshed by
// that deck's renders and rendered by the hook only when stale.
#include <gtest/gtest.h>

#include "core/base/runstate.h"
#include "gui/core/cells.h"
#include "gui/core/widget.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/sources_windows.h"
#include "tests/sources/media/capture/capture_fixture.h"
#include "tests/sources/picture/panel_cells.h"

namespace {

using capture_test::CaptureTest;
using capture_test::rgb32_frame;

class CapturePanel : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    capture_reset();  // frees the panel while the widget types stand
    gui_active = 0;
    gui_side = 0, side_deck[0] = side_deck[1] = 0;
    CaptureTest::TearDown();
    widget_types_reset();
    gui_widget_assets_reset();
  }
  template <class D>
  static D* def_at(const gui_window* w, int32_t type, int32_t x, int32_t y) {
    for (gui_widget* n = w->widgets; n; n = n->next)
      if (n->type == type && n->x == x && n->y == y) return static_cast<D*>(n->def);
    return nullptr;
  }
  static void push_colour(uint32_t c) {
    push(rgb32_frame(160, 120, [c](int32_t, int32_t) { return c; }));
  }
};

TEST_F(CapturePanel, TheHookRendersTheSidesDeckOnlyWhenItsThumbnailIsStale) {
  frame(160, 120);
  device(160, 120);
  load_capture();
  attach(2, "capture");
  source_call rec;
  src_capture(MSG_BUILD_GUI, &rec);
  ASSERT_NE(rec.panel, nullptr);
  auto* hook = def_at<wt_hook_def>(rec.panel, wt_hook, 0, 0);
  auto* shown = def_at<wt_picture_def>(rec.panel, wt_picture, 1, 0);
  ASSERT_NE(hook, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(hook->mask, uint32_t(HOOK_UPDATE));

  gui_active = 1;
  gui_side = 1, side_deck[1] = 2;
  push_colour(0x111111);
  render(2);  // the deck's own render refreshes its thumbnail
  push_colour(0x222222);
  hook->hook(HOOK_UPDATE);
  ASSERT_EQ(shown->pic, &capture.d.thumbs[2]);
  EXPECT_EQ(shown->redraw, gui_redraw_frames);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(shown->pic->pixels);
  EXPECT_EQ(px[0] & src_test::RGB, 0x111111u) << "fresh: no render";
  hook->hook(HOOK_UPDATE);
  EXPECT_EQ(px[0] & src_test::RGB, 0x222222u) << "stale: the deck renders once";
  EXPECT_EQ(px[80 * 60 - 1] & src_test::RGB, 0x222222u);
  EXPECT_EQ(capture.d.fresh[2], 0);

  // Another deck's render leaves the side's thumbnail alone.
  attach(0, "capture");
  push_colour(0x333333);
  render(0);
  EXPECT_EQ(px[0] & src_test::RGB, 0x222222u);
  side_deck[1] = 5;  // a tool deck has no thumbnail
  hook->hook(HOOK_UPDATE);
  EXPECT_EQ(shown->pic, nullptr);
}

// Drawn and updated on a GUI at cell (4, 3), with the side's deck showing
// the source, nothing the panel draws leaves its 46 x 22 cells.
TEST_F(CapturePanel, DrawsInsideItsCells) {
  std::vector<uint8_t> font(GUI_FONT_BYTES);
  for (size_t i = 0; i < font.size(); ++i) font[i] = uint8_t(i / 8);
  items.push_back({"lumenvortex\\gui\\guidev7.fnt", font, PACK_FORM_PACKED});
  open_pack();
  std::vector<uint32_t> pixels;
  src_test::panel_gui_start(pixels);
  frame(160, 120);
  device(160, 120);
  load_capture();
  attach(2, "capture");
  gui_active = 1;
  gui_side = 0, side_deck[0] = 2;
  push_colour(0x445566);
  source_call rec;
  src_capture(MSG_BUILD_GUI, &rec);
  ASSERT_NE(rec.panel, nullptr);
  src_test::expect_panel_inside_cells(rec.panel);
  capture_reset();  // the panel goes while the GUI is still there
  src_test::panel_gui_end();
}

}  // namespace
