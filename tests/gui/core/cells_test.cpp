/*
 * Tests the character grid that the GUI draws its text through: cells are changed by printing or
 * filling, and a render then turns those with redraws pending into pixels. A change is drawn in
 * two renders and then left alone, so tests overwrite the pixel buffer between renders to see what
 * was really drawn. The fixture's font gives every row of glyph n the bits of n, which lets one
 * byte describe a whole cell. The caret, darkened cells and picture overlays are checked on the
 * same grid.
 */
#include <cstring>

#include "core/startup/clock.h"
#include "gui/core/markup.h"
#include "gui_fixture.h"

using Cells = GuiTest;

TEST_F(Cells, GridIsSizedFromTheGuiAndStartsBlank) {
  EXPECT_EQ(gui_cells.cols, 20);
  EXPECT_EQ(gui_cells.rows, 12);
  EXPECT_EQ(gui_cells.chars[0], 255);
  // Index 239 is the last of 20 * 12 cells; 255 marks a blank one.
  EXPECT_EQ(gui_cells.shown_chars[239], 255);
  EXPECT_EQ(fg_palette[1], 0x00FFA000u);
  EXPECT_EQ(bg_palette[15], 0x00E8E8E8u);
  EXPECT_EQ(gui_redraw_frames, 2);
}

TEST_F(Cells, AChangedCellIsDrawnInExactlyTwoRenders) {
  gui_markup_print(3, 2, "#12#A");  // bg 1, fg 2
  for (int round = 0; round < 3; round++) {
    dirty_merge.clear();
    // Repainting the buffer exposes a render that draws nothing: in the third round the filler
    // colour must still be there.
    std::fill(pixels.begin(), pixels.end(), 0x00123456);
    render();
    if (round < 2) {
      EXPECT_EQ(dirty_merge, (std::vector<rect4>{{24, 16, 8, 8}})) << round;
      EXPECT_TRUE(cell_shows(3, 2, 'A', fg_palette[2], bg_palette[1])) << round;
    } else {
      EXPECT_TRUE(dirty_merge.empty());
      EXPECT_EQ(px(24, 16), 0x00123456u);
    }
  }
  // Same character and colour again: nothing, though the pixels changed.
  gui_markup_print(3, 2, "#12#A");
  render();
  EXPECT_TRUE(dirty_merge.empty());
  EXPECT_EQ(px(25, 17), 0x00123456u);
}

TEST_F(Cells, PaletteChangesAndFillsRedrawNothingWhileFillCharForcesIt) {
  gui_markup_print(0, 0, "AB");
  // Two renders use up the pending redraws of the print, so that later changes are seen on their
  // own.
  render();
  render();
  const std::vector<uint32_t> before = pixels;
  gui_set_fg(0, 0x00010203);
  render();
  EXPECT_EQ(pixels, before);
  // Blanking cells reports the rectangle as dirty but paints nothing, so the old letters stay in
  // the pixels until something else draws over them.
  gui_fill(0, 0, 2, 1);
  render();
  EXPECT_EQ(pixels, before);
  EXPECT_EQ(dirty.back(), (rect4{0, 0, 16, 8}));

  dirty_merge.clear();
  gui_fill_char(0, 0, 1, 1, 0, 0x00);  // character 0 still forces a redraw
  render();
  EXPECT_EQ(dirty_merge, (std::vector<rect4>{{0, 0, 8, 8}}));
  EXPECT_TRUE(cell_shows(0, 0, 0, 0x00010203, bg_palette[0]));
}

// The joining is done by the fixture's recorder, which extends only a rectangle that ends where
// the next begins. One wide rectangle thus shows that cells are reported from left to right.
TEST_F(Cells, RendererMergesARowOfCellsIntoOneRectangle) {
  gui_markup_print(2, 1, "abcd");
  gui_markup_print(0, 3, "x");
  render();
  EXPECT_EQ(dirty_merge, (std::vector<rect4>{{16, 8, 32, 8}, {0, 24, 8, 8}}));
}

TEST_F(Cells, SeeThroughWritesOnlySetBitsAndDarkenedCellsShowTheFrame) {
  gui_markup_print(0, 0, "^0#00#%c", 0x0F);
  render();
  for (int x = 0; x < 8; x++) EXPECT_EQ(px(x, 3), x < 4 ? 0x00123456u : fg_palette[0]) << x;

  // Darkened: (frame >> 2) + 3/4 of the background per channel, then ink.
  std::vector<uint32_t> frame(size_t(12) * 17, 0x00FF8040);
  const int32_t old_w = gfx_frame_width, old_h = gfx_frame_height;
  gfx_frame2 = frame.data();
  gfx_frame_width = 12;
  gfx_frame_height = 16;
  gui_markup_print(0, 1, "^0#40#%c%c", 0x80, 0x80);  // bg 4 = 0xFF0000; second cell beyond the frame
  gui_darken_rect(0, 1, 2, 1);
  gui_darken_rect(5, 5, 1, 1);  // blank cell: flags cleared
  // The value is 0x80 from ^0 with 0x40 and 2 on top.
  EXPECT_EQ(gui_cells.flags[cell(0, 1)], 0xC2);
  EXPECT_EQ(gui_cells.flags[cell(5, 5)], 0);
  render();
  // Red is 63 + 191 = 254, green 32 and blue 16, so the expected colour is 0x00FE2010.
  const uint32_t dark = ((0xFF >> 2) + 0xFF * 3 / 4) << 16 | (0x80 >> 2) << 8 | (0x40 >> 2);
  EXPECT_EQ(px(0, 8), fg_palette[0]);
  EXPECT_EQ(px(1, 8), dark);
  EXPECT_EQ(px(7, 15), dark);
  // Past the frame's width: drawn opaque.
  EXPECT_EQ(px(9, 8), bg_palette[4]);
  // The fixture's teardown clears the frame pointer but not these sizes, so they are put back
  // here.
  gfx_frame_width = old_w;
  gfx_frame_height = old_h;
}

TEST_F(Cells, CaretBlinksOnTheRecordClock) {
  constexpr uint32_t INV = 0x00123456u ^ 0xFFFFFF, WHITE = 0x00FFFFFF;
  gui_caret_move(2, 1);
  gui_caret_on();
  // The caret is x 17..22 of row 15; the blank glyph of the test font is ink.
  struct step {
    int32_t clock;
    int32_t state;
    uint32_t pixel17;
  };
  // The steps fit a period of 500 with the caret on up to 250. At 251 the state turns off but the
  // inverted pixel stays; the render at 400 redraws the cell, whose blank glyph is all white ink.
  // At 500 the caret inverts that white to 0.
  const step steps[] = {
      {100, 1, INV}, {250, 1, INV}, {251, 0, INV}, {400, 0, WHITE}, {500, 1, 0},
  };
  for (const step& s : steps) {
    rec_clock = s.clock;
    render();
    EXPECT_EQ(gui_caret.state, s.state) << s.clock;
    EXPECT_EQ(px(17, 15), s.pixel17) << s.clock;
  }
  EXPECT_EQ(px(22, 15), 0u);
  EXPECT_EQ(px(16, 15), 0x00FFFFFFu);
  EXPECT_EQ(px(23, 15), 0x00FFFFFFu);

  // Moving it while drawn erases the old cell at the next render.
  dirty_merge.clear();
  gui_caret_move(4, 1);
  rec_clock = 510;
  render();
  EXPECT_EQ(dirty_merge.front(), (rect4{16, 8, 8, 8}));
  EXPECT_EQ(px(17, 15), WHITE);
  EXPECT_EQ(px(33, 15), 0x00123456u);  // not before the next period
  rec_clock = 760;
  render();
  rec_clock = 1000;
  render();
  EXPECT_EQ(px(33, 15), 0u);

  // Its cell redrawn while shown hides it until the next period.
  gui_markup_print(4, 1, "x");
  rec_clock = 1100;
  render();
  EXPECT_EQ(px(33, 15), fg_palette[0]);
  EXPECT_EQ(gui_caret.state, 1);
  gui_caret_off();
  EXPECT_EQ(gui_caret.state, 2);
  rec_clock = 0;
}

TEST_F(Cells, GlyphPicturesAreOutlinedOnSixSides) {
  // Glyph 0x80 of the test font: one pixel per row at column 0.
  const picture& p = gui_glyph_pics[0x80];
  ASSERT_NE(p.pixels, nullptr);
  // The picture is 10 x 10: the 8 x 8 glyph sits one pixel in from each edge, leaving room for the
  // outline.
  auto at = [&](int x, int y) { return p.pixels[y * 10 + x]; };
  EXPECT_EQ(at(1, 1), 255);
  // A glyph pixel marks its neighbours above, below, left, right, upper left and lower right. The
  // other two diagonals stay 0, as the next checks show.
  for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {0, 0}, {2, 1}, {1, 9}, {2, 9}}) EXPECT_EQ(at(x, y), 1) << x << "," << y;
  EXPECT_EQ(at(2, 0), 0);
  EXPECT_EQ(at(0, 9), 0);
  EXPECT_EQ(at(3, 4), 0);
}

TEST_F(Cells, MissingOrShortFontGivesBlankGlyphs) {
  {
    log_capture cap;
    start(160, 96, nullptr, false);
    EXPECT_TRUE(cap.has("gui font lumenvortex\\gui\\guidev7.fnt: 0 of 2048 bytes"));
  }
  gui_markup_print(0, 0, "#01#%c", 0xFF);
  render();
  EXPECT_TRUE(cell_shows(0, 0, 0, fg_palette[1], bg_palette[0]));

  // Glyph 12 has only four of its eight rows, so the cells use 11, the last whole one, and 13,
  // which must come out empty. Byte 99 belongs to glyph 99 / 8 = 12.
  const std::vector<uint8_t> shortf = test_font(100);  // glyphs 0..11 and half of 12
  start(160, 96, &shortf);
  gui_markup_print(0, 0, "#01#%c%c", 11, 13);
  render();
  EXPECT_TRUE(cell_shows(0, 0, 11, fg_palette[1], bg_palette[0]));
  EXPECT_TRUE(cell_shows(1, 0, 0, fg_palette[1], bg_palette[0]));
  EXPECT_EQ(gui_font_bits[99], 12);
  EXPECT_EQ(gui_font_bits[100], 0);
}

TEST_F(Cells, RectanglesHalfOutsideTheGridAreCut) {
  // Only columns 18 and 19 of rows 10 and 11 remain, which is the 16 x 16 rectangle at 144, 80.
  // The next call keeps just cell 0, 0.
  gui_fill_char(18, 10, 5, 5, 'Z', 0x01);
  gui_fill_char(-3, -3, 4, 4, 'Y', 0x01);
  gui_invalidate(15, -2, 10, 30);
  gui_darken_rect(-5, 11, 50, 9);
  gui_fill(100, 100, 3, 3);
  EXPECT_EQ(dirty.front(), (rect4{144, 80, 16, 16}));
  EXPECT_EQ(gui_cells.chars[cell(19, 11)], 'Z');
  EXPECT_EQ(gui_cells.chars[cell(0, 0)], 'Y');
  EXPECT_EQ(gui_cells.chars[cell(1, 0)], 255);
  render();
  EXPECT_TRUE(cell_shows(19, 11, 'Z', fg_palette[1], bg_palette[0]));

  // Overlays are cut to the grid as well.
  std::vector<uint32_t> opix(size_t(3 * 8) * (2 * 8), 0x00ABCDEF);
  gui_cell_picture pic{3, 2, opix.data()};
  gui_cell_overlay ov{18, 11, &pic, 0, nullptr};
  gui_cell_overlays = &ov;
  const uint32_t before = px(144, 88);
  gui_overlays_draw();
  EXPECT_EQ(px(144, 88), before);  // no countdown: untouched
  // The overlay is found by its picture. Two draws use up the countdown, and the third must not
  // take it below 0.
  gui_overlay_touch(&pic);
  EXPECT_EQ(ov.countdown, 2);
  gui_overlays_draw();
  gui_overlays_draw();
  gui_overlays_draw();
  EXPECT_EQ(ov.countdown, 0);
  EXPECT_EQ(px(144, 88), 0x00ABCDEFu);
  EXPECT_EQ(px(159, 95), 0x00ABCDEFu);
  // The overlay lives on this test's stack, so the global list must let go of it before returning.
  gui_cell_overlays = nullptr;
}
