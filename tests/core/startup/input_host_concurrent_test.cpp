// The whole process run in this process with the input routing the host
// binds: an Escape key from the window layer ends the windowed run.
#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/input/gui_host.h"
#include "core/startup/startup.h"
#include "gfx/picture.h"
#include "plat/shell.h"
#include "tests/core/startup/startup_fixture.h"

TEST(process_run, EscapeFromTheWindowLayerEndsTheWindowedRunWithZero) {
  scratch_folder tmp;
  std::atomic<bool> stop{false};
  std::atomic<int> windowed{-1};
  std::atomic<int> surface_width{0};
  std::thread presser([&] {
    while (!stop.load() && engine_in_loop.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    windowed = engine_settings.gui_windowed_mode;
    surface_width = gui_dib.header.width;
    shell_sdl_push_key(nullptr, 41, 1, 0);  // Escape
  });
  const char* argv[] = {"lumenvortex", "win", nullptr};
  const int code = lv_main(2, const_cast<char**>(argv));
  stop = true;
  presser.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(windowed.load(), 1);
  EXPECT_EQ(surface_width.load(), gfx_frame_width);
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
  gui_host_reset();
}
