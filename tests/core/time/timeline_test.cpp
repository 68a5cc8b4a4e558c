#include "core/time/timeline.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/config/confman.h"
#include "core/config/ini.h"
#include "core/script/interp.h"
#include "core/script/jump.h"
#include "core/time/music.h"
#include "core/time/tempo.h"
#include "gfx/picture.h"
#include "mixer/state.h"
#include "tests/core/script/script_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using calls = std::vector<std::string>;
using rows = std::vector<rec_row>;

// The preset banks and the ruler as the timeline reaches them: a name, a
// used flag and a thumbnail (told apart by its address) for each bank and
// slot, and a count of the ruler's redraws.
struct fake_preset {
  char name[16];
  uint8_t used;
  picture thumb;
};
fake_preset fake_presets[4][8];
int ruler_refreshes;

void fake_presets_bind() {
  std::memset(fake_presets, 0, sizeof fake_presets);
  ruler_refreshes = 0;
  timeline_services_bind(timeline_services{
      [] { ++ruler_refreshes; },
      [](int32_t bank, int32_t slot) { return &fake_presets[bank][slot].thumb; },
      [](int32_t bank, int32_t slot) -> char* { return fake_presets[bank][slot].name; },
      [](const char* name, int32_t* bank, int32_t* slot) -> int32_t {
        for (int32_t b = 0; b < 4; ++b)
          for (int32_t s = 0; s < 8; ++s)
            if (fake_presets[b][s].used && !std::strcmp(fake_presets[b][s].name, name)) {
              *bank = b, *slot = s;
              return 0;
            }
        return 1;
      },
      [](int32_t bank, int32_t slot) { return fake_presets[bank][slot].used; }});
}

class Timeline : public PackScriptTest {
 protected:
  void SetUp() override {
    PackScriptTest::SetUp();
    reset_modules();
  }
  void TearDown() override {
    reset_modules();
    music_reset();
    PackScriptTest::TearDown();
  }
  static void reset_modules() {
    timeline_reset();
    fake_presets_bind();
    music_reset(&music_fake);
    music_fake_reset();
    ini_reset();
    confman_reset();
    tempo_module_reset();
    xf_request = xf_request_state{};
    timeline_cursor = 0;
  }
  // The table from a "timeline.lvd" in the pack, the music from a fake.
  static void init_with(const std::string& list, const std::vector<const char*>& keys = {}) {
    for (const char* k : keys) ini_add_line(k);
    open_pack({{"timeline.lvd", list}});
    timeline_init();
    music_fake_log.calls.clear();
  }
};

TEST_F(Timeline, EntriesBecomeInsertAndFadeRecords) {
  init_with(
      "a.lvs 10000 1 2000 cross 1\n"
      "b.lvs 20000 1 2000 motion 1\n"
      "c.lvs 15000 1 2000 blow 0\n"
      "d.lvs 30000 0 0 cross 1\n");
  ASSERT_EQ(tl.timeline_count, 4);
  timeline_start();
  EXPECT_EQ(list_rows(), (rows{{10000, "insert", "a.lvs", 0},
                               {10000, "fx_scene_fade", "2000,cross,10", 0},
                               {19000, "fx_scene_fade", "2000,motion,10", 0},
                               {20000, "insert", "b.lvs", 0},
                               {30000, "insert", "d.lvs", 0}}));
  EXPECT_EQ(tl.timeline_running, 1);
  EXPECT_EQ(rec_clock, 0);
}

TEST_F(Timeline, RowsCarryTheirValuesOver) {
  // The second row lacks its kind and active flag, the third has an unknown
  // kind, the fourth gives the kind by its index.
  init_with(
      "a.lvs 1000 1 500 motion 1\n"
      "b.lvs 2000 1 300\n"
      "c.lvs 3000 1 100 sideways 1\n"
      "d.lvs 4000 1 100 3 1\n"
      "; the end\n"
      "e.lvs 5000 1 100 cross 1\n");
  ASSERT_EQ(tl.timeline_count, 4);
  const uint8_t kinds[] = {5, 5, 5, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tl.timeline[i].fade_kind, kinds[i]) << i;
    EXPECT_EQ(tl.timeline[i].active, 1) << i;
    EXPECT_EQ(tl.timeline[i].bank, 0);
  }
  EXPECT_STREQ(tl.timeline[1].name, "b.lvs");
  EXPECT_EQ(tl.timeline[1].fade_time, 300);
}

TEST_F(Timeline, TheTimelineKeyNamesTheList) {
  ini_add_line("timeline=show.lvd");
  open_pack({{"timeline.lvd", "a.lvs 1 0 0 cross 1\n"}, {"show.lvd", "x.lvs 1 0 0 cross 1\ny.lvs 2 0 0 cross 1\n"}});
  timeline_init();
  ASSERT_EQ(tl.timeline_count, 2);
  EXPECT_STREQ(tl.timeline[0].name, "x.lvs");
}

TEST_F(Timeline, AMissingListLeavesTheTableEmptyButStartStillRuns) {
  ini_add_line("timeline_music=pelja.mp3");
  ini_add_line("timeline_time=3500");
  open_pack({{"other.lvd", "a.lvs 1 0 0 cross 1\n"}});
  timeline_init();
  EXPECT_EQ(tl.timeline_count, 0);
  music_fake_log.calls.clear();
  timeline_start();
  EXPECT_TRUE(list_rows().empty());
  EXPECT_EQ(rec_clock, 3500);
  EXPECT_EQ(music_fake_log.calls, (calls{"play #1", "position 3.000"}));
}

TEST_F(Timeline, AStartTimePlaysTheEarlierEntriesInTheFirstFrame) {
  init_with("c.lvs 70000 0 0 cross 1\nb.lvs 65500 0 0 cross 1\na.lvs 1000 1 400 adds 1\n",
            {"timeline_music=pelja.mp3", "timeline_time=65500"});
  timeline_start();
  EXPECT_EQ(rec_clock, 65500);
  EXPECT_EQ(music_fake_log.calls, (calls{"play #1", "position 65.000"}));
  static std::vector<std::string> played;
  played.clear();
  records_play(rec_clock, nullptr,
               [](event_record* r) { played.push_back(std::string(r->cmd) + " " + (r->args ? r->args : "")); });
  EXPECT_EQ(played, (std::vector<std::string>{"insert a.lvs", "fx_scene_fade 400,adds,10", "insert b.lvs"}));
}

TEST_F(Timeline, LoopModeMarksTheEntriesBeforeItsStartDone) {
  init_with("a.lvs 10000 1 100 cross 1\nb.lvs 30000 0 0 cross 1\nc.lvs 40000 0 0 cross 1\n",
            {"timeline_music=pelja.mp3", "timeline_time=5000"});
  tl.timeline_loop = 1;
  tl.timeline_loop_start = 30000;
  tl.timeline_loop_end = 45000;
  timeline_start();
  EXPECT_EQ(list_rows(), (rows{{10000, "insert", "a.lvs", 1},
                               {10000, "fx_scene_fade", "100,cross,10", 1},
                               {30000, "insert", "b.lvs", 0},
                               {40000, "insert", "c.lvs", 0}}));
  EXPECT_EQ(rec_clock, 30000);
  EXPECT_EQ(music_fake_log.calls, (calls{"play #1", "position 30.000"}));

  // The loop restarts once the clock reaches its end, without clearing the
  // list or stopping the music: the entries' records wait again, those
  // before the loop's start stay done, and no second copy joins them.
  const auto pass = [] { records_play(44999, nullptr, [](event_record*) {}); };
  pass();
  clock_set(44999);
  timeline_loop_check();
  EXPECT_EQ(list_rows().size(), 4u);
  clock_set(45000);
  timeline_loop_check();
  EXPECT_EQ(list_rows(), (rows{{10000, "insert", "a.lvs", 1},
                               {10000, "fx_scene_fade", "100,cross,10", 1},
                               {30000, "insert", "b.lvs", 0},
                               {40000, "insert", "c.lvs", 0}}));
  EXPECT_EQ(rec_clock, 30000);

  // A loop without length does not start again every frame.
  tl.timeline_loop_end = 30000;
  timeline_loop_check();
  EXPECT_EQ(list_rows().size(), 4u);

  // After passes of the loop a jump plays the scene in force once.
  tl.timeline_loop_end = 45000;
  for (int i = 0; i < 3; ++i) {
    pass();
    clock_set(45000);
    timeline_loop_check();
  }
  pass();
  log_capture cap;
  clock_set(35000);
  records_jump(35000, 44999);
  records_play(35040, nullptr, exec_record);  // the frame after the jump's plays its scene
  const std::vector<std::string> logged = cap.messages();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "script > can't insert b.lvs"), 1);
}

TEST_F(Timeline, StopClearsEveryRecordTheClockTheFadeAndPausesTheMusic) {
  init_with("a.lvs 1000 0 0 cross 1\n", {"timeline_music=pelja.mp3"});
  record_add(50, "nop", nullptr, 0);
  timeline_start();
  clock_set(2000);
  xf_request.state = 2;
  timeline_stop();
  EXPECT_TRUE(list_rows().empty());
  EXPECT_EQ(rec_clock, 0);
  EXPECT_EQ(xf_request.state, 0);
  EXPECT_EQ(tl.timeline_running, 0);
  EXPECT_EQ(music_fake_log.calls, (calls{"play #1", "position 0.000", "pause"}));
}

TEST_F(Timeline, StartCancelsARunningSceneFade) {
  init_with("a.lvs 1000 0 0 cross 1\n");
  xf_request.state = 2;
  timeline_start();
  EXPECT_EQ(xf_request.state, 0);
}

// The logo screen is what the list the timeline starts with gives: a
// replay file's "tavrel" that the start-up passed over (its "start" record
// lies past it) turns it on and restarts the logo, as the record would
// have; a stop empties the list and turns it off, and a start after the
// stop leaves it off.
int logo_attaches;
TEST_F(Timeline, StartAndStopLeaveTheLogoScreenAsTheListHasIt) {
  init_with("a.lvs 1000 0 0 cross 1\n");
  logo_attaches = 0;
  interp_svc.src_tavrel = [](uint8_t msg, source_call*) { logo_attaches += msg == MSG_ATTACH; };
  logo_screen_on = 0;
  records_load_text("00:00:00.000,tavrel\n00:00:05.000,start\n00:00:07.680,tavrel\n");
  records_skip_until(4999);  // the start-up's skip before the "start" record
  timeline_start();
  EXPECT_EQ(logo_screen_on, 1);
  EXPECT_EQ(logo_attaches, 1);
  timeline_stop();
  EXPECT_EQ(logo_screen_on, 0);
  timeline_start();
  EXPECT_EQ(logo_screen_on, 0);
  EXPECT_EQ(logo_attaches, 1);
  interp_reset();
}

TEST_F(Timeline, ToggleStartsAndRealignsTheBeatThenStops) {
  init_with("a.lvs 1000 0 0 cross 1\n");
  tempo_clock.tick_count = 40;
  tempo_clock.tick = 16;
  timeline_toggle();
  EXPECT_EQ(tl.timeline_running, 1);
  EXPECT_EQ(list_rows().size(), 1u);
  EXPECT_EQ(tempo_clock.tick_count, 0);
  EXPECT_EQ(tempo_clock.tick, 0);
  timeline_toggle();
  EXPECT_EQ(tl.timeline_running, 0);
  EXPECT_TRUE(list_rows().empty());
}

TEST_F(Timeline, TableEditsFromThePresetPanel) {
  init_with("a.lvs 1000 1 500 motion 0\n");
  timeline_cursor = 7000;
  timeline_add_preset(2, 5);
  ASSERT_EQ(tl.timeline_count, 2);
  const timeline_entry& e = tl.timeline[1];
  EXPECT_EQ(e.time, 7000);
  EXPECT_EQ(e.active, 1);
  EXPECT_EQ(e.fade, 0);
  EXPECT_EQ(e.bank, 2);
  EXPECT_EQ(e.slot, 5);
  EXPECT_EQ(e.name, fake_presets[2][5].name);
  EXPECT_EQ(e.thumb, &fake_presets[2][5].thumb);
  EXPECT_EQ(ruler_refreshes, 1);

  timeline_add_named("nothing-of-that-name");
  EXPECT_EQ(tl.timeline_count, 2);

  // The selected entry takes a used preset and keeps its times and fade;
  // an unused preset, or a selection past the entries, changes nothing.
  tl.timeline_selected = 0;
  timeline_set_preset(3, 1);
  EXPECT_STREQ(tl.timeline[0].name, "a.lvs");
  fake_preset& used = fake_presets[3][1];
  used.used = 1;
  std::strcpy(used.name, "b.lvs");
  tl.timeline_selected = 2;
  timeline_set_preset(3, 1);
  EXPECT_EQ(tl.timeline[2].name, nullptr);
  tl.timeline_selected = 0;
  timeline_set_preset(3, 1);
  const timeline_entry& s = tl.timeline[0];
  EXPECT_EQ(s.bank, 3);
  EXPECT_EQ(s.slot, 1);
  EXPECT_STREQ(s.name, "b.lvs");
  EXPECT_EQ(s.thumb, &used.thumb);
  EXPECT_EQ(s.time, 1000);
  EXPECT_EQ(s.fade, 1);
  EXPECT_EQ(s.fade_time, 500);
  EXPECT_EQ(s.fade_kind, 5);
  EXPECT_EQ(s.active, 0);

  // A used preset is found by its name.
  timeline_add_named("b.lvs");
  ASSERT_EQ(tl.timeline_count, 3);
  EXPECT_EQ(tl.timeline[2].name, used.name);
  EXPECT_EQ(tl.timeline[2].bank, 3);

  tl.timeline_count = TIMELINE_ENTRIES;
  timeline_add_preset(1, 1);
  EXPECT_EQ(tl.timeline_count, TIMELINE_ENTRIES);
}

TEST_F(Timeline, AMusicFileThatDoesNotOpenIsLoggedAndTheShowRunsWithout) {
  music_reset();  // the real backend on the dummy driver
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  log_capture cap;
  ini_add_line("timeline_music=no-such-file.mp3");
  open_pack({{"timeline.lvd", "a.lvs 1000 0 0 cross 1\n"}});
  timeline_init();
  EXPECT_TRUE(cap.has("> timeline < error init sound file: no-such-file.mp3"));
  EXPECT_EQ(tl.timeline_music_ready, 0);
  EXPECT_EQ(tl.timeline_count, 1);
  timeline_start();
  EXPECT_EQ(tl.timeline_running, 1);
  EXPECT_EQ(list_rows().size(), 1u);
}

}  // namespace
