// The MENU and ABOUT pages.
#include "core/base/alloc.h"
#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/input/midi_in.h"
#include "core/input/midi_ports.h"
#include "core/startup/engine.h"
#include "gui/windows/menu.h"
#include "mixer/mixer.h"
#include "plat/midi.h"
#include "tests/gui/windows/main_screen_fixture.h"

namespace {

// The tests build the menu and about windows on the main screen, call their text and command
// functions directly, and check globals, strings and drawn cells. The code under test works on
// globals such as the frame counters, the render mode, the ini lines and the hot-key services, so
// TearDown puts those back before the base class takes its own state down.
class MenuPages : public MainScreenTest {
 protected:
  void TearDown() override {
    menu_reset();
    ini_reset();
    hotkeys_reset();
    frame_count = 0;
    fps_sum = 0;
    engine_settings.render_mode = 0;
    MainScreenTest::TearDown();
  }
  std::string row_text(int col, int row, int n) const {
    std::string s;
    for (int i = 0; i < n; i++) s += char(gui_cells.chars[cell(col + i, row)]);
    return s;
  }
};

TEST_F(MenuPages, TheFieldsAreBoundedByTheFrame) {
  // The frame size has to be set before the window is created, because the field limits are taken
  // from it: 640 x 480 gives 639 and 479 for positions and 240, half the height, for the stripes.
  gfx_frame_width = 640;
  gfx_frame_height = 480;
  menu_window_create();
  const menu_page_defs& d = menu_defs;
  EXPECT_EQ(d.shift_x.max, 639);
  EXPECT_EQ(d.shift_y.max, 479);
  EXPECT_EQ(d.stripe_top.max, 240);
  EXPECT_EQ(d.stripe_bottom.max, 240);
  EXPECT_EQ(d.row_first.max, 479);
  EXPECT_EQ(d.row_last.max, 479);
  EXPECT_EQ(d.fps_max.min, 1);
  EXPECT_EQ(d.fps_max.max, 99);
  int n = 0;
  for (gui_widget* w = menu_window.widgets; w; w = w->next) n++;
  EXPECT_EQ(n, 18);
  gui_window_show(&menu_window);
  EXPECT_EQ(row_text(20, 17, 3), std::string(3, char(196)));
}

TEST_F(MenuPages, AverageFpsIsZeroUntilAFrameIsCounted) {
  frame_count = 0;
  fps_sum = 0;
  // A count of 0 gives 0.0 instead of a division by zero. Zeros in another colour pad the number
  // to five characters: "00" before "0.0", then "0" before "60.0" for 240 / 4.
  EXPECT_STREQ(average_fps_text(0, nullptr), "#20#00#2d#0.0#20#~169~~170~#22#AVERAGE FPS");
  frame_count = 4;
  fps_sum = 240;
  EXPECT_STREQ(average_fps_text(0, nullptr), "#20#0#2d#60.0#20#~169~~170~#22#AVERAGE FPS");
}

TEST_F(MenuPages, AboutShowsOneCoreForZeroAndAnEmptyConfigName) {
  about_window_create();
  engine_settings.render_mode = 0;
  gui_window_show(&about_window);
  bool one_core = false, config = false;
  for (int col = 0; col < 80; col++) {
    // Every column is tried, so the test fixes the row of the text but not its column. Mode 0 must
    // read as 1.
    if (row_text(col, 28, 8) == std::string(" 1") + char(169) + char(170) + "CORE") one_core = true;
    if (row_text(col, 32, 9) == "CONFIG:  ") config = true;
  }
  EXPECT_TRUE(one_core);
  EXPECT_TRUE(config);
}

TEST_F(MenuPages, ResetAllResetsTheChainsAndEmptiesTheDecks) {
  std::vector<std::string> calls;
  // The lambdas capture nothing, so they reach the local vector through a static pointer.
  static std::vector<std::string>* log = &calls;
  hotkeys_svc.pfx_deck_reset = [](int d) { log->push_back("pfx" + std::to_string(d)); };
  hotkeys_svc.slot_clear = [](int d) { log->push_back("clear" + std::to_string(d)); };
  for (int d = 0; d < 4; d++) deck_slots[d].source = 3;
  mixer.cross_fade = 77;
  menu_command(1);
  // Each deck has its pfx reset before its slot is cleared, and the decks go in order from 0 to 3.
  EXPECT_EQ(calls, (std::vector<std::string>{"pfx0", "clear0", "pfx1", "clear1", "pfx2", "clear2", "pfx3", "clear3"}));
  for (int d = 0; d < 4; d++) EXPECT_EQ(deck_slots[d].source, -1);
  EXPECT_NE(mixer.cross_fade, 77);
  calls.clear();
  menu_command(0);
  menu_command(5);
  EXPECT_TRUE(calls.empty());
}

// The fake's inputs with their closes counted.
int midi_closes = 0;
// Only the close is replaced. It still forwards to the fake, so the fake's own bookkeeping, such
// as dropping the handler, goes on working.
midi_backend counting_midi() {
  midi_backend b = midi_fake;
  b.in_close = [](int port) {
    midi_closes++;
    midi_fake.in_close(port);
  };
  return b;
}

TEST_F(MenuPages, MidiInitClosesTheOpenInputOnce) {
  const midi_backend counting = counting_midi();
  midi_fake_reset();
  midi_ports_reset();
  midi_in_reset();
  // The backend is a local object, so midi_api must point elsewhere again before the test returns.
  midi_api = &counting;
  midi_closes = 0;
  midi_fake_ports.in_ports = {"Midi Through", "nanoKONTROL2 MIDI 1"};
  // The lower-case fragment picks "nanoKONTROL2 MIDI 1", the input at index 1, whose handler slot
  // is checked below.
  ini_add_line("midi_control_device=nanokontrol");
  midi_ports_open();
  ASSERT_EQ(midi_in.open, 1);
  ASSERT_NE(midi_fake_ports.handler[1], nullptr);
  menu_command(2);
  EXPECT_EQ(midi_closes, 1);
  EXPECT_EQ(midi_in.open, 0);
  EXPECT_EQ(midi_fake_ports.handler[1], nullptr);
  menu_command(2);  // nothing is open any more
  EXPECT_EQ(midi_closes, 1);
  midi_api = &midi_rtmidi;
  midi_ports_reset();
  midi_fake_reset();
  midi_in_reset();
}

}  // namespace
