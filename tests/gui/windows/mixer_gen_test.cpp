// The generator block: its widgets edit one generator's fields through the
// pair selectors, and the wave line steps the wave.
#include "gui/windows/mixer_gen.h"

#include <string>

#include "tests/gui/widgets/value_fixture.h"

namespace {

// A block built with its first bar at the fixture's widget cell, so pixel
// offsets below are relative to the block's origin.
class GenBlock : public ValueWidgetTest {
 protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    gen_reset(&g_);
  }
  void TearDown() override {
    gui_window_free(&win_);
    ValueWidgetTest::TearDown();
  }
  void build(int32_t freq_max = 128) {
    gen_block_build(&b_, rows_, &g_, WX, WY, "#04#GN", freq_max);
    rows_[GEN_BLOCK_ROWS] = {GUI_PLACEMENT_END, 0, 0, nullptr};
    gui_window_add_table(&win_, rows_);
    gui_window_layout(&win_);
    show();
  }
  // Block cell (col, row) at pixel (px, py) of that cell.
  void wheel_at(int col, int row, int n) { wheel(col * 8 + 1, row * 8 + 3, n); }
  void click_at(int col, int row, int px = 1) {
    down(col * 8 + px, row * 8 + 3);
    release(col * 8 + px, row * 8 + 3);
  }

  param_gen g_{};
  gen_block b_{};
  gui_placement rows_[GEN_BLOCK_ROWS + 1]{};
  param_gen g2_{};
  gen_block b2_{};
  gui_placement rows2_[GEN_BLOCK_ROWS + 1]{};
};

TEST_F(GenBlock, WaveLineStepsTheWaveAndWraps) {
  build();
  const std::string names[] = {"#02#saw", "#02#sqr", "#02#trg", "#02#sin"};
  uint8_t force = 0;
  EXPECT_STREQ(gen_wave_text(b_.wave.user, &force), "#02#sin");
  for (const std::string& want : names) {
    click_at(12, 2);
    EXPECT_EQ(gen_wave_text(b_.wave.user, &force), want);
  }
  EXPECT_EQ(g_.wave, 0);
  g_.wave = 5;  // a script value beyond the four shapes
  EXPECT_STREQ(gen_wave_text(b_.wave.user, &force), "#02#trg");
  click_at(12, 2);
  EXPECT_EQ(g_.wave, 2);
  wheel_at(12, 2, 1);  // no press: nothing
  EXPECT_EQ(g_.wave, 2);
  update();
  EXPECT_EQ(glyphs(12 + 0, 2, 3), "sqr");
}

TEST_F(GenBlock, PairsFollowTheirSelectors) {
  build();
  g_.rand = 10;
  g_.len = 20;
  g_.freq = 30;
  g_.off = 40;
  update();
  EXPECT_EQ(glyphs(8, 1, 7), "010\xA9rnd");
  wheel_at(8, 1, 1);
  EXPECT_EQ(g_.rand, 11);
  click_at(8, 1, 32);  // the label
  EXPECT_EQ(g_.panel_pick_b, 1);
  EXPECT_EQ(g_.panel_pick_a, 0);
  update();
  EXPECT_EQ(glyphs(8, 1, 7), "020\xA9len");
  wheel_at(8, 1, -2);
  EXPECT_EQ(g_.len, 18);
  EXPECT_EQ(g_.rand, 11);
  down(1, 0);  // the top of the rand/len bars now sets len
  release(1, 0);
  EXPECT_EQ(g_.len, 127);
  EXPECT_EQ(g_.rand, 11);
  wheel_at(8, 3, 1);  // freq/off keeps freq
  EXPECT_EQ(g_.freq, 31);
  EXPECT_EQ(g_.off, 40);
  wheel_at(8, 2, 3);
  wheel_at(8, 4, 2);
  EXPECT_EQ(g_.sin, 3);
  EXPECT_EQ(g_.hold, 2);
}

TEST_F(GenBlock, FreqStopsAtTheGivenMaximum) {
  // A second block six rows lower over another generator.
  gen_block_build(&b2_, rows2_, &g2_, WX, WY + 6, "", 128);
  rows2_[GEN_BLOCK_ROWS] = {GUI_PLACEMENT_END, 0, 0, nullptr};
  gui_window_add_table(&win_, rows2_);
  build(127);
  struct row {
    param_gen* g;
    int y0;
    int32_t want;
  };
  for (const row& r : {row{&g_, 0, 127}, row{&g2_, 6, 128}}) {
    r.g->freq = r.g->off = 120;
    wheel_at(8, r.y0 + 3, 20);
    EXPECT_EQ(r.g->freq, r.want);
    down(4 * 8 + 1, r.y0 * 8);  // top of the freq bar
    release(4 * 8 + 1, r.y0 * 8);
    EXPECT_EQ(r.g->freq, r.want);
    r.g->panel_pick_a = 1;
    wheel_at(8, r.y0 + 3, 20);
    EXPECT_EQ(r.g->off, 127);
    EXPECT_EQ(r.g->freq, r.want);
  }
  // Each wave line steps its own generator.
  click_at(12, 6 + 2);
  EXPECT_EQ(g2_.wave, 1);
  EXPECT_EQ(g_.wave, 0);
}

TEST_F(GenBlock, ScopeDragNudgesTheOutput) {
  build();
  g_.out_x = 50;
  update();
  down(16 * 8 + 4, 20 - 4);  // 4 pixels above the middle row
  EXPECT_EQ(g_.nudge, 40);
  release(16 * 8 + 4, 20 - 4);
  EXPECT_EQ(g_.nudge, 0);
}

}  // namespace
