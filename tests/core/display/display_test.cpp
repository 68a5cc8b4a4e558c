/*
 * Drives display creation, presenting and re-creation on the fake backend. A test usually sets the
 * roles, calls displays_init, then presents or recreates, and compares the fake's call text, the
 * log and the globals left behind. Some tests reset the fake after the init, so that the text
 * holds only the later calls. Time is rec_clock, set by hand.
 */
#include <cstring>

#include "tests/core/display/display_fixture.h"

namespace {

class displays_test : public display_fixture {
 protected:
  // The first value is the role of display 0, the second that of display 1: 0 is output, 1 is the
  // GUI and -1 is none. So roles(1, 0) puts the GUI on display 0 and the output on display 1.
  void roles(int32_t primary, int32_t secondary) {
    engine_settings.display_role_primary = primary;
    engine_settings.display_role_secondary = secondary;
  }
};

// A refusal of all three sizes is not an error for displays_init: it returns 0 and the displays
// count as ready, but display 0 has lost its role and the settings keep the last size tried.
TEST_F(displays_test, RefusedModesFallBackTo800RowsThen1440x900) {
  struct row {
    uint32_t refuse_create, refuse_surfaces;
    const char* message;
  };
  const row rows[] = {
      {~0u, 0, "> primary < can't init"},
      {0, ~0u, "> primary < can't init createSurfaces"},
  };
  for (const row& r : rows) {
    // The row before left role -1, the size 1440 x 900 and its refusals behind, so the state is
    // set up afresh.
    SetUp();
    log_capture cap;
    engine_settings.output_width = 1280;
    engine_settings.output_height = 720;
    roles(0, -1);
    display_fake_refuse(r.refuse_create, r.refuse_surfaces);
    EXPECT_EQ(displays_init(), 0);
    const std::string c = calls();
    const size_t a = c.find("create 0 1280x720"), b = c.find("create 0 1280x800"), d = c.find("create 0 1440x900");
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos && d != std::string::npos && a < b && b < d) << c;
    EXPECT_EQ(count_of(c, "create "), 3);
    EXPECT_TRUE(cap.has(r.message));
    EXPECT_TRUE(cap.has("> primary < output: 1280 800"));
    EXPECT_EQ(engine_settings.display_role_primary, -1);
    EXPECT_EQ(engine_settings.output_width, 1440);
    EXPECT_EQ(engine_settings.output_height, 900);
    EXPECT_EQ(displays_ready.load(), 1);
  }
}

// Display 1 does not exist here, so its role is dropped to -1 while display 0 keeps its own; one
// creation and one flip remain.
TEST_F(displays_test, OneDisplayWithTwoOutputRolesShowsTheFirst) {
  log_capture cap;
  display_fake_count(1);
  roles(0, 0);
  EXPECT_EQ(displays_init(), 0);
  EXPECT_TRUE(cap.has("DISPLAY_SECONDARY: no dual-head graphics card"));
  EXPECT_EQ(engine_settings.display_role_secondary, -1);
  EXPECT_EQ(engine_settings.display_role_primary, 0);
  EXPECT_EQ(count_of(calls(), "create 0 64x32"), 1);
  displays_present();
  EXPECT_EQ(display_fake_flips(), 1);
}

// Unlike refused modes, a failed listing gives 2 and leaves the displays not ready.
TEST_F(displays_test, ListingFailureCreatesNothing) {
  display_fake_count(-1);
  roles(0, -1);
  EXPECT_EQ(displays_init(), 2);
  EXPECT_EQ(displays_ready.load(), 0);
  EXPECT_EQ(count_of(calls(), "create"), 0);
}

TEST_F(displays_test, WindowedGuiNeverCreatesDisplayZeroAndLandsInTheSurface) {
  // The callbacks capture nothing, so what they use must be static. Statics outlive the test and
  // are therefore filled again by hand.
  static std::vector<uint32_t> dib;
  static int presents, primes;
  dib.assign(frame_.size(), 0);
  presents = primes = 0;
  displays.gui = {[] { return dib.data(); }, [] { ++presents; }, [] { ++primes; }};
  engine_settings.gui_windowed_mode = 1;
  roles(1, -1);
  EXPECT_EQ(displays_init(), 0);
  EXPECT_EQ(count_of(calls(), "create"), 0);
  // Readying the window shows nothing.
  displays_prime();
  EXPECT_EQ(primes, 1);
  EXPECT_EQ(presents, 0);
  displays_present();
  EXPECT_EQ(presents, 1);
  EXPECT_EQ(std::memcmp(dib.data(), frame_.data(), 64 * 32 * 4), 0);
  EXPECT_EQ(display_fake_flips(), 0);
}

TEST_F(displays_test, GuiDisplayShowsTheFrameUnscaled) {
  roles(1, 0);
  EXPECT_EQ(displays_init(), 0);
  displays_present();
  // Display 1 (output) first, then display 0 (gui); both frame-sized.
  EXPECT_EQ(display_fake_flips(), 2);
  int w = 0, h = 0, pitch = 0;
  const uint8_t* last = display_fake_last(&w, &h, &pitch);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(w, 64);
  // Compared row by row, because the pitch may be larger than the 256 bytes of a row.
  for (int y = 0; y < 32; ++y) EXPECT_EQ(std::memcmp(last + y * pitch, &frame_[y * 64], 64 * 4), 0) << y;
}

TEST_F(displays_test, DisplayWithoutDrawPresentsNothing) {
  roles(0, -1);
  ASSERT_EQ(displays_init(), 0);
  display* d = display_get(&displays.list, 0);
  ASSERT_NE(d, nullptr);
  // Without a draw function the present returns 0 before it locks or flips anything.
  d->draw = nullptr;
  EXPECT_EQ(display_present(d), 0);
  EXPECT_EQ(display_fake_locks(), 0);
  EXPECT_EQ(display_fake_flips(), 0);

  // Index 2 has no display. The lookup gives null, which the calls taking a display answer with
  // E_FAIL, as do the fill and copy calls that take the index.
  EXPECT_EQ(display_get(&displays.list, 2), nullptr);
  EXPECT_EQ(display_present(display_get(&displays.list, 2)), E_FAIL);
  EXPECT_EQ(display_create_surfaces(display_get(&displays.list, 2)), E_FAIL);
  EXPECT_EQ(display_fill(&displays.list, 2, 0), E_FAIL);
  EXPECT_EQ(display_copy(&displays.list, 0, 2), E_FAIL);
  display_set_mode(&displays.list, 2, 1, 1, 32);  // nothing to set
}

TEST_F(displays_test, FailingOutputIsRecreatedAtMostEvery250Ms) {
  roles(0, -1);
  ASSERT_EQ(displays_init(), 0);
  display_fake_lose(1);
  std::vector<int> recreated;
  // The last re-creation time starts at -1. Time 251 is 252 ms later and recreates; 300 is only 49
  // ms after that; 502 is 251 ms after it and recreates again.
  for (int t : {0, 100, 251, 300, 502}) {
    log_capture cap;
    rec_clock = t;
    displays_present();
    if (cap.has("recreate output")) recreated.push_back(t);
  }
  EXPECT_EQ(recreated, (std::vector<int>{251, 502}));
  // Each re-creation releases the display and makes it again.
  EXPECT_EQ(count_of(calls(), "create 0 64x32"), 3);

  // While the set-up screen runs, the time is still taken.
  gui_setup_active = 1;
  // 298 ms after the one at 502, so a re-creation would be due if the set-up screen were not
  // running.
  rec_clock = 800;
  {
    log_capture cap;
    displays_present();
    EXPECT_FALSE(cap.has("recreate output"));
  }
  EXPECT_EQ(displays.last_output_recreate_ms, 800);
}

// The failing display has the GUI role. Time 1000 is far past the limit, yet nothing is recreated
// and the stored time stays -1.
TEST_F(displays_test, FailingGuiDisplayIsNotCounted) {
  roles(1, -1);
  ASSERT_EQ(displays_init(), 0);
  display_fake_lose(1);
  log_capture cap;
  rec_clock = 1000;
  displays_present();
  EXPECT_FALSE(cap.has("recreate output"));
  EXPECT_EQ(displays.last_output_recreate_ms, -1);
}

TEST_F(displays_test, RecreationReleasesBeforeEachOfFourAttempts) {
  roles(1, -1);
  ASSERT_EQ(displays_init(), 0);
  // Drops the calls made by the init, so that the text below starts with the re-creation. Only its
  // first attempt has surfaces to release.
  display_fake_reset();
  display_fake_refuse(0, ~0u);
  displays_recreate();
  const std::string c = calls();
  EXPECT_EQ(count_of(c, "create 0"), 4);
  // Nothing of a failed attempt is held when the next one starts.
  EXPECT_EQ(c, "surfaces_release\nrelease\ncreate 0 64x32\nsurfaces 64x32\nrelease\ncreate 0 64x32\nsurfaces 64x32\n"
               "release\ncreate 0 64x32\nsurfaces 64x32\nrelease\ncreate 0 64x32\nsurfaces 64x32\n");
}

// Display 0 has the GUI role and is the one recreated; the output on display 1 is left alone. A
// windowed GUI or a single display creates nothing, but the keys, the suspension and the redraw
// count are reset in all three cases.
TEST_F(displays_test, GuiRecreationOnlyWithTwoFullScreenDisplays) {
  struct row {
    uint8_t windowed, single;
    int creates;
  };
  for (const row r : {row{0, 0, 1}, row{1, 0, 0}, row{0, 1, 0}}) {
    SetUp();
    roles(1, 0);
    ASSERT_EQ(displays_init(), 0);
    display_fake_reset();
    engine_settings.gui_windowed_mode = r.windowed;
    engine_settings.gui_single_display = r.single;
    input.ctrl = input.lctrl = input.shift = input.ralt = 1;
    input.mods = 0x83;
    displays_suspended = 1;
    gui_repaint_frames = 0;
    displays_recreate();
    EXPECT_EQ(count_of(calls(), "create 0"), r.creates);
    EXPECT_EQ(count_of(calls(), "create 1"), 0);
    EXPECT_EQ(input.ctrl + input.lctrl + input.shift + input.ralt + input.mods, 0);
    EXPECT_EQ(displays_suspended.load(), 0);
    EXPECT_EQ(gui_repaint_frames, 2);  // the GUI's redraw count
  }
}

// The counterpart of displays_recreate: here display 1 is made again and the GUI's display 0 is
// not touched.
TEST_F(displays_test, OutputRecreationTakesOnlyOutputRoles) {
  roles(1, 0);
  ASSERT_EQ(displays_init(), 0);
  display_fake_reset();
  log_capture cap;
  output_recreate();
  EXPECT_TRUE(cap.has("recreate output"));
  EXPECT_EQ(calls(), "surfaces_release\nrelease\ncreate 1 64x32\nsurfaces 64x32\n");
}

TEST_F(displays_test, ReleaseAllLeavesTheListToCreateAgain) {
  roles(0, 0);
  ASSERT_EQ(displays_init(), 0);
  displays_release_all();
  EXPECT_EQ(count_of(calls(), "surfaces_release"), 2);
  // Two displays give two "release" lines, and the two "surfaces_release" lines match as well.
  EXPECT_EQ(count_of(calls(), "release"), 4);
  EXPECT_EQ(display_present(display_get(&displays.list, 0)), E_FAIL);
  display* d = display_get(&displays.list, 1);
  EXPECT_EQ(d->width, 64);
  EXPECT_NE(d->draw, nullptr);
}

// Entry 0 keeps 1024 x 768, and monitor i goes to entry i + 1. Monitor 6, with left edge 600,
// fills entry 7; of the nine reported, the last two find no room.
TEST_F(displays_test, MonitorTableKeepsEntryZeroAndSevenMonitors) {
  display_fake_count(9);
  for (int i = 0; i < 8; ++i) display_fake_bounds(i, i * 100, 0, i * 100 + 100, 50);
  monitors_enumerate();
  EXPECT_EQ(displays.monitor_count, 8);
  EXPECT_EQ(displays.monitor_rects[0].right, 1024);
  EXPECT_EQ(displays.monitor_rects[0].bottom, 768);
  EXPECT_EQ(displays.monitor_rects[1].right, 100);
  EXPECT_EQ(displays.monitor_rects[7].left, 600);
}

}  // namespace
