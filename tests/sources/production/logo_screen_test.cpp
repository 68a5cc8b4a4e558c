// The maker-logo screen end to end: the real source in the registry's row,
// switched by the "tavrel" command and drawn by the mixer frame; and the
// row's place in the loader and the "source" command.
#include <algorithm>
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "core/script/interp.h"
#include "core/startup/registry.h"
#include "gfx/imgcache.h"
#include "tests/mixer/frame_fixture.h"
#include "tests/sources/production/tavrel_fixture.h"
#include "tests/support/log_capture.h"

namespace logo_test {
namespace {

using frame_test::colour;

class LogoScreenTest : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    frame_test::table[5].entry = src_tavrel;
    FrameTest::SetUp();
    start(64, 48);
    gfx_row_table_init();
    r3d_reset();
    reload(logo_files("", 0.8f));
    interp_svc.src_tavrel = src_tavrel;  // as the start-up binds the maker-logo source
  }
  void TearDown() override {
    tavrel_reset();
    r3d_reset();
    FrameTest::TearDown();
    frame_test::table[5].entry = frame_test::logo;
  }
  static void tavrel_command() {
    event_record r{};
    char cmd[] = "tavrel";
    r.cmd = cmd;
    exec_record(&r);
  }
  static bool fire_empty() { return std::all_of(tavrel.logo_fire, tavrel.logo_fire + pixels(), [](uint32_t v) { return v == 0; }); }
  static int pixels() { return gfx_frame_width * gfx_frame_height; }
  // No pixel of the output holds the colour of the deck that the mix shows
  // (the darker deck colours also occur in the logo's fire).
  static bool no_deck_colour() { return frame_test::none_of(gfx_frame2, colour[3]); }
  scratch_dir dir_{"logo_screen"};
};

TEST_F(LogoScreenTest, CommandTogglesTheScreenAndEachStartBeginsAfresh) {
  levels(0, 0, 255);  // the master alone
  frame();
  EXPECT_TRUE(frame_test::all_of(gfx_frame2, colour[3]));

  tavrel_command();
  ASSERT_EQ(logo_screen_on, 1);
  EXPECT_EQ(tavrel.templ.rot_z, 0.0f);
  EXPECT_TRUE(fire_empty());
  for (int f = 0; f < 5; ++f) frame(40);
  EXPECT_FLOAT_EQ(tavrel.templ.rot_z, 5 * 0.2f);
  EXPECT_FALSE(fire_empty());
  EXPECT_TRUE(no_deck_colour());
  EXPECT_EQ(renders(3), 1);  // only the first frame rendered a deck

  tavrel_command();  // off: nothing is sent, the state stays
  EXPECT_EQ(logo_screen_on, 0);
  const logo_state kept = tavrel.templ;
  frame(40);
  EXPECT_EQ(tavrel.templ.rot_z, kept.rot_z);
  EXPECT_TRUE(frame_test::all_of(gfx_frame2, colour[3]));

  tavrel_command();  // on again, from the start
  EXPECT_EQ(logo_screen_on, 1);
  EXPECT_EQ(tavrel.templ.rot_z, 0.0f);
  EXPECT_EQ(tavrel.templ.dot_phase, 0);
  EXPECT_TRUE(fire_empty());
  frame(40);
  EXPECT_TRUE(no_deck_colour());
  EXPECT_EQ(renders(3), 2);
}

TEST_F(LogoScreenTest, TestCardTakesThePlaceOfTheLogo) {
  tavrel_command();
  monoscope_on = 1;
  frame(40);
  EXPECT_EQ(tavrel.templ.rot_z, 0.0f);  // the logo was not driven
  EXPECT_TRUE(fire_empty());
  monoscope_on = 0;
}

// The registry's own row: loaded at every start, then off for good.
TEST_F(LogoTest, RowLoadsWithSourcesOffAndNeverEntersADeck) {
  tavrel_reset();
  sources_reset();
  decks_reset();
  ini_reset();
  ini_add_line("sources_off");
  deck_svc.imgcache_init = [] {};
  sources_init();
  EXPECT_NE(tavrel.logo_fire, nullptr);  // message 0 came
  EXPECT_EQ(tavrel.logo_mesh.object_count, 1);
  EXPECT_EQ(source_registry[1].state, SOURCE_OFF);
  EXPECT_EQ(source_registry[1].default_state, &tavrel.templ);

  slot_put(DECK_DOWN, 0);
  log_capture cap;
  event_record r{};
  char cmd[] = "source", args[] = "down,tavrel";
  r.cmd = cmd;
  r.args = args;
  exec_record(&r);
  EXPECT_EQ(deck_slots[DECK_DOWN].source, -1);
  EXPECT_TRUE(cap.has("Records: can't find source tavrel"));
  decks_reset();
  sources_reset();
  ini_reset();
}

}  // namespace
}  // namespace logo_test
