// Shows a 1280 x 720 frame of eight flat blocks through the display output
// on the SDL backend, then the splash over it, and checks a screenshot of
// the X server's root window (ImageMagick's import) at the blocks' centres,
// scaled to the screen. Run under xvfb-run with a 1920 x 1080 screen; the
// argument is a scratch folder. Exit code 0 when every colour matches.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/display/display.h"
#include "core/display/splash.h"
#include "core/startup/engine.h"
#include "gfx/files/tga.h"
#include "gfx/picture.h"
#include "plat/shell.h"

namespace {

constexpr uint32_t block_colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                       0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x804020};
constexpr uint32_t splash_colour = 0x3060C0;

struct screenshot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  // x and y must lie inside the screenshot, as there is no range check. The result is 0xRRGGBB,
  // the form of the colour constants above.
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
};

// The root window as binary PPM.
bool take(const std::string& path, screenshot* out) {
  const std::string cmd = "import -window root -depth 8 " + path;
  if (std::system(cmd.c_str()) != 0) return false;
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> out->w >> out->h >> maxval;
  // Takes the single whitespace byte after the maximum value; left in the stream, it would shift
  // every sample by one byte.
  f.get();
  if (magic != "P6" || maxval != 255 || out->w <= 0 || out->h <= 0) return false;
  out->rgb.resize(static_cast<size_t>(out->w) * out->h * 3);
  f.read(reinterpret_cast<char*>(out->rgb.data()), static_cast<std::streamsize>(out->rgb.size()));
  // A file shorter than its header promises sets the stream's fail bit, so it counts as no
  // screenshot.
  return static_cast<bool>(f);
}

void write_tga(const std::string& path, int depth, uint32_t value) {
  std::vector<uint8_t> f(TGA_HEADER_BYTES);
  tga_header_fill(f.data(), depth == 8 ? 3 : 2, SPLASH_W, SPLASH_H, static_cast<uint8_t>(depth));
  // Low byte first, which is TGA's blue, green, red order: 0x3060C0 at depth 32 becomes C0 60 30
  // 00. At depth 8 one grey byte is written.
  for (int i = 0; i < SPLASH_PIXELS; ++i)
    for (int b = 0; b < depth / 8; ++b) f.push_back(static_cast<uint8_t>(value >> (8 * b)));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// A plain int is enough: the engine thread changes it, and main reads it only after the join.
int failures = 0;
void expect(uint32_t got, uint32_t want, const char* what, int i) {
  if (got == want) return;
  std::fprintf(stderr, "%s %d: 0x%06X, expected 0x%06X\n", what, i, got, want);
  ++failures;
}

void no_messages(const shell_msg&) {}

// The engine thread's part: displays, presents, screenshots, splash.
void engine_part(const std::string& dir, std::atomic<int>* done) {
  engine_settings_block& es = engine_settings;
  es.display_role_primary = 0;
  es.display_role_secondary = -1;
  es.output_width = 1280;
  es.output_height = 720;
  es.output_row_first = 0;
  es.output_row_last = 719;
  // The return value alone is not enough, because displays_init also returns 0 when the modes were
  // refused; the role has then become -1.
  if (displays_init() != 0 || es.display_role_primary != 0) {
    std::fprintf(stderr, "display 0 was not created\n");
    ++failures;
  }
  for (int i = 0; i < 20; ++i) displays_present();
  screenshot shot;
  // Block 5 is in column 1, row 1: its centre (480, 540) in the frame is read at (720, 810) on the
  // screen.
  if (!take(dir + "/blocks.ppm", &shot)) {
    std::fprintf(stderr, "no screenshot\n");
    ++failures;
  } else {
    // Block i: column i % 4, row i / 4 of 320 x 360, centre scaled by 1.5.
    for (int i = 0; i < 8; ++i)
      expect(shot.at((i % 4 * 320 + 160) * 3 / 2, (i / 4 * 360 + 180) * 3 / 2), block_colours[i], "block", i);
  }

  splash_show();
  // Waits at most 40 x 10 ms for the splash to start. The flag is read again after the further 300
  // ms, so a splash that has already ended fails as well.
  for (int i = 0; i < 40 && splash.loader_running.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screenshot with_splash;
  if (!splash.loader_running.load() || !take(dir + "/splash.ppm", &with_splash)) {
    std::fprintf(stderr, "no splash or no screenshot\n");
    ++failures;
  } else {
    expect(with_splash.at(960, 540), splash_colour, "splash centre", 0);
    // Screen pixel (748, 400) is frame pixel (498, 266), in column 1 of the upper row, so block 1
    // must still show there.
    expect(with_splash.at(960 - 192 - 20, 400), block_colours[1], "beside the splash", 0);
  }
  splash_close();
  displays_release();
  // Set last: main then leaves its loop, and the window and the shell go away once this thread has
  // been joined.
  done->store(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir);
  // The relative TGA paths below are resolved in the scratch folder.
  if (chdir(dir.c_str()) != 0) return 2;
  write_tga("dat/lumenvortex/splash.tga", 32, splash_colour);
  write_tga("dat/lumenvortex/splash_mask.tga", 8, 0);

  log_init();
  if (shell_open(&shell_sdl) != 0) {
    std::fprintf(stderr, "no video\n");
    return 1;
  }
  monitors_enumerate();
  std::vector<uint32_t> frame(1280 * 721);
  // Pixel (700, 400) gives 400 / 360 * 4 + 700 / 320 = 6, the third block of the lower row.
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) frame[static_cast<size_t>(y) * 1280 + x] = block_colours[y / 360 * 4 + x / 320];
  gfx_frame_width = 1280;
  gfx_frame_height = 720;
  gfx_frame2 = frame.data();
  tray_window.store(shell_window_create("tray", 0, 0, -1, -1, SHELL_VIRTUAL, no_messages));

  std::atomic<int> done{0};
  std::thread engine(engine_part, dir, &done);
  // The shell was opened on this thread, which goes on pumping and serving it while the engine
  // thread draws.
  while (!done.load()) {
    shell_pump(64);
    shell_serve();
    shell_wait(5);
  }
  engine.join();
  // The pointer is cleared before the window is destroyed, so tray_window does not name a dead
  // window, and the window goes before the shell.
  shell_window_destroy(tray_window.exchange(nullptr));
  shell_close();
  if (failures == 0) std::printf("display and splash shown as drawn\n");
  return failures ? 1 : 0;
}
