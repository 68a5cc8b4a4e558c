// The two screens a user meets first, drawn with the shipped data and
// checked at pixel spots: the maker-logo screen of the show (mesh at the
// frame's centre, credits in the top-left) and the set-up screen (the
// fullscreen switch and WATCH under the "pelja.tga" backdrop, which spans
// the window's width). Both run the program's entry in-process in the run
// folder, headless.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/runstate.h"
#include "core/config/config.h"
#include "core/startup/clock.h"
#include "core/input/gui_host.h"
#include "core/startup/services.h"
#include "core/startup/startup.h"
#include "core/time/timeline.h"
#include "gfx/files/readers.h"
#include "gfx/picture.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "mixer/mixer.h"
#include "plat/process.h"
#include "plat/shell.h"
#include "tests/gui/setup/watch_click.h"
#include "tools/assetgen/assetgen.h"

namespace {

// The run folder as the working folder, a private runtime folder for the
// single-instance lock, SDL's offscreen and dummy drivers.
class RunFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(LV_RUN_DIR);
    char dir[] = "/tmp/lv-show-screens-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    lock_dir_ = dir;
    setenv("XDG_RUNTIME_DIR", dir, 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LP_NUM_THREADS", "2", 0);
    // Window surfaces without a GL renderer: the software rasteriser SDL
    // would load keeps blocks past its unload.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(lock_dir_);
  }

  // The bytes of a pack entry as shipped (the pack beside the program).
  static std::string shipped(const char* name) {
    datapack_reset();
    std::string s;
    if (datapack_open("lumenvortex.dat") == 0) {
      char* t = nullptr;
      const int32_t n = load_file(name, &t, 0);
      if (n > 0 && t) s.assign(t, size_t(n));
      std::free(t);
    }
    datapack_reset();
    return s;
  }

  std::filesystem::path old_;
  std::string lock_dir_;
};

struct frame_copy {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; }
};

int luma(uint32_t c) { return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255); }

// Pixels of a box whose colour is not black.
double lit_share(const frame_copy& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int lit = 0, all = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x, ++all) lit += luma(f.at(x, y)) > 30;
  return double(lit) / all;
}

// ---------------------------------------------------------------------------
// The maker-logo screen, two seconds after the show switched it on.

constexpr int LOGO_FRAME = 50;
engine_services real_engine{};
int logo_frames = 0;
frame_copy logo;

void grab_logo() {
  real_engine.displays_present();
  if (!logo_screen_on || !gfx_frame2) return;
  if (++logo_frames == LOGO_FRAME) {
    logo.w = gfx_frame_width;
    logo.h = gfx_frame_height;
    logo.px.assign(gfx_frame2, gfx_frame2 + size_t(logo.w) * size_t(logo.h));
    engine_state.store(ENGINE_QUIT);
  }
  if (tl.timeline_running && rec_clock > 12000) engine_state.store(ENGINE_QUIT);  // the screen never came
}

TEST_F(RunFolder, LogoScreenShowsTheMeshAndTheCredits) {
  const char* const rows[] = {"fps25", nullptr};
  config_test_rows(rows);
  real_engine = engine_svc;
  engine_svc.displays_present = grab_logo;
  char arg0[] = "lumenvortex", arg1[] = "win";
  char* argv[] = {arg0, arg1, nullptr};
  const int code = lv_main(2, argv);
  engine_svc = real_engine;
  config_test_rows(nullptr);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(logo_frames, LOGO_FRAME) << "the logo screen was not shown for two seconds";
  ASSERT_EQ(logo.w, 1280);
  ASSERT_EQ(logo.h, 720);

  // The spinning mesh: lit pixels around the frame's centre.
  EXPECT_GT(lit_share(logo, logo.w / 2 - 120, logo.h / 2 - 120, logo.w / 2 + 120, logo.h / 2 + 120), 0.2);
  // The credits in the top-left 640 x 360: the first line in its orange
  // (255, 192, 0) and the white lines below it, drawn at twice their size.
  int orange = 0, white = 0;
  for (int32_t y = 0; y < 360; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      const uint32_t c = logo.at(x, y);
      const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      orange += r > 230 && g > 160 && g < 220 && b < 60;
      white += r > 230 && g > 230 && b > 230;
    }
  EXPECT_GT(orange, 200);
  EXPECT_GT(white, 500);
}

// ---------------------------------------------------------------------------
// The set-up screen (no mode token): the surface as it is when WATCH is
// clicked, copied on the engine thread by the process launcher the click
// calls.

frame_copy setup_screen;
std::vector<uint8_t> setup_chars;  // the cells' glyphs at the same moment
int started = 0;

int copy_on_start(const char*, const char* const*, const char*) {
  ++started;
  if (gui_dib.bits) {
    setup_screen.w = gui_dib.header.width;
    setup_screen.h = gui_dib.header.height < 0 ? -gui_dib.header.height : gui_dib.header.height;
    setup_screen.px.assign(gui_dib.bits, gui_dib.bits + size_t(setup_screen.w) * size_t(setup_screen.h));
  }
  if (gui_cells.chars) setup_chars.assign(gui_cells.chars, gui_cells.chars + gui_cells.count);
  return 0;
}
const process_launcher copying_launcher = {"copier", copy_on_start};

// Whether the 8 x 8 cell (col, row) shows glyph `code` of the 8 x 8 font:
// its set bits in one colour, the others in another.
bool shows_glyph(const frame_copy& f, const std::string& font, int col, int row, int code) {
  uint32_t ink = 0, paper = 0;
  bool have_ink = false, have_paper = false;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool set = (uint8_t(font[size_t(code) * 8 + size_t(y)]) >> (7 - x)) & 1;
      const uint32_t c = f.at(col * 8 + x, row * 8 + y);
      uint32_t& want = set ? ink : paper;
      bool& have = set ? have_ink : have_paper;
      if (!have) want = c, have = true;
      if (c != want) return false;
    }
  return have_ink && have_paper && ink != paper;
}

TEST_F(RunFolder, SetupScreenShowsTheSwitchAndWatchWithTheBackdrop) {
  const std::string font = shipped("lumenvortex\\gui\\guidev7.fnt");
  ASSERT_EQ(font.size(), 2048u);
  pic_readers_connect();
  picture backdrop{};
  ASSERT_EQ(datapack_open("lumenvortex.dat"), 0);
  ASSERT_EQ(load_picture("pelja.tga", &backdrop, -1, -1), 0);
  datapack_reset();

  process_launcher_in_use = &copying_launcher;
  std::thread clicker([] { click_watch_when_shown(500); });
  char arg0[] = "lumenvortex";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(lv_main(1, argv), 0);
  clicker.join();
  process_launcher_reset();

  ASSERT_EQ(started, 1) << "WATCH did not start the show";
  ASSERT_GE(setup_screen.w, backdrop.width);
  ASSERT_GE(setup_screen.h, backdrop.height);
  // The window shows the surface's top-left 960 x 296. The backdrop spans
  // its 960 columns: the right edge has art as the left edge does.
  constexpr int32_t window_w = 960;
  ASSERT_GE(setup_screen.w, window_w);
  EXPECT_GT(lit_share(setup_screen, 0, 0, 16, backdrop.height), 0.9);
  EXPECT_GT(lit_share(setup_screen, window_w - 16, 0, window_w, backdrop.height), 0.9);
  // The fullscreen switch (glyphs 162 and 163 at cells 26 and 27 of row
  // 35) and WATCH between its frame glyphs 133 and 134.
  EXPECT_TRUE(shows_glyph(setup_screen, font, 26, 35, 162));
  EXPECT_TRUE(shows_glyph(setup_screen, font, 27, 35, 163));
  EXPECT_TRUE(shows_glyph(setup_screen, font, 57, 35, 133));
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(shows_glyph(setup_screen, font, 58 + k, 35, "WATCH"[k])) << k;
  EXPECT_TRUE(shows_glyph(setup_screen, font, 63, 35, 134));
  // The shipped font is the generator's, and those cells show the GUI's own
  // drawings, not the built-in 8 x 8 font's; so does every cell outside the
  // letters and signs (255 is the grid's blank).
  const std::vector<uint8_t> built = assetgen_gui_font();
  ASSERT_EQ(font, std::string(built.begin(), built.end()));
  auto own_drawing = [&](int code) {
    return std::memcmp(&built[size_t(code) * 8], font_records[2].bits + code * 8, 8) != 0;
  };
  for (int code : {160, 161, 162, 163, 166, 133, 134}) EXPECT_TRUE(own_drawing(code)) << code;
  ASSERT_FALSE(setup_chars.empty());
  for (size_t i = 0; i < setup_chars.size(); ++i) {
    const uint8_t c = setup_chars[i];
    if (c >= 32 && c <= 126) continue;
    EXPECT_TRUE(own_drawing(c)) << int(c) << " in cell " << i;
  }
  // The backdrop under the text: most of its pixels show as they are in
  // the picture.
  int same = 0;
  const int32_t n = backdrop.width * backdrop.height;
  const uint32_t* b = reinterpret_cast<const uint32_t*>(backdrop.pixels);
  for (int32_t y = 0; y < backdrop.height; ++y)
    for (int32_t x = 0; x < backdrop.width; ++x) same += setup_screen.at(x, y) == (b[y * backdrop.width + x] & 0xFFFFFFu);
  EXPECT_GT(same, n / 2);
  free_loaded(&backdrop);
}

}  // namespace
