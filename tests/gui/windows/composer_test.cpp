// The shrink-fade transition and the full-frame composer with its pointer.
#include <algorithm>

#include "core/base/runstate.h"
#include "posteffects/kernels/tables.h"
#include "tests/gui/windows/main_screen_fixture.h"

namespace {

using Composer = MainScreenTest;

// The smallest rectangle holding every non-black pixel: x1, y1, x2, y2.
std::array<int, 4> lit_box(const std::vector<uint32_t>& p, int w, int h) {
  // The corners start inverted, so the first lit pixel replaces all four; an all-black frame
  // returns {w, h, -1, -1}. The top byte of a pixel is masked off and cannot light it.
  std::array<int, 4> b{w, h, -1, -1};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (p[size_t(y) * w + x] & 0xFFFFFF) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
  return b;
}

TEST_F(Composer, TheShrinkFadeCentresTheGuiOnBlackAtItsStepSize) {
  bilinear_weights_init();
  std::vector<uint32_t> gui(size_t(MS_W) * MS_H);
  struct row {
    int step, x1, y1, x2, y2;
  };
  // Each side is (64 - step) / 64 of the GUI's: step 32 gives 512 x 384 with its corner at (256,
  // 192), step 63 gives 16 x 12 at (504, 378). Both are centred on (512, 384).
  const row rows[] = {{32, 256, 192, 767, 575}, {63, 504, 378, 519, 389}};
  const row* r = rows;
  // The steps run in order from 0 because the fade keeps its buffers in gui_comp between calls.
  // The frame is refilled with white each time, so a step never works on the previous result.
  for (int step = 0; step <= 63; step++) {
    std::fill(gui.begin(), gui.end(), 0xFFFFFFu);
    gui_shrink_fade(gui.data(), MS_W * 4, uint8_t(step));
    if (step != r->step) continue;
    const auto b = lit_box(gui, MS_W, MS_H);
    // The lit box only has to lie inside the expected one; the exact size is checked through
    // scaled_w and scaled_h.
    EXPECT_GE(b[0], r->x1) << step;
    EXPECT_GE(b[1], r->y1) << step;
    EXPECT_LE(b[2], r->x2) << step;
    EXPECT_LE(b[3], r->y2) << step;
    EXPECT_EQ(gui_comp.scaled_w, r->x2 - r->x1 + 1);
    EXPECT_EQ(gui_comp.scaled_h, r->y2 - r->y1 + 1);
    if (step == 32) {
      EXPECT_GT(gui[size_t(384) * MS_W + 512] & 0xFF, 0x40u);  // fading, not gone
    }
    r++;
  }
  // Step 63 is the last, and after it the fade holds no buffers.
  EXPECT_EQ(gui_comp.saved, nullptr);
  EXPECT_EQ(gui_comp.scaled, nullptr);
}

TEST_F(Composer, AShrinkFadeStartedAgainBeforeItsLastStepReleasesTheFirstRunsBuffers) {
  // The leak check at exit fails this test if the first run's buffers leak.
  std::vector<uint32_t> gui(size_t(MS_W) * MS_H, 0x808080);
  gui_pixels = pixels.data();
  // The second 0 arrives while the run that stopped at step 2 still holds its buffers.
  for (int step : {0, 1, 2, 0, 1}) gui_shrink_fade_layer(uint8_t(step), gui.data());
  EXPECT_EQ(gui_pixels, pixels.data());  // the layer is put back after each step
  // Step 63 ends the second run, so the work buffer must be gone as well.
  gui_shrink_fade(gui.data(), MS_W * 4, 63);
  EXPECT_EQ(gui_comp.work, nullptr);
}

// Two flip buffers of the GUI's exact size, so a write past an edge is an
// AddressSanitizer report.
class Compose : public MainScreenTest {
 protected:
  void SetUp() override {
    MainScreenTest::SetUp();
    gui_dirty_on = 0;
    // A fill that is neither black nor wallpaper shows whether compose() touched a pixel.
    a.assign(size_t(MS_W) * MS_H, 0x00ABCDEF);
    b = a;
  }
  void TearDown() override {
    // Tests here change these globals, so they go back to 0 before the next test.
    engine_state = 0;
    menu_open = structure_open = 0;
    MainScreenTest::TearDown();
  }
  void compose(std::vector<uint32_t>& f) { gui_frame_compose(f.data(), 0, MS_W * 4); }
  // Lays the first two (clearing) calls on both buffers.
  void settle() {
    // Takes clear_countdown from 2 to 0, so the next compose() goes on to the pointer.
    compose(a);
    compose(b);
  }
  static uint32_t at(const std::vector<uint32_t>& f, int x, int y) { return f[size_t(y) * MS_W + x]; }
  std::vector<uint32_t> a, b;
};

TEST_F(Compose, TheFirstTwoCallsClearTheFrameOrLayTheWallpaper) {
  compose(a);
  EXPECT_EQ(at(a, 900, 700), 0u);
  EXPECT_EQ(gui_ptr.slots[0].x, -1);  // stopped before the pointer
  std::vector<uint32_t> paper(size_t(MS_W) * MS_H, 0x224466);
  gui_comp.wallpaper = paper.data();
  compose(b);
  EXPECT_EQ(at(b, 900, 700), 0x224466u);
  EXPECT_EQ(gui_comp.clear_countdown, 0);
  // With the countdown at 0 this call reaches the pointer, and slot 0 records its position in
  // place of -1.
  compose(a);
  EXPECT_EQ(gui_ptr.slots[0].x, gui_pointer_x);

  // With dirty rectangles the clearing call goes on and reports the GUI.
  gui_composer_reset();
  gui_dirty_on = 1;
  // Emptied so that the checks see only what this one call reports.
  dirty.clear();
  chain_calls.clear();
  compose(a);
  ASSERT_FALSE(dirty.empty());
  EXPECT_EQ(dirty.front(), (rect4{0, 0, MS_W, MS_H}));
  EXPECT_EQ(chain_calls, (std::vector<std::string>{"get0", "put0"}));
}

TEST_F(Compose, ThePointerBackgroundComesBackOutsideThePreviewOnly) {
  struct row {
    int x1, y1, x2, y2;
    bool restored;
  };
  // The preview covers columns 0 to 639 and rows 0 to 479. The first arrow starts outside it, the
  // second inside, and the third lies across its corner: (632, 475) is inside, (641, 485) outside.
  for (const row r : {row{800, 600, 900, 650, true}, row{100, 100, 300, 200, false}, row{630, 470, 200, 200, true}}) {
    gui_composer_reset();
    gui_pointer_reset();
    settle();
    // Taken before any pointer is drawn, since the two settling calls stop short of it.
    const std::vector<uint32_t> before = a;
    gui_pointer_set(r.x1, r.y1);
    compose(a);  // slot 0
    EXPECT_EQ(at(a, r.x1 + 2, r.y1 + 5), 0xFFFFFFu);  // inside the arrow
    // Composing the other buffer in between means the next compose(a) has to find slot 0 again to
    // restore the right background.
    compose(b);  // slot 1
    gui_pointer_set(r.x2, r.y2);
    compose(a);
    EXPECT_EQ(at(a, r.x2 + 2, r.y2 + 5), 0xFFFFFFu);
    // Restored only where the old arrow lay outside the preview.
    const int inside_px = r.x1 + 2 < 640 && r.y1 + 5 < 480;
    if (r.restored && !inside_px) {
      EXPECT_EQ(at(a, r.x1 + 2, r.y1 + 5), at(before, r.x1 + 2, r.y1 + 5)) << r.x1;
    }
    if (!r.restored) {
      EXPECT_EQ(at(a, r.x1 + 2, r.y1 + 5), 0xFFFFFFu) << r.x1;
    }
    // The corner row skips the check at (632, 475), so its outside part is checked at (641, 485)
    // instead.
    if (r.x1 == 630) {
      EXPECT_EQ(at(a, r.x1 + 11, r.y1 + 15), at(before, r.x1 + 11, r.y1 + 15));
    }
  }
}

TEST_F(Compose, WithDirtyRectanglesThePointerIsNeitherSavedNorRestored) {
  settle();
  gui_dirty_on = 1;
  gui_pointer_set(800, 600);
  // Offset (2, 5) falls inside an arrow at (800, 600), so a pointer drawn into the frame would
  // change this pixel.
  const uint32_t under = at(a, 802, 605);
  compose(a);
  compose(b);
  compose(a);
  EXPECT_EQ(at(a, 802, 605), under);
  for (const gui_pointer_slot& s : gui_ptr.slots) EXPECT_EQ(s.x, -1);
}

TEST_F(Compose, APointerAtEachGuiEdgeRestoresExactlyWhatItSaved) {
  // These positions push the arrow over the right edge, the bottom edge or both, so saving and
  // restoring must clip alike.
  for (const auto& [x, y] : {std::pair{MS_W - 1, 700}, {MS_W - 5, MS_H - 1}, {900, MS_H - 3}, {0, MS_H - 1}, {MS_W - 1, 0}}) {
    std::vector<uint32_t> f(size_t(MS_W) * MS_H);
    // Neighbouring pixels differ, so a restore shifted by a pixel or a row shows up.
    for (size_t i = 0; i < f.size(); i++) f[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    const std::vector<uint32_t> before = f;
    gui_pointer_set(x, y);
    gui_pointer_draw(f.data(), MS_W * 4, 2);
    // Without a visible arrow the comparison after the restore would prove nothing.
    EXPECT_NE(f, before);
    gui_pointer_restore(f.data(), MS_W * 4, 2);
    EXPECT_EQ(f, before) << x << "," << y;
  }
}

TEST_F(Compose, FlipBuffersTakeTheirOwnSlotsAndOneBufferAlternatesAPair) {
  settle();
  std::vector<uint32_t> c = a, d = a, e = a;
  for (auto* f : {&a, &b, &c, &d, &e}) compose(*f);
  EXPECT_EQ(gui_ptr.slot, 3);  // a fifth buffer shares the last entry
  // A buffer seen before gets its own slot back, here 1.
  compose(b);
  EXPECT_EQ(gui_ptr.slot, 1);
  // The same buffer twice running flips to the other slot of the pair, 1 to 0.
  compose(b);
  EXPECT_EQ(gui_ptr.slot, 0);
}

TEST_F(Compose, OpenPagesDarkenTheMenuRectangleAndStructureDrawsItsDiagram) {
  settle();
  gui_fill_char(0, 0, 128, 96, 'A', 0x07);
  structure_open = 1;
  compose(a);
  // The darkened rectangle is 80 x 60 cells, 640 x 480 pixels: (79, 59) is its last cell and
  // column 80 the first outside.
  EXPECT_EQ(gui_cells.flags[cell(10, 10)] & 0xC0, 0xC0);
  EXPECT_EQ(gui_cells.flags[cell(79, 59)] & 0xC0, 0xC0);
  EXPECT_EQ(gui_cells.flags[cell(80, 10)] & 0xC0, 0);
  // Source 4's white box at (48, 160), over the rendered cells.
  EXPECT_EQ(at(a, 60, 160), 0xFFFFFFu);
  EXPECT_EQ(at(a, 48, 170), 0xFFFFFFu);
}

TEST_F(Compose, NothingIsDrawnWhileTheEngineQuits) {
  engine_state = 2;
  compose(a);
  // The fill from SetUp is still there, and the countdown has not moved from 2.
  EXPECT_EQ(at(a, 10, 10), 0x00ABCDEFu);
  EXPECT_EQ(gui_comp.clear_countdown, 2);
}

TEST_F(Compose, AFullRedrawClearsTheCellsAndCountsDown) {
  settle();
  gui_fill_char(0, 0, 128, 96, 'A', 0x07);
  gui_repaint_frames = 2;
  compose(a);
  // One compose() uses up both pending redraws.
  EXPECT_EQ(gui_repaint_frames, 0);
  EXPECT_NE(gui_cells.chars[cell(5, 5)], 'A');
}

}  // namespace
