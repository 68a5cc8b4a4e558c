// The program with no mode token: the set-up screen in its own window under
// SDL's offscreen video, in process and as the real binary.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/base/runstate.h"
#include "core/input/gui_host.h"
#include "core/startup/startup.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/setup/setup.h"
#include "plat/process.h"
#include "plat/shell.h"
#include "tests/core/startup/startup_fixture.h"
#include "tests/gui/setup/watch_click.h"

namespace {

// Runs the program with no arguments against a scratch pack whose only entry is a generated GUI
// font. One test calls lv_main in process while a second thread clicks WATCH; the replaced
// launcher notes the arguments and two surface pixels in spawned instead of starting anything. The
// other test runs the real binary in a forked child and ends it with SIGTERM.
std::string font_text() {
  std::string f(2048, 0);
  for (size_t i = 0; i < f.size(); i++) f[i] = char(i / 8);  // row r of glyph n is n
  return f;
}

struct started {
  std::string args;
  uint32_t ink = 0, paper = 0;
  int count = 0;
};
started spawned;

int record_spawn(const char*, const char* const* argv, const char*) {
  spawned.count++;
  for (const char* const* a = argv + 1; *a; ++a) spawned.args += std::string(spawned.args.empty() ? "" : " ") + *a;
  // The switch's glyph 162 (0b10100010) at cell (26, 35) of the surface.
  if (gui_dib.bits) {
    // The cell starts at x = 26 * 8 = 208 and y = 35 * 8 = 280. Bit 7 of 162 is set and bit 6
    // clear, so pixel 208 holds ink and 209 paper.
    spawned.ink = gui_dib.bits[280 * gui_dib.header.width + 208];
    spawned.paper = gui_dib.bits[280 * gui_dib.header.width + 209];
  }
  return 0;
}
const process_launcher recorder = {"recorder", record_spawn};

TEST(setup_program, WatchClickStartsTheProgramAgain) {
  scratch_folder tmp;
  tmp.write_pack({{"lumenvortex\\gui\\guidev7.fnt", font_text()}});
  spawned = started{};
  process_launcher_in_use = &recorder;
  std::thread clicker([] { click_watch_when_shown(200); });
  const char* argv[] = {"lumenvortex", nullptr};
  EXPECT_EQ(lv_main(1, const_cast<char**>(argv)), 0);
  // The clicker reads the global surface and engine state, so it must end before the resets below.
  clicker.join();
  EXPECT_EQ(spawned.count, 1);
  EXPECT_EQ(spawned.args, "fs hdr fgpu");
  EXPECT_EQ(spawned.ink & 0xFFFFFF, 0x00FFA000u);
  EXPECT_EQ(spawned.paper & 0xFFFFFF, 0x00000000u);

  process_launcher_reset();
  setup_reset();
  gui_window_list_reset();
  gui_cells_reset();
  gui_draw_reset();
  widget_types_reset();
  gui_state_reset();
  runstate_reset();
  startup_reset();
}

#ifdef LV_PROGRAM
TEST(setup_program, EndsWithZeroOnSigterm) {
  scratch_folder tmp;
  tmp.write_pack({{"lumenvortex\\gui\\guidev7.fnt", font_text()}});
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", tmp.dir().c_str(), 1);
    execl(LV_PROGRAM, "lumenvortex", static_cast<char*>(nullptr));
    // Reached only when execl fails; 98 then fails the exit check below.
    _exit(98);
  }
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(child_wait_sigterm_caught(pid, 60));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  EXPECT_EQ(child_wait(pid, 60), 0);
}
#endif

}  // namespace
