/*
 * Checks the music slots: opening a file, running, stopping, seeking and releasing it. Most tests
 * install a fake backend that logs each device call as text, so they can compare the exact calls
 * and their order; the last ones play a generated WAV through SDL. The slots share one device,
 * opened with the first file, and one stream, which belongs to the slot that ran last. The state
 * is global, so both fixtures reset it before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/time/music.h"
#include "tests/support/wav_fixture.h"

namespace {

using calls = std::vector<std::string>;

class MusicFake : public ::testing::Test {
 protected:
  void SetUp() override {
    music_reset(&music_fake);
    // Cleared last, so that nothing the reset above does can show in a test's log.
    music_fake_reset();
  }
  void TearDown() override {
    music_reset(&music_fake);
    // The call without an argument puts the default backend back, so later tests do not talk to
    // the fake.
    music_reset();
  }
};

TEST_F(MusicFake, ReleaseAllBeforeAnyOpenDoesNothing) {
  music_release_all();
  EXPECT_EQ(music_fake_log.calls, calls{});
}

TEST_F(MusicFake, RunStopAndSeekPlayPauseResumeAndPosition) {
  EXPECT_EQ(music_open(7, "pelja.mp3"), 0);
  music_run(7);
  music_seek(7, 65.0);
  music_stop(7);
  EXPECT_TRUE(music_fake_log.is_paused);
  music_run(7);
  // The second run gives "resume" and not a second "play", because the stop only paused a stream
  // this slot still owned.
  EXPECT_EQ(music_fake_log.calls, (calls{"device_open", "load pelja.mp3 #1", "play #1", "position 65.000",
                                         "pause", "resume"}));
}

TEST_F(MusicFake, OperationsOnASlotThatFailedToOpenDoNothing) {
  music_fake_log.fail_path = "missing.mp3";
  EXPECT_EQ(music_open(7, "missing.mp3"), 1);
  EXPECT_EQ(music_state.music_players[7].open, 0);
  // Drops what the failed open logged, so the check below sees the later calls alone.
  music_fake_log.calls.clear();
  music_run(7);
  music_stop(7);
  music_seek(7, 3.0);
  music_run(0);  // never opened
  EXPECT_EQ(music_fake_log.calls, calls{});
}

TEST_F(MusicFake, OpeningIntoAnOpenSlotReleasesTheFirst) {
  ASSERT_EQ(music_open(7, "a.mp3"), 0);
  music_run(7);
  ASSERT_EQ(music_open(7, "b.mp3"), 0);
  music_run(7);
  // The halt comes before release #1 because that music was still playing. The device is not
  // opened a second time.
  EXPECT_EQ(music_fake_log.calls, (calls{"device_open", "load a.mp3 #1", "play #1", "halt", "release #1",
                                         "load b.mp3 #2", "play #2"}));
}

TEST_F(MusicFake, TheStreamBelongsToThePlayerThatRanLast) {
  ASSERT_EQ(music_open(0, "a.mp3"), 0);
  ASSERT_EQ(music_open(7, "b.mp3"), 0);
  music_run(0);
  music_run(7);
  music_fake_log.calls.clear();
  music_stop(0);     // player 0 is not heard any more: nothing to pause
  music_seek(0, 1.0);
  // Slot 0 lost the stream to slot 7, so this is a fresh play: no resume, and no position from the
  // ignored seek.
  music_run(0);      // starts over, taking the stream
  EXPECT_EQ(music_fake_log.calls, calls{"play #1"});
}

TEST_F(MusicFake, ReleaseAllHaltsFreesAndClosesTheDevice) {
  ASSERT_EQ(music_open(0, "a.mp3"), 0);
  ASSERT_EQ(music_open(7, "b.mp3"), 0);
  music_run(7);
  music_fake_log.calls.clear();
  music_release_all();
  // Slots are released in order, and only slot 7, which holds the stream, needs a halt first. The
  // device closes after the last release.
  EXPECT_EQ(music_fake_log.calls, (calls{"release #1", "halt", "release #2", "device_close"}));
  EXPECT_EQ(music_state.music_players[7].open, 0);
  music_fake_log.calls.clear();
  music_release_all();
  EXPECT_EQ(music_fake_log.calls, calls{});
}

TEST_F(MusicFake, ADeviceThatFailsIsTriedAgainAtTheNextOpen) {
  music_fake_log.device_fails = 1;
  EXPECT_EQ(music_open(7, "a.mp3"), 1);
  music_fake_log.device_fails = 0;
  EXPECT_EQ(music_open(7, "a.mp3"), 0);
  // The first device_open is the failed one. No load follows it, and the next open tries the
  // device again.
  EXPECT_EQ(music_fake_log.calls, (calls{"device_open", "device_open", "load a.mp3 #1"}));
}

// The real backend on SDL's dummy audio driver.
class MusicSdl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The process id keeps test runs going on at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("lv_music_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    wav_ = (dir_ / "tone.wav").string();
    ASSERT_TRUE(write_test_wav(wav_, 2.0));
    music_reset();
  }
  void TearDown() override {
    // Reset first, so the player lets go of the WAV before its directory is removed.
    music_reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::string wav_;
};

TEST_F(MusicSdl, PlaysPausesAndResumesAWav) {
  ASSERT_EQ(music_open(7, wav_.c_str()), 0);
  music_run(7);
  EXPECT_TRUE(music_sdl.playing());
  EXPECT_FALSE(music_sdl.paused());
  // The tone lasts two seconds, so a second of sound is left for the checks after the resume.
  music_seek(7, 1.0);
  music_stop(7);
  EXPECT_TRUE(music_sdl.paused());
  // A stop pauses but keeps the slot open, which lets the next run resume.
  EXPECT_TRUE(music_state.music_players[7].open);
  music_run(7);
  EXPECT_FALSE(music_sdl.paused());
  EXPECT_TRUE(music_sdl.playing());
  music_release_all();
  EXPECT_EQ(music_state.device_open, 0);
}

TEST_F(MusicSdl, AMissingFileDoesNotOpen) {
  EXPECT_EQ(music_open(7, (dir_ / "missing.mp3").c_str()), 1);
  EXPECT_EQ(music_state.music_players[7].open, 0);
  music_run(7);
  EXPECT_FALSE(music_sdl.playing());
}

}  // namespace
