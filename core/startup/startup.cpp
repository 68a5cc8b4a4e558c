// The process entry's work: tokens, single instance, data pack,
// configuration, frame size, windows and the engine thread.
#include "core/startup/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/config/config.h"
#include "core/config/ini.h"
#include "core/startup/engine.h"
#include "core/startup/services.h"
#include "gfx/picture.h"
#include "gui/setup/setup.h"
#include "plat/shell.h"
#include "plat/title.h"

int32_t gfx_res_class = 0;

namespace {

// A row may set an int target, the GPU flag or neither. Only the mode field decides whether the
// set-up screen is skipped, so "fgpu" alone still leads to it.
struct token_row {
  const char* token;  // null ends the table
  int* target;        // cmd_windowed or cmd_display, or null
  uint8_t* flag;      // gpu_option, or null
  int value;
  uint8_t mode;       // a mode token: the engine runs instead of the set-up screen
};

const token_row token_rows[] = {
    {"0", &cmd_windowed, nullptr, 1, 1},   {"win", &cmd_windowed, nullptr, 1, 1},
    {"1", &cmd_display, nullptr, 0, 1},    {"fs", &cmd_display, nullptr, 0, 1},
    {"2", &cmd_display, nullptr, 1, 1},    {"fhd", nullptr, nullptr, 0, 0},
    {"hdr", nullptr, nullptr, 0, 0},       {"fgpu", nullptr, &gpu_option, 1, 0},
    {"sgpu", nullptr, &gpu_option, 0, 0},  {nullptr, nullptr, nullptr, 0, 0},
};

struct res_row {
  const char* name;  // null ends the table
  int32_t width, height, res_class;
};

const res_row res_rows[] = {
    {"640x480", 640, 480, 0},    {"800x600", 800, 600, 1},     {"1280x720", 1280, 720, 2},
    {"1024x768", 1024, 768, 3},  {"1920x1080", 1920, 1080, 4}, {"4096x2160", 4096, 2160, 5},
    {nullptr, 0, 0, 0},
};

// The values "resolution" accepts (640 x 480 and 4096 x 2160 only by size).
const char* const resolution_names[] = {"800x600", "1024x768", "1280x720", "1920x1080", nullptr};

// An empty variable counts as unset. The runtime folder belongs to one user, but the temporary
// folder is shared, so there the user id keeps users apart: for id 1000 the name ends in
// "-1000.lock".
std::string lock_path() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && *run) return std::string(run) + "/" + instance_name + ".lock";
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + instance_name + "-" + std::to_string(getuid()) + ".lock";
}

void title_to_main_window(const char* title) { shell_window_title(main_window.load(std::memory_order_acquire), title); }

// Lives on the stack of engine_start and is written by the engine thread through a reference, so
// engine_start must join that thread before it returns.
struct engine_run {
  std::atomic<uint8_t> finished{0};
  int result = 0;
};

// One turn of the main thread: dispatch the windows' events under the pump
// lock while the queued-message list has room, then serve the window operations the other threads posted.
void pump_turn() {
  queued_msgs_pump();
  shell_serve();
}

}  // namespace

void tokens_read(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string tok = argv[i] ? argv[i] : "";
    // A null argument was turned into an empty string above, so it ends the reading too.
    if (tok.empty()) break;
    for (char& c : tok) c = static_cast<char>(char_lower(c));
    // Later tokens overwrite earlier ones with the same target: "fgpu sgpu" leaves gpu_option at
    // 0. "FS" matches "fs", sets cmd_display to 0 and clears setup_mode.
    for (const token_row* r = token_rows; r->token; ++r) {
      if (tok != r->token) continue;
      if (r->target) *r->target = r->value;
      if (r->flag) {
        *r->flag = static_cast<uint8_t>(r->value);
        startup.gpu_token = 1;
      }
      if (r->mode) startup.setup_mode = 0;
    }
  }
}

int instance_lock() {
  // Opening the file again would give a second, independent lock, and flock would then refuse this
  // very process.
  if (startup.lock_fd >= 0) return 1;
  const std::string path = lock_path();
  // A flock lock lasts while any copy of the descriptor is open, so O_CLOEXEC keeps a program
  // started from here from holding it on.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return 0;
  }
  startup.lock_fd = fd;
  return 1;
}

// The file stays on disk. Removing it could let one process lock a new file while another still
// holds the old one.
void instance_unlock() {
  if (startup.lock_fd < 0) return;
  flock(startup.lock_fd, LOCK_UN);
  close(startup.lock_fd);
  startup.lock_fd = -1;
}

void frame_size_read() {
  gfx_frame_width = 640;
  gfx_frame_height = 480;
  gfx_res_class = 0;
  // Once "resolution" is present the separate keys are ignored, and an unlisted value leaves 640 x
  // 480, class 0. "1280x720" gives class 2.
  if (ini_has("resolution")) {
    for (const char* const* n = resolution_names; *n; ++n)
      if (ini_value_is("resolution", *n))
        for (const res_row* r = res_rows; r->name; ++r)
          if (std::strcmp(r->name, *n) == 0) {
            gfx_frame_width = r->width;
            gfx_frame_height = r->height;
            gfx_res_class = r->res_class;
          }
    return;
  }
  if (ini_has("resolution_x")) gfx_frame_width = ini_get_int("resolution_x");
  else if (ini_has("res_x")) gfx_frame_width = ini_get_int("res_x");
  if (ini_has("resolution_y")) gfx_frame_height = ini_get_int("resolution_y");
  else if (ini_has("res_y")) gfx_frame_height = ini_get_int("res_y");
  // Class 6 stands for a size outside the table: 1000 x 700 keeps it, while 1024 x 768 becomes
  // class 3. A missing key keeps its 640 or 480.
  gfx_res_class = 6;
  for (const res_row* r = res_rows; r->name; ++r)
    if (r->width == gfx_frame_width && r->height == gfx_frame_height) gfx_res_class = r->res_class;
}

int engine_start() {
  engine_run run;
  shell_key_hook(keyboard_hook_msg);
  engine_start_flag = 0;
  engine_running = 0;
  std::thread engine([&run] {
    run.result = engine_thread();
    plat_thread_end();
    // Stored last, so a thread that sees it set also sees the result.
    run.finished.store(1, std::memory_order_release);
  });

  // Start phase: serve the engine thread's window calls while it loads.
  while (engine_state.load() != ENGINE_QUIT && engine_running.load() == 0 && !run.finished.load()) {
    engine_start_flag.store(1, std::memory_order_release);
    pump_turn();
    shell_wait(5);
  }
  // Run phase.
  while (engine_state.load() != ENGINE_QUIT && !run.finished.load()) {
    pump_turn();
    const engine_settings_block& es = engine_settings;
    void* focus = shell_focused();
    // With a windowed GUI, focus on any window but the main one counts as background; otherwise
    // only a null focus does.
    app_in_background.store(es.gui_windowed_mode ? focus != main_window.load() : focus == nullptr,
                            std::memory_order_release);
    shell_wait(5);
  }
  // The engine thread shuts down; its window operations still need serving.
  while (!run.finished.load(std::memory_order_acquire)) {
    shell_serve();
    shell_wait(100);
  }
  engine.join();
  shell_key_hook(nullptr);
  return run.result;
}

int lv_main(int argc, char** argv) {
  runstate_reset();
  startup_reset();
  log_init();
  interp_bind();
  upper_calls_bind();

  tokens_read(argc, argv);
  const ssize_t n = readlink("/proc/self/exe", startup.program_path, sizeof startup.program_path - 1);
  // readlink adds no terminator, so one byte was held back for it; a failure gives an empty path.
  startup.program_path[n > 0 ? n : 0] = 0;

  // Only 0 stops the start, with exit code 0; -1 goes on without a lock.
  if (instance_lock() == 0) return 0;

  if (datapack_open(startup.program_path) < 0) {
    instance_unlock();
    return 1;
  }

  if (config_builtin(config_file_name) != 0) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "ERROR: can't open config file: %s\nDo you want to run Lumenvortex Setup and create a new one "
                  "with this filename?",
                  config_file_name);
    int answer = shell_message_box(lv_title_text, text, 1);
    if (answer < 0) {
      log_printf("%s", text);
      answer = 0;  // the box's default: Yes
    }
    if (answer != 0) {
      instance_unlock();
      return 1;
    }
    config_defaults();
    startup.setup_new_config = 1;
    // Overrides a mode token: without a configuration the set-up screen comes first.
    startup.setup_mode = 1;
  } else {
    char line[96];
    std::snprintf(line, sizeof line, "%%config=%s", config_file_name);
    ini_add_line(line);
    frame_size_read();
  }
  // Only the key's presence counts, not its value.
  if (ini_has("gui_windowed")) engine_settings.gui_windowed_mode = 1;

  int code = 0;
  if (!startup.setup_mode) {
    if (shell_open(&shell_sdl) != 0) log_line("> shell < no video - running without windows");
    shell_desktop_size(&startup.desktop_width, &startup.desktop_height);
    monitors_enumerate();
    // Hidden on the full-screen road: the displays show the frames.
    main_window.store(shell_window_create(lv_title_text, 0, 0, -1, -1, SHELL_HIDDEN, output_wndproc));
    title_set_sink(title_to_main_window);
    title_set(lv_title_text);
    code = engine_start();
  }
  // Tested afresh instead of as an else, so setup_mode set during the engine run still leads to
  // the set-up screen.
  if (startup.setup_mode) {
    if (shell_open(&shell_sdl) != 0) log_line("> shell < no video - no set-up screen");
    else setup_road();
  }

  title_set_sink(nullptr);
  // Emptied before the window is destroyed, so a later load finds null and not a dead handle.
  void* w = main_window.exchange(nullptr);
  if (w) shell_window_destroy(w);
  shell_close();
  instance_unlock();
  return code;
}

void startup_reset() {
  // Must come before the assignment below, which overwrites the descriptor and would leave the
  // lock held.
  instance_unlock();
  startup = startup_state{1, 0, {}, -1, 0, 0, 0};
  gpu_option = 1;
  gfx_res_class = 0;
}
