// The set-up screen: its launcher elements, the start of the program with
// mode tokens, the keys, the prompt line and the seasonal banner.
#include <cerrno>

#include "core/input/midi_in.h"
#include "gfx/text/font.h"
#include "tools/assetgen/assetgen.h"
#include "tests/gui/setup/setup_fixture.h"

namespace {

TEST_F(SetupTest, ShowsTheSwitchAndWatchAndTheBackdrop) {
  open_screen();
  EXPECT_EQ(row_text(15, 35, 10), "fullscreen");
  EXPECT_EQ(gui_cells.colours[cell(15, 35)], 0x00);
  EXPECT_EQ(gui_cells.chars[cell(25, 35)], 166);
  EXPECT_EQ(row_text(26, 35, 2), "\xa2\xa3");
  EXPECT_EQ(gui_cells.colours[cell(26, 35)], 0x01);
  EXPECT_EQ(gui_cells.colours[cell(27, 35)], 0x01);
  EXPECT_EQ(gui_cells.chars[cell(57, 35)], 133);
  EXPECT_EQ(row_text(58, 35, 5), "WATCH");
  EXPECT_EQ(gui_cells.chars[cell(63, 35)], 134);
  EXPECT_EQ(gui_cells.colours[cell(57, 35)], 0x0b);
  // Glyph 162 (rows 0b10100010): its set pixels in palette colour 1 on black.
  EXPECT_TRUE(cell_shows(26, 35, 162, 0x00FFA000, 0x00000000));
  EXPECT_EQ(px(0, 0) & 0xFFFFFF, 0x00336699u);  // the backdrop
  EXPECT_EQ(gui_setup_active, 1);
  EXPECT_EQ(gui_cells.chars[cell(16, 1)], 255);  // no banner in June
}

TEST_F(SetupTest, MissingBackdropLeavesItEmpty) {
  open_screen(false);
  EXPECT_EQ(setup.backdrop_picture.pixels, nullptr);
  EXPECT_EQ(px(0, 0), 0x00123456u);
  EXPECT_EQ(row_text(15, 35, 10), "fullscreen");
}

TEST_F(SetupTest, SwitchClickRedrawsOnlyItsGlyphs) {
  open_screen();
  click(123, 283);
  EXPECT_EQ(setup.setup_fullscreen, 0);
  render();  // the update pass prints the off label
  for (int i = 0; i < 2; i++) {
    dirty_merge.clear();
    render();
    EXPECT_EQ(dirty_merge, (std::vector<rect4>{{208, 280, 16, 8}})) << i;
  }
  dirty_merge.clear();
  render();
  EXPECT_TRUE(dirty_merge.empty());
  click(224, 283);
  EXPECT_EQ(setup.setup_fullscreen, 0);
  click(223, 283);
  EXPECT_EQ(setup.setup_fullscreen, 1);
}

TEST_F(SetupTest, WatchEnterAndSpaceStartTheProgramWithModeTokens) {
  struct way {
    const char* what;
    bool switch_off;
    const char* gpu_token;
    const char* args;
  };
  const way ways[] = {
      {"watch", false, nullptr, "fs hdr fgpu"},  {"enter", false, nullptr, "fs hdr fgpu"},
      {"space", false, nullptr, "fs hdr fgpu"},  {"watch", true, nullptr, "win hdr fgpu"},
      {"enter", false, "sgpu", "fs hdr sgpu"},   {"space", false, "fgpu", "fs hdr fgpu"},
  };
  for (const way& w : ways) {
    startup.gpu_token = 0;
    gpu_option = 0;
    if (w.gpu_token) {
      const char* argv[] = {"lumenvortex", w.gpu_token, nullptr};
      tokens_read(2, const_cast<char**>(argv));
    }
    setup_reset();
    open_screen();
    if (w.switch_off) click(123, 283);
    launches.clear();
    shell_fake_reset();
    if (std::string(w.what) == "watch") click(57 * 8 + 55, 283);
    else key(w.what[0] == 'e' ? 13 : 32, w.what[0] == 'e' ? 0x1C : 0x39);
    ASSERT_EQ(launches.size(), 1u) << w.what;
    const launch_record& r = launches[0];
    EXPECT_EQ(r.path, "/opt/lv/lumenvortex");
    EXPECT_EQ(r.args, w.args) << w.what;
    EXPECT_EQ(r.dir, cwd_);
    EXPECT_FALSE(r.lock_held);
    EXPECT_TRUE(r.hidden);
    EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
    EXPECT_EQ(setup.setup_prompt, 3);
    engine_state.store(ENGINE_RUNNING);
    ASSERT_EQ(instance_lock(), 1);
  }
  launches.clear();
  click(57 * 8 + 56, 283);  // right of the button
  EXPECT_TRUE(launches.empty());
}

TEST_F(SetupTest, FailingStartKeepsTheScreenRunning) {
  open_screen();
  launch_result = ENOENT;
  log_capture log;
  key(13, 0x1C);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(engine_state.load(), ENGINE_RUNNING);
  EXPECT_EQ(setup.setup_prompt, 0);
  EXPECT_EQ(startup.lock_fd >= 0, true);  // the lock is held again
  char calls[4096];
  shell_fake_calls(calls, sizeof calls);
  EXPECT_NE(std::string(calls).find("show 1"), std::string::npos);
  bool logged = false;
  for (const std::string& m : log.messages()) logged = logged || m.find("/opt/lv/lumenvortex") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(SetupTest, PageTabsSelectThePageOfTheTabClicked) {
  open_screen();
  // The strip is not placed: a node of its own at the grid's origin.
  gui_widget tabs{wt_image_tabs, 0, 0, 1, &setup_defs.tabs, nullptr, 0, nullptr};
  EXPECT_EQ(widget_def_size(&tabs), sizeof(wt_image_tabs_def) + 4 * sizeof(image_tab_item));
  gui_cell_x = gui_cell_y = 0;
  gui_in = gui_input_record{};
  gui_in.x = 200;
  gui_in.y = 4;
  gui_in.left_click = 1;
  widget_dispatch(WA_INPUT, &tabs);
  EXPECT_EQ(setup.setup_page, 3);
  EXPECT_EQ(setup.pages[3].shown, 1);
  gui_in.x = 280;  // the report's rectangle holds no tab
  widget_dispatch(WA_INPUT, &tabs);
  EXPECT_EQ(setup.setup_page, 3);
  EXPECT_EQ(setup_defs.tabs.head.selected, 3);
}

TEST_F(SetupTest, Keys) {
  open_screen();
  key('M', 0x32, false, false, true);  // with Shift: nothing
  EXPECT_EQ(setup.setup_reconnect, 0);
  key(0x72, 0x3D, false, true);  // Alt+F3
  EXPECT_EQ(setup.setup_page, 2);
  EXPECT_EQ(setup.setup_page_clear, 1);
  EXPECT_EQ(setup_defs.tabs.head.selected, 2);
  EXPECT_EQ(setup_defs.page_backdrop.pixel_redraw, gui_redraw_frames);
  EXPECT_EQ(setup.pages[2].shown, 1);
  setup.setup_page_clear = 0;
  setup_defs.tabs.head.redraw = 0;
  key(0x72, 0x3D, false, true);  // again: the tab only
  EXPECT_EQ(setup.setup_page_clear, 0);
  EXPECT_EQ(setup_defs.tabs.head.redraw, gui_redraw_frames);
  key(0x70, 0x3B, false, true);
  EXPECT_EQ(setup.setup_page, 0);
  EXPECT_EQ(setup.pages[2].shown, 0);

  rec_clock = 7000;
  key('S', 0x1F, true);
  EXPECT_EQ(setup.setup_prompt, 1);
  EXPECT_EQ(setup.setup_prompt_time, 7000);
  setup.setup_answer = 1;
  rec_clock = 7100;
  key('R', 0x13, true);  // replaces the open prompt
  EXPECT_EQ(setup.setup_prompt, 2);
  EXPECT_EQ(setup.setup_answer, 0);
  EXPECT_EQ(setup.setup_prompt_time, 7100);
  key('M', 0x32);  // a prompt is open: M does nothing
  EXPECT_EQ(setup.setup_reconnect, 0);
  key(0x1B, 0x01);  // Esc answers no
  EXPECT_EQ(setup.setup_answer, 2);
  key('Y', 0x15);
  EXPECT_EQ(setup.setup_answer, 1);

  setup.setup_prompt = 0;
  key('M', 0x32);
  EXPECT_EQ(setup.setup_reconnect, 1);
  key(0x1B, 0x01);  // Esc with no prompt: leave without saving?
  EXPECT_EQ(setup.setup_prompt, 3);
  EXPECT_EQ(setup.setup_answer, 0);
  setup.setup_prompt = 0;
  gui_text_capture = 1;  // a grabbed keyboard: the handler stays out
  key(0x1B, 0x01);
  EXPECT_EQ(setup.setup_prompt, 0);
  gui_text_capture = 0;
  setup.setup_prompt = 1;
  setup_prompt_open(0);  // a button while a prompt is open: nothing
  EXPECT_EQ(setup.setup_prompt, 1);
}

// The colour index of the n-th "#cc#" code of a markup text.
std::vector<int> colour_codes(const std::string& t) {
  std::vector<int> out;
  for (size_t p = t.find('#'); p != std::string::npos && p + 3 < t.size(); p = t.find('#', p + 4)) {
    out.push_back(std::stoi(t.substr(p + 1, 2), nullptr, 16));
  }
  return out;
}

TEST_F(SetupTest, PromptLine) {
  open_screen();
  EXPECT_EQ(std::string(setup_prompt_text()), std::string(29, ' '));
  rec_clock = 1003;  // the colours start at table entry 3 and the hint frame is 5
  setup.setup_prompt_time = 1000;
  setup.setup_prompt = 1;
  const std::string t = setup_prompt_text();
  const std::vector<int> codes = colour_codes(t);
  ASSERT_EQ(codes.size(), 24u + 5u);
  const int table[8] = {8, 10, 12, 15, 1, 7, 4, 15};
  for (size_t i = 0; i < codes.size(); i++) EXPECT_EQ(codes[i], table[(1003 + i) & 7]) << i;
  EXPECT_EQ(t.substr(0, 5), "#0f# ");
  EXPECT_NE(t.find("#0f#S#08#A"), std::string::npos);
  // The hint "(   )" of frame 5, as glyph codes.
  EXPECT_NE(t.find("~40~"), std::string::npos);
  EXPECT_EQ(t.find("~89~"), std::string::npos);
  rec_clock = 2 * 200;  // frame 2: "(Y/N)"
  EXPECT_NE(std::string(setup_prompt_text()).find("~89~"), std::string::npos);
  // Closed after ten seconds.
  rec_clock = 11000;
  setup_prompt_text();
  EXPECT_EQ(setup.setup_prompt, 1);
  rec_clock = 11001;
  EXPECT_EQ(std::string(setup_prompt_text()), std::string(29, ' '));
  EXPECT_EQ(setup.setup_prompt, 0);
  // A close request opens prompt 3.
  engine_state.store(ENGINE_CLOSE_REQUESTED);
  setup.setup_answer = 1;
  EXPECT_NE(std::string(setup_prompt_text()).find("C"), std::string::npos);
  EXPECT_EQ(setup.setup_prompt, 3);
  EXPECT_EQ(setup.setup_answer, 0);
  EXPECT_EQ(setup.setup_prompt_time, 11001);
  engine_state.store(ENGINE_RUNNING);
}

TEST_F(SetupTest, PromptAnswers) {
  open_screen();
  struct answer {
    uint8_t prompt, answer;
    int save;  // the writer's result
    uint8_t state;
    std::vector<std::string> calls;
    const char* args;  // a started program's arguments, or null
  };
  const answer answers[] = {
      {1, 1, 0, ENGINE_QUIT, {"save"}, nullptr},
      {2, 1, 0, ENGINE_QUIT, {"save"}, "lumenvortex.ini"},
      {3, 1, 0, ENGINE_QUIT, {}, nullptr},
      {1, 2, 0, ENGINE_RUNNING, {}, nullptr},
      // A failed save neither quits nor runs the program.
      {1, 1, EACCES, ENGINE_RUNNING, {"save"}, nullptr},
      {2, 1, ENOSPC, ENGINE_RUNNING, {"save"}, nullptr},
  };
  for (const answer& a : answers) {
    engine_state.store(ENGINE_RUNNING);
    setup_calls.clear();
    launches.clear();
    save_result = a.save;
    setup.setup_prompt = a.prompt;
    setup.setup_answer = a.answer;
    setup.setup_prompt_time = rec_clock;
    EXPECT_EQ(std::string(setup_prompt_text()), std::string(29, ' '));
    EXPECT_EQ(setup.setup_prompt, 0);
    EXPECT_EQ(engine_state.load(), a.state);
    EXPECT_EQ(setup_calls, a.calls);
    EXPECT_EQ(launches.size(), a.args ? 1u : 0u);
    if (a.args && !launches.empty()) {
      EXPECT_EQ(launches[0].args, a.args);
    }
    if (startup.lock_fd < 0) {
      ASSERT_EQ(instance_lock(), 1);
    }
  }
  engine_state.store(ENGINE_RUNNING);
}

TEST_F(SetupTest, Reconnect) {
  open_screen();
  setup.setup_reconnect = 1;
  EXPECT_EQ(std::string(setup_prompt_text()), "#08#>RECONNECTING MIDI DEVICE(S)<");
  setup.setup_reconnect = 9;
  midi_in.open = 0;
  EXPECT_EQ(std::string(setup_prompt_text()), "#04# !! NO MIDI DEVICE FOUND !!  ");
  midi_in.open = 1;
  midi_in.open_count = 1;
  EXPECT_EQ(std::string(setup_prompt_text()), "     #01#1 MIDI DEVICE FOUND     ");
  midi_in.open_count = 3;
  EXPECT_EQ(std::string(setup_prompt_text()), "     #01#3 MIDI DEVICES FOUND     ");
  midi_in.open = 0;
  midi_in.open_count = 0;
  for (uint8_t step = 1; step <= 20; step++) {
    setup.setup_reconnect = step;
    setup_midi_reconnect(HOOK_UPDATE);
  }
  EXPECT_EQ(setup_calls, (std::vector<std::string>{"wait 1000", "wait 2000"}));
  EXPECT_EQ(setup.setup_reconnect, 0);
  EXPECT_EQ(setup.setup_page_clear, 1);
  EXPECT_EQ(setup_defs.page_backdrop.pixel_redraw, 2 * gui_redraw_frames);
}

TEST_F(SetupTest, BannerOnlyFromTheTwentyThirdToTheTwentySeventhOfDecember) {
  for (int day : {22, 23, 27, 28}) {
    date_month = 12;
    date_day = day;
    setup_reset();
    setup_svc.utc_date = [](int* m, int* d) {
      *m = date_month;
      *d = date_day;
    };
    open_screen();
    const bool shown = gui_cells.chars[cell(16, 1)] != 255;
    EXPECT_EQ(shown, day == 23 || day == 27) << day;
  }
  date_month = 6;
  date_day = 1;
}

}  // namespace

namespace {

TEST_F(SetupTest, TheBuildsGuiFontLoadsWithItsOwnSymbolsAndOutlinedPictures) {
  const std::vector<uint8_t> font = assetgen_gui_font();
  ASSERT_EQ(font.size(), size_t(GUI_FONT_BYTES));
  log_capture log;
  start(160, 96, &font);
  EXPECT_TRUE(log.messages().empty() || log.messages()[0].find("gui font") == std::string::npos);
  EXPECT_EQ(0, std::memcmp(gui_font_bits, font.data(), GUI_FONT_BYTES));
  // The letters and signs are the built-in 8 x 8 font's; the switch's
  // glyphs are drawn for the GUI.
  EXPECT_EQ(0, std::memcmp(gui_font_bits + 32 * 8, font_records[2].bits + 32 * 8, 95 * 8));
  EXPECT_NE(0, std::memcmp(gui_font_bits + 160 * 8, font_records[2].bits + 160 * 8, 4 * 8));
  // Every glyph picture: the glyph's pixels at 255, and 1 exactly where a
  // clear pixel lies above, left, above-left, right, below or below-right
  // of a set one.
  for (int n = 0; n < 256; n++) {
    const uint8_t* p = gui_glyph_pics[n].pixels;
    ASSERT_NE(p, nullptr);
    auto set = [&](int x, int y) {
      return x >= 1 && x <= 8 && y >= 1 && y <= 8 && (gui_font_bits[n * 8 + y - 1] >> (8 - x)) & 1;
    };
    for (int y = 0; y < 10; y++)
      for (int x = 0; x < 10; x++) {
        const bool near = set(x, y + 1) || set(x + 1, y) || set(x + 1, y + 1) || set(x - 1, y) || set(x, y - 1) ||
                          set(x - 1, y - 1);
        const int want = set(x, y) ? 255 : near ? 1 : 0;
        ASSERT_EQ(p[y * 10 + x], want) << n << " at " << x << "," << y;
      }
  }
}

}  // namespace
