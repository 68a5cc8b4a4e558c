// The shipped program in a real X window: the run folder's binary with
// "win" on a virtual X server (Xvfb). The test waits for the program's play
// window, then for two screenshots of the root window a second apart that
// differ (ImageMagick's import), then presses Esc through XTEST (xdotool)
// and checks the exit status. Without Xvfb the test is skipped, unless
// LV_REQUIRE_GL=1 asks for every display test to run (CI).
//
// ctest runs it alone (RUN_SERIAL): beside the other tests on two cores
// the program's start under the sanitizers took from 15 s to over a minute.
// The waits still allow for a busy machine, and all of them end well inside
// ctest's 300 s, so that a program that never draws or never ends fails
// here, with what its threads were doing, rather than at ctest's timeout.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config/process.h"
#include "core/display/splash.h"
#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// From the program's start: how long it may take to load its sources and
// open its play window, and to show a moving picture. Between the two the
// frame loop's start waits two seconds and for its helpers, and on a busy
// machine more than a minute passed. What is left of ctest's 300 s is for
// the Esc check and the report.
constexpr auto play_window_wait = 180s;
constexpr auto moving_picture_wait = 230s;

double seconds_since(steady::time_point start) {
  return std::chrono::duration<double>(steady::now() - start).count();
}

// A command's standard output ("" when it could not run).
std::string command_output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

bool on_path(const char* tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string f = dirs.substr(at, end - at) + "/" + tool;
    if (access(f.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// A virtual X server on a free display it picks itself; "" when it did not
// come up.
struct xvfb_server {
  pid_t pid = -1;
  std::string display;

  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    size_t got = 0;
    // The server writes its display number once it accepts connections.
    while (got < sizeof number - 1) {
      const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
      if (n <= 0) break;
      got += size_t(n);
      if (std::strchr(number, '\n')) break;
    }
    close(fds[0]);
    if (got == 0) return false;
    display = ":" + std::string(number, std::strcspn(number, "\n"));
    return true;
  }
  ~xvfb_server() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    child_wait(pid, 3);
  }
};

// The root window as raw 8-bit RGB.
std::vector<uint8_t> screenshot(const std::string& display) {
  const std::string rgb = command_output("DISPLAY=" + display + " import -window root -depth 8 rgb:- 2>/dev/null");
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}

// Whether the program's play window is on the display. On the "win" road
// the engine opens it once its sources are loaded, named after the program.
// While they load, the log's spinner texts run in the title of a hidden
// window, and the splash, also named after the program, is SPLASH_W x
// SPLASH_H; the start-up lines logged on the way to the frame loop pass
// through the play window's title too, and the frame loop's start names it
// after the program again.
bool play_window_up(const std::string& display) {
  const std::string geometry =
      command_output("DISPLAY=" + display + " xdotool search --onlyvisible --name '^" + lv_title_text +
                     "$' getwindowgeometry --shell %@ 2>/dev/null");
  std::istringstream lines(geometry);
  int width = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0 && width > SPLASH_W && std::atoi(line.c_str() + 7) > SPLASH_H) return true;
  }
  return false;
}

// The names of the display's windows, for a failure message.
std::string window_names(const std::string& display) {
  std::string names = command_output("DISPLAY=" + display + " xdotool search --name . getwindowname %@ 2>/dev/null");
  for (char& c : names)
    if (c == '\n') c = '|';
  return names.empty() ? "none" : names;
}

bool uniform(const std::vector<uint8_t>& rgb) {
  for (size_t i = 3; i + 2 < rgb.size(); i += 3)
    if (std::memcmp(&rgb[i], &rgb[0], 3) != 0) return false;
  return true;
}

std::string read_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// What the program is doing when it does not answer: its CPU time so far
// and each thread's name, state and the kernel wait it sits in, so that a
// stall on a loaded machine reads apart from a spin or a lock.
std::string proc_summary(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::string out;
  {
    // utime and stime are the 14th and 15th fields, after the name in ().
    const std::string stat = read_line(dir + "/stat");
    const size_t close = stat.rfind(')');
    std::istringstream rest(close == std::string::npos ? "" : stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::atoll(field.c_str());
      if (i == 15) stime = std::atoll(field.c_str());
    }
    const long tick = sysconf(_SC_CLK_TCK);
    out += "cpu " + std::to_string((utime + stime) / (tick > 0 ? tick : 100)) + " s;";
  }
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(dir + "/task", ec)) {
    const std::string t = task.path().string();
    const std::string stat = read_line(t + "/stat");
    const size_t close = stat.rfind(')');
    const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    out += " " + read_line(t + "/comm") + ":" + state + ":" + read_line(t + "/wchan");
  }
  return out;
}

TEST(ShowWindow, RunsInAnXWindowAndEndsWithStatusZeroOnEsc) {
  const char* require = std::getenv("LV_REQUIRE_GL");
  const bool required = require && std::strcmp(require, "1") == 0;
  for (const char* tool : {"Xvfb", "import", "xdotool"}) {
    if (on_path(tool)) continue;
    if (required) FAIL() << tool << " is missing";
    GTEST_SKIP() << tool << " is missing";
  }
  xvfb_server x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";

  char lock_dir[] = "/tmp/lv-show-window-XXXXXX";
  ASSERT_NE(mkdtemp(lock_dir), nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(LV_RUN_DIR) != 0) _exit(127);
    setenv("DISPLAY", x.display.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", lock_dir, 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the exit status is the program's own
    execl("./lumenvortex", "lumenvortex", "win", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);

  // The play window first; the program's start may end it early (a failure).
  const steady::time_point started = steady::now();
  bool window = false;
  int status = -1;
  while (!(window = play_window_up(x.display)) && steady::now() - started < play_window_wait)
    if ((status = child_wait(pid, 1, true)) >= 0) break;
  const double window_after = seconds_since(started);
  EXPECT_TRUE(window) << "no play window after " << window_after << " s (windows: " << window_names(x.display)
                      << "); " << proc_summary(pid);

  // The show is on screen once two shots a second apart differ and neither
  // is uniform (the logo screen and the show move).
  bool moving = false;
  if (window && status < 0) {
    const steady::time_point shown = steady::now();
    std::vector<uint8_t> before = screenshot(x.display), after;
    while (!moving && steady::now() - started < moving_picture_wait && (status = child_wait(pid, 1, true)) < 0) {
      after = screenshot(x.display);
      moving = after.size() == 1920u * 1080u * 3u && after.size() == before.size() && !uniform(before) &&
               !uniform(after) && after != before;
      before.swap(after);
    }
    EXPECT_TRUE(moving) << "no moving picture on the X screen " << seconds_since(shown)
                        << " s after the play window, which came after " << window_after << " s ("
                        << before.size() << " bytes, " << (uniform(before) ? "uniform" : "not uniform")
                        << "); " << proc_summary(pid);
    if (moving)
      std::printf("play window after %.1f s, moving picture %.1f s later\n", window_after, seconds_since(shown));
  }
  EXPECT_LT(status, 0) << "the program ended by itself with status " << status;

  // Esc into the window under the pointer (without a window manager the
  // keyboard follows the pointer). Esc while the sources load would abort
  // the start (status 1), so the frame loop gets a moment first.
  if (status < 0) status = child_wait(pid, 2, true);
  const std::string esc = "DISPLAY=" + x.display + " xdotool mousemove 640 360 key Escape >/dev/null 2>&1";
  for (int i = 0; i < 10 && status < 0; ++i) {
    EXPECT_EQ(std::system(esc.c_str()), 0);
    status = child_wait(pid, 2, true);
  }
  const std::string stuck = status < 0 ? proc_summary(pid) : "";
  if (status < 0) child_wait(pid, 0);  // kills it
  EXPECT_EQ(status, 0) << stuck;
  std::filesystem::remove_all(lock_dir);
}

}  // namespace
