// The shipped program in a real X window: the run folder's binary with
// "win" on a virtual X server (Xvfb), two screenshots of the root window a
// second apart (ImageMagick's import), then an Esc key press through XTEST
// (xdotool) and the exit status. Without Xvfb the test is skipped, unless
// LV_REQUIRE_GL=1 asks for every display test to run (CI).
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

#include "tests/support/child_process.h"

namespace {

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
  const std::string cmd = "DISPLAY=" + display + " import -window root -depth 8 rgb:- 2>/dev/null";
  std::vector<uint8_t> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  uint8_t buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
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

  // The show is on screen once two shots a second apart differ and neither
  // is uniform (the splash is still, the logo screen and the show move).
  // The program's start under the sanitizers on a machine that runs the
  // other tests beside it may take a good part of a minute.
  std::vector<uint8_t> before = screenshot(x.display), after;
  bool moving = false;
  int status = -1;
  for (int i = 0; i < 60 && !moving && (status = child_wait(pid, 1, true)) < 0; ++i) {
    after = screenshot(x.display);
    moving = after.size() == 1920u * 1080u * 3u && after.size() == before.size() && !uniform(before) &&
             !uniform(after) && after != before;
    before.swap(after);
  }
  EXPECT_TRUE(moving) << "no moving picture on the X screen (" << before.size() << " bytes, "
                      << (uniform(before) ? "uniform" : "not uniform") << "); " << proc_summary(pid);
  EXPECT_LT(status, 0) << "the program ended by itself";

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
