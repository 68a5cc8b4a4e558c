// Four workers render picblur and render decks while the GUI pass between
// frames runs the two panels' preview hooks over each deck in turn: the
// hooks render a deck into deck 0's work buffer only between frames.
#include "gui/widgets/widgets.h"
#include "gui/windows/sources_windows.h"
#include "mixer/frame.h"
#include "posteffects/kernels/tables.h"
#include "sources/picture/picblur.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

class PanelsAtOnce : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    gui_widgets_register();
    bilinear_weights_init();
  }
  void TearDown() override {
    for (uint32_t*& f : history_frames) f = nullptr;
    SourceTest::TearDown();
    widget_types_reset();
    gui_widget_assets_reset();
    gui_side = 0, side_deck[0] = side_deck[1] = 0;
  }
};

wt_hook_def* hook_of(const gui_window* w) {
  for (gui_widget* n = w->widgets; n; n = n->next)
    if (n->type == wt_hook) return static_cast<wt_hook_def*>(n->def);
  return nullptr;
}

TEST_F(PanelsAtOnce, PreviewHooksBetweenFramesOfFourWorkers) {
  pack_tga("pictures\\main.tga", W, H, true, [](int32_t x, int32_t y) { return place(x, y, 3); });
  pack_text("pictures\\list.txt", "m main.tga\n");
  open_pack();
  load({"picblur", "render"});
  ASSERT_EQ(picblur.count, 1);
  std::vector<uint32_t> history(size_t(W) * H * HISTORY_FRAMES, 0x00405060u);
  for (int k = 0; k < HISTORY_FRAMES; ++k) history_frames[k] = history.data() + size_t(k) * W * H;
  for (int d : {0, 2}) attach(d, "picblur");
  for (int d : {1, 3}) attach(d, "render");
  wt_hook_def* hooks[2];
  for (int k = 0; k < 2; ++k) {
    source_call rec;
    source_rows[row_of(k ? "render" : "picblur")].entry(MSG_BUILD_GUI, &rec);
    ASSERT_NE(rec.panel, nullptr);
    hooks[k] = hook_of(rec.panel);
    ASSERT_NE(hooks[k], nullptr);
  }
  render_at_once(300, [&](int f) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
    gui_side = f & 1;
    side_deck[gui_side] = (f / 2) % 4;
    for (wt_hook_def* h : hooks) h->hook(HOOK_UPDATE);
  });
  EXPECT_NE(at(1, 0, 0), 0u);
}

}  // namespace
