// Command-line tokens, frame size, the single-instance lock and the roads
// of the process entry.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/config/config.h"
#include "gui/setup/setup.h"
#include "plat/shell.h"
#include "tests/core/startup/engine_fakes.h"
#include "tests/core/startup/startup_fixture.h"

using startup_test = engine_test;

namespace {

// Checks the process entry from its parts up to the real program. Token and frame-size tables call
// the readers directly, the lock test plays a rival holder, and the lv_main tests run in this
// process, where engine_start_flag at 0 shows that no engine was started. With LV_PROGRAM defined,
// child processes repeat the replay and refusal roads. The helper puts a program name first, as
// argv[0], and takes its list by value so that the table row stays unchanged.
void read_tokens(std::vector<const char*> args) {
  args.insert(args.begin(), "lumenvortex");
  tokens_read(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

}  // namespace

TEST_F(startup_test, TokenTable) {
  struct row {
    std::vector<const char*> args;
    int windowed, display;
    uint8_t setup, gpu;
  };
  // A mode token clears setup; "fgpu" and "sgpu" alone leave it at 1. Upper case counts too, and a
  // later "sgpu" overrides "fgpu".
  const row rows[] = {
      {{}, 0, 1, 1, 1},
      {{"win", "2"}, 1, 1, 0, 1},
      {{"2", "0"}, 1, 1, 0, 1},
      {{"FS"}, 0, 0, 0, 1},
      {{"1"}, 0, 0, 0, 1},
      {{"fgpu"}, 0, 1, 1, 1},
      {{"fgpu", "sgpu", "fhd", "hdr", "other"}, 0, 1, 1, 0},
      {{"fhd", "", "fs"}, 0, 1, 1, 1},  // an empty token ends the scan
  };
  for (const row& r : rows) {
    // Tokens change only what they name, so each row has to start from the defaults.
    runstate_reset();
    startup_reset();
    read_tokens(r.args);
    std::string what;
    for (const char* a : r.args) what += std::string("'") + a + "' ";
    EXPECT_EQ(cmd_windowed, r.windowed) << what;
    EXPECT_EQ(cmd_display, r.display) << what;
    EXPECT_EQ(startup.setup_mode, r.setup) << what;
    EXPECT_EQ(gpu_option, r.gpu) << what;
  }
}

TEST_F(startup_test, FrameSizeAndClass) {
  struct row {
    std::vector<const char*> keys;
    int32_t w, h, cls;
  };
  // A size in "resolution" wins over "res_x", and so does "resolution_x". 1600x900 is not taken
  // from "resolution" but is accepted as "res_x" and "res_y", with class 6. A lone "res_y=600"
  // keeps the default width of 640.
  const row rows[] = {
      {{}, 640, 480, 0},
      {{"resolution=1600x900"}, 640, 480, 0},
      {{"resolution=1920x1080"}, 1920, 1080, 4},
      {{"resolution=800x600", "res_x=1600"}, 800, 600, 1},
      {{"res_x=1600", "res_y=900"}, 1600, 900, 6},
      {{"resolution_x=1280", "res_x=9", "resolution_y=720"}, 1280, 720, 2},
      {{"res_x=4096", "res_y=2160"}, 4096, 2160, 5},
      {{"res_y=600"}, 640, 600, 6},
  };
  for (const row& r : rows) {
    ini_reset();
    for (const char* k : r.keys) ini_add_line(k);
    frame_size_read();
    EXPECT_EQ(gfx_frame_width, r.w) << (r.keys.empty() ? "" : r.keys[0]);
    EXPECT_EQ(gfx_frame_height, r.h);
    EXPECT_EQ(gfx_res_class, r.cls);
  }
  // The built-in rows.
  ini_reset();
  config_builtin(config_file_name);
  frame_size_read();
  EXPECT_EQ(gfx_frame_width, 1280);
  EXPECT_EQ(gfx_frame_height, 720);
  EXPECT_EQ(gfx_res_class, 2);
}

TEST_F(startup_test, LockIsReleasedAndTakenAgain) {
  scratch_folder tmp;
  EXPECT_EQ(instance_lock(), 1);
  // Another holder of the same file (flock locks belong to the open file).
  const std::string path = tmp.dir() + "/Tavrel Lumenvortex.lock";
  // A separate open has its own flock, so it conflicts even inside one process. There is no
  // O_CREAT: instance_lock must have made the file.
  int other = open(path.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  instance_unlock();
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(instance_lock(), 0);
  // Closing the only descriptor of this open file drops its lock, so the next attempt succeeds.
  close(other);
  EXPECT_EQ(instance_lock(), 1);
  instance_unlock();
}

TEST_F(startup_test, SecondInstanceEndsSilentlyWithZero) {
  scratch_folder tmp;
  const std::string path = tmp.dir() + "/Tavrel Lumenvortex.lock";
  int first = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
  const char* argv[] = {"lumenvortex", "fs", nullptr};
  EXPECT_EQ(lv_main(2, const_cast<char**>(argv)), 0);
  EXPECT_EQ(engine_start_flag.load(), 0);  // no engine was started
  close(first);
}

TEST_F(startup_test, RefusedPackEndsWithOne) {
  scratch_folder tmp;
  // The last argument flips one bit in the pack's final byte, which is enough for the pack to be
  // refused.
  tmp.write_pack({{"a.txt", "x"}}, true);
  const char* argv[] = {"lumenvortex", "fs", nullptr};
  EXPECT_EQ(lv_main(2, const_cast<char**>(argv)), 1);
  EXPECT_EQ(engine_start_flag.load(), 0);
}

TEST_F(startup_test, NoModeTokenTakesTheSetUpRoad) {
  scratch_folder tmp;
  const char* argv[] = {"lumenvortex", "fgpu", nullptr};
  // The set-up screen's loop runs until its window is closed.
  std::thread closer([] {
    // Gives up after 2000 waits of 5 ms, about ten seconds, and posts the close anyway.
    for (int i = 0; i < 2000 && !engine_in_loop.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shell_post_close(nullptr);
    plat_thread_end();
  });
  EXPECT_EQ(lv_main(2, const_cast<char**>(argv)), 0);
  closer.join();
  EXPECT_EQ(gui_setup_active, 1);
  EXPECT_EQ(startup.setup_mode, 1);
  EXPECT_EQ(gpu_option, 1);
  EXPECT_EQ(engine_start_flag.load(), 0);
}

#ifdef LV_PROGRAM
namespace {

// Some process holds a lock on the file.
bool lock_held(const std::string& path) {
  struct stat st;
  // The file may not exist yet; the caller simply polls again.
  if (stat(path.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  // The colon and the trailing space delimit the number, so inode 123 does not match 1234 or 9123.
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find(inode) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(program, PlaysItsReplayToTheEndAndExitsZero) {
  scratch_folder tmp;
  tmp.write_pack({{"timeline-pelja.lvt", "00:00:01.000,end\r\n"}});
  const pid_t first = start_program(tmp, "fs");
  // Until the first copy holds the lock (read from the kernel's lock list,
  // so that looking never takes the lock itself).
  const std::string lock = tmp.dir() + "/Tavrel Lumenvortex.lock";
  // Without this wait the second copy could take the lock first and the roles would swap. The
  // limit is 600 waits of 50 ms, 30 seconds.
  for (int i = 0; i < 600 && !lock_held(lock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A second copy in the same runtime folder ends at once; the first runs on.
  const pid_t second = start_program(tmp, "fs");
  EXPECT_EQ(child_wait(second, 30), 0);
  int status = 0;
  // With WNOHANG, 0 means the child is still running; nothing is reaped, so child_wait can still
  // collect its exit code.
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);
  EXPECT_EQ(child_wait(first, 120), 0);
}

TEST(program, RefusedPackExitsOne) {
  scratch_folder tmp;
  tmp.write_pack({{"a.txt", "x"}}, true);
  // A failed chdir or exec in the child exits with 99 or 98, so neither can pass for the refusal's
  // 1.
  EXPECT_EQ(child_wait(start_program(tmp, "fs"), 30), 1);
}
#endif
