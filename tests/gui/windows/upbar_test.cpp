// The upbar: frame-rate text and graph, the page switches, the quit
// question, the snapshot animation, the record counter and the tap light.
#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "core/startup/timing.h"
#include "core/time/tempo.h"
#include "gfx/files/readers.h"
#include "gui/windows/upbar.h"
#include "tests/gui/windows/main_screen_fixture.h"
#include "tools/assetgen/draw.h"

namespace {

// Positions count in cells of 8 pixels, so cell column c of the bar starts at UP_X + c * 8; the
// clicks below add a few pixels to land inside a cell.
constexpr int UP_X = 81 * 8;  // the upbar's left pixel

// A pack with three of the twelve icons: the quit icon in full green, the
// snapshot icon with row r in grey r + 1, and a state-snapshot icon smaller
// than the 17 x 16 it is cut into.
class Upbar : public MainScreenTest {
 protected:
  void SetUp() override {
    MainScreenTest::SetUp();
    pic_readers_connect();
    canvas32 off(24, 17, 0xFF00FF00u), snap(17, 16), small(8, 8, 0xFF0000FFu);
    // Multiplying 0x010101 by y + 1 puts the same value in all three colour channels, and the
    // largest, 16, cannot carry into the next one. A pixel read back therefore tells which source
    // row it came from: 0x0B0B0B is row 10.
    canvas_fill(snap, [](int32_t, int32_t y) { return 0xFF000000u | 0x010101u * uint32_t(y + 1); });
    start(MS_W, MS_H, nullptr, true,
          {{"lumenvortex\\gui\\ico_off.tga", tga_of(off), PACK_FORM_PACKED},
           {"lumenvortex\\gui\\ico_snap.tga", tga_of(snap), PACK_FORM_PACKED},
           {"lumenvortex\\gui\\ico_preset.tga", tga_of(small), PACK_FORM_PACKED}});
    gui_widgets_register();
    engine_state = 0;
    rec_clock = 0;
    avi_saving = 0;
    tempo_module_reset();
    upbar_window_create();
  }
  void TearDown() override {
    upbar_reset();
    // Clicks on the page switches can leave these windows behind, so they are released here before
    // the base fixture is torn down.
    for (gui_window* w : {&menu_window, &structure_window, &about_window}) gui_window_release(w);
    engine_state = 0;
    rec_clock = 0;
    fps_now = 0;
    avi_saving = 0;
    ini_reset();
    MainScreenTest::TearDown();
  }
  static void click(int x, int y) {
    gui_in = gui_input_record{};
    gui_in.x = x, gui_in.y = y, gui_in.left = 1, gui_in.left_click = 1;
    gui_input();
  }
  // Returns the whole 32-bit pixel, top byte included, while icon() masks that byte off. The
  // expected values in the graph test depend on this.
  static uint32_t graph(int x, int y) { return reinterpret_cast<uint32_t*>(upbar.graph.pixels)[y * UPBAR_GRAPH_W + x]; }
  static uint32_t icon(const picture& p, int x, int y) {
    return reinterpret_cast<uint32_t*>(p.pixels)[y * p.width + x] & 0xFFFFFF;
  }
};

// The first %s receives the zero padding and the second the number. "7.5" has three characters, so
// two zeros go in front; "60.0" needs one and "123.4" none. 1500 is capped before formatting, so
// it also fits in five characters.
TEST_F(Upbar, FpsTextPadsToFiveCharactersAndCapsAt999) {
  struct row {
    float fps;
    const char* want;
  };
  for (const row r : {row{7.5f, "00|7.5"}, row{1500.0f, "|999.0"}, row{60.0f, "0|60.0"}, row{123.4f, "|123.4"}}) {
    char out[64];
    fps_text(out, "%s|%s", r.fps);
    EXPECT_STREQ(out, r.want) << r.fps;
  }
}

// The bar is the whole part of the rate plus one pixel: 15 gives 16 and 0.5 gives 1. The fraction
// tints the pixel above it between the background 0x40 and full colour: 64 + 0.5 * 192 = 160, the
// 0xA0 in 0xA04040. With no fraction that pixel is plain background.
TEST_F(Upbar, TheGraphScrollsAndDrawsTheRateAsAColouredBar) {
  struct row {
    float fps;
    uint32_t colour, dim;
    int bar;
  };
  // 0.5: red, one pixel, dim red above; 40: white, full; below zero (a clock
  // set back): treated as 1 with no fraction, every channel in range.
  for (const row r : {row{0.5f, 0xFF0000, 0xA04040, 1}, row{40.0f, 0xFFFFFF, 0, 31}, row{-3.7f, 0xFF0000, 0x404040, 2},
                      row{15.0f, 0xFFFF00, 0x404040, 16}}) {
    fps_now = r.fps;
    fps_graph_update(&upbar.graph_def);
    for (int y = 0; y < UPBAR_GRAPH_H; y++) {
      const int from_bottom = UPBAR_GRAPH_H - 1 - y;
      const uint32_t want = from_bottom < r.bar ? r.colour : from_bottom == r.bar ? r.dim : 0x404040;
      // The newest sample goes into column 79; the samples already there move one column left.
      EXPECT_EQ(graph(79, y), want) << r.fps << " row " << y;
    }
    EXPECT_EQ(fg_palette[13] & 0xFFFFFF, r.colour);
    EXPECT_EQ(upbar.graph_def.redraw, gui_redraw_frames);
  }
  // The rows run as one sequence on the same graph, so their order matters: 40 is the second of
  // four updates and has moved from column 79 to 77.
  EXPECT_EQ(graph(77, 0), 0xFFFFFFu);  // 40's column, two updates on
  // Four updates have not brought a drawn column this far, so the initial fill is still here, with
  // 0x40 in the top byte too.
  EXPECT_EQ(graph(0, 0), 0x40404040u);
}

// Opening a page closes the one that was open, and clicking the switch of an open page closes it.
// The open flag and the window's shown field have to change together.
TEST_F(Upbar, ThePagesOpenOneAtATime) {
  const int menu = UP_X + 34 * 8 + 4, structure = UP_X + 37 * 8 + 4, about = UP_X + 41 * 8 + 4;
  click(menu, 4);
  EXPECT_EQ(menu_open, 1);
  EXPECT_EQ(menu_window.shown, 1);
  click(structure, 4);
  EXPECT_EQ(menu_open, 0);
  EXPECT_EQ(menu_window.shown, 0);
  EXPECT_EQ(structure_open, 1);
  click(structure, 4);
  EXPECT_EQ(structure_open, 0);
  EXPECT_EQ(structure_window.shown, 0);
  click(about, 4);
  click(menu, 4);
  EXPECT_EQ(about_open, 0);
  EXPECT_EQ(menu_open, 1);
}

// engine_state goes 0 to 2 directly with fastquit; otherwise it goes 0 to 1 while the question is
// up, then to 2 on "Y" or back to 0 on "N".
TEST_F(Upbar, QuitAtOnceWithFastquitElseAskYesOrNo) {
  const int quit = UP_X + 44 * 8;
  ini_add_line("fastquit=1");
  click(quit + 4, 4);
  EXPECT_EQ(engine_state, 2);

  engine_state = 0;
  ini_reset();
  click(quit + 4, 4);
  ASSERT_EQ(engine_state, 1);
  click(quit + 2, 26);  // "Y"
  EXPECT_EQ(engine_state, 2);

  engine_state = 0;
  click(quit + 4, 4);
  // The first update with the question up stores the record clock as the start of the pulse. The
  // clock is 0 here, a valid start, which is why -1 stands for no question.
  quit_icon_update(&upbar.quit_def);
  EXPECT_EQ(upbar.quit_prompt_time, 0);
  rec_clock = 350;  // phase 175: the icon's green dimmed
  quit_icon_update(&upbar.quit_def);
  // In whole numbers: (111840 - 28000) / 700 = 119 as the level out of 160, then 119 * 255 / 160 =
  // 189, shifted into the green channel as 0xBD00.
  EXPECT_EQ(icon(upbar.quit_icon, 5, 5), uint32_t((111840 - 160 * 175) / 700 * 255 / 160) << 8);
  click(quit + 18, 26);  // "N"
  EXPECT_EQ(engine_state, 0);
  quit_icon_update(&upbar.quit_def);
  EXPECT_EQ(upbar.quit_prompt_time, -1);
  // The answer does not restore the icon at once. The update after "N" clears the prompt time, and
  // the brightness is back to full within these seven further updates.
  for (int i = 0; i < 7; i++) quit_icon_update(&upbar.quit_def);
  EXPECT_EQ(upbar.quit_fading, 0);
  EXPECT_EQ(icon(upbar.quit_icon, 5, 5), 0x00FF00u);  // faded back to full green
}

TEST_F(Upbar, TheQuestionSurvivesTheRecordClockSetBack) {
  engine_state = 1;
  rec_clock = 5000;
  quit_icon_update(&upbar.quit_def);
  // The clock goes slightly back, far back, below zero and then ahead. The level scales the icon's
  // colours out of 160, so a negative elapsed time must not push it outside 0 to 160.
  for (int t : {4990, 100, -7000, 8300}) {
    rec_clock = t;
    quit_icon_update(&upbar.quit_def);
    EXPECT_GE(upbar.quit_level, 0) << t;
    EXPECT_LE(upbar.quit_level, 160) << t;
  }
}

TEST_F(Upbar, TheSnapshotAnimationSlidesFor15UpdatesThenIdles) {
  gui_active = 1;
  click(UP_X + 25 * 8 + 4, 4);
  EXPECT_EQ(screen_snap_request, 1);
  ASSERT_EQ(gui_snap_notice, 1);
  int updates = 0;
  // The limit of 40 makes an animation that fails to end show up as a wrong count instead of
  // hanging the test.
  while (gui_snap_notice != 0 && updates < 40) {
    snap_icon_animate(&gui_snap_notice, &upbar.snap_icon, &upbar.files[4], &upbar.snap_def);
    updates++;
    if (updates == 1) {
      // At rest, row r of the icon shows source row r. On the first update row 2 shows source row
      // 0, while row 14 already shows its own.
      EXPECT_EQ(icon(upbar.snap_icon, 5, 2), 0x010101u);  // source row 0 one row further down
      EXPECT_EQ(icon(upbar.snap_icon, 0, 2), 0u);         // column 0 stays clear
      EXPECT_EQ(icon(upbar.snap_icon, 5, 14), 0x0F0F0Fu);  // rows 13..15 in place
    }
  }
  EXPECT_EQ(updates, 15);
  EXPECT_EQ(icon(upbar.snap_icon, 5, 0), 0x010101u);  // back in place
  EXPECT_EQ(icon(upbar.snap_icon, 5, 10), 0x0B0B0Bu);
  // This fixture's TearDown does not reset these two globals, so the test does it.
  screen_snap_request = 0;
  gui_active = 0;
}

TEST_F(Upbar, MissingOrSmallIconsCopyOnlyWhatTheyHave) {
  // ico_preset is 8 x 8 in blue, the record and fixed-step icons missing.
  gui_state_snap_notice = -1;
  // The copy has to stop at the source's own 8 x 8 size: pixel (7, 7) is its last, and the pixels
  // to the right and below stay 0.
  snap_icon_animate(&gui_state_snap_notice, &upbar.state_icon, &upbar.files[5], &upbar.state_def);
  EXPECT_EQ(icon(upbar.state_icon, 7, 7), 0x0000FFu);
  EXPECT_EQ(icon(upbar.state_icon, 8, 7), 0u);
  EXPECT_EQ(icon(upbar.state_icon, 7, 8), 0u);
  avi_saving = 1;
  engine_settings.fixed_step = 1;
  gui_update_all();
  // The record icon counts as shown even though no picture was loaded for it; its pixels just stay
  // black.
  EXPECT_EQ(upbar.record_shown, 1);
  EXPECT_EQ(icon(upbar.record_icon, 3, 3), 0u);
  engine_settings.fixed_step = 0;
}

TEST_F(Upbar, RecordCounterTapLightAndRecordClick) {
  EXPECT_STREQ(record_count_text(0, nullptr), "    ");
  click(UP_X + 21 * 8 + 2, 2);
  EXPECT_EQ(avi_saving, 1);
  avi_frame_count = 42;
  EXPECT_STREQ(record_count_text(0, nullptr), "0042");
  click(UP_X + 21 * 8 + 2, 2);
  // The second click moves the state on to 2 instead of straight back to 0.
  EXPECT_EQ(avi_saving, 2);

  tempo_clock.bpm_sync = 1;
  frame_clock = 1000;
  tap_light_click(0);
  // While bpm_sync is on a tap is ignored, so the last tap time stays 0. With it off, the same
  // click stores the frame clock.
  EXPECT_EQ(tempo_clock.tap_last_ms, 0);
  tempo_clock.bpm_sync = 0;
  tap_light_click(0);
  EXPECT_EQ(tempo_clock.tap_last_ms, 1000);
  EXPECT_STREQ(tap_light_text(0, nullptr), "#01#~250~");
  frame_clock = 1081;
  // The first code in the text depends on the time since the last tap: 01 at 0 ms, 0C at 1081 -
  // 1000 = 81 ms.
  EXPECT_STREQ(tap_light_text(0, nullptr), "#0C#~250~");
  frame_clock = 0;
}

}  // namespace
