// The whole process run in this process on the headless video driver: the
// engine thread starts, frames run, a window close ends it.
#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/runstate.h"
#include "core/startup/startup.h"
#include "plat/shell.h"
#include "tests/core/startup/startup_fixture.h"

TEST(process_run, WindowCloseEndsTheRunWithZero) {
  scratch_folder tmp;
  std::atomic<bool> stop{false};
  std::thread closer([&stop] {
    while (!stop.load() && engine_running.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // some frames
    shell_post_close(main_window.load());
  });
  const char* argv[] = {"lumenvortex", "fs", nullptr};
  const int code = lv_main(2, const_cast<char**>(argv));
  stop = true;
  closer.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(engine_running.load(), 0);
  EXPECT_EQ(engine_in_loop.load(), 0);
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
}
