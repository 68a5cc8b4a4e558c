#include "mixer/control/presets.h"

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config/engine_settings.h"
#include "core/script/triggers.h"
#include "gfx/files/tga.h"
#include "mixer/finish/overlays.h"
#include "tests/mixer/control/control_fixture.h"

namespace {

class PresetTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    presets_reset();
  }
  void TearDown() override {
    presets_reset();
    if (fps_set) engine_settings.fps_video = fps_was;
    ControlTest::TearDown();
  }
  // A preset "p.lvs" of one line and a scene "s.lvs" in the pack, played at
  // 25 frames a second.
  void preset_and_scene(const char* preset_line, const char* scene) {
    write("p.lvs", preset_line);
    ASSERT_EQ(launcher_add_preset("p.lvs", 0), 0);
    open_pack({{"s.lvs", scene}});
    fps_was = engine_settings.fps_video;
    fps_set = true;
    engine_settings.fps_video = 25;
  }
  bool fps_set = false;
  int32_t fps_was = 0;
  static void write(const char* path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static void thumb(const char* path, uint32_t colour) {
    const uint32_t px[4] = {colour, colour, colour, colour};
    ASSERT_EQ(tga_write(path, px, 2, 2, 2, 0), 0);
  }
  // Bytes of every entry, to see that nothing changed.
  static std::vector<std::string> banks_text() {
    std::vector<std::string> out;
    for (int b = 0; b < PRESET_BANKS; b++)
      for (int s = 0; s < PRESET_SLOTS; s++) {
        const preset_entry& e = preset_banks[b].entries[s];
        out.push_back(std::to_string(e.used) + (e.name ? e.name : "-") + (e.script ? e.script : "-") +
                      std::to_string(e.midi_note) + std::to_string(e.thumbnail.width));
      }
    return out;
  }
};

TEST_F(PresetTest, AddReadsScriptNoteAndThumbnail) {
  write("a.lvs", "mixer,fader1,5\nmixer,midi_note,60\nmixer,midi_note,70\n");
  thumb("a.tga", 0xff0000);
  write("b.lvs", "mixer,fader1,5\n");
  write("c.lvs", "mixer,midi_note,999\n");
  ASSERT_EQ(launcher_add_preset("a.lvs", 0), 0);
  ASSERT_EQ(launcher_add_preset("b.lvs", 0), 0);
  ASSERT_EQ(launcher_add_preset("c.lvs", 0), 0);
  const preset_entry& a = preset_banks[0].entries[0];
  EXPECT_STREQ(a.name, "a.lvs");
  EXPECT_EQ(a.midi_note, 60);  // the first line that holds the key
  EXPECT_EQ(a.autochange, 0);
  ASSERT_EQ(a.thumbnail.width, 2);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(a.thumbnail.pixels)[0] & 0xffffff, 0xff0000u);
  EXPECT_EQ(preset_banks[0].entries[1].midi_note, 255);
  EXPECT_EQ(preset_banks[0].entries[2].midi_note, 255);  // clamped
  const picture* none = preset_thumb(0, 1);  // no ".tga" beside it: a zero record
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->pixels, nullptr);
  EXPECT_EQ(none->width, 0);
  int32_t bank = -1, slot = -1;
  ASSERT_EQ(preset_find_note(255, &bank, &slot), 0);  // 255 is an ordinary value for the search
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(preset_find_note(61, &bank, &slot), 1);
  EXPECT_EQ(slot, 1);  // outputs untouched
  EXPECT_EQ(preset_name(0, 3), nullptr);
  EXPECT_EQ(preset_name_any(0, 3), nullptr);
  EXPECT_NE(preset_thumb(7, 63), nullptr);
  EXPECT_EQ(preset_used(0, 2), 1);
}

TEST_F(PresetTest, ReplaceKeepsTheNameAndSwapsTheRest) {
  write("a.lvs", "one\n");
  thumb("a.tga", 0x00ff00);
  ASSERT_EQ(launcher_add_preset("a.lvs", 0), 0);
  ASSERT_EQ(launcher_add_preset("a.lvs", 0), 0);  // a second preset of that name
  char* name = preset_banks[0].entries[0].name;
  preset_command("a.lvs");
  write("a.lvs", "two\nmixer,midi_note,9\n");
  thumb("a.tga", 0x0000ff);
  ASSERT_EQ(launcher_add_preset("a.lvs", 1), 0);
  const preset_entry& a = preset_banks[0].entries[0];
  EXPECT_EQ(a.name, name);
  EXPECT_STREQ(a.script, "two\nmixer,midi_note,9\n");
  EXPECT_EQ(a.midi_note, 9);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(a.thumbnail.pixels)[0] & 0xffffff, 0x0000ffu);
  EXPECT_STREQ(preset_banks[0].entries[1].script, "one\n");  // only the first of the name
  EXPECT_EQ(preset_pending.script, a.script);                // the pending preset follows
  int32_t bank = -1, slot = -1;
  ASSERT_EQ(preset_find_name("a.lvs", &bank, &slot), 0);
  EXPECT_EQ(slot, 0);
  const auto before = banks_text();
  write("z.lvs", "x\n");
  EXPECT_EQ(launcher_add_preset("z.lvs", 1), 1);  // nothing of that name to replace
  EXPECT_EQ(banks_text(), before);
}

TEST_F(PresetTest, FailedAddsChangeNothing) {
  log_capture cap;
  EXPECT_EQ(launcher_add_preset("missing.lvs", 0), 1);
  EXPECT_TRUE(cap.has("launcher add preset: error loading missing.lvs"));
  write("a.lvs", "x\n");
  thumb("a.tga", 1);
  for (int i = 0; i < PRESET_BANKS * PRESET_SLOTS; i++) ASSERT_EQ(launcher_add_preset("a.lvs", 0), 0);
  const auto before = banks_text();
  EXPECT_EQ(launcher_add_preset("a.lvs", 0), 1);  // the 513th; what it read is released
  EXPECT_EQ(banks_text(), before);
}

TEST_F(PresetTest, MarkedPresetsCountInBankOrder) {
  write("a.lvs", "x\n");
  for (int i = 0; i < 70; i++) ASSERT_EQ(launcher_add_preset("a.lvs", 0), 0);
  preset_set_autochange_flag(1, 2, 1);
  preset_set_autochange_flag(0, 5, 1);
  preset_set_autochange_flag(3, 0, 1);  // empty: stored, never counted
  EXPECT_EQ(preset_autochange_flag(3, 0), 1);
  EXPECT_EQ(preset_count_marked(), 2);
  int32_t bank = -1, slot = -1;
  ASSERT_EQ(preset_find_marked(1, &bank, &slot), 0);
  EXPECT_EQ(bank, 1);
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(preset_find_marked(2, &bank, &slot), 1);
}

TEST_F(PresetTest, PendingPresetPlaysItsLinesWhenDue) {
  write("a.lvs", "mixer,fader1,5\nmixer,fader2,6\n");
  ASSERT_EQ(launcher_add_preset("a.lvs", 0), 0);
  rec_clock = 500;
  command("preset", "nosuch");
  EXPECT_EQ(preset_pending.script, nullptr);
  command("preset", "a.lvs");
  EXPECT_EQ(preset_pending.script, preset_banks[0].entries[0].script);
  EXPECT_EQ(preset_pending.due_ms, 500);
  preset_trigger(0, 1, 100);  // empty: nothing
  preset_trigger(0, 0, 200);
  EXPECT_EQ(preset_pending.due_ms, 700);
  presets_tick(699);
  EXPECT_TRUE(list_rows().empty());
  presets_tick(700);
  EXPECT_EQ(preset_pending.script, nullptr);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{700, "mixer", "fader1,5", 0}, {700, "mixer", "fader2,6", 0}}));
}

// A "preset" line inside a looped stretch of the records: every pass plays
// the preset's lines once, and the list is as long after every pass.
TEST_F(PresetTest, APresetLineInALoopPlaysItsLinesOnceAPass) {
  write("a.lvs", "log,one\n+100,log,two\n");
  ASSERT_EQ(launcher_add_preset("a.lvs", 0), 0);
  record_add(1000, "preset", "a.lvs", 0);
  record_add(3000, "goto", "00:00:00.500", 0);
  log_capture cap;
  std::vector<size_t> lengths;  // after each pass
  size_t seen = 0;              // log lines of the passes before
  for (int32_t clock = 0; lengths.size() < 31; clock = rec_clock + 20) {
    rec_clock = clock;
    presets_tick(clock);
    records_play(clock, trigger_cmd, exec_record, triggers_in_walk);
    if (rec_clock >= clock) continue;
    const std::vector<std::string> logged = cap.messages();
    ASSERT_EQ(std::vector<std::string>(logged.begin() + long(seen), logged.end()),
              (std::vector<std::string>{"one", "two"}))
        << "pass " << lengths.size() + 1;
    seen = logged.size();
    lengths.push_back(list_rows().size());
  }
  EXPECT_EQ(lengths[1], 4u);  // the preset line, the jump and the two lines
  EXPECT_EQ(lengths[30], lengths[1]);
}

// A scene whose script asks for a preset holding a flash, with a jump
// given from before the scene: after a jump past the flash there is none,
// after a jump into it the flash runs from straight play's start (the frame
// after the preset line, when the preset's lines play), never from the jump.
TEST_F(PresetTest, APresetsFlashAfterAJumpRunsAsInStraightPlay) {
  ASSERT_NO_FATAL_FAILURE(preset_and_scene("fx_overlay,200-600-400,0-80,flash,\n", "preset,p.lvs\r\n"));
  fx_overlay_row* flash = nullptr;
  for (fx_overlay_row* o = fx_overlays; o->name; ++o)
    if (!std::strcmp(o->name, "flash")) flash = o;
  ASSERT_NE(flash, nullptr);
  struct row {
    const char* line;  // given at 1 s, or null
    std::vector<int32_t> starts;
  };
  for (const row& r : {row{nullptr, {2040}}, row{"goto,00:00:03.600", {}}, row{"goto,00:00:02.400", {2040}}}) {
    SCOPED_TRACE(r.line ? r.line : "straight");
    records_clear();
    clock_vars_reset();
    fx_overlays_reset();
    record_place(2000, "insert", "s.lvs", 0)->scene = 1;
    std::vector<int32_t> starts;
    for (int32_t clock = 0; clock < 5000; clock = rec_clock + 40) {
      rec_clock = clock;
      presets_tick(clock);
      records_play(clock, trigger_cmd, exec_record, triggers_in_walk);
      if (flash->active) {  // the mixer takes the frame's clock unless told a start
        starts.push_back(flash->start_at >= 0 ? flash->start_at : rec_clock);
        flash->active = 0;
      }
      if (r.line && rec_clock == 1000) {
        std::string text = r.line;
        int32_t t = rec_clock;
        rec_queue_line(&t, text.data(), 0);
      }
    }
    EXPECT_EQ(starts, r.starts);
  }
  fx_overlays_reset();
}

// A scene at 2 s asks for a preset that sets the cross fade to 200, and
// its line 120 ms later sets it to 10: straight play queues the preset's
// lines in the next frame's tick, so the value is 200 from 2.04 s and 10 from
// 2.12 s. So it is after a jump into the scene or past the line and on
// every pass of a loop over it (back to 1.8 s from 2.6 s, three passes),
// frame by frame from the scene on, but the jumps' own.
TEST_F(PresetTest, APresetsLinesComeInTheFrameStraightPlayQueuesThem) {
  ASSERT_NO_FATAL_FAILURE(preset_and_scene("mixer,cross_fade,200\n", "preset,p.lvs\r\n+120,mixer,cross_fade,10\r\n"));
  int32_t* cross_fade = mixer_param_find("cross_fade")->value;
  auto straight = [](int32_t t) { return t < 2040 ? 0 : t < 2120 ? 200 : 10; };
  struct row {
    const char* name;
    const char* line;  // typed at 1 s, or null
    bool loop;
  };
  for (const row& r : {row{"straight", nullptr, false}, row{"a jump into the scene", "goto,00:00:02.080", false},
                       row{"a jump past the line", "goto,00:00:02.400", false}, row{"a loop over it", nullptr, true}}) {
    SCOPED_TRACE(r.name);
    records_clear();
    clock_vars_reset();
    *cross_fade = 0;
    record_place(2000, "insert", "s.lvs", 0)->scene = 1;
    if (r.loop) record_add(2600, "goto", "00:00:01.800", 0);
    int passes = 0, compared = 0;
    for (int32_t clock = 0, last = -1; clock <= 2700 && passes < 3; last = rec_clock, clock = rec_clock + 40) {
      rec_clock = clock;
      presets_tick(clock);
      records_play(clock, trigger_cmd, exec_record, triggers_in_walk);
      passes += rec_clock < clock;
      // From the preset's first frame on: before it a loop's pass shows what
      // the pass before left.
      if (rec_clock == clock && clock == last + 40 && clock >= 2040) {
        ++compared;
        EXPECT_EQ(*cross_fade, straight(clock)) << "at " << clock << " after " << passes << " passes";
      }
      if (r.line && rec_clock == 1000) {
        std::string text = r.line;
        int32_t t = rec_clock;
        rec_queue_line(&t, text.data(), 0);
      }
    }
    EXPECT_GT(compared, 5);
  }
}

// The real-time clock's frames fall where they fall: the scene at 2 s (it
// sets the cross fade to 0 and asks for a preset that sets 200) plays in a
// frame at 2.007 s, so its preset's line lies at 2.007 s. A loop back to
// 2.003 s, between the scene and that line, lands 30 ms before straight
// play's tick (2.04 s): the scene played again asks anew, and the line of
// the pass before waits for the tick with it instead of playing in the
// first frame. Every pass shows 0 there, and 200 from the tick's frame on.
TEST_F(PresetTest, APresetsLineAfterItsLoopsTimeWaitsForTheTickPlayedAgain) {
  ASSERT_NO_FATAL_FAILURE(preset_and_scene("mixer,cross_fade,200\n", "mixer,cross_fade,0\r\npreset,p.lvs\r\n"));
  int32_t* cross_fade = mixer_param_find("cross_fade")->value;
  *cross_fade = 100;
  record_place(2000, "insert", "s.lvs", 0)->scene = 1;
  record_add(2600, "goto", "00:00:02.003", 0);
  std::vector<std::vector<int32_t>> passes(1);  // the cross fade at 2.033 s and 2.073 s, by pass
  for (int32_t clock = 1960, frames = 0; passes.size() < 6 && frames < 1000; ++frames) {
    rec_clock = clock;
    presets_tick(clock);
    records_play(clock, trigger_cmd, exec_record, triggers_in_walk);
    if (rec_clock < clock) {
      passes.emplace_back();
    } else if (rec_clock == 2033 || rec_clock == 2073) {
      passes.back().push_back(*cross_fade);
    }
    clock = rec_clock == 1960 ? 2007 : rec_clock == 2003 ? 2033 : rec_clock + 40;
  }
  ASSERT_EQ(passes.size(), 6u);
  for (size_t pass = 1; pass + 1 < passes.size(); ++pass)
    EXPECT_EQ(passes[pass], (std::vector<int32_t>{0, 200})) << "after " << pass << " backward jumps";
}

TEST_F(PresetTest, DroppedScriptsRunOnTheEngineThread) {
  write("d.lvs", "mixer,fader1,1\n");  // relative names are read lower-cased
  thumb("d.tga", 1);
  log_capture cap;
  std::thread([] {
    preset_drop_post("d.tga");
    preset_drop_post("d.LVS");
  }).join();
  EXPECT_EQ(preset_pending.script, nullptr);  // nothing happens until the tick
  preset_pending.due_ms = 1000;
  presets_tick(0);
  EXPECT_TRUE(cap.has("PRESET DROP d.LVS"));
  EXPECT_FALSE(cap.has("PRESET DROP d.tga"));
  ASSERT_NE(preset_pending.script, nullptr);
  EXPECT_STREQ(preset_pending.script, "mixer,fader1,1\n");
  preset_drop("gone.lvs");  // a failed read leaves no pending script
  EXPECT_EQ(preset_pending.script, nullptr);
}

}  // namespace
