/*
 * Tests drawing straight into the GUI's pixel buffer: lines, rectangles, picture blits and tiled
 * patterns. Each call is judged twice, by the pixels it leaves and by the rectangles it reports to
 * the fixture's dirty list. Much of the work lies in the edges, since some calls are cut to the
 * visible part while others are refused whole. Tests that need source pictures call pictures()
 * first, and teardown frees whatever was allocated.
 */
#include "core/base/alloc.h"
#include "gui_fixture.h"

namespace {

constexpr uint8_t RED[3] = {255, 0, 0};
constexpr uint32_t BG = 0x00123456;

}  // namespace

class Draw : public GuiTest {
 protected:
  // Only pictures that were really allocated are freed, and that happens before the base class
  // resets the core services.
  void TearDown() override {
    for (picture* p : {&p32, &p8})
      if (p->pixels) free_loaded(p);
    GuiTest::TearDown();
  }
  // A 20 x 4 32-bit picture whose pixel is its column; an 8-bit one of 4 x 1.
  void pictures() {
    ASSERT_TRUE(gfx_picture_alloc32(&p32, 20, 4));
    uint32_t* q = reinterpret_cast<uint32_t*>(p32.pixels);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 20; x++) q[y * 20 + x] = uint32_t(x + 1);
    ASSERT_TRUE(gfx_picture_alloc8(&p8, 4, 1));
    p8.pixels[0] = 0, p8.pixels[1] = 255, p8.pixels[2] = 128, p8.pixels[3] = 1;
  }
  picture p32{}, p8{};
};

TEST_F(Draw, LinesRunAlongTheLongerAxisAndReportTheirBox) {
  gui_line(0, 10, 10, 0, RED);
  // Both end points are drawn, so a line from 0 to 10 covers 11 pixels.
  EXPECT_EQ(dirty, (std::vector<rect4>{{0, 0, 11, 11}}));
  for (int y = 0; y <= 10; y++) EXPECT_EQ(px(10 - y, y), 0x00FF0000u) << y;
  dirty.clear();
  gui_line_dotted(0, 20, 10, 20, 4, RED);
  for (int x = 0; x <= 10; x++) EXPECT_EQ(px(x, 20) == 0x00FF0000u, x % 4 == 0) << x;
  EXPECT_EQ(dirty, (std::vector<rect4>{{0, 20, 11, 1}}));
  dirty.clear();
  gui_rect(30, 30, 5, 3, RED);
  // The sides come as top, right, bottom, left, and share their corners. The right side is at 30 +
  // 5 - 1 = 34.
  EXPECT_EQ(dirty, (std::vector<rect4>{{30, 30, 5, 1}, {34, 30, 1, 3}, {30, 32, 5, 1}, {30, 30, 1, 3}}));
  EXPECT_EQ(px(31, 31), BG);
  // Outside the GUI: cut, no stray writes.
  dirty.clear();
  gui_line(-50, 5, 500, 5, RED);
  gui_rect_dotted(150, 90, 40, 40, 2, RED);
  EXPECT_EQ(dirty.front(), (rect4{0, 5, 160, 1}));
  EXPECT_EQ(px(159, 5), 0x00FF0000u);
}

// A rectangle is refused as a whole, not cut, when it starts left of the buffer or when its start
// plus its size reaches the buffer's width or height. So 1024 columns of 1024 draw nothing, while
// 1023 are accepted and column 1023 stays untouched.
TEST_F(Draw, FillRectKeepsOffTheLastColumnAndRow) {
  start(1024, 32);
  gui_fill_rect(0, 0, 1024, 10, RED);
  EXPECT_EQ(px(0, 0), BG);
  gui_fill_rect(0, 0, 1023, 10, RED);
  EXPECT_EQ(px(1022, 9), 0x00FF0000u);
  EXPECT_EQ(px(1023, 9), BG);
  EXPECT_EQ(dirty, (std::vector<rect4>{{0, 0, 1023, 10}}));
  gui_fill_rect(-1, 0, 5, 5, RED);
  gui_fill_rect(0, 0, 5, 32, RED);
  EXPECT_EQ(dirty.size(), 1u);
}

TEST_F(Draw, BlitsClipToTheClipRectangleAndThePicture) {
  pictures();
  // A size of -1 takes the picture's own. Starting at -5 skips five source columns, so pixel 0
  // holds value 6 and 15 columns remain.
  gui_blit(-5, 0, -1, -1, &p32, 0, 0);
  EXPECT_EQ(px(0, 0), 6u);
  EXPECT_EQ(px(14, 3), 20u);
  EXPECT_EQ(px(15, 0), BG);
  EXPECT_EQ(dirty.back(), (rect4{0, 0, 15, 4}));
  // The clip corners are inclusive. The blit from 90 loses its first ten columns, so column 100
  // shows source column 10, which holds 11.
  gui_clip = {100, 0, 159, 95};
  gui_blit(90, 10, -1, -1, &p32, 0, 0);
  EXPECT_EQ(px(99, 10), BG);
  EXPECT_EQ(px(100, 10), 11u);
  EXPECT_EQ(px(109, 13), 20u);
  gui_blit(150, 20, 20, 4, &p32, 0, 0);  // right edge
  EXPECT_EQ(px(159, 20), 10u);
  EXPECT_EQ(dirty.back(), (rect4{150, 20, 10, 4}));
  // A source start outside the picture, on either side, or a target below the buffer draws nothing
  // and reports nothing.
  const size_t n = dirty.size();
  gui_blit(150, 20, 5, 5, &p32, 25, 0);  // past the picture
  gui_blit(150, 20, 5, 5, &p32, -3, 0);
  gui_blit(0, 200, -1, -1, &p32, 0, 0);
  EXPECT_EQ(dirty.size(), n);
  log_capture cap;
  gui_blit8(0, 0, -1, -1, nullptr, 0, 0, 0, 255, RED);
  EXPECT_TRUE(cap.has("NULLPIC"));
}

TEST_F(Draw, KeyedAndEightBitBlitRules) {
  pictures();
  uint32_t* q = reinterpret_cast<uint32_t*>(p32.pixels);
  // The key matches only with a top byte of 0xFF: the first pixel is skipped, while the second,
  // with top byte 0, is drawn as black.
  q[0] = 0xFF000000;
  q[1] = 0x00000000;
  gui_blit_keyed(0, 0, 2, 1, &p32, 0, 0, 0x000000);
  EXPECT_EQ(px(0, 0), BG);
  EXPECT_EQ(px(1, 0), 0u);

  struct row {
    const char* name;
    // These lambdas capture nothing, which is what lets them convert to a plain function pointer.
    void (*draw)(picture*);
    uint32_t want[4];  // BG: skipped
  };
  const row rows[] = {
      {"blit8", [](picture* p) { gui_blit8(0, 1, -1, -1, p, 0, 0, 0, 255, RED); },
       {BG, 0x00FF0000, 0x00808080, 0x00010101}},
      {"tint", [](picture* p) {
         // Each channel is level * colour / 255, cut down: level 128 gives 128 for red and 64 for
         // green, and level 1 gives 1 and 0.
         static constexpr uint8_t ORANGE[3] = {255, 128, 0};
         gui_blit8_tint(0, 1, -1, -1, p, 0, 0, ORANGE);
       },
       {0, 0x00FF8000, 0x00804000, 0x00010000}},
      {"grey", [](picture* p) { gui_blit8_grey(0, 1, -1, -1, p, 0, 0); }, {0, 0x00FFFFFF, 0x00808080, 0x00010101}},
      {"keyed", [](picture* p) { gui_blit8_keyed(0, 1, -1, -1, p, 0, 0, 128); },
       {0, 0x00FFFFFF, BG, 0x00010101}},
  };
  for (const row& r : rows) {
    for (int x = 0; x < 4; x++) pixels[size_t(gui_width) + x] = BG;
    r.draw(&p8);
    for (int x = 0; x < 4; x++) EXPECT_EQ(px(x, 1), r.want[x]) << r.name << " " << x;
  }
}

TEST_F(Draw, WidgetPictures) {
  pictures();
  // Widget positions are relative to this cell. Image cell 1, 1 thus becomes grid cell 2, 3, which
  // is pixel 16, 24.
  gui_cell_x = 1;
  gui_cell_y = 2;
  gui_draw_image(1, 1, &p8);
  EXPECT_EQ(px(17, 24), 0x00FFFFFFu);
  EXPECT_EQ(dirty.back(), (rect4{16, 24, 4, 1}));
  gui_draw_image(18, 0, &p32);  // half outside: cut
  EXPECT_EQ(px(159, 16), 8u);
  gui_draw_image(0, 0, nullptr);

  picture cross{};
  ASSERT_TRUE(gfx_picture_alloc8(&cross, 5, 5));
  gui_image_cross(&cross, 5);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(cross.pixels[y * 5 + x], (x == 2 || y == 2) ? 128 : 0) << x << "," << y;
  gui_image_cross(&cross, 9);  // larger than the picture: nothing
  gui_image_free(&cross);
  EXPECT_EQ(cross.pixels, nullptr);
  // Freeing clears the pixel pointer but keeps the size.
  EXPECT_EQ(cross.width, 5);
}

TEST_F(Draw, PatternsFollowTheSixteenPixelRaster) {
  ASSERT_NE(gui_pattern_atlas.pixels, nullptr);
  const uint32_t* atlas = reinterpret_cast<const uint32_t*>(gui_pattern_atlas.pixels);
  // The atlas is one strip 512 pixels wide, so it holds tiles 0 to 31 side by side.
  auto tile = [&](int n, int x, int y) { return atlas[y * 512 + n * 16 + x]; };
  // Tiles are anchored to the screen, not to the rectangle, so two fills meeting at column 13 join
  // without a seam. Zero pixels of a tile leave the background visible.
  gui_fill_pattern(3, 0, 10, 16, 2);
  gui_fill_pattern(13, 0, 10, 16, 2);
  for (int y = 0; y < 16; y++)
    for (int x = 3; x < 23; x++) {
      const uint32_t t = tile(2, x % 16, y);
      EXPECT_EQ(px(x, y), t ? t : BG) << x << "," << y;
    }
  dirty.clear();
  gui_pattern_frame(140, 80, 40, 40, 5);  // cut at the GUI's edge
  // The border is 4 pixels thick. Its right and bottom sides fall outside the 160 x 96 buffer and
  // are not reported.
  EXPECT_EQ(dirty, (std::vector<rect4>{{140, 80, 20, 4}, {140, 80, 4, 16}}));
  gui_fill_pattern(0, 0, 4, 4, 32);  // no such tile
  EXPECT_EQ(dirty.size(), 2u);
}
