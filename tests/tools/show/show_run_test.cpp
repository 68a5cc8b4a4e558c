// The shipped program run from its run folder, headless (SDL's offscreen
// video and dummy audio drivers), and the music it plays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "plat/music.h"
#include "tests/support/child_process.h"
#include "tools/musicgen/musicgen.h"

namespace {

// Starts run/lumenvortex with the token "win" in the run folder. The
// single-instance lock lives in `lock_dir`, away from other test runs on the
// machine.
pid_t start_program(const std::string& lock_dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(LV_RUN_DIR) != 0) _exit(127);
    setenv("XDG_RUNTIME_DIR", lock_dir.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Under AddressSanitizer the program's exit status must be its own:
    // leaks at exit are not this test's subject.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl("./lumenvortex", "lumenvortex", "win", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(ShowRun, PlaysFifteenSecondsAndEndsCleanlyOnSigterm) {
  char dir[] = "/tmp/lv-show-run-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const pid_t first = start_program(dir);
  ASSERT_GT(first, 0);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // A second start while the first runs leaves at once with status 0.
  const pid_t second = start_program(dir);
  ASSERT_GT(second, 0);
  EXPECT_EQ(child_wait(second, 60), 0);
  std::this_thread::sleep_for(std::chrono::seconds(12));
  int st = 0;
  ASSERT_EQ(waitpid(first, &st, WNOHANG), 0) << "the show ended before its time";
  kill(first, SIGTERM);
  EXPECT_EQ(child_wait(first, 60), 0);
  std::filesystem::remove_all(dir);
}

// A terminate signal that arrives while the sources still load ends the
// program the normal way once they have loaded.
TEST(ShowRun, SigtermWhileLoadingEndsWithZero) {
  char dir[] = "/tmp/lv-show-run-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const pid_t pid = start_program(dir);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(child_wait_sigterm_caught(pid, 60));
  kill(pid, SIGTERM);
  EXPECT_EQ(child_wait(pid, 120), 0);
  std::filesystem::remove_all(dir);
}

TEST(ShowRun, TheMusicOpensWithTheShowsLength) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(music_sdl.device_open(), 0);
  music_handle* m = music_sdl.load((std::string(LV_RUN_DIR) + "/pelja.mp3").c_str());
  ASSERT_NE(m, nullptr);
  const double show_seconds = MUSIC_BARS * MUSIC_BAR_MS / 1000.0;
  EXPECT_NEAR(music_sdl.duration(m), show_seconds, 1.0);
  music_sdl.release(m);
  music_sdl.device_close();
}

}  // namespace
