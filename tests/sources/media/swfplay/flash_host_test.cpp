/*
 * Runs the Flash host's four slots against a fake player that records the calls reaching it, then
 * compares that record with an expected list. The fixture puts the fake backend in place before
 * each test, and up() starts the host and drops the start-up calls from the record. Since take()
 * empties the record as it reads it, each comparison covers only the calls since the previous
 * take, so moving a take() changes what the later lists must hold.
 */
#include <cstring>

#include "tests/sources/media/swfplay/swfplay_fixture.h"

namespace swf_test {
namespace {

class FlashHost : public SwfTest {
 protected:
  // An assertion that fails in here leaves only up(); the calling test carries on with a host that
  // is down.
  void up() {
    ASSERT_TRUE(flash_init(0x40000, W, H, nullptr));
    take();
  }
};

TEST_F(FlashHost, InitIsTrueOnlyWhenAllFourSlotsAreReady) {
  struct set_up {
    const char* what;
    // The high 16 bits hold the major version and the low 16 the minor: 0x40000 is 4.00 and
    // 0x30009 is 3.09, as the log line checked at the end spells them.
    uint32_t version;
    int not_ready, fail;  // slot, -1 none
    bool ok;
  } const cases[] = {
      {"all ready", 0x0A0000, -1, -1, true},
      {"exactly the minimum", 0x40000, -1, -1, true},
      {"slot 2 not ready", 0x0A0000, 2, -1, false},
      {"no player for slot 3", 0x0A0000, -1, 3, false},
      {"too old", 0x30009, -1, -1, false},
  };
  for (const set_up& c : cases) {
    flash_fake_reset();
    flash_fake_players.version = c.version;
    if (c.not_ready >= 0) flash_fake_players.not_ready[c.not_ready] = 1;
    if (c.fail >= 0) flash_fake_players.fail[c.fail] = 1;
    // Starts at a value that no row expects, so the check shows that the version is written on
    // failure too.
    uint32_t version = 1;
    EXPECT_EQ(flash_init(0x40000, W, H, &version), c.ok) << c.what;
    EXPECT_EQ(version, c.version) << c.what;
    EXPECT_EQ(flash_host.up, c.ok ? 1 : 0) << c.what;
    // A host that failed keeps no player.
    for (int s = 0; s < FLASH_SLOTS; ++s) EXPECT_EQ(flash_fake_players.created[s], c.ok ? 1 : 0) << c.what;
    if (c.ok) {
      EXPECT_EQ(flash_host.slot[1].bounds[2], W);
      EXPECT_EQ(flash_host.slot[1].bounds[3], H);
      EXPECT_NE(flash_slot_pixels(3), nullptr);
    }
    flash_shutdown();
  }
  EXPECT_TRUE(logged("> flash < Flash Player v4.00 is needed, v3.09 is installed"));
}

TEST_F(FlashHost, TheNoneBackendHasNoPlayer) {
  flash_api = &flash_none;
  uint32_t version = 7;
  EXPECT_FALSE(flash_init(0x40000, W, H, &version));
  // The 7 must be overwritten: with no player the version reads 0.
  EXPECT_EQ(version, 0u);
  EXPECT_EQ(log_messages(), strs{"> flash < no Flash player exists on this system"});
  // Nothing below reaches a slot.
  EXPECT_EQ(flash_open_movie(0, "a.swf"), 0);
  EXPECT_EQ(flash_slot_pixels(0), nullptr);
  EXPECT_EQ(flash_frame_count(0), 0);
}

// A draw happens when the player's frame differs from drawn_frame or when pointer input has asked
// for one.
TEST_F(FlashHost, ADrawDrawsOnlyANewFrameOrAfterPointerInput) {
  up();
  ASSERT_EQ(flash_open_movie(1, "a.swf"), 1);
  take();
  const auto draws = [] { return flash_fake_players.draws[1]; };
  flash_draw(1);
  EXPECT_EQ(draws(), 1);  // drawn frame -1 after the open
  flash_draw(1);
  EXPECT_EQ(draws(), 1);
  // The frame has not moved here, so the pointer alone causes the next draw. That draw uses the
  // request up, and the one after it is skipped.
  flash_mouse(1, 3, 4, 1);
  flash_draw(1);
  EXPECT_EQ(draws(), 2);
  flash_draw(1);
  EXPECT_EQ(draws(), 2);
  flash_fake_advance(1);
  flash_draw(1);
  EXPECT_EQ(draws(), 3);
  EXPECT_EQ(flash_host.slot[1].current_frame, 1);
  EXPECT_EQ(flash_host.slot[1].drawn_frame, 1);
  // The buffer holds the frame: row 0 at the bottom.
  EXPECT_EQ(flash_slot_pixels(1)[0], flash_fake_pixel(1, 1, 0));
  // The expected pixel depends on slot, frame and row but not on the column, so the last pixel is
  // compared with the value of row H - 1.
  EXPECT_EQ(flash_slot_pixels(1)[size_t(H - 1) * W + W - 1], flash_fake_pixel(1, 1, H - 1));
  // A cleared movie draws again.
  flash_clear_movie(1);
  flash_draw(1);
  EXPECT_EQ(draws(), 4);
  // Six calls of flash_draw ask for the frame six times but draw only four times: the question
  // comes first and decides the rest.
  EXPECT_EQ(take(), (strs{"frame 1", "draw 1", "frame 1", "mouse 1 3 4 1", "frame 1", "draw 1", "frame 1", "frame 1",
                          "draw 1", "movie 1 file://", "frame 1", "draw 1"}));
}

TEST_F(FlashHost, FrameControlReadsTheFrameThenActs) {
  up();
  // Ops 2 and 3 step from the frame just read and then stop: 7 becomes 6 or 8, and 0 becomes -1,
  // which is passed on as it is. An op outside 0 to 3 still reads the frame and does no more.
  const struct {
    int32_t op, frame;
    strs calls;
  } cases[] = {
      {0, 0, {"frame 2", "play 2"}},
      {1, 0, {"frame 2", "stop 2"}},
      {2, 0, {"frame 2", "goto 2 -1", "stop 2"}},
      {2, 7, {"frame 2", "goto 2 6", "stop 2"}},
      {3, 7, {"frame 2", "goto 2 8", "stop 2"}},
      {9, 7, {"frame 2"}},
      {-1, 7, {"frame 2"}},
  };
  for (const auto& c : cases) {
    flash_fake_players.frame[2] = c.frame;
    flash_frame_control(2, c.op);
    EXPECT_EQ(take(), c.calls) << c.op << " at " << c.frame;
  }
}

TEST_F(FlashHost, OpenLoadsInOrderAndZoomPanAndBackgroundReachThePlayer) {
  up();
  // Set beforehand to show that opening a movie drops a redraw request left from earlier.
  flash_host.slot[0].redraw = 1;
  ASSERT_EQ(flash_open_movie(0, "file://movies/a.swf"), 1);
  // No real frame is -1, so the first draw after an open goes through even at frame 0.
  EXPECT_EQ(flash_host.slot[0].drawn_frame, -1);
  EXPECT_EQ(flash_host.slot[0].redraw, 0);
  flash_zoom(0, 150);
  flash_pan(0, -3, 7);
  flash_set_background(0, 0xFF00FF);
  flash_fake_players.total[0] = 321;
  EXPECT_EQ(flash_frame_count(0), 321);
  // The first five calls all come from flash_open_movie; zoom 150 is the first one made by the
  // test itself.
  EXPECT_EQ(take(), (strs{"scale 0 showAll", "load 0 file://movies/a.swf", "zoom 0 100", "play 0", "zoom 0 0",
                          "zoom 0 150", "pan 0 -3 7", "background 0 ff00ff", "frames 0"}));
}

// Only a path that begins with a dot gets the folder in front, with a slash between them unless
// the folder already ends in either kind of slash. The dot itself stays in the result.
TEST_F(FlashHost, DotPathsGoBelowTheWorkingFolder) {
  const struct {
    const char* folder;
    const char* path;
    const char* out;
  } cases[] = {
      {"/show", ".\\intro.swf", "/show/.\\intro.swf"},
      {"/show/", ".\\intro.swf", "/show/.\\intro.swf"},
      {"C:\\show\\", "./a.swf", "C:\\show\\./a.swf"},
      {"/show", "intro.swf", "intro.swf"},
      {"/show", "file://x/intro.swf", "file://x/intro.swf"},
      {"/show", "http://x/intro.swf", "http://x/intro.swf"},
  };
  for (const auto& c : cases) {
    char out[FLASH_PATH_MAX];
    EXPECT_EQ(flash_movie_path(c.folder, c.path, out, sizeof out), 1) << c.path;
    EXPECT_STREQ(out, c.out);
  }
  // 255 characters fit the 256 with the terminator; 256 do not.
  const std::string fits(255, 'a'), over(256, 'a');
  // 250 characters of folder, a slash and the 11 of the path make 262, too many although each part
  // fits alone.
  const std::string folder(250, 'f');
  char out[FLASH_PATH_MAX];
  EXPECT_EQ(flash_movie_path("/", fits.c_str(), out, sizeof out), 1);
  EXPECT_EQ(flash_movie_path("/", over.c_str(), out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(flash_movie_path(folder.c_str(), ".\\intro.swf", out, sizeof out), 0);

  // Through the host: the working folder is the current directory.
  up();
  char cwd[4096];
  ASSERT_GT(current_dir(cwd, sizeof cwd), 0);
  ASSERT_EQ(flash_open_movie(3, ".\\intro.swf"), 1);
  // Entry 0 is the scale call, so the load is entry 1.
  EXPECT_EQ(take()[1], "load 3 " + std::string(cwd) + "/.\\intro.swf");
}

TEST_F(FlashHost, LongPathsAndRemoteAddressesAreNotOpened) {
  up();
  const std::string too_long = "file://" + std::string(300, 'x');
  const std::string dot_long = ".\\" + std::string(FLASH_PATH_MAX, 'x');
  for (const std::string& path :
       {too_long, dot_long, std::string("http://example.com/a.swf"), std::string("HTTPS://example.com/a.swf"),
        std::string("ftp://example.com/a.swf"), std::string("javascript:alert(1)")}) {
    // A marker: a refused open must return before it resets the slot.
    flash_host.slot[0].drawn_frame = 5;
    EXPECT_EQ(flash_open_movie(0, path.c_str()), 0) << path;
    EXPECT_EQ(flash_host.slot[0].drawn_frame, 5) << path;
  }
  EXPECT_EQ(take(), strs{});
  EXPECT_TRUE(logged("> flash < only local movies play, not loaded: http://example.com/a.swf"));
  // A colon alone does not make an address remote: a file scheme in either case, a drive letter
  // and a colon after a folder separator all count as local.
  for (const char* local : {"file:///show/a.swf", "FILE://a.swf", "C:\\show\\a.swf", "a.swf", "dat/a:b.swf"})
    EXPECT_EQ(flash_local_address(local), 1) << local;
}

TEST_F(FlashHost, SlotsOutsideTheFourAndAHostThatIsDownDoNothing) {
  for (int pass = 0; pass < 2; ++pass) {
    // Before the set-up slot 0 is as unusable as slot 4.
    for (int slot : {pass ? -1 : 0, 4, 5, 255}) {
      EXPECT_EQ(flash_open_movie(slot, "a.swf"), 0);
      flash_clear_movie(slot);
      flash_draw(slot);
      flash_mouse(slot, 1, 1, 1);
      flash_zoom(slot, 100);
      flash_pan(slot, 1, 1);
      flash_set_background(slot, 1);
      flash_frame_control(slot, 0);
      EXPECT_EQ(flash_frame_count(slot), 0);
      EXPECT_EQ(flash_slot_pixels(slot), nullptr);
    }
    up();
  }
  EXPECT_EQ(take(), strs{});
  flash_shutdown();
  // Shutdown goes slot by slot, stopping each player before destroying it.
  EXPECT_EQ(take(), (strs{"stop 0", "destroy 0", "stop 1", "destroy 1", "stop 2", "destroy 2", "stop 3", "destroy 3"}));
  flash_zoom(0, 100);
  EXPECT_EQ(take(), strs{});
}

}  // namespace
}  // namespace swf_test
