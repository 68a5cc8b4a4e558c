// The assembled main screen on a 1920 x 1080 GUI over the whole engine: the
// engine thread on the fixed-step clock with three render workers, the real
// registry with noise and black in the decks, mixer and post-effects, and a
// replay that fades from one deck to the other. After each frame's mix the
// GUI is composed over its own frame: the upbar's page icons, the view page
// keys, the INFOVIEW histogram and a full redraw are checked on the way.
// Runs under ThreadSanitizer too.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/startup/startup.h"
#include "gfx/imgcache.h"
#include "gfx/raster/histogram.h"
#include "gfx/tables.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/composer.h"
#include "gui/windows/infoview.h"
#include "gui/windows/main_screen.h"
#include "gui/windows/menu.h"
#include "gui/windows/mixer_windows.h"
#include "gui/windows/pfx_windows.h"
#include "gui/windows/sources_windows.h"
#include "gui/windows/structure.h"
#include "gui/windows/upbar.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/posteffects.h"
#include "sources/picture/sources.h"
#include "tests/core/startup/engine_fakes.h"
#include "tests/gfx/support/scratch.h"
#include "tests/gui/core/gui_fixture.h"
#include "tools/assetgen/assetgen.h"
#include "tools/mkpack/pack_writer.h"

namespace {

constexpr int SCREEN_W = 1920, SCREEN_H = 1080;
constexpr int RUN_FRAMES = 300;
constexpr int SCREEN_UPBAR_X = 81 * 8;
constexpr int SCREEN_IV_X = 61 * 8 + 2, SCREEN_IV_Y = 89 * 8 + 12;  // the INFOVIEW page

// The windows main_windows_show draws, as the hooks below see them drawn.
enum screen_window : int { SW_MIXER, SW_UPBAR, SW_INFOVIEW, SW_MENU, SW_STRUCTURE, SW_ABOUT, SW_FX, SW_SIDE0, SW_SIDE1 };

struct screen_run {
  std::vector<uint32_t> frame;  // the GUI's frame
  int frames = 0;
  std::vector<int> drawn;       // windows in the order they were drawn
  std::vector<std::string> failures;
  int histograms_checked = 0;
  std::vector<uint32_t> histogram_pages;  // a sample of each checked page
  uint8_t pages_one_at_a_time = 0;
  uint8_t quad_view = 0;
  uint8_t redrawn_in_order = 0;
};
screen_run run;

template <int W>
void note_drawn(uint32_t) {
  run.drawn.push_back(W);
}

void fail(const std::string& what) { run.failures.push_back("frame " + std::to_string(run.frames) + ": " + what); }

// The preview's own widgets, which no window of the engine places: the frame
// at the GUI's origin, the page tabs under it, the page keys and markers.
gui_window preview_window;

void preview_window_build() {
  gui_window_create(&preview_window, "PREVIEW", 0, 0, 81, 62);
  gui_window_register(&preview_window);
  const gui_placement rows[] = {
      {wt_custom, 0, 0, &preview_frame_def},   {wt_image_tabs, 0, 61, &view_page_tabs},
      {wt_keys, 0, 0, &view_page_keys_def},    {wt_custom, 0, 0, &preview_pointers_def},
      {wt_hook, 0, 0, &preview_pointers_hook_def}, {GUI_PLACEMENT_END, 0, 0, nullptr},
  };
  gui_window_add_table(&preview_window, rows);
  gui_window_show(&preview_window);
}

wt_hook_def draw_hooks[SW_SIDE1 + 1] = {
    {HOOK_DRAW, note_drawn<SW_MIXER>}, {HOOK_DRAW, note_drawn<SW_UPBAR>},     {HOOK_DRAW, note_drawn<SW_INFOVIEW>},
    {HOOK_DRAW, note_drawn<SW_MENU>},  {HOOK_DRAW, note_drawn<SW_STRUCTURE>}, {HOOK_DRAW, note_drawn<SW_ABOUT>},
    {HOOK_DRAW, note_drawn<SW_FX>},    {HOOK_DRAW, note_drawn<SW_SIDE0>},     {HOOK_DRAW, note_drawn<SW_SIDE1>},
};

void hook_window(gui_window* w, int which) {
  const gui_placement rows[] = {{wt_hook, 0, 0, &draw_hooks[which]}, {GUI_PLACEMENT_END, 0, 0, nullptr}};
  gui_window_add_table(w, rows);
}

void screen_build() {
  gui_open_over(&run.frame, SCREEN_W, SCREEN_H);
  gui_svc.dirty_rect = gui_svc.dirty_rect_merge = [](int32_t, int32_t, int32_t, int32_t) {};
  gui_widgets_register();
  gui_active = 1;
  main_screen_pictures_load();
  mixer_windows_create();
  upbar_window_create();
  infoview_window_create();
  menu_window_create();
  about_window_create();
  structure_window_create();
  pfx_windows_create();
  sources_gui_build();
  sources_windows_create(0);
  sources_windows_create(1);
  preview_window_build();
  hook_window(&mixer_all_window, SW_MIXER);
  hook_window(&upbar_window, SW_UPBAR);
  hook_window(&infoview_window, SW_INFOVIEW);
  hook_window(&menu_window, SW_MENU);
  hook_window(&structure_window, SW_STRUCTURE);
  hook_window(&about_window, SW_ABOUT);
  for (gui_window& w : pfxw.decks) hook_window(&w, SW_FX);
  for (int side = 0; side < SIDES; side++)
    for (gui_window& w : sources_sides[side].decks) hook_window(&w, side == 0 ? SW_SIDE0 : SW_SIDE1);
  gui_repaint_frames = static_cast<uint8_t>(gui_redraw_frames);
}

void compose() { gui_frame_compose(run.frame.data(), 0, SCREEN_W * 4); }

uint32_t screen_px(int x, int y) { return run.frame[size_t(y) * SCREEN_W + x] & 0xFFFFFF; }

void click(int x, int y) {
  gui_pointer_event(x, y, 1, 1);
  gui_pointer_event(x, y, 0, 0);
}

// The upbar's page icons: each opens its page and closes the others; a
// second click closes it.
void pages_check() {
  const int menu_x = SCREEN_UPBAR_X + 34 * 8 + 4, structure_x = SCREEN_UPBAR_X + 37 * 8 + 4,
            about_x = SCREEN_UPBAR_X + 41 * 8 + 4;
  auto open = [] { return std::vector<int>{menu_open, structure_open, about_open}; };
  auto shown = [] { return std::vector<int>{menu_window.shown, structure_window.shown, about_window.shown}; };
  bool ok = true;
  click(menu_x, 4);
  ok &= open() == std::vector<int>{1, 0, 0} && shown() == std::vector<int>{1, 0, 0};
  compose();
  click(structure_x, 4);
  ok &= open() == std::vector<int>{0, 1, 0} && shown() == std::vector<int>{0, 1, 0};
  compose();
  click(about_x, 4);
  ok &= open() == std::vector<int>{0, 0, 1} && shown() == std::vector<int>{0, 0, 1};
  compose();
  click(about_x, 4);
  ok &= open() == std::vector<int>{0, 0, 0} && shown() == std::vector<int>{0, 0, 0};
  if (!ok) fail("the page icons");
  run.pages_one_at_a_time = ok;
}

// Shift+F2: the quad view, its tab selected and the frame drawn in the four
// decks' colours, dot by dot.
void quad_view_key() {
  gui_in = gui_input_record{};
  gui_in.event = 1;
  gui_in.shift = 1;
  gui_in.scan = 0x3C;
  gui_input();
}

void quad_view_check() {
  const bool ok = view_mode == 7 && view_page_tabs.head.selected == 1 && screen_px(641, 0) == 0x008000 &&
                  screen_px(641, 1) == 0xC00000 && screen_px(642, 0) == 0x0000C0 && screen_px(642, 1) == 0xFFFFFF;
  if (!ok) fail("the quad view");
  run.quad_view = ok;
}

// The INFOVIEW page against the histogram of the output as it is now.
void histogram_check() {
  int32_t h[768];
  gfx_histogram_rgb(h, gfx_frame2);
  gfx_histogram_scale(h, INFOVIEW_BAR_ROWS - 1);
  for (int m = 0; m < INFOVIEW_BAR_ROWS; m++)
    for (int c = 0; c < INFOVIEW_RAMP; c++) {
      const int bin = infoview_ramp[c];
      const uint8_t* shade = infoview_bar_shade[m];
      const uint32_t want = uint32_t(shade[h[512 + bin]]) << 16 | uint32_t(shade[h[256 + bin]]) << 8 | shade[h[bin]];
      if (screen_px(SCREEN_IV_X + c, SCREEN_IV_Y + m) != want) {
        fail("histogram pixel " + std::to_string(c) + "," + std::to_string(m));
        return;
      }
    }
  run.histograms_checked++;
  for (int c = 0; c < INFOVIEW_RAMP; c += 7) run.histogram_pages.push_back(screen_px(SCREEN_IV_X + c, SCREEN_IV_Y + 33));
}

// A full redraw shows every window of the main screen again, in its order.
void redraw_check() {
  run.drawn.clear();
  gui_repaint_frames = static_cast<uint8_t>(gui_redraw_frames);
  compose();
  const std::vector<int> once = {SW_MIXER, SW_UPBAR, SW_INFOVIEW, SW_FX, SW_SIDE0, SW_SIDE1};
  std::vector<int> want;
  for (int i = 0; i < gui_redraw_frames; i++) want.insert(want.end(), once.begin(), once.end());
  const bool ok = run.drawn == want && screen_px(61 * 8, 89 * 8 + 24) == 0xE2D008;
  if (!ok) fail("the full redraw");
  run.redrawn_in_order = ok;
}

void present() {
  const int f = run.frames;
  if (f == 0) screen_build();
  compose();
  if (f == 20) pages_check();
  if (f == 40) quad_view_key();
  if (f == 41) quad_view_check();
  if (f == 42) view_page_select(0);
  if (f == 100 || f == 200 || f == 299) histogram_check();
  if (f == 250) redraw_check();
  if (++run.frames >= RUN_FRAMES) engine_state = ENGINE_QUIT;
}

class MainScreenEngine : public engine_test {
 protected:
  void SetUp() override {
    engine_test::SetUp();
    gfx_frame_width = 64;
    gfx_frame_height = 48;
    fakes::use_engine_modules();
    engine_svc.displays_present = present;
    run = screen_run{};
  }
  void TearDown() override {
    gui_window_release(&preview_window);
    sources_windows_reset();
    pfx_windows_reset();
    structure_reset();
    menu_reset();
    infoview_reset();
    upbar_reset();
    mixer_windows_reset();
    main_screen_reset();
    gui_composer_reset();
    imgcache_reset();
    noise_reset();  // the sources free their panels while the types are registered
    black_reset();
    gui_modules_reset();
    gui_active = 0;
    view_mode = 0;
    posteffects_reset();
    mixer_free();
    faders_free();
    gfxlib_reset();
    datapack_reset();
    engine_test::TearDown();
  }
  scratch_dir dir_{"main_screen_engine"};
};

TEST_F(MainScreenEngine, TheAssembledScreenFollowsTheEngineFor300Frames) {
  // Deck down shows noise, deck up black lifted to red; the first fader
  // goes from one to the other between 4 s and 8 s.
  const std::string replay =
      "00:00:00.000,source,down,noise\r\n00:00:00.000,source,up,black\r\n"
      "00:00:00.000,state,up,red_level,200\r\n00:00:00.000,mixer,cross_fade,0\r\n"
      "00:00:06.000,mixer,cross_fade,255\r\n";
  std::vector<pack_item> items;
  for (const assetgen_file* a = assetgen_files; a->pack_name; ++a)
    if (!a->disk && (std::strncmp(a->pack_name, "lumenvortex\\gui\\", 16) == 0 ||
                     std::strncmp(a->pack_name, "noise\\", 6) == 0))
      items.push_back({a->pack_name, a->make(), PACK_FORM_PACKED});
  items.push_back({"screen.lvt", {replay.begin(), replay.end()}, PACK_FORM_PACKED});
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(pack_build(items, &bytes, &error)) << error;
  scratch_dir::write("lumenvortex.dat", bytes);
  ASSERT_EQ(datapack_open(""), 0);
  add_ini({"fps25", "replay=screen.lvt", "render_cores=4", "nosound", "noloader", "source_noise", "source_black"});
  engine_start_flag = 1;
  ASSERT_EQ(engine_thread(), 0);

  EXPECT_EQ(run.frames, RUN_FRAMES);
  EXPECT_EQ(run.failures, std::vector<std::string>{});
  EXPECT_TRUE(run.pages_one_at_a_time);
  EXPECT_TRUE(run.quad_view);
  EXPECT_TRUE(run.redrawn_in_order);
  EXPECT_EQ(run.histograms_checked, 3);
  // The output changed between the checks, and the page with it.
  const size_t n = run.histogram_pages.size() / 3;
  ASSERT_EQ(n * 3, run.histogram_pages.size());
  EXPECT_NE(std::vector<uint32_t>(run.histogram_pages.begin(), run.histogram_pages.begin() + n),
            std::vector<uint32_t>(run.histogram_pages.begin() + 2 * n, run.histogram_pages.end()));
}

}  // namespace
