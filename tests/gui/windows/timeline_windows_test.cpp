// The "TIMELINE" window and its "TIMELINE PRESET" row.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/gui/windows/presets_fixture.h"

namespace {

using call_list = std::vector<std::string>;
using rows = std::vector<rec_row>;

constexpr int RULER_X = 8, RULER_Y = 800;  // the ruler's and the strips' cell, pixels
constexpr int BUTTONS_Y = 784;
constexpr int ROW = 98;  // the preset row's cell row
constexpr uint32_t ORANGE = 0xFFA000;

class TimelineWindows : public WindowsTest {
 protected:
  // The table from a list in the pack, then the windows (the presets window
  // first unless bare: it loads the entries' placeholder icon).
  void build(const std::string& list, const std::vector<const char*>& keys = {}) {
    for (const char* k : keys) ini_add_line(k);
    pack({{"timeline.lvd", list}});
    timeline_init();
    music_fake_log.calls.clear();
    if (!bare && !pst.window.title) presets_window_create();
    timeline_windows_create();
    frames(1);
  }
  // The windows built again over a new table.
  void rebuild(const std::string& list, const std::vector<const char*>& keys = {}) {
    timeline_windows_reset();
    presets_window_reset();
    gui_window_list_reset();
    build(list, keys);
  }
  // Ruler pixel of a time at the builder's scale and position.
  static int x_of(int64_t t) { return int(t * 1552 / 355419); }
  void click_button(int i) { click_at(RULER_X + 11 * i + 5, BUTTONS_Y + 5); }
  void click_entry(int64_t t) { click_at(RULER_X + x_of(t) + 5, RULER_Y + 16 + 5); }
  void click_row(int col, int dx = 2) { click_at(col * 8 + dx, ROW * 8 + 3); }
  // Cursor line pixels in the strip's middle row.
  std::vector<int> orange_columns() const {
    std::vector<int> out;
    for (int x = 0; x < 1568; ++x)
      if ((px(RULER_X + x, RULER_Y + 30) & 0xFFFFFF) == ORANGE) out.push_back(x);
    return out;
  }
  static std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool bare = false;
};

TEST_F(TimelineWindows, TheBuilderSetsTheViewAndMarkersMapTimesToPixelsAndBack) {
  tl.timeline_selected = 4;
  build("");
  EXPECT_EQ(tl.timeline_selected, -1);
  EXPECT_EQ(tlw.tl_scale, 16);
  EXPECT_EQ(tlw.tl_duration, 300000);
  EXPECT_EQ(tl.timeline_loop_end, 60000);

  // 262 pixels a minute over a span of 355,419 ms; times outside it are
  // not drawn.
  struct at {
    int32_t time;
    std::vector<int> columns;
  };
  const at cases[] = {{60000, {262}}, {0, {0}}, {355418, {1551}}, {355419, {}}, {-1, {}}};
  for (const at& c : cases) {
    timeline_cursor = c.time;
    frames(2);
    EXPECT_EQ(orange_columns(), c.columns) << c.time;
  }

  // A click on the band above the ruler puts the cursor at span x p / 1552.
  click_at(RULER_X + 524, RULER_Y + 2);
  EXPECT_EQ(timeline_cursor, 119999);
  // Scrolled half way: the view starts at 150,000 ms.
  tlw.tl_position = 1024;
  click_at(RULER_X + 776, RULER_Y + 2);
  EXPECT_EQ(timeline_cursor, 150000 + 177709);
  frames(2);
  EXPECT_EQ(orange_columns(), std::vector<int>{775});  // both ways truncate
}

TEST_F(TimelineWindows, ButtonsStartStopAndSetTheLoopWhoseEndFollowsItsStart) {
  build("a.lvs 1000 1 2000 adds 1\n");
  timeline_cursor = 5000;
  click_button(2);
  EXPECT_EQ(tl.timeline_loop_start, 5000);
  EXPECT_EQ(tl.timeline_loop_end, 60000);
  timeline_cursor = 3000;
  click_button(3);
  EXPECT_EQ(tl.timeline_loop_end, 5000);

  tl.timeline_loop = 0;
  click_button(0);
  EXPECT_EQ(tl.timeline_running, 1);
  EXPECT_EQ(records(), (rows{{1000, "insert", "a.lvs", 0}, {1000, "fx_scene_fade", "2000,adds,10", 0}}));
  // While it runs the cursor follows the record clock and button 0 is lit.
  rec_clock = 7777;
  frames(1);
  EXPECT_EQ(timeline_cursor, 7777);
  const uint32_t lit = px(RULER_X + 1, BUTTONS_Y + 1);
  click_button(1);
  EXPECT_EQ(tl.timeline_running, 0);
  EXPECT_TRUE(records().empty());
  rec_clock = 9999;
  frames(2);
  EXPECT_EQ(timeline_cursor, 7777);
  EXPECT_NE(px(RULER_X + 1, BUTTONS_Y + 1), lit);
}

// Every way of moving a loop marker keeps the end at or after the start:
// a loop start past the end would restart the timeline every frame.
TEST_F(TimelineWindows, TheLoopEndFollowsALoopStartSetPastIt) {
  build("a.lvs 1000 0 0 cross 1\n");
  tl.timeline_loop_start = 90000;  // by its time field
  frames(1);
  EXPECT_EQ(tl.timeline_loop_end, 90000);

  // By dragging its marker: the loop start's flag hangs left of its line.
  tl.timeline_loop_start = 0;
  tl.timeline_loop_end = 60000;
  frames(2);
  gui_in = gui_input_record{};
  gui_in.x = RULER_X;
  gui_in.y = RULER_Y + 62;
  gui_in.left = gui_in.left_click = 1;
  gui_input();
  gui_in.left_click = 0;
  gui_in.x = RULER_X + x_of(120000);
  gui_input();
  gui_in.left = 0;
  gui_input();
  EXPECT_GT(tl.timeline_loop_start, 60000);
  EXPECT_EQ(tl.timeline_loop_end, tl.timeline_loop_start);

  // Looping then restarts once the clock passes the end, not every frame.
  tl.timeline_loop = 1;
  timeline_start();
  const size_t n = records().size();
  timeline_loop_check();
  EXPECT_EQ(records().size(), n);
}

TEST_F(TimelineWindows, ADraggedEntryStopsAtTheRulersStartAndThePresetRowFollows) {
  build("a.lvs 10000 0 0 cross 1\n");
  gui_in = gui_input_record{};
  gui_in.x = RULER_X + x_of(10000) + 5;
  gui_in.y = RULER_Y + 20;
  gui_in.left = gui_in.left_click = 1;
  gui_input();
  EXPECT_EQ(tl.timeline_selected, 0);
  frames(1);
  gui_in = gui_input_record{};
  gui_in.x = -30;
  gui_in.y = RULER_Y + 20;
  gui_in.left = 1;
  gui_input();
  gui_in.left = 0;
  gui_input();
  // The ruler's left edge, to the pixel (229 ms a pixel at this scale).
  const int32_t t = tl.timeline[0].time;
  EXPECT_GE(t, 0);
  EXPECT_LT(t, 229);
  frames(2);
  EXPECT_EQ(tlw.tl_edit_time, t);
  EXPECT_EQ(tl.timeline[0].time, t);
}

TEST_F(TimelineWindows, TheMusicSwitchNeedsLoadedMusicAndSwitchingItOffStopsIt) {
  build("a.lvs 1000 0 0 cross 1\n");
  click_at(8 * 8 + 2, BUTTONS_Y + 3);
  EXPECT_EQ(tl.timeline_music_on, 1);

  rebuild("a.lvs 1000 0 0 cross 1\n", {"timeline_music=pelja.mp3"});
  ASSERT_EQ(tl.timeline_music_ready, 1);
  timeline_start();
  music_fake_log.calls.clear();
  click_at(8 * 8 + 2, BUTTONS_Y + 3);
  EXPECT_EQ(tl.timeline_music_on, 0);
  EXPECT_EQ(music_fake_log.calls, (call_list{"pause"}));
  // The timeline now plays without its music.
  timeline_stop();
  music_fake_log.calls.clear();
  timeline_start();
  timeline_stop();
  EXPECT_TRUE(music_fake_log.calls.empty());
}

TEST_F(TimelineWindows, ARulerClickSelectsAnEntryAndThePresetRowEditsIt) {
  build("a.lvs 10000 0 100 cross 1\nb.lvs 60000 1 2500 blow 1\nc.lvs 120000 0 300 adds 0\n");
  EXPECT_NE(gui_cells.chars[cell(64, ROW)], 17);
  click_entry(60000);
  EXPECT_EQ(tl.timeline_selected, 1);
  EXPECT_EQ(tlw.tl_edit_time, 60000);
  EXPECT_EQ(tlw.tl_edit_fade_time, 2500);
  frames(1);
  EXPECT_EQ(gui_cells.chars[cell(64, ROW)], 17);  // the previous-entry arrow

  // Next, next (wrapping), previous (wrapping back).
  click_row(66);
  EXPECT_EQ(tl.timeline_selected, 2);
  EXPECT_EQ(tlw.tl_edit_time, 120000);
  click_row(66);
  EXPECT_EQ(tl.timeline_selected, 0);
  click_row(64);
  EXPECT_EQ(tl.timeline_selected, 2);
  EXPECT_EQ(tlw.tl_edit_fade_time, 300);

  // The editors write the selected entry.
  frames(1);
  click_row(99);   // xfade
  click_row(141);  // active
  tlw.tl_edit_time = 130000;
  tlw.tl_edit_fade_time = 70000;
  frames(1);
  const timeline_entry& e = tl.timeline[2];
  EXPECT_EQ(e.fade, 1);
  EXPECT_EQ(e.active, 1);
  EXPECT_EQ(e.time, 130000);
  // The fade time clamps to 59,999 and shows seconds and milliseconds.
  EXPECT_EQ(tlw.tl_edit_fade_time, 59999);
  EXPECT_EQ(e.fade_time, 59999);
  EXPECT_EQ(glyphs(108, ROW, 6), "59.999");
}

TEST_F(TimelineWindows, TheSelectionStaysOnTheEntriesThereAre) {
  build("a.lvs 10000 0 100 cross 1\nb.lvs 60000 0 200 cross 1\nc.lvs 120000 0 300 cross 1\n");
  click_entry(10000);
  frames(1);
  // The item field reaches the last entry and no further.
  gui_in = gui_input_record{};
  gui_in.x = 68 * 8 + 2;
  gui_in.y = ROW * 8 + 3;
  gui_in.wheel = 5;
  gui_input();
  EXPECT_EQ(tl.timeline_selected, 2);

  // A selection past the entries: the steps, editors and delete do nothing.
  tl.timeline_selected = 3;
  frames(1);
  click_row(66);
  click_row(99);
  click_row(132);
  EXPECT_EQ(tl.timeline_selected, 3);
  EXPECT_EQ(tl.timeline_count, 3);
  EXPECT_EQ(tl.timeline[3].fade, 0);
}

TEST_F(TimelineWindows, DeleteMovesTheLaterEntriesUpAndFreesTheOwnName) {
  struct row {
    int64_t at;
    std::vector<std::string> left;
  };
  const row cases[] = {{10000, {"b.lvs", "c.lvs"}}, {120000, {"a.lvs", "b.lvs"}}, {60000, {"a.lvs", "c.lvs"}}};
  for (const row& c : cases) {
    rebuild("a.lvs 10000 0 100 cross 1\nb.lvs 60000 0 200 cross 1\nc.lvs 120000 0 300 cross 1\n");
    click_entry(c.at);
    frames(1);
    click_row(132);
    ASSERT_EQ(tl.timeline_count, 2) << c.at;
    EXPECT_EQ(tl.timeline_selected, -1);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(tl.timeline[i].name, c.left[i]) << c.at;
      EXPECT_EQ(tl.name_owned[i], 1);
    }
    EXPECT_EQ(tl.name_owned[2], 0);
    // The row is hidden: a second click deletes nothing.
    click_row(132);
    EXPECT_EQ(tl.timeline_count, 2);
  }
}

TEST_F(TimelineWindows, SaveWritesTheListThatReadsBackIntoTheSameTable) {
  const std::string list = "a.lvs 10000 1 2000 cross 1\r\nb.lvs 20000 0 500 motion 0\r\n";
  build(list);
  log_capture cap;
  click_at(128 * 8 + 2, 110 * 8 + 3);
  EXPECT_TRUE(cap.has("timeline saved"));
  const std::string saved = read_text("dat/timeline.lvd");
  EXPECT_EQ(saved, list);

  std::vector<timeline_entry> before(tl.timeline, tl.timeline + tl.timeline_count);
  pack({{"timeline.lvd", saved}});
  timeline_init();
  ASSERT_EQ(tl.timeline_count, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(tl.timeline[i].name, i == 0 ? "a.lvs" : "b.lvs");
    EXPECT_EQ(tl.timeline[i].time, before[size_t(i)].time);
    EXPECT_EQ(tl.timeline[i].fade, before[size_t(i)].fade);
    EXPECT_EQ(tl.timeline[i].fade_time, before[size_t(i)].fade_time);
    EXPECT_EQ(tl.timeline[i].fade_kind, before[size_t(i)].fade_kind);
    EXPECT_EQ(tl.timeline[i].active, before[size_t(i)].active);
  }
}

TEST_F(TimelineWindows, ASaveThatCannotWriteIsNotReportedAsSaved) {
  build("a.lvs 10000 1 2000 cross 1\n");
  std::filesystem::remove_all("dat");
  std::ofstream("dat") << "a file where the folder was";
  log_capture cap;
  timeline_save();
  EXPECT_FALSE(cap.has("timeline saved"));
  EXPECT_TRUE(cap.has("confman: error saving config TIMELINE to file timeline.lvd"));
}

TEST_F(TimelineWindows, EntriesWithoutThumbnailsShowThePlaceholderOnlyOnceItIsLoaded) {
  bare = true;
  build("a.lvs 10000 0 0 cross 1\n");
  log_capture cap;
  frames(2);
  const int x = RULER_X + x_of(10000) + 20, y = RULER_Y + 16 + 20;
  EXPECT_EQ(px(x, y) & 0xFFFFFF, 0u);
  EXPECT_FALSE(cap.has("NULLPIC"));
  presets_window_create();
  tlw.tl_position = 1;  // any view change draws the ruler again
  frames(2);
  tlw.tl_position = 0;
  frames(2);
  EXPECT_NE(px(x, y) & 0xFFFFFF, 0u);
}

TEST_F(TimelineWindows, AFullTableRefusesAnotherEntryAndDrawsEveryEntry) {
  preset(0, 0, "p.lvs", PRESET_NO_NOTE, 0x00204060);
  build("");
  for (int i = 0; i < TIMELINE_ENTRIES; ++i) {
    timeline_cursor = i * 340;
    timeline_add_preset(0, 0);
  }
  ASSERT_EQ(tl.timeline_count, TIMELINE_ENTRIES);
  preset_fade_settings.timeline_mode = 1;
  timeline_rec_note("p.lvs");
  preset_activate(0, 0);
  EXPECT_EQ(tl.timeline_count, TIMELINE_ENTRIES);
  frames(3);
  EXPECT_EQ(px(RULER_X + x_of(340 * 1000) + 20, RULER_Y + 36) & 0xFFFFFF, 0x204060u);
}

// Presets fire from the grid in TIMELINE mode, land on the timeline at the
// cursor, play as records, stop, and save.
TEST_F(TimelineWindows, PresetsRecordedOntoTheTimelinePlayAndSave) {
  preset(0, 2, "intro.lvs", PRESET_NO_NOTE, 0x00102030);
  preset(1, 4, "drop.lvs", PRESET_NO_NOTE, 0x00405060);
  build("");
  frames(3);
  preset_fade_settings.timeline_mode = 1;
  auto grid_click = [this](int i) { click_at(129 * 8 + 7 + i % 8 * 46 + 10, 7 * 8 + 3 + i / 8 * 46 + 10); };

  timeline_cursor = 5000;
  grid_click(2);
  ASSERT_EQ(tl.timeline_count, 1);
  EXPECT_EQ(tl.timeline[0].time, 5000);
  EXPECT_STREQ(tl.timeline[0].name, "intro.lvs");

  // Bank 2 of the grid, cursor at 20 s.
  click_at((129 + 36) * 8 + 8 * 6 + 20, (5 + 49) * 8 + 3);
  frames(2);
  timeline_cursor = 20000;
  grid_click(4);
  ASSERT_EQ(tl.timeline_count, 2);
  EXPECT_STREQ(tl.timeline[1].name, "drop.lvs");

  // The second entry fades in over 1.5 s with "motion".
  frames(2);
  click_entry(20000);
  frames(1);
  click_row(99);
  tl.timeline[1].fade_kind = 5;
  tlw.tl_edit_fade_time = 1500;
  frames(1);

  click_button(0);
  EXPECT_EQ(records(), (rows{{5000, "insert", "intro.lvs", 0},
                             {19250, "fx_scene_fade", "1500,motion,10", 0},
                             {20000, "insert", "drop.lvs", 0}}));
  click_button(1);
  EXPECT_TRUE(records().empty());

  timeline_save();
  const std::string saved = read_text("dat/timeline.lvd");
  EXPECT_EQ(saved, "intro.lvs 5000 0 0 cross 1\r\ndrop.lvs 20000 1 1500 motion 1\r\n");
  pack({{"timeline.lvd", saved}});
  timeline_init();
  ASSERT_EQ(tl.timeline_count, 2);
  EXPECT_STREQ(tl.timeline[1].name, "drop.lvs");
  EXPECT_EQ(tl.timeline[1].fade_kind, 5);
}

}  // namespace
