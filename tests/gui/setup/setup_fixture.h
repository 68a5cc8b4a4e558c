#pragma once
// The set-up screen on a 1280 x 720 GUI with the generated font (a cell
// shows its glyph index as its row bits), a small generated backdrop, the
// fake shell holding the program's window, the single-instance lock held,
// "fastquit" in the configuration, and recorders for the date, the
// configuration writer, the waits and the launcher.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "core/startup/startup.h"
#include "gfx/files/tga.h"
#include "gui/setup/options.h"
#include "gui/setup/setup.h"
#include "plat/process.h"
#include "plat/shell.h"
#include "tests/gui/core/gui_fixture.h"

struct launch_record {
  std::string path, args, dir;
  bool lock_held, hidden;
};
inline std::vector<launch_record> launches;
inline int launch_result = 0;
inline std::vector<std::string> setup_calls;
inline int date_month = 6, date_day = 1;
inline int save_result = 0;  // what the recording writer returns

inline int record_spawn(const char* path, const char* const* argv, const char* dir) {
  launch_record r{path, "", dir ? dir : "", startup.lock_fd >= 0, false};
  for (const char* const* a = argv + 1; *a; ++a) r.args += std::string(r.args.empty() ? "" : " ") + *a;
  char log[4096];
  shell_fake_calls(log, sizeof log);
  const std::string l = log;
  r.hidden = l.rfind("show 0") != std::string::npos &&
             (l.rfind("show 1") == std::string::npos || l.rfind("show 1") < l.rfind("show 0"));
  launches.push_back(r);
  return launch_result;
}
// A file's whole bytes ("" when it cannot be read).
inline std::string file_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline const process_launcher recording_launcher = {"recorder", record_spawn};

class SetupTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    setenv("XDG_RUNTIME_DIR", cwd, 1);
    runstate_reset();
    startup_reset();
    std::snprintf(startup.program_path, sizeof startup.program_path, "/opt/lv/lumenvortex");
    ASSERT_EQ(instance_lock(), 1);
    ASSERT_EQ(shell_open(&shell_fake), 0);
    shell_fake_reset();
    window_ = shell_window_create(lv_title_text, 0, 0, 960, 296, SHELL_VISIBLE, [](const shell_msg&) {});
    main_window.store(window_);
    ini_reset();
    ini_add_line("fastquit");
    rec_clock = 5000;
    launches.clear();
    launch_result = 0;
    setup_calls.clear();
    setup_reset();
    setup_options_reset();
    setup_svc.utc_date = [](int* m, int* d) {
      *m = date_month;
      *d = date_day;
    };
    save_result = 0;
    setup_svc.config_save = [] {
      setup_calls.push_back("save");
      return save_result;
    };
    setup_svc.wait_ms = [](uint32_t ms) { setup_calls.push_back("wait " + std::to_string(ms)); };
    setup_svc.instance_lock = instance_lock;  // as the host binds the lock
    setup_svc.instance_unlock = instance_unlock;
    process_launcher_in_use = &recording_launcher;
  }
  void TearDown() override {
    setup_reset();
    setup_options_reset();
    main_window.store(nullptr);
    shell_window_destroy(window_);
    shell_close();
    shell_fake_reset();
    instance_unlock();
    process_launcher_reset();
    runstate_reset();
    startup_reset();
    ini_reset();
    GuiTest::TearDown();
  }

  // The screen on a fresh 1280 x 720 GUI, rendered until it settles.
  void open_screen(bool with_backdrop = true) {
    if (with_backdrop) {
      std::vector<uint32_t> px(16 * 16, 0x00336699);
      ASSERT_EQ(tga_write("pelja.tga", px.data(), 16, 16, 2, 1), 0);
    }
    gui_svc.setup_main = setup_main;
    start(1280, 720);
    for (int i = 0; i < 4; i++) render();
  }
  void key(int vk, int scan, bool ctrl = false, bool alt = false, bool shift = false) {
    gui_in = gui_input_record{};
    gui_in.event = 1;
    gui_in.vkey = uint8_t(vk);
    gui_in.scan = uint8_t(scan);
    gui_in.ctrl = ctrl;
    gui_in.alt = alt;
    gui_in.shift = shift;
    gui_input();
  }
  void click(int x, int y) {
    gui_in = gui_input_record{};
    gui_in.event = 0;
    gui_in.x = x;
    gui_in.y = y;
    gui_in.left = gui_in.left_click = 1;
    gui_input();
    gui_in.left = gui_in.left_click = 0;
    gui_input();
  }
  std::string row_text(int col, int row, int n) const {
    std::string s;
    for (int k = 0; k < n; k++) s += char(gui_cells.chars[cell(col + k, row)]);
    return s;
  }

  std::string cwd_;
  void* window_ = nullptr;
};
