// The "YFLASH" panel: its widgets over the template, and the hook that
// shows the thumbnail of the deck in the GUI's first panel slot.
#include <cstring>

#include "gfx/frames.h"
#include "gui/core/cells.h"
#include "gui/core/widget.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/media/swfplay/swfplay_fixture.h"

namespace swf_test {
namespace {

class SwfPanel : public SwfTest {
 protected:
  void SetUp() override {
    SwfTest::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    swfplay_reset();  // the panel goes while the widget types are registered
    SwfTest::TearDown();
    widget_types_reset();
    gui_widget_assets_reset();
  }
  static gui_widget* placed(const gui_window* w, int32_t type, int32_t x, int32_t y) {
    for (gui_widget* n = w->widgets; n; n = n->next)
      if (n->type == type && n->x == x && n->y == y) return n;
    return nullptr;
  }
};

TEST_F(SwfPanel, OneWindowOfTheFrameThumbnailZoomBarAndPanPad) {
  source_call rec;
  src_swfplay(MSG_BUILD_GUI, &rec);
  ASSERT_NE(rec.panel, nullptr);
  EXPECT_EQ(rec.panel2, nullptr);
  EXPECT_EQ(rec.panel->widgets->type, wt_custom);  // the standard frame first
  EXPECT_NE(placed(rec.panel, wt_hook, 0, 0), nullptr);
  EXPECT_NE(placed(rec.panel, wt_picture, 1, 0), nullptr);
  ASSERT_NE(placed(rec.panel, wt_label, 33, 0), nullptr);
  EXPECT_STREQ(static_cast<wt_label_def*>(placed(rec.panel, wt_label, 33, 0)->def)->text, "Z8M");
  ASSERT_NE(placed(rec.panel, wt_bar, 33, 1), nullptr);
  const auto* bar = static_cast<wt_bar_def*>(placed(rec.panel, wt_bar, 33, 1)->def);
  EXPECT_EQ(bar->value, &swfplay.templ.zoom);
  EXPECT_EQ(bar->min * 1000 + bar->max, 100400);
  ASSERT_NE(placed(rec.panel, wt_xy, 12, 0), nullptr);
  auto* pad = static_cast<wt_xy_def*>(placed(rec.panel, wt_xy, 12, 0)->def);
  EXPECT_EQ(pad->x_value, &swfplay.templ.pan_x);
  EXPECT_EQ(pad->y_value, &swfplay.templ.pan_y);
  EXPECT_EQ((std::vector<int32_t>{pad->width, pad->height, pad->x_min, pad->x_max, pad->y_min, pad->y_max}),
            (std::vector<int32_t>{59, 59, -256, 256, -256, 256}));
  // The pad's grey guide lines cross in its middle.
  ASSERT_EQ(pad->pic.width * 100 + pad->pic.height, 5959);
  std::memset(pad->pic.pixels, 0, 59 * 59);
  pad->backdrop(pad);
  for (int32_t r = 0; r < 59; ++r)
    for (int32_t c = 0; c < 59; ++c)
      ASSERT_EQ(pad->pic.pixels[r * 59 + c], (r == 29 || c == 29) ? 128 : 0) << c << "," << r;
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(swfplay.thumbs.pic[d].width * 100 + swfplay.thumbs.pic[d].height, 8060);
    EXPECT_EQ(swfplay.thumbs.done[d], 0);
  }
  // Building again replaces the window and the thumbnails.
  src_swfplay(MSG_BUILD_GUI, &rec);
  EXPECT_NE(rec.panel, nullptr);
}

TEST_F(SwfPanel, TheHookRendersTheShownDeckOnlyWhenItsThumbnailIsStale) {
  load_row("1 a a.swf\n");
  attach(2, "swfplay");
  key(2, 'A');
  flash_fake_advance(2, 9);
  source_call rec;
  src_swfplay(MSG_BUILD_GUI, &rec);
  auto* hook = static_cast<wt_hook_def*>(placed(rec.panel, wt_hook, 0, 0)->def);
  auto* shown = static_cast<wt_picture_def*>(placed(rec.panel, wt_picture, 1, 0)->def);
  EXPECT_EQ(hook->mask, uint32_t(HOOK_UPDATE));
  gui_active = 1, side_deck[0] = 2, side_deck[1] = 1;
  hook->hook(HOOK_UPDATE);
  EXPECT_EQ(shown->pic, &swfplay.thumbs.pic[2]);
  EXPECT_EQ(shown->redraw, gui_redraw_frames);
  const auto* thumb = reinterpret_cast<const uint32_t*>(swfplay.thumbs.pic[2].pixels);
  EXPECT_EQ(thumb[0], flash_fake_pixel(2, 9, H - 1));
  EXPECT_EQ(gfx_frame_spare[0][0], flash_fake_pixel(2, 9, H - 1));  // rendered into the spare frame
  EXPECT_EQ(swfplay.thumbs.done[2], 0);
  EXPECT_EQ(flash_fake_players.draws[2], 1);
  // A deck render refreshed it: the hook only takes the mark away.
  render(2);
  EXPECT_EQ(swfplay.thumbs.done[2], 1);
  flash_fake_advance(2, 1);
  hook->hook(HOOK_UPDATE);
  EXPECT_EQ(flash_fake_players.draws[2], 1);
  EXPECT_EQ(swfplay.thumbs.done[2], 0);
  // A tool deck has no thumbnail.
  side_deck[0] = 4;
  hook->hook(HOOK_UPDATE);
  EXPECT_EQ(shown->pic, nullptr);
}

}  // namespace
}  // namespace swf_test
