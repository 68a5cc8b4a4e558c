// The INFOVIEW window: the bar shading table, the histogram of the output,
// the records, log and MIDI pages, and the hook that redraws a page only
// when its source changed.
#include <cstring>

#include "core/base/log.h"
#include "core/input/midi_in.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/text/font.h"
#include "gui/windows/infoview.h"
#include "tests/gui/windows/main_screen_fixture.h"

namespace {

constexpr int IV_X = 61 * 8, IV_Y = 89 * 8;  // the window's top-left pixel
constexpr int PAGE_X = IV_X + 2, PAGE_Y = IV_Y + 12;

class Infoview : public MainScreenTest {
 protected:
  void SetUp() override {
    MainScreenTest::SetUp();
    records_reset();
    log_reset();
    midi_in_reset();
    rec_clock = 0;
    infoview_window_create();
  }
  void TearDown() override {
    infoview_reset();
    records_reset();
    log_reset();
    midi_in_reset();
    rec_clock = 0;
    input_state_reset();
    gfx_frame2 = nullptr;
    MainScreenTest::TearDown();
  }
  // The text page as these prints leave a blank one.
  struct print {
    int32_t x, y;
    uint8_t font;
    std::string text;
  };
  static std::vector<uint8_t> page_of(const std::vector<print>& prints) {
    std::vector<uint8_t> px(size_t(INFOVIEW_PAGE_W) * INFOVIEW_TEXT_H, 0);
    picture p{PIC_8BIT, INFOVIEW_PAGE_W, INFOVIEW_TEXT_H, px.data(), nullptr, nullptr, 0};
    for (const print& t : prints) font_printf_pic(&p, 200, t.x, t.y, t.font, "%s", t.text.c_str());
    return px;
  }
  static std::vector<uint8_t> text_page() {
    const picture& p = infoview.text_page;
    return std::vector<uint8_t>(p.pixels, p.pixels + size_t(p.width) * p.height);
  }
  void show_tab(int32_t tab) {
    infoview_tab_select(tab);
    render();
  }
  static void wheel(int32_t steps, uint8_t lctrl) {
    input.lctrl = lctrl;
    gui_in = gui_input_record{};
    gui_in.x = IV_X + 60, gui_in.y = IV_Y + 30, gui_in.wheel = steps;
    gui_input();
  }
};

TEST(InfoviewTables, BarShadeRowsAndTheHistogramRamp) {
  infoview_tables_fill();
  struct row {
    int m, v, shade;
  };
  // Below 16 the bar fades in over its own height; from 16 on its top 16
  // rows step 14, 30, ... 254 and the rest is 255. Above the bar: 0.
  for (const row r : {row{33, 0, 0}, row{32, 0, 0}, row{33, 3, 191}, row{32, 3, 127}, row{30, 3, 0}, row{29, 3, 0},
                      row{33, 15, 239}, row{18, 15, 0}, row{17, 16, 14}, row{18, 16, 30}, row{32, 16, 254},
                      row{33, 16, 255}, row{16, 16, 0}, row{0, 33, 14}, row{15, 33, 254}, row{16, 33, 255},
                      row{33, 33, 255}})
    EXPECT_EQ(infoview_bar_shade[r.m][r.v], r.shade) << "m " << r.m << " v " << r.v;
  EXPECT_EQ(infoview_ramp[0], 0);
  EXPECT_EQ(infoview_ramp[73], 126);
  EXPECT_EQ(infoview_ramp[147], 255);
}

TEST_F(Infoview, ABlackOutputGivesOneFullBarInColumnZeroAndTheBarFollowsTheOutput) {
  gfx_frame_width = 64, gfx_frame_height = 48;
  std::vector<uint32_t> out(64 * 48, 0);
  gfx_frame2 = out.data();
  render();
  for (int m = 0; m < 34; m++) {
    const uint8_t s = infoview_bar_shade[m][33];
    ASSERT_EQ(px(PAGE_X, PAGE_Y + m) & 0xFFFFFF, rgb_of(s, s, s)) << m;
    for (int c = 1; c < INFOVIEW_RAMP; c++) ASSERT_EQ(px(PAGE_X + c, PAGE_Y + m) & 0xFFFFFF, 0u) << c << "," << m;
  }
  EXPECT_EQ(px(PAGE_X, PAGE_Y) & 0xFF, 14u);
  EXPECT_EQ(px(PAGE_X, PAGE_Y + 33) & 0xFF, 255u);
  // Pure red: the red bar moves to the last column, green and blue stay at 0.
  for (uint32_t& p : out) p = 0xFF0000;
  render();
  EXPECT_EQ(px(PAGE_X + 147, PAGE_Y + 33) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px(PAGE_X, PAGE_Y + 33) & 0xFFFFFF, 0x00FFFFu);
}

TEST_F(Infoview, RecordsPageShowsTheFiveLatestRecordsUpToTheClock) {
  record_add(1000, "mixer", "cross_fade,10", 0);
  record_add(2000, "tavrel", nullptr, 0);
  record_add(3000, "mixer", "blur,3", 0);
  rec_clock = 2500;
  show_tab(2);
  EXPECT_EQ(text_page(), page_of({{0, 28, 0, "00:00:02.000,tavrel"}, {0, 21, 0, "00:00:01.000,mixer,cross_fade,10"}}));
  for (int i = 0; i < 6; i++) record_add(4000 + i, "x", nullptr, 0);
  rec_clock = 9000;
  infoview.page_def.pixel_redraw = 0;
  render();  // the list's tail moved: the hook redraws
  EXPECT_EQ(text_page(), page_of({{0, 28, 0, "00:00:04.005,x"},
                                  {0, 21, 0, "00:00:04.004,x"},
                                  {0, 14, 0, "00:00:04.003,x"},
                                  {0, 7, 0, "00:00:04.002,x"},
                                  {0, 0, 0, "00:00:04.001,x"}}));
}

TEST_F(Infoview, RecordsPageIsBlankWithoutRecordsAndSaysSoWhenRecordingIsOff) {
  show_tab(2);
  EXPECT_EQ(text_page(), page_of({}));
  record_add(0, "mixer", nullptr, 0);
  rec_norecord = 1;
  show_tab(2);
  EXPECT_EQ(text_page(), page_of({{40, 20, 0, "RECORD DISABLED"}}));
}

TEST_F(Infoview, LogPageScrollsBackByTheWheelAndStopsAtTheOldestLine) {
  log_reset();  // without the window's own lines
  log_line("one");
  log_line("two");
  log_line("three");
  const log_node* t = log_tail();
  const char* newest = t->prev.load()->text.load();
  const char* middle = t->prev.load()->prev.load()->text.load();
  const char* oldest = t->prev.load()->prev.load()->prev.load()->text.load();
  show_tab(3);
  EXPECT_EQ(text_page(), page_of({{0, 28, 0, newest}, {0, 21, 0, middle}, {0, 14, 0, oldest}}));

  wheel(2, 0);
  EXPECT_EQ(infoview.log_scroll, 2);
  render();
  EXPECT_EQ(text_page(), page_of({{0, 28, 0, oldest}}));
  wheel(2, 1);  // left Ctrl: five lines a step
  EXPECT_EQ(infoview.log_scroll, 12);
  render();
  EXPECT_EQ(text_page(), page_of({}));  // past the first line: nothing
  wheel(-100, 1);
  EXPECT_EQ(infoview.log_scroll, 0);
  render();
  EXPECT_EQ(text_page(), page_of({{0, 28, 0, newest}, {0, 21, 0, middle}, {0, 14, 0, oldest}}));

  // Other tabs keep the scroll.
  show_tab(2);
  wheel(3, 0);
  EXPECT_EQ(infoview.log_scroll, 0);
}

TEST_F(Infoview, TheHookRedrawsAPageOnlyWhenItsSourceChanged) {
  show_tab(3);
  render();
  infoview.page_def.pixel_redraw = 0;
  infoview_hook(HOOK_UPDATE);
  EXPECT_EQ(infoview.page_def.pixel_redraw, 0);
  log_line("news");
  infoview_hook(HOOK_UPDATE);
  EXPECT_EQ(infoview.page_def.pixel_redraw, gui_redraw_frames);

  // Choosing the tab shown again forces a redraw all the same.
  render();
  render();
  infoview.page_def.pixel_redraw = 0;
  infoview_tab_select(3);
  EXPECT_EQ(infoview.shown_stamp, INFOVIEW_STAMP_NONE);
  EXPECT_EQ(infoview.page_def.pixel_redraw, gui_redraw_frames);
  EXPECT_EQ(infoview.frame_def.pixel_redraw, gui_redraw_frames);

  // The blank tab never redraws; the histogram always does.
  show_tab(1);
  render();
  infoview.page_def.pixel_redraw = 0;
  log_line("more");
  infoview_hook(HOOK_UPDATE);
  EXPECT_EQ(infoview.page_def.pixel_redraw, 0);
  infoview.tab = 0;
  infoview_hook(HOOK_UPDATE);
  EXPECT_EQ(infoview.page_def.pixel_redraw, gui_redraw_frames);

  // MIDI: every controller event, also two in one millisecond.
  midi_in.open = 1;
  show_tab(4);
  render();
  infoview.page_def.pixel_redraw = 0;
  midi_in.msg_count++;
  infoview_hook(HOOK_UPDATE);
  EXPECT_EQ(infoview.page_def.pixel_redraw, gui_redraw_frames);
}

TEST_F(Infoview, MidiPageShowsTheNewestControllersOrThatNoInputIsOpen) {
  show_tab(4);
  EXPECT_EQ(text_page(), page_of({{40, 14, 0, "NO MIDI PRESENT"}}));
  midi_in.open = 1;
  const char* names[MIDI_DISPLAY_LINES] = {"", "", "", "cc 7 (7)", "fader 1", "cc 12 (c)"};
  const int32_t values[MIDI_DISPLAY_LINES] = {0, 0, 0, 12345, 64, 5};
  for (int i = 0; i < MIDI_DISPLAY_LINES; i++) {
    std::strcpy(midi_in.display_name[i], names[i]);
    midi_in.display_value[i] = values[i];
  }
  show_tab(4);
  // A five-digit value starts left of the page: its first glyphs are cut.
  EXPECT_EQ(text_page(), page_of({{12, 28, 1, "5"},
                                  {24, 28, 0, "cc 12 (c)"},
                                  {6, 21, 1, "64"},
                                  {24, 21, 0, "fader 1"},
                                  {-12, 14, 1, "12345"},
                                  {24, 14, 0, "cc 7 (7)"}}));
}

TEST_F(Infoview, ClickingATabShowsItsPageInItsFrameColour) {
  render();
  EXPECT_EQ(px(IV_X, IV_Y + 4 + 20) & 0xFFFFFF, rgb_of(226, 208, 8));
  gui_pointer_event(IV_X + 90, IV_Y + 7, 1, 1);  // the third tab
  EXPECT_EQ(infoview.tab, 2);
  render();
  EXPECT_EQ(px(IV_X, IV_Y + 4 + 20) & 0xFFFFFF, rgb_of(8, 141, 226));
  EXPECT_EQ(px(IV_X + 151, IV_Y + 47) & 0xFFFFFF, rgb_of(8, 141, 226));
}

}  // namespace
