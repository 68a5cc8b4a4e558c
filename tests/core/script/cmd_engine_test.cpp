// Script, clock and engine commands, and a replay played end to end.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>

#include "core/base/text.h"
#include "core/script/cmdline.h"
#include "core/script/jump.h"
#include "core/script/triggers.h"
#include "plat/timer.h"
#include "tests/core/script/interp_fixture.h"

namespace interp_test {
namespace {

using ScriptCommands = InterpTest;
using ClockCommands = InterpTest;
using EngineCommands = InterpTest;

const char* const preset_a =
    "# a preset\r\n"
    "source,down,noise\r\n"
    "\r\n"
    "+500,mixer,cross_fade,0\r\n"
    "00:00:02.000,mixer,cross_fade,40\r\n"
    "; the end\r\n"
    "EOF\r\n"
    "log,after the end\r\n";

// (time, command, arguments or "-") of every record, done or not.
std::vector<std::tuple<int, std::string, std::string>> queued() {
  std::vector<std::tuple<int, std::string, std::string>> out;
  for (const rec_row& r : list_rows()) out.emplace_back(std::get<0>(r), std::get<1>(r), std::get<2>(r));
  return out;
}

TEST_F(ScriptCommands, InsertQueuesTheScriptFromTheRecordsTime) {
  open_pack({{"presets\\a.lvs", preset_a}});
  shader_mix_state.on = 1;
  rec_clock = 10000;
  record_add(10000, "insert", "presets\\a.lvs", 0);
  records_play(10000, nullptr, exec_record);
  EXPECT_EQ(deck_slots[DECK_DOWN].source, NOISE);  // ran in the same pass
  EXPECT_EQ(shader_mix_state.on, 0);
  using row = std::tuple<int, std::string, std::string>;
  EXPECT_EQ(queued(), (std::vector<row>{{2000, "mixer", "cross_fade,40"},
                                        {2000, "eof", "-"},  // no end line: read on, at the running time
                                        {2000, "log", "after the end"},
                                        {10000, "insert", "presets\\a.lvs"},
                                        {10000, "source", "down,noise"},
                                        {10500, "mixer", "cross_fade,0"}}));
  EXPECT_EQ(values.cross_fade, 100);  // 2000 landed in front of the walk: next frame
  records_play(10000, nullptr, exec_record);
  EXPECT_EQ(values.cross_fade, 40);
  records_play(10500, nullptr, exec_record);
  EXPECT_EQ(values.cross_fade, 0);
}

TEST_F(ScriptCommands, InsertPlusCountsFromTheRecordsTime) {
  open_pack({{"presets\\a.lvs", preset_a}});
  shader_mix_state.on = 1;
  run("insert+", "presets\\a.lvs", 10000);
  EXPECT_EQ(rec_insert_base, -1);
  EXPECT_EQ(shader_mix_state.on, 1);
  EXPECT_EQ(std::get<0>(list_rows().front()), 10000);
  int at_12000 = 0;
  for (const rec_row& r : list_rows()) at_12000 += std::get<0>(r) == 12000 && std::get<2>(r) == "cross_fade,40";
  EXPECT_EQ(at_12000, 1);
}

TEST_F(ScriptCommands, MissingScript) {
  open_pack({{"presets\\a.lvs", preset_a}});
  shader_mix_state.on = 1;
  run("insert+", "presets\\none.lvs", 10000);
  EXPECT_EQ(shader_mix_state.on, 1);
  EXPECT_EQ(rec_insert_base, -1);
  run("insert", "presets\\none.lvs", 10000);
  EXPECT_EQ(shader_mix_state.on, 0);  // cleared even so
  EXPECT_TRUE(list_rows().empty());
  const auto logged = fakes::logged();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "script > can't insert presets\\none.lvs"), 2);
}

// Scripts inserted while one pass plays are bounded by count and by bytes
// (a script that inserts itself would otherwise be read until the pass's
// record bound stops recording, 262,144 times): a pass with more inserts
// due than the count stops at the count, one whose due inserts name a
// script of a megabyte stops at the bytes. A later pass reads again.
TEST_F(ScriptCommands, InsertsOfOnePassAreBounded) {
  std::string big;
  while (big.size() < (1u << 20)) big += "# padding of a large script\r\n";
  big += "nothing\r\n";
  open_pack({{"presets\\small.lvs", "nothing\r\n"}, {"presets\\big.lvs", big}});
  struct row {
    const char* script;
    int due;       // insert records due at the pass
    int inserted;  // scripts read in it, each adding one record
  };
  const int big_reads = int((REC_PASS_SCRIPT_BYTES_MAX + int64_t(big.size()) - 1) / int64_t(big.size()));
  for (const row& r : {row{"presets\\small.lvs", REC_PASS_SCRIPTS_MAX + 8, REC_PASS_SCRIPTS_MAX},
                       row{"presets\\big.lvs", big_reads + 8, big_reads}}) {
    SCOPED_TRACE(r.script);
    records_clear();
    fakes::events.clear();
    for (int i = 0; i < r.due; ++i) record_add(0, "insert", r.script, 0);
    records_play(0, nullptr, exec_record);
    EXPECT_EQ(int(list_rows().size()) - r.due, r.inserted);
    const auto logged = fakes::logged();
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.find("inserted in one pass") != std::string::npos; }),
              1);
  }
  records_clear();
  record_add(0, "insert", "presets\\big.lvs", 0);
  records_play(0, nullptr, exec_record);
  EXPECT_EQ(list_rows().size(), 2u);
  EXPECT_EQ(rec_enabled, 1);
}

TEST_F(ScriptCommands, CmdQueuesFromTheRecordClock) {
  rec_clock = 3000;
  record_add(1000, "cmd", "Mixer,Cross_fade,40; +1000,mixer,cross_fade,0", 0);
  record_add(1000, "cmd", "mixer,fader_invert,on;;mixer,fader_invert,off", 0);
  records_play(3000, nullptr, exec_record);
  EXPECT_EQ(values.cross_fade, 40);
  EXPECT_EQ(values.fader_invert, 1);
  using row = std::tuple<int, std::string, std::string>;
  const auto rows = queued();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], row(1000, "cmd", "mixer,fader_invert,on;;mixer,fader_invert,off"));
  EXPECT_EQ(rows[2], row(3000, "mixer", "cross_fade,40"));
  EXPECT_EQ(rows[3], row(3000, "mixer", "fader_invert,on"));
  EXPECT_EQ(rows[4], row(4000, "mixer", "cross_fade,0"));
  EXPECT_EQ(std::get<2>(rows[0]), "mixer,cross_fade,40; +1000,mixer,cross_fade,0");  // trimmed in place

  for (const char* text : {"", "  ", "# mixer,cross_fade,1", "; mixer,cross_fade,1"}) run("cmd", text);
  EXPECT_EQ(queued().size(), 5u);
}

TEST_F(ScriptCommands, NorecordQueuesNothing) {
  open_pack({{"presets\\a.lvs", preset_a}});
  rec_norecord = 1;
  run("insert", "presets\\a.lvs", 0);
  run("cmd", "mixer,cross_fade,1");
  EXPECT_TRUE(list_rows().empty());
}

TEST_F(ScriptCommands, InsertRandPicksAScriptOfTheFolder) {
  std::filesystem::create_directories("dat/presets");
  for (const char* f : {"dat/presets/one.lvs", "dat/presets/two.lvs", "dat/presets/notes.txt"})
    std::ofstream(f) << "x";
  std::filesystem::create_directories("dat/empty");
  open_pack({{"presets\\one.lvs", "log,one\n"}, {"presets\\two.lvs", "log,two\n"}});
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    crt_srand(seed);
    const int pick = crt_rand() % 2;
    crt_srand(seed);
    records_clear();
    run("insert_rand", "presets", 700);
    using row = std::tuple<int, std::string, std::string>;
    EXPECT_EQ(queued(), (std::vector<row>{{700, "log", pick ? "two" : "one"}})) << "seed " << seed;
  }
  run("insert_rand", "empty");
  EXPECT_EQ(fakes::logged().back(), "WARNING (insert_rand) >> no *.lvs files here empty");
}

// An "insert_rand" inside a looped stretch picks anew at every pass: the
// lines of the pass before go, so the list stays as long, and it leaves
// the shader stage off as "insert" does, whatever a later scene left.
TEST_F(ScriptCommands, InsertRandInALoopPicksAtEveryPass) {
  std::filesystem::create_directories("dat/rand");
  for (const char* f : {"dat/rand/a.lvs", "dat/rand/b.lvs", "dat/rand/c.lvs"}) std::ofstream(f) << "x";
  open_pack({{"rand\\a.lvs", "log,a\n"}, {"rand\\b.lvs", "log,b\n"}, {"rand\\c.lvs", "log,c\n"}});
  crt_srand(7);
  record_add(1000, "insert_rand", "rand", 0);
  record_add(2000, "goto", "00:00:00.500", 0);
  std::vector<std::string> picks;
  std::vector<size_t> lengths;
  size_t seen = 0;
  for (int32_t clock = 0; lengths.size() < 12; clock = rec_clock + 20) {
    rec_clock = clock;
    if (clock < 1000) shader_mix_state.on = 1;  // as a later scene's shader line left it
    records_play(clock, nullptr, exec_record);
    if (clock >= 1000 && rec_clock >= clock) {
      ASSERT_EQ(shader_mix_state.on, 0) << "at " << clock;
    }
    if (rec_clock >= clock) continue;
    const auto logged = fakes::logged();
    ASSERT_EQ(logged.size(), seen + 1) << "pass " << lengths.size() + 1;
    picks.push_back(logged.back());
    seen = logged.size();
    lengths.push_back(list_rows().size());
  }
  EXPECT_EQ(std::set<std::string>(picks.begin(), picks.end()).size(), 3u);
  for (size_t n : lengths) EXPECT_EQ(n, 3u);  // the line, the jump and one pick's line
}

TEST_F(ClockCommands, GotoForwardSkipsAndBackwardReplays) {
  record_add(1000, "goto", "00:00:05.000", 0);
  record_add(2000, "log", "skipped", 0);
  record_add(6000, "log", "later", 0);
  for (int clock : {1000, 5000, 6000}) records_play(clock, nullptr, exec_record);
  EXPECT_EQ(fakes::logged(), (std::vector<std::string>{"later"}));
  EXPECT_EQ(rec_clock, 5000);

  records_clear();
  fakes::events.clear();
  record_add(10000, "log", "a", 0);
  record_add(20000, "log", "b", 0);
  record_add(30000, "goto", "00:00:10.000", 0);
  for (int clock : {10000, 20000, 30000}) records_play(clock, nullptr, exec_record);
  EXPECT_EQ(rec_clock, 10000);
  for (int clock : {10000, 20000, 30000}) records_play(clock, nullptr, exec_record);
  EXPECT_EQ(fakes::logged(), (std::vector<std::string>{"a", "b", "a", "b"}));
  EXPECT_EQ(rec_clock, 10000);
}

TEST_F(ClockCommands, GotoTargets) {
  define_add("skip", 5000);
  timer_fake_on(777);
  struct goto_case {
    const char* args;
    int32_t want;
  };
  for (const goto_case& c : {goto_case{"+$skip", 6000}, {"$skip", 0}, {"-400", 600}, {"2500", 2500},
                             {"00:01:00.000", 60000}, {"-$skip", -4000}}) {
    SCOPED_TRACE(c.args);
    rec_clock = 1000;
    prev_rec_clock = 980;
    run("goto", c.args, 1000);
    EXPECT_EQ(rec_clock, c.want);
    EXPECT_EQ(rec_clock_f, c.want);
    EXPECT_EQ(clock_offset, c.want);
    EXPECT_EQ(prev_rec_clock, c.want - 20);  // the next frame is no jump
    EXPECT_EQ(timer_ref, 777u);
  }
  timer_fake_off();
  const int before = time_of_day_ms();
  run("goto", "<realtime>", 1000);
  const int after = time_of_day_ms();
  EXPECT_TRUE(rec_clock == before || rec_clock == after) << rec_clock;
}

// The logo screen over a jump. The show's records end the logo at 7680 with
// a second "tavrel"; lines are queued as the command line queues them, at
// the record clock, and the frames run at fixed 40 ms steps from wherever a
// jump left the clock.
struct logo_line {
  int32_t at;  // show time at which the line is given (after the line before it)
  const char* text;
};
struct logo_row {
  const char* name;
  std::vector<logo_line> lines;
  bool (*logo)(int32_t t);  // the switch from the frame after the last line's on
  bool restarts;            // the last line's frame restarts the logo source
  int passes;               // backward jumps the frames must see at least
};
bool logo_until_end(int32_t t) { return t < 7680; }
bool logo_never(int32_t) { return false; }
bool logo_from_5s(int32_t t) { return t >= 5000 && t < 7680; }
bool logo_after_end(int32_t t) { return t >= 7680; }
bool logo_but_3s_to_end(int32_t t) { return t < 3000 || t >= 7680; }

const logo_row logo_rows[] = {
    {"no line", {}, logo_until_end, false, 0},
    {"forward out of the logo", {{2000, "goto,00:00:20.000"}}, logo_never, false, 0},
    {"forward after the logo", {{10000, "goto,00:00:20.000"}}, logo_never, false, 0},
    {"back into the logo", {{30000, "goto,00:00:05.000"}}, logo_from_5s, true, 3},
    {"back to the start", {{30000, "goto,00:00:00.000"}}, logo_until_end, false, 3},
    {"back within the decks", {{10000, "goto,00:00:08.000"}}, logo_never, false, 3},
    {"onto the logo's end", {{2000, "goto,00:00:07.680"}}, logo_never, false, 0},
    {"just before its end", {{2000, "goto,00:00:07.679"}}, logo_never, false, 0},
    {"a frame before its end", {{2000, "goto,00:00:07.600"}}, logo_until_end, false, 0},
    {"just after its end", {{2000, "goto,00:00:07.681"}}, logo_never, false, 0},
    {"two forward, the first within", {{1000, "goto,00:00:04.000"}, {5000, "goto,00:00:20.000"}}, logo_never, false, 0},
    {"two forward, the first out", {{2000, "goto,00:00:10.000"}, {11000, "goto,00:00:20.000"}}, logo_never, false, 0},
    {"typed off, back past the end", {{3000, "tavrel"}, {10000, "goto,00:00:05.000"}}, logo_after_end, false, 3},
    {"typed off, back before it", {{3000, "tavrel"}, {10000, "goto,00:00:01.000"}}, logo_but_3s_to_end, false, 3},
};

TEST_F(ClockCommands, AJumpLeavesTheLogoScreenAsTheRecordsHaveItAtTheNewTime) {
  for (const logo_row& row : logo_rows) {
    SCOPED_TRACE(row.name);
    records_clear();
    clock_vars_reset();
    logo_screen_on = 0;
    record_add(0, "tavrel", nullptr, 0);
    record_add(7680, "tavrel", nullptr, 0);
    record_add(30720, "log", "overlay", 0);
    size_t given = 0;
    int passes = 0, checked = 0;
    for (int frame = 0; frame < 3000; ++frame) {
      const int32_t before = rec_clock;
      services.clear();
      if (given < row.lines.size() && rec_clock >= row.lines[given].at) {
        std::string text = row.lines[given++].text;
        int32_t t = rec_clock;
        rec_queue_line(&t, text.data(), 0);
      }
      records_play(rec_clock, nullptr, exec_record);
      const bool all_given = given == row.lines.size();
      if (rec_clock < before) ++passes;
      if (rec_clock != before) {
        // A jump's frame: the records due at the new time play from the
        // next frame on.
        const bool restarted = std::count(services.begin(), services.end(), "tavrel 1") > 0;
        if (all_given && restarted != row.restarts) {
          ADD_FAILURE() << "the logo source " << (restarted ? "restarted" : "did not restart") << " at the jump to " << rec_clock;
          break;
        }
      } else if (all_given) {
        ++checked;
        if (logo_screen_on != row.logo(rec_clock)) {
          ADD_FAILURE() << "logo " << int(logo_screen_on) << " at " << rec_clock << ", frame " << frame;
          break;
        }
      } else if (given == 0) {
        ASSERT_EQ(logo_screen_on, logo_until_end(rec_clock)) << "before the lines, at " << rec_clock;
      }
      rec_clock_store(rec_clock + 40);
    }
    EXPECT_GT(checked, 100);
    EXPECT_GE(passes, row.passes);
  }
}

// A jump over a small show of four scenes (an "insert" every 4 s, each
// after the first with its transition) and the logo screen over its first
// 3 s. Lines are typed as the program takes them: queued at the record
// clock after a frame, played in the next. Every frame after the lines,
// but a jump's own, must show what straight play shows at its time: the
// scene in force (its fade value) and the logo. A loop's every pass leaves
// the list as long as the first did, and no jump starts a transition.
constexpr int32_t SCENE_MS = 4000;
constexpr int32_t SCENES = 4;
int32_t scene_fade_at(int32_t t) { return 10 * (1 + std::min(t / SCENE_MS, SCENES - 1)); }
bool logo_until_3s(int32_t t) { return t < 3000; }
bool logo_off(int32_t) { return false; }

struct scene_row {
  const char* name;
  std::vector<logo_line> lines;
  bool (*logo)(int32_t t);  // the switch from the frame after the last line's on
  int passes;               // backward jumps to see
};
const scene_row scene_rows[] = {
    {"forward out of the logo into a scene", {{1000, "goto,00:00:09.000"}}, logo_off, 0},
    {"forward past the last scene", {{1000, "goto,00:00:14.000"}}, logo_off, 0},
    {"forward onto a scene's time", {{1000, "goto,00:00:08.000"}}, logo_off, 0},
    {"forward within a scene", {{5000, "goto,00:00:07.000"}}, logo_off, 0},
    {"back over a scene", {{9000, "goto,00:00:05.000"}}, logo_off, 3},
    {"back over two scenes into the logo", {{9000, "goto,00:00:02.000"}}, logo_until_3s, 3},
    {"back within a scene", {{7000, "goto,00:00:05.000"}}, logo_off, 3},
    {"back onto a scene's time", {{9000, "goto,00:00:04.000"}}, logo_off, 3},
    {"back in the frame before the logo's end", {{2960, "goto,00:00:01.000"}}, logo_until_3s, 3},
    {"tight loop over a scene", {{4080, "goto,00:00:03.960"}}, logo_off, 1000},
    {"cmd, the jump first", {{6000, "cmd,goto,00:00:05.000;tavrel"}}, logo_off, 3},
    {"cmd, the jump last", {{6000, "cmd,tavrel;goto,00:00:05.000"}}, logo_off, 3},
    {"a jump in a scene's script", {}, logo_until_3s, 3},
};

TEST_F(ClockCommands, AJumpLeavesTheSceneInForceOnEveryPass) {
  std::vector<std::pair<std::string, std::string>> scripts;
  for (int s = 0; s < SCENES; ++s)
    scripts.push_back({"s" + std::to_string(s) + ".lvs",
                       "mixer,cross_fade," + std::to_string(10 * (s + 1)) + "\r\n+2500,log,late\r\n"});
  // The last row's scene 2 loops back itself.
  scripts.push_back({"s2loop.lvs", "mixer,cross_fade,30\r\n+1000,goto,00:00:05.000\r\n"});
  open_pack(scripts);
  for (const scene_row& row : scene_rows) {
    SCOPED_TRACE(row.name);
    records_clear();
    clock_vars_reset();
    logo_screen_on = 0;
    values.cross_fade = 0;
    const bool scripted = row.lines.empty();
    record_add(0, "tavrel", nullptr, 0);
    record_add(3000, "tavrel", nullptr, 0);
    for (int s = 0; s < SCENES; ++s) {
      const std::string name = scripted && s == 2 ? "s2loop.lvs" : "s" + std::to_string(s) + ".lvs";
      record_add(s * SCENE_MS, "insert", name.c_str(), 0);
      if (s) record_add(s * SCENE_MS, "fx_scene_fade", "1000,cross,10", 0);
    }
    size_t given = 0;
    int passes = 0, checked = 0, fades = 0;
    std::vector<size_t> lengths;  // of the list after each backward jump
    std::vector<int> pass_fades;  // transitions each pass started
    for (int frame = 0; frame < 6000; ++frame) {
      const int32_t before = rec_clock;
      services.clear();
      records_play(rec_clock, nullptr, exec_record);
      const int started = int(std::count_if(services.begin(), services.end(),
                                            [](const std::string& c) { return c.rfind("fade ", 0) == 0; }));
      const bool all_given = given == row.lines.size();
      if (rec_clock != before) {
        EXPECT_EQ(started, 0) << "a transition started by the jump to " << rec_clock;
        if (rec_clock < before) {
          ++passes;
          lengths.push_back(list_rows().size());
          pass_fades.push_back(fades);
          fades = 0;
        }
      } else if (all_given) {
        fades += started;
        ++checked;
        if (values.cross_fade != scene_fade_at(rec_clock) || logo_screen_on != row.logo(rec_clock)) {
          ADD_FAILURE() << "at " << rec_clock << " after " << passes << " backward jumps: fade "
                        << values.cross_fade << " (want " << scene_fade_at(rec_clock) << "), logo "
                        << int(logo_screen_on);
          break;
        }
      }
      if (given < row.lines.size() && rec_clock >= row.lines[given].at) {
        std::string text = row.lines[given++].text;
        int32_t t = rec_clock;
        rec_queue_line(&t, text.data(), 0);  // typed: plays in the next frame
      }
      if (all_given && (row.passes ? passes >= row.passes : rec_clock > 16000)) break;
      rec_clock_store(rec_clock + 40);
    }
    EXPECT_GT(checked, 20);
    EXPECT_GE(passes, row.passes);
    for (size_t i = 1; i < lengths.size(); ++i)
      if (lengths[i] != lengths[0]) {
        ADD_FAILURE() << "the list holds " << lengths[i] << " records after pass " << i + 1 << ", "
                      << lengths[0] << " after the first";
        break;
      }
    // Each pass starts the transitions of the scenes it meets, once each.
    for (size_t i = 2; i < pass_fades.size(); ++i) EXPECT_EQ(pass_fades[i], pass_fades[1]) << "pass " << i + 1;
  }
}

// A small timeline show: scenes at 2, 6 and 10 s, the first two starting a
// 1.2 s flash, and scripts a records file layers over them. Lines are typed
// as the program takes them (queued at the record clock after a frame,
// played in the next). From the second frame after the last line, every
// frame shows what straight play shows at its time: the decks, and the
// mixer values once the first scene has set them; and every overlay that
// starts starts where straight play starts one, never at a jump's time.
struct layer {
  int32_t at;
  const char* script;
  bool before = false;  // read before the timeline's start: at the scene's time it lies before the scene
};
struct layered_row {
  const char* name;
  std::vector<layer> layers;
  logo_line line;
  int passes;  // backward jumps to see
};
const layered_row layered_rows[] = {
    {"back over a scene into the flash of the one before", {}, {11000, "goto,00:00:06.520"}, 3},
    {"forward past a scene's flash", {}, {3000, "goto,00:00:07.520"}, 0},
    {"forward into the first scene's flash", {}, {1000, "goto,00:00:02.320"}, 0},
    {"a layered script, jumped into", {{7000, "fx.lvs"}}, {3000, "goto,00:00:08.000"}, 0},
    {"a layered script, looped over from the next scene", {{7000, "fx.lvs"}}, {11000, "goto,00:00:07.520"}, 3},
    {"a log-only script, jumped into", {{7000, "note.lvs"}}, {3000, "goto,00:00:08.000"}, 0},
    {"a log-only script, looped over", {{7000, "note.lvs"}}, {11000, "goto,00:00:07.520"}, 3},
    {"two layered scripts at one time", {{7000, "fx.lvs"}, {7000, "fx2.lvs"}}, {3000, "goto,00:00:08.000"}, 0},
    {"back before the first scene", {{1000, "fx2.lvs"}}, {5000, "goto,00:00:01.200"}, 3},
    // A script inserted after the jump whose line is timed before the jump's
    // new time plays as in straight play, at once: it is not the jump's.
    {"a line timed before the jump, inserted after it", {{9000, "early.lvs"}}, {3000, "goto,00:00:08.000"}, 0},
    // What a script played again queues, at any depth and by any road, is
    // timed as it: a flash queued by a nested insert, a "cmd" line or an
    // "insert_rand" pick runs from its time or, over, not at all.
    {"a nested script's flash, jumped past", {{8000, "nested.lvs"}}, {3000, "goto,00:00:09.600"}, 0},
    {"a nested script's flash, jumped into", {{8000, "nested.lvs"}}, {3000, "goto,00:00:08.520"}, 0},
    {"a nested script's flash, looped over from the next scene", {{8000, "nested.lvs"}}, {11000, "goto,00:00:08.520"}, 3},
    {"a cmd line's flash, jumped past", {{8000, "cmdflash.lvs"}}, {3000, "goto,00:00:09.600"}, 0},
    {"a cmd line's flash, jumped into", {{8000, "cmdflash.lvs"}}, {3000, "goto,00:00:08.520"}, 0},
    {"an insert_rand pick's flash, jumped past", {{8000, "pick.lvs"}}, {3000, "goto,00:00:09.600"}, 0},
    {"an insert_rand pick's flash, looped over from the next scene", {{8000, "pick.lvs"}}, {11000, "goto,00:00:08.520"}, 3},
    // A script layered at the scene's own time that a records file read
    // before the timeline started lies before the scene in the list.
    {"a script at the scene's time, before it in the list", {{6000, "invert.lvs", true}}, {3000, "goto,00:00:08.000"}, 0},
};

struct frame_state {
  int32_t down, up, cross_fade, distort, invert;
  bool operator==(const frame_state&) const = default;
};
frame_state frame_now() {
  return {deck_slots[DECK_DOWN].source, deck_slots[DECK_UP].source, values.cross_fade, values.time_distort_type,
          values.fader_invert};
}

// Where the overlays that started in this frame start: their own time when
// played late, else the frame's.
std::vector<int32_t> overlay_starts(int32_t clock) {
  std::vector<int32_t> out;
  for (const std::string& c : services) {
    if (c.rfind("overlay ", 0) != 0) continue;
    const size_t at = c.find(" @");
    out.push_back(at == std::string::npos ? clock : std::stoi(c.substr(at + 2)));
  }
  return out;
}

TEST_F(ClockCommands, AJumpGivesTheSceneAndTheScriptsAfterItWithoutTheirOneShots) {
  auto scene = [](const std::string& down, int fade, bool flash) {
    return "source,down," + down + "\r\nsource,up,<none>\r\nmixer,cross_fade," + std::to_string(fade) +
           "\r\nmixer,time_distort_type,1\r\n" + (flash ? "fx_overlay,200-600-400,0-80,flash,\r\n" : "");
  };
  const char* flash = "fx_overlay,200-600-400,0-80,flash,\r\n";
  std::filesystem::create_directories("dat/rand");
  for (const char* f : {"dat/rand/one.lvs", "dat/rand/two.lvs"}) std::ofstream(f) << "x";
  open_pack({{"a.lvs", scene("noise", 10, true)},
             {"b.lvs", scene("picwave", 20, true)},
             {"c.lvs", scene("noise", 30, false)},
             {"fx.lvs", "source,up,picwave\r\n"},
             {"fx2.lvs", "mixer,time_distort_type,2\r\n"},
             {"note.lvs", "log,note\r\n"},
             {"early.lvs", "00:00:05.000,fx_overlay,200-600-400,0-80,fade,\r\n"},
             {"nested.lvs", "insert,flashsub.lvs\r\n"},
             {"flashsub.lvs", flash},
             {"cmdflash.lvs", "cmd,fx_overlay,200-600-400,0-80,flash,\r\n"},
             {"pick.lvs", "insert_rand,rand\r\n"},
             {"rand\\one.lvs", std::string("log,one\r\n") + flash},
             {"rand\\two.lvs", std::string("log,two\r\n") + flash},
             {"invert.lvs", "mixer,fader_invert,1\r\n"}});
  constexpr int32_t FIRST_SCENE = 2000;
  for (const layered_row& row : layered_rows) {
    SCOPED_TRACE(row.name);
    std::map<int32_t, frame_state> straight;  // by show time
    std::set<int32_t> straight_starts;
    for (const bool given : {false, true}) {
      records_clear();
      clock_vars_reset();
      values.cross_fade = 100;
      values.time_distort_type = 0;
      values.fader_invert = 0;
      for (int d = DECK_DOWN; d < DECK_CHAINS; ++d) deck_slots[d].source = -1;
      for (const layer& l : row.layers)
        if (l.before) record_add(l.at, "insert", l.script, 0);
      for (const char* name : {"a.lvs", "b.lvs", "c.lvs"})
        record_place(2000 + 4000 * int32_t(name[0] - 'a'), "insert", name, 0)->scene = 1;
      for (const layer& l : row.layers)
        if (!l.before) record_add(l.at, "insert", l.script, 0);
      bool typed = false;
      int passes = 0, checked = 0, since_jump = 0;
      std::set<int32_t> starts_seen;
      int32_t checked_from = INT32_MAX, checked_to = INT32_MIN;
      for (int frame = 0; frame < 2000 && rec_clock <= 12000; ++frame) {
        const int32_t before = rec_clock;
        services.clear();
        records_play(rec_clock, nullptr, exec_record);
        since_jump = rec_clock != before ? 0 : since_jump + 1;
        if (rec_clock < before) ++passes;
        if (!given) {
          straight[rec_clock] = frame_now();
          for (int32_t at : overlay_starts(rec_clock)) straight_starts.insert(at);
        } else if (typed && since_jump >= 1) {
          ++checked;
          checked_from = std::min(checked_from, rec_clock);
          checked_to = std::max(checked_to, rec_clock);
          for (int32_t at : overlay_starts(rec_clock)) {
            EXPECT_TRUE(straight_starts.count(at)) << "an overlay starts at " << at << ", seen at " << rec_clock;
            starts_seen.insert(at);
          }
          frame_state want = straight.at(rec_clock), got = frame_now();
          if (rec_clock < FIRST_SCENE) want.cross_fade = got.cross_fade, want.distort = got.distort;
          if (!(got == want)) {
            ADD_FAILURE() << "at " << rec_clock << " after " << passes << " backward jumps: decks " << got.down
                          << "," << got.up << " (want " << want.down << "," << want.up << "), values "
                          << got.cross_fade << "," << got.distort << "," << got.invert << " (want "
                          << want.cross_fade << "," << want.distort << "," << want.invert << ")";
            break;
          }
        }
        if (given && !typed && rec_clock >= row.line.at) {
          std::string text = row.line.text;
          int32_t t = rec_clock;
          rec_queue_line(&t, text.data(), 0);
          typed = true;
          since_jump = -1;  // the frame that plays the line is the jump's
        }
        if (given && row.passes && passes >= row.passes) break;
        rec_clock_store(rec_clock + 40);
      }
      if (given) {
        EXPECT_GT(checked, 20);
        EXPECT_GE(passes, row.passes);
        // And every overlay straight play starts within the frames checked.
        for (int32_t at : straight_starts) {
          const bool checked_there = at > checked_from && at <= checked_to;
          EXPECT_TRUE(!checked_there || starts_seen.count(at)) << "no overlay from " << at;
        }
      }
    }
  }
}

TEST_F(ClockCommands, TimelineDeleteUp) {
  struct cut_case {
    const char* args;
    size_t kept;  // of the records at 1000, 5000 (the command), 6000, 7000
  };
  for (const cut_case& c : {cut_case{nullptr, 2}, {"+1000", 3}, {"-4000", 1}, {"00:00:07.000", 4}, {"0", 0}}) {
    SCOPED_TRACE(c.args ? c.args : "none");
    records_clear();
    for (int t : {1000, 6000, 7000}) record_add(t, "nop", nullptr, 0);
    record_add(5000, "timeline_delete_up", c.args, 0);
    records_play(5000, nullptr, exec_record);
    EXPECT_EQ(list_rows().size(), c.kept);
  }
}

TEST_F(EngineCommands, ModuleStateAndMusic) {
  EXPECT_EQ(module_state.position, -1);
  EXPECT_EQ(module_state.row, -1);
  run("module_position", "3,16");
  EXPECT_EQ(module_state.position, 3);
  EXPECT_EQ(module_state.row, 16);
  run("module_instrument", "3,on");
  run("module_instrument", "4,note,60");
  run("module_instrument", "4,volume,9");
  run("module_instrument", "4,mute");
  run("module_instrument", "256,on");  // outside the table
  run("module_instrument", "-1,on");
  EXPECT_EQ(module_state.instruments[3].on, 1);
  EXPECT_EQ(module_state.instruments[3].struck, 1);
  EXPECT_EQ(module_state.instruments[4].on, 0);
  EXPECT_EQ(module_state.instruments[4].struck, 0);
  EXPECT_EQ(module_state.instruments[4].note, 60);
  EXPECT_EQ(module_state.instruments[4].volume, 9);
  for (const char* w : {"music", "music_play", "music_replay"}) run(w, "x.mp3");
  run("music_stop", nullptr);
  EXPECT_EQ(services, (std::vector<std::string>{"triggers 2 parse", "triggers 1 parse", "music_stop 0"}));
}

// The records the triggers queue when a module line plays are that line's:
// played again in a loop, it plays them again instead of adding more.
TEST_F(EngineCommands, ModuleLinesInALoopQueueTheirTriggersOnce) {
  interp_svc.triggers_check = [](uint8_t kind, trigger_check_fn) {
    record_add(rec_clock, "log", kind == 2 ? "position" : "struck", 0);
  };
  record_add(1000, "module_position", "3,16", 0);
  record_add(1000, "module_instrument", "4,on", 0);
  record_add(2000, "goto", "00:00:00.500", 0);
  int passes = 0;
  for (int32_t clock = 0; passes < 5; clock = rec_clock + 20) {
    rec_clock = clock;
    records_play(clock, nullptr, exec_record);
    if (rec_clock >= clock) continue;
    ++passes;
    EXPECT_EQ(list_rows().size(), 5u) << "pass " << passes;
  }
  const auto logged = fakes::logged();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "position"), 5);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "struck"), 5);
}

// The show's frame as the engine plays it: time triggers, then the records
// with the trigger handler.
void engine_frame_at(int32_t clock) {
  rec_clock = clock;
  triggers_check(TRIG_TIME, parse_trigger_data);
  records_play(clock, trigger_cmd, exec_record, triggers_in_walk);
}

// A "trigger" line played again keeps its one entry, and the record its
// entry fired is its own: a loop's every pass starts one flash, and the
// list is as long at the same time of every pass.
TEST_F(EngineCommands, ATriggerLineInALoopFiresOnceAPass) {
  triggers_reset();
  record_add(10000, "trigger", "time,00:00:10.500,fx_overlay,200-600-400,0-80,flash,", 0);
  record_add(12000, "goto", "00:00:09.000", 0);
  std::vector<int> flashes(1);    // started in each pass
  std::vector<size_t> at_11s(1);  // the list's length at 11 s in each pass
  for (int32_t clock = 8000; flashes.size() < 7; clock = rec_clock + 40) {
    services.clear();
    engine_frame_at(clock);
    flashes.back() += int(std::count_if(services.begin(), services.end(),
                                        [](const std::string& c) { return c.rfind("overlay flash", 0) == 0; }));
    if (rec_clock == 11000) at_11s.back() = list_rows().size();
    if (rec_clock < clock) {
      flashes.push_back(0);
      at_11s.push_back(0);
    }
  }
  for (size_t pass = 0; pass + 1 < flashes.size(); ++pass) {
    EXPECT_EQ(flashes[pass], 1) << "pass " << pass + 1;
    if (pass > 1) {
      EXPECT_EQ(at_11s[pass], at_11s[1]) << "pass " << pass + 1;
    }
  }
  triggers_reset();
}

// A trigger a scene's script installs, after a jump into the scene: its
// flash runs from straight play's time, or, over, not at all.
TEST_F(EngineCommands, ATriggerOfAJumpsSceneFiresAtStraightPlaysTime) {
  open_pack({{"s.lvs", "trigger,time,00:00:10.480,fx_overlay,200-600-400,0-80,flash,\r\n"}});
  struct row {
    const char* line;
    std::vector<std::string> overlays;  // started from the jump on
  };
  for (const row& r : {row{"goto,00:00:11.000", {"overlay flash 200-600-400 0-80  @10480"}},
                       row{"goto,00:00:12.000", {}}, row{"goto,00:00:10.200", {"overlay flash 200-600-400 0-80 "}}}) {
    SCOPED_TRACE(r.line);
    triggers_reset();
    records_clear();
    record_place(10000, "insert", "s.lvs", 0)->scene = 1;
    std::vector<std::string> started;
    for (int32_t clock = 0; clock < 13000; clock = rec_clock + 40) {
      services.clear();
      engine_frame_at(clock);
      if (rec_clock == 2000) {
        std::string text = r.line;
        int32_t t = rec_clock;
        rec_queue_line(&t, text.data(), 0);
      }
      if (rec_clock > 2000)
        for (const std::string& c : services)
          if (c.rfind("overlay ", 0) == 0) started.push_back(c);
    }
    EXPECT_EQ(started, r.overlays);
  }
  triggers_reset();
}

// A "module_instrument" line played again uses up its instrument's strike
// as its first play did: a later strike of another instrument does not
// fire the first one's trigger. Two passes of a loop from 1.5 s back to
// 0.5 s, then on.
TEST_F(EngineCommands, AnInstrumentLinePlayedAgainUsesUpItsStrike) {
  triggers_reset();
  interp_svc.triggers_check = triggers_check;
  interp_svc.parse_trigger_data = parse_trigger_data;
  trigger_insert("module_instrument", "4,log,four");
  trigger_insert("module_instrument", "5,log,five");
  record_add(1000, "module_instrument", "4,on", 0);
  record_add(3000, "module_instrument", "5,on", 0);
  std::vector<std::string> logs;
  int jumps = 0;
  for (int32_t clock = 0; clock <= 3500; clock = rec_clock + 20) {
    const size_t before = fakes::logged().size();
    engine_frame_at(clock);
    const auto logged = fakes::logged();
    for (size_t i = before; i < logged.size(); ++i) logs.push_back(logged[i] + " at " + std::to_string(rec_clock));
    if (rec_clock == 1500 && jumps < 2) {  // the live control's loop, twice
      ++jumps;
      records_jump(500, rec_clock);
      clock_set(500);
    }
  }
  EXPECT_EQ(logs, (std::vector<std::string>{"four at 1000", "four at 1000", "four at 1000", "five at 3000"}));
  triggers_reset();
}

// A trigger's firing that ramps the cross fade over 400 ms (0 at its
// start, 100 after 200 ms, 200 from 400 ms) replays from its start on every
// pass, by every road to it: a time trigger in a loop, the ramp in a "cmd"
// line it fires, a key trigger pressed at the same clock time on every
// pass, and its line played again by a jump back into the scene that holds
// it. The list is as long at 11 s on every pass.
struct ramp_row {
  const char* name;
  const char* scene;  // the script of a scene at 10 s, or null
  const char* line;   // at 10 s in the list, or null
  int32_t back_to;    // of the goto at 12 s
  bool press;         // "k" pressed after the frame at 10.52 s on every pass
};
const ramp_row ramp_rows[] = {
    {"a time trigger in a loop", nullptr, "trigger,time,00:00:10.500,mixer,cross_fade,{for,0,200,50,400}", 9000,
     false},
    {"a cmd line it fires", nullptr, "trigger,time,00:00:10.500,cmd,mixer,cross_fade,{for,0,200,50,400}", 9000,
     false},
    {"a key trigger", nullptr, "trigger,key_down,k,mixer,cross_fade,{for,0,200,50,400}", 9000, true},
    {"its scene's line, jumped back into the scene",
     "trigger,time,00:00:10.500,mixer,cross_fade,{for,0,200,50,400}\r\n", nullptr, 10200, false},
};

std::string stamp_of(int32_t ms) {
  char text[REC_STAMP_SIZE];
  rec_time_format(text, ms);
  return text;
}

TEST_F(EngineCommands, ATriggersRampReplaysFromItsStartOnEveryPass) {
  for (const ramp_row& r : ramp_rows) {
    SCOPED_TRACE(r.name);
    triggers_reset();
    records_clear();
    clock_vars_reset();
    values.cross_fade = 100;
    if (r.scene) {
      open_pack({{"s.lvs", r.scene}});
      record_place(10000, "insert", "s.lvs", 0)->scene = 1;
    }
    if (r.line) {
      const std::string line = r.line;
      const size_t comma = line.find(',');
      record_add(10000, line.substr(0, comma).c_str(), line.substr(comma + 1).c_str(), 0);
    }
    record_add(12000, "goto", stamp_of(r.back_to).c_str(), 0);
    std::vector<std::map<int32_t, int32_t>> seen(1);  // by pass, the value at each time read
    std::vector<size_t> lengths;                      // the list's length at 11 s, by pass
    for (int32_t clock = 9000; seen.size() < 6; clock = rec_clock + 40) {
      engine_frame_at(clock);
      if (r.press && rec_clock == 10520) {
        input.key = 'K';
        triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
      }
      if (rec_clock == 10520 || rec_clock == 10720 || rec_clock == 10920) seen.back()[rec_clock] = values.cross_fade;
      if (rec_clock == 11000) lengths.push_back(list_rows().size());
      if (rec_clock < clock) seen.emplace_back();
    }
    // A key's ramp starts in the frame after the press.
    std::map<int32_t, int32_t> want = {{10520, 0}, {10720, 100}, {10920, 200}};
    for (size_t pass = 0; pass + 1 < seen.size(); ++pass) {
      if (r.press) want[10520] = seen[pass][10520];
      EXPECT_EQ(seen[pass], want) << "pass " << pass;
      EXPECT_EQ(lengths[pass], lengths[0]) << "records at 11 s in pass " << pass;
    }
  }
  triggers_reset();
}

// A trigger due at the time of the line that arms it fires in the next
// frame's check, after every line of the line's frame: the line after it
// sets what the trigger then sets again, and a flash it fires starts in that
// next frame. So it is after a jump into the scene, and on every pass of a
// loop inside it.
TEST_F(EngineCommands, ATriggerDueAtItsLinesTimeFiresInTheNextFrame) {
  open_pack({{"s.lvs",
              "trigger,time,00:00:10.000,mixer,cross_fade,200\r\n"
              "trigger,time,00:00:10.000,fx_overlay,200-600-400,0-80,flash,\r\n"
              "mixer,cross_fade,10\r\n"}});
  struct row {
    const char* name;
    const char* line;  // typed at 2 s, or null
    int32_t back_to;   // of a goto at 11.6 s, or 0
    std::vector<std::string> flashes;
  };
  const row rows_[] = {
      {"straight", nullptr, 0, {"overlay flash 200-600-400 0-80 "}},
      {"a jump into the scene", "goto,00:00:10.400", 0, {"overlay flash 200-600-400 0-80  @10040"}},
      {"a loop inside the scene", nullptr, 10400,
       {"overlay flash 200-600-400 0-80 ", "overlay flash 200-600-400 0-80  @10040",
        "overlay flash 200-600-400 0-80  @10040"}},
  };
  for (const row& r : rows_) {
    SCOPED_TRACE(r.name);
    triggers_reset();
    records_clear();
    clock_vars_reset();
    record_place(10000, "insert", "s.lvs", 0)->scene = 1;
    if (r.back_to) record_add(11600, "goto", stamp_of(r.back_to).c_str(), 0);
    std::vector<std::string> flashes;
    int passes = 0;
    for (int32_t clock = 0; clock <= 11600 && passes < 3; clock = rec_clock + 40) {
      services.clear();
      engine_frame_at(clock);
      for (const std::string& c : services)
        if (c.rfind("overlay flash", 0) == 0) flashes.push_back(c);
      if (rec_clock < clock) ++passes;
      if (r.line && rec_clock == 2000) {
        std::string text = r.line;
        int32_t t = rec_clock;
        rec_queue_line(&t, text.data(), 0);
      }
    }
    EXPECT_EQ(values.cross_fade, 200);
    EXPECT_EQ(flashes, r.flashes);
  }
  triggers_reset();
}

// A loop back to a time off the 40 ms frames (as the real-time clock gives
// it) over a trigger: a flash a pass and the list as long at every pass;
// then a loop back to between the trigger's line and its time flashes once
// a pass too.
TEST_F(EngineCommands, ALoopOffTheFramesFiresATriggerOnceAPass) {
  triggers_reset();
  record_add(10000, "trigger", "time,00:00:10.500,fx_overlay,200-600-400,0-80,flash,", 0);
  event_record* loop = record_place(12000, "goto", "00:00:09.013", 0);
  ASSERT_NE(loop, nullptr);
  std::vector<int> flashes(1);
  std::vector<size_t> lengths;  // at each jump back
  for (int32_t clock = 8000; flashes.size() < 14; clock = rec_clock + 40) {
    services.clear();
    engine_frame_at(clock);
    flashes.back() += int(std::count_if(services.begin(), services.end(),
                                        [](const std::string& c) { return c.rfind("overlay flash", 0) == 0; }));
    if (rec_clock >= clock) continue;
    lengths.push_back(list_rows().size());
    flashes.push_back(0);
    if (flashes.size() == 7) {  // the second loop, from 11.8 s back to 10.2 s
      std::string text = "goto,00:00:10.213";
      int32_t at = 11800;
      rec_queue_line(&at, text.data(), 0);
    }
  }
  for (size_t pass = 0; pass + 1 < flashes.size(); ++pass) EXPECT_EQ(flashes[pass], 1) << "pass " << pass;
  for (size_t jump = 1; jump < 6; ++jump) EXPECT_EQ(lengths[jump], lengths[0]) << "jump " << jump;
  for (size_t jump = 7; jump < lengths.size(); ++jump) EXPECT_EQ(lengths[jump], lengths[6]) << "jump " << jump;
  triggers_reset();
}

// Frames of 40 ms from `from` through `to` as the engine plays them, with
// lines typed as the program takes them (queued at the record clock after
// a frame, played in the next): each line once, when the clock has reached its time and the play has made its
// count of backward jumps; the play ends at `to` once it has made `passes`
// of them, or after a bound of frames that a fault cannot outrun.
struct typed {
  int32_t at;
  const char* text;
  int after_passes = 0;
};
struct jump_frame {
  int32_t t;
  int passes;       // backward jumps up to and including the frame
  bool jump;        // the clock did not move on by 40 ms
  bool all_typed;   // every line was typed before it
  int32_t invert;   // the mixer's fader_invert
  int32_t cross;    // and its cross_fade
  std::vector<std::string> overlays, logs;
  int inputs, fx_inputs;  // input events deck down's source and chain got in the frame
  std::string armed;      // the data of the key triggers armed after it, in list order
};
std::vector<jump_frame> play_frames(int32_t from, int32_t to, const std::vector<typed>& lines, int passes,
                                    const std::function<void(const jump_frame&)>& look = nullptr) {
  std::vector<jump_frame> out;
  size_t given = 0;
  int back = 0;
  size_t logged = fakes::logged().size();
  for (int32_t clock = from, frame = 0; frame < 4000; clock = rec_clock + 40, ++frame) {
    services.clear();
    seen_calls.clear();
    const int32_t before = out.empty() ? clock - 40 : out.back().t;
    engine_frame_at(clock);
    if (rec_clock < clock) ++back;
    jump_frame f{rec_clock, back, rec_clock != before + 40, given == lines.size(), values.fader_invert, values.cross_fade,
                 {}, {}, 0, 0, {}};
    for (const std::string& c : services)
      if (c.rfind("overlay ", 0) == 0) f.overlays.push_back(c);
    const auto logs = fakes::logged();
    f.logs.assign(logs.begin() + long(logged), logs.end());
    logged = logs.size();
    for (const seen& c : seen_calls)
      if (c.msg == MSG_INPUT && c.slot == DECK_DOWN) ++(c.who == FX ? f.fx_inputs : f.inputs);
    for (const trigger_entry* t = &trig_first; t != trig_open; t = t->next)
      if (t->kind == TRIG_KEY_DOWN && !t->done) f.armed += (f.armed.empty() ? "" : " ") + std::string(t->data);
    if (look) look(f);
    out.push_back(f);
    if (given < lines.size() && rec_clock >= lines[given].at && back >= lines[given].after_passes) {
      std::string text = lines[given++].text;
      int32_t t = rec_clock;
      rec_queue_line(&t, text.data(), 0);
    }
    if (given == lines.size() && back >= passes && rec_clock >= to) break;
  }
  return out;
}

// A forward "goto" in a scene's script skips its stretch: what lies before
// its target plays neither in straight play nor when the script plays
// again, after a jump past it, into the scene or in a loop over it: the
// value its lines set stays unset, the log line unwritten, the flash
// unstarted, by every road to the goto (a timed line, an untimed one, a
// "cmd" line's part, a time trigger's line, a line of a layered script that
// skips the scene's stretch). A jump into the stretch passes what lies
// before its time and plays what follows it.
TEST_F(EngineCommands, AGotosSkipHoldsWhenItsScriptPlaysAgain) {
  const std::string stretch =
      "00:00:22.000,mixer,fader_invert,1\r\n"
      "00:00:23.000,log,inside\r\n"
      "00:00:24.500,fx_overlay,400-2000-400,0-100,flash,\r\n"
      "00:00:26.000,log,after\r\n";
  struct road {
    const char* name;
    const char* lines;
    bool layered;  // the lines are a script's that the list inserts beside the scene
  };
  const road roads[] = {
      {"a timed line", "00:00:21.000,goto,00:00:25.000\r\n", false},
      {"an untimed line", "00:00:21.000,mixer,cross_fade,21\r\ngoto,00:00:25.000\r\n", false},
      {"a cmd line's part", "00:00:21.000,cmd,goto,00:00:25.000\r\n", false},
      {"a time trigger's line", "trigger,time,00:00:21.000,goto,00:00:25.000\r\n", false},
      {"a layered script's line", "00:00:21.000,goto,00:00:25.000\r\n", true},
  };
  // A typed line stays in the list, as the program records it: a loop's
  // line loops on every pass.
  struct drive {
    const char* name;
    std::vector<typed> lines;
    int passes;
    int32_t to;
    bool flash;  // the flash starts at 24.5 s, as a record after the jump's time
  };
  const drive drives[] = {
      {"straight", {}, 0, 34000, false},
      {"a jump past the goto", {{2000, "goto,00:00:26.000"}}, 0, 34000, false},
      {"a loop over it", {{33000, "goto,00:00:20.520"}}, 4, 32000, false},
      {"a jump into the skipped stretch", {{2000, "goto,00:00:23.500"}}, 0, 34000, true},
  };
  for (const road& r : roads) {
    const std::string own = r.layered ? "" : r.lines;
    open_pack({{"s.lvs", "mixer,fader_invert,0\r\n" + own + stretch}, {"l.lvs", r.layered ? r.lines : ""}});
    for (const drive& d : drives) {
      SCOPED_TRACE(std::string(r.name) + ", " + d.name);
      triggers_reset();
      records_clear();
      clock_vars_reset();
      values.fader_invert = 0;
      record_place(20000, "insert", "s.lvs", 0)->scene = 1;
      if (r.layered) record_place(20000, "insert", "l.lvs", 0);
      const auto frames = play_frames(0, d.to, d.lines, d.passes);
      int checked = 0, inverted = 0, inside = 0, after = 0;
      std::string first;
      std::vector<std::string> flashes;
      for (const jump_frame& f : frames) {
        for (const std::string& l : f.logs) (l == "inside" ? inside : after) += l == "inside" || l == "after";
        if (!f.all_typed || f.jump || f.t < 20040) continue;
        ++checked;
        if (f.invert != 0 && !inverted++) first = std::to_string(f.t) + " after " + std::to_string(f.passes);
        for (const std::string& o : f.overlays) flashes.push_back(o + " at " + std::to_string(f.t));
      }
      EXPECT_GT(checked, 100);
      EXPECT_EQ(inverted, 0) << "frames with the skipped value set, the first at " << first;
      EXPECT_EQ(inside, 0) << "the skipped log line";
      EXPECT_EQ(after, d.passes + 1) << "the log line after the stretch";
      if (d.flash) {
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_EQ(flashes[0], "overlay flash 400-2000-400 0-100  at 24500");
      } else {
        EXPECT_TRUE(flashes.empty()) << flashes[0];
      }
    }
  }
  triggers_reset();
}

// A chain that keeps what lines and events did in its block: a line
// "nega,<v>", "mirror,<v>" or "count,<v>" sets byte 0, 1 or 2, "flip"
// turns the mirror over; a key event toggles the negative (byte 0), a
// pointer event counts on byte 2.
void settings_chain(uint8_t msg, source_call* rec) {
  fx(msg, rec);
  auto* block = static_cast<uint8_t*>(rec->state);
  if (!block) return;
  if (msg == MSG_INPUT && rec->input) {
    if (rec->input->type == 2) block[0] ^= 1;
    if (rec->input->type == 3) ++block[2];
  }
  if (msg != MSG_APPLY_LINE || !rec->line) return;
  const std::string line = rec->line;
  const size_t comma = line.find(',');
  if (line == "flip") block[1] ^= 1;
  const char* names[] = {"nega", "mirror", "count"};
  for (int i = 0; i < 3; ++i)
    if (comma != std::string::npos && line.compare(0, comma, names[i]) == 0)
      block[i] = uint8_t(std::atoi(line.c_str() + comma + 1));
}

// A source whose state counts the input events it got since it was put.
void counting_source(uint8_t msg, source_call* rec) {
  if (msg == MSG_INPUT && rec->state) ++*static_cast<uint32_t*>(rec->state);
  source<NOISE>(msg, rec);
}

// Key and pointer lines send their event as straight play sends it. A line
// a jump plays again that this run had played re-makes only what the replay
// undid, on every pass of a loop: its event goes again to a source the
// scene's own line puts again, which starts anew and gets it once; to an
// effect chain where the replay's line before it reset the setting the
// event changes (the negative), once; a chain whose line sets something
// else keeps the negative and the pointer's count and gets nothing, and
// one where a later line of the pass before reset the negative gets it
// back. A source an earlier scene put, which had it, gets nothing more. A
// jump from before the lines, typed or a goto of an earlier scene, plays
// them as straight play did: the source and the chain get them once.
TEST_F(EngineCommands, KeyAndPointerLinesActAsThisRunLeftThem) {
  const char* events = "00:00:10.000,key_down,down,n\r\nmouse_position,10,20\r\n";
  struct row {
    const char* name;
    bool own_source;       // scene b puts deck down's source itself, before the lines
    const char* chain;     // a line of scene b's for deck down's chain, before the lines, or null
    const char* jump_a;    // a line of scene a's, or null
    const char* after;     // a line of scene b's after the key line, or null
    std::vector<typed> lines;
    int passes;
    int32_t to;
    int inputs;     // events deck down's sources get
    int fx_inputs;  // and its chain
    int32_t nega_off_from;  // the chain's negative is on from 10 s, up to here
  };
  const std::vector<typed> loop = {{12000, "goto,00:00:11.000"}};
  const char* reset = "posteffect,down,nega,0\r\n";
  const char* beside = "posteffect,down,mirror,1\r\n";
  const row rows_[] = {
      {"straight", false, nullptr, nullptr, nullptr, {}, 0, 12000, 2, 2, INT32_MAX},
      {"a loop inside the scene", false, nullptr, nullptr, nullptr, loop, 3, 11500, 2, 2, INT32_MAX},
      {"a jump forward within the scene", false, nullptr, nullptr, nullptr, {{10520, "goto,00:00:11.520"}}, 0, 12000,
       2, 2, INT32_MAX},
      {"the scene's own source, looped", true, nullptr, nullptr, nullptr, loop, 3, 11500, 8, 2, INT32_MAX},
      {"the scene's chain line resets the negative, looped", false, reset, nullptr, nullptr, loop, 3, 11500, 2, 5,
       INT32_MAX},
      {"the scene's chain line sets the mirror, looped", false, beside, nullptr, nullptr, loop, 3, 11500, 2, 2,
       INT32_MAX},
      {"a later line resets the negative, looped back before it", false, beside, nullptr,
       "00:00:10.600,posteffect,down,nega,0\r\n", {{12000, "goto,00:00:10.200"}}, 3, 11500, 2, 2, 10600},
      {"a typed jump from before the scene", false, reset, nullptr, nullptr, {{6000, "goto,00:00:11.000"}}, 0, 12000,
       2, 2, INT32_MAX},
      {"scene a's goto past them", false, beside, "00:00:07.000,goto,00:00:11.000", nullptr, {}, 0, 12000, 2, 2,
       INT32_MAX},
      {"scene a's goto, then a loop", false, beside, "00:00:07.000,goto,00:00:11.000", nullptr, loop, 3, 11500, 2, 2,
       INT32_MAX},
  };
  rows[NOISE].entry = counting_source;
  deck_svc.posteffects_handler = settings_chain;
  for (const row& r : rows_) {
    SCOPED_TRACE(r.name);
    open_pack({{"a.lvs", std::string("source,down,noise\r\n") + (r.jump_a ? r.jump_a : "")},
               {"b.lvs", std::string(r.own_source ? "source,down,noise\r\n" : "") + (r.chain ? r.chain : "") +
                             events + (r.after ? r.after : "")}});
    triggers_reset();
    records_clear();
    clock_vars_reset();
    deck_focus = DECK_DOWN;
    std::memset(fx_chain[DECK_DOWN], 0, fx_chain_size);
    record_place(5000, "insert", "a.lvs", 0)->scene = 1;
    record_place(10000, "insert", "b.lvs", 0)->scene = 1;
    std::vector<std::string> settings;  // the chain's, where straight play differs
    std::vector<uint32_t> counts;       // the source's count, seen at each event
    int inputs = 0, fx_inputs = 0;
    int32_t last = 0;
    const auto frames = play_frames(4000, r.to, r.lines, r.passes, [&](const jump_frame& f) {
      for (const seen& c : seen_calls)
        if (c.msg == MSG_INPUT && c.who == NOISE && c.slot == DECK_DOWN) counts.push_back(c.state_word);
      inputs += f.inputs;
      fx_inputs += f.fx_inputs;
      const auto* chain = static_cast<const uint8_t*>(fx_chain[DECK_DOWN]);
      const int want_nega = f.t < r.nega_off_from ? 1 : 0;
      if (f.all_typed && !f.jump && f.t >= 10040 && (chain[0] != want_nega || chain[2] != 1))
        settings.push_back("negative " + std::to_string(chain[0]) + ", count " + std::to_string(chain[2]) + " at " +
                           std::to_string(f.t) + " after " + std::to_string(f.passes) + " jumps back");
      last = f.t;
    });
    EXPECT_EQ(inputs, r.inputs);
    EXPECT_EQ(fx_inputs, r.fx_inputs);
    EXPECT_EQ(deck_slots[DECK_DOWN].source, NOISE);
    EXPECT_TRUE(settings.empty()) << settings.size() << " frames unlike straight play, the first: " << settings[0];
    // The key, then the pointer, to a source started anew each time.
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], 501u + i % 2) << "event " << i;
    EXPECT_GE(last, r.to);
  }
  rows[NOISE].entry = source<NOISE>;
  triggers_reset();
}

// Two forward gotos in one scene, after a jump into the first one's stretch
// (typed, a goto of an earlier scene, or a loop that the scene's own jumps
// lead to): the first one's skip holds before the landing and the lines
// after it stay played when the second one's jump plays the scene again;
// the second one keeps its own line and its skip. Following: the first
// skips 21 s to 23 s, the invert comes on at 22 s, the second skips 24 s to
// 25 s over a cross fade of 99. Overlapping: the first skips 21 s to 24 s,
// the cross fade becomes 77 at 21.8 s, the second skips 22 s to 25 s over
// the invert at 24.5 s. The frames are those of the same scene without the
// first goto.
TEST_F(EngineCommands, ASecondGotoKeepsWhatAJumpIntoTheFirstsStretchPlayed) {
  struct shape {
    const char* name;
    const char* lines;
    int32_t invert_from;  // INT32_MAX: never
    int32_t cross_from;   // the cross fade of 77, or INT32_MAX; never 99
  };
  const shape shapes[] = {
      {"following",
       "00:00:21.000,goto,00:00:23.000\r\n00:00:22.000,mixer,fader_invert,1\r\n"
       "00:00:24.000,goto,00:00:25.000\r\n00:00:24.500,mixer,cross_fade,99\r\n",
       22000, INT32_MAX},
      {"overlapping",
       "00:00:21.000,goto,00:00:24.000\r\n00:00:21.800,mixer,cross_fade,77\r\n"
       "00:00:22.000,goto,00:00:25.000\r\n00:00:24.500,mixer,fader_invert,1\r\n",
       INT32_MAX, 21800},
  };
  struct drive {
    const char* name;
    const char* scene_a;  // a line of the scene at 5 s
    std::vector<typed> lines;
    int passes;
    int32_t to;  // the play's end, in its last pass
  };
  const drive drives[] = {
      {"a typed jump", "", {{2000, "goto,00:00:21.520"}}, 0, 26000},
      {"an earlier scene's goto", "00:00:07.000,goto,00:00:21.520\r\n", {}, 0, 26000},
      {"a loop", "", {{26000, "goto,00:00:21.520"}}, 3, 25960},
  };
  for (const shape& sh : shapes) {
    for (const drive& d : drives) {
      SCOPED_TRACE(std::string(sh.name) + ", " + d.name);
      open_pack({{"a.lvs", d.scene_a},
                 {"s.lvs", std::string("mixer,fader_invert,0\r\nmixer,cross_fade,0\r\n") + sh.lines}});
      triggers_reset();
      records_clear();
      clock_vars_reset();
      values.fader_invert = values.cross_fade = 0;
      record_place(5000, "insert", "a.lvs", 0)->scene = 1;
      record_place(20000, "insert", "s.lvs", 0)->scene = 1;
      const auto frames = play_frames(0, d.to, d.lines, d.passes);
      // A loop's passes after its first jump: the first one is straight
      // play's.
      const int first_pass = d.passes ? 1 : 0;
      int checked = 0;
      std::map<int, int> jumps_to_25;  // by pass
      std::vector<std::string> wrong;
      for (const jump_frame& f : frames) {
        if (!f.all_typed || f.passes < first_pass) continue;
        jumps_to_25[f.passes] += f.jump && f.t == 25000;
        if (f.jump || f.t < 21560 || f.t > 26000) continue;
        ++checked;
        const int32_t invert = f.t >= sh.invert_from ? 1 : 0, cross = f.t >= sh.cross_from ? 77 : 0;
        if ((f.invert != invert || f.cross != cross) && wrong.size() < 3)
          wrong.push_back("at " + std::to_string(f.t) + ": invert " + std::to_string(f.invert) + ", cross fade " +
                          std::to_string(f.cross));
      }
      EXPECT_GT(checked, 30 * (d.passes + 1 - first_pass));
      for (int pass = first_pass; pass <= d.passes; ++pass)
        EXPECT_EQ(jumps_to_25[pass], 1) << "the second goto's jumps after " << pass << " backward jumps";
      EXPECT_TRUE(wrong.empty()) << wrong[0];
    }
  }
  triggers_reset();
}

// A "trigger_remove" line played again in a loop removes what straight play
// removed, once: the first match when it first played (an earlier scene's
// trigger), and not the trigger its own scene armed since; one that removed
// its own scene's trigger removes it again on every pass, and after a jump
// into the scene, where it never played, it removes the first match. The
// key triggers armed at 11.5 s of every pass show it.
TEST_F(EngineCommands, ATriggerRemovePlayedAgainRemovesWhatItRemoved) {
  struct row {
    const char* name;
    const char* scene_b;
    std::vector<typed> lines;
    int passes;
    const char* armed;  // key triggers armed (a script's lines are read lower-cased)
  };
  const char* other = "trigger,key_down,k,log,B\r\ntrigger_remove,key_down,k\r\n";
  const char* own = "trigger,key_down,j,log,B\r\ntrigger_remove,key_down,j\r\n";
  const std::vector<typed> loop = {{12000, "goto,00:00:11.000"}};
  const row rows_[] = {
      {"scene a's trigger, straight", other, {}, 0, "k,log,b"},
      {"scene a's trigger, in a loop", other, loop, 3, "k,log,b"},
      {"its own scene's trigger, in a loop", own, loop, 3, "k,log,a"},
      {"its own scene's trigger, jumped into", own, {{6000, "goto,00:00:11.000"}}, 0, "k,log,a"},
  };
  for (const row& r : rows_) {
    SCOPED_TRACE(r.name);
    open_pack({{"a.lvs", "trigger,key_down,k,log,A\r\n"}, {"b.lvs", r.scene_b}});
    triggers_reset();
    records_clear();
    clock_vars_reset();
    record_place(5000, "insert", "a.lvs", 0)->scene = 1;
    record_place(10000, "insert", "b.lvs", 0)->scene = 1;
    const auto frames = play_frames(9000, r.passes ? 11600 : 12000, r.lines, r.passes);
    std::vector<std::string> armed, want;
    for (const jump_frame& f : frames)
      if (f.t == 11520 && !f.jump) armed.push_back(f.armed + " after " + std::to_string(f.passes));
    for (int pass = 0; pass <= r.passes; ++pass) want.push_back(std::string(r.armed) + " after " + std::to_string(pass));
    EXPECT_EQ(armed, want);
  }
  triggers_reset();
}

// A "trigger_remove" a goto of its scene skips (21 s to 23 s) in straight
// play, over a key trigger the scene arms: a loop back to the remove's time
// or before it, but after the goto, plays it, and the key pressed at 24 s
// finds no trigger from then on; a loop back into the stretch behind it
// leaves it skipped, and the trigger armed. The loop is the scene's own
// goto at 26 s or a line typed there.
TEST_F(EngineCommands, ASkippedTriggerRemoveActsWhenALoopBringsItBack) {
  struct row {
    const char* back_to;
    bool armed_after_loop;
  };
  const row rows_[] = {{"00:00:22.000", false}, {"00:00:21.520", false}, {"00:00:22.500", true}};
  for (const row& r : rows_) {
    for (const bool typed : {false, true}) {
      SCOPED_TRACE(std::string("back to ") + r.back_to + (typed ? ", typed" : ", the scene's goto"));
      const std::string loop = std::string("goto,") + r.back_to;
      open_pack({{"s.lvs", "trigger,key_down,k,log,pressed\r\n00:00:21.000,goto,00:00:23.000\r\n"
                           "00:00:22.000,trigger_remove,key_down,k\r\n" +
                               (typed ? std::string() : "00:00:26.000," + loop + "\r\n")}});
      triggers_reset();
      records_clear();
      clock_vars_reset();
      record_place(20000, "insert", "s.lvs", 0)->scene = 1;
      if (typed) record_add(26000, "goto", r.back_to, 0);
      std::vector<std::string> armed, want;
      int passes = 0;
      for (int32_t clock = 19000, frame = 0; frame < 1000 && passes < 4; clock = rec_clock + 40, ++frame) {
        engine_frame_at(clock);
        if (rec_clock < clock) ++passes;
        if (rec_clock < 24000 || rec_clock >= 24040) continue;
        std::string keys;
        for (const trigger_entry* t = &trig_first; t != trig_open; t = t->next)
          if (t->kind == TRIG_KEY_DOWN && !t->done) keys += t->data;
        armed.push_back(keys + " after " + std::to_string(passes));
        want.push_back(std::string(passes == 0 || r.armed_after_loop ? "k,log,pressed" : "") + " after " +
                       std::to_string(passes));
        input.key = 'K';
        triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
      }
      EXPECT_EQ(armed, want);
    }
  }
  triggers_reset();
}

// A key trigger runs its command once for each event of its key, however
// many fall in one frame: two or three presses in one frame log and flip
// as often as presses in as many frames, and their records lie in the
// order of the presses. A loop back before the presses plays the earlier
// pass's firings again, each of them.
TEST_F(EngineCommands, EveryEventOfAKeyFiresItsTrigger) {
  open_pack({{"s.lvs", "trigger,key_down,k,log,pressed\r\ntrigger,key_down,t,posteffect,down,flip\r\n"}});
  deck_svc.posteffects_handler = settings_chain;
  struct row {
    const char* name;
    std::vector<std::vector<char>> frames;  // the keys pressed after each frame from 21 s on, in the first pass
    int logs, flips;                        // in a pass
  };
  const row rows_[] = {
      {"two presses in one frame", {{'K', 'K'}}, 2, 0},
      {"two presses in two frames", {{'K'}, {'K'}}, 2, 0},
      {"three presses in one frame", {{'K', 'K', 'K'}}, 3, 0},
      {"both keys in one frame, twice", {{'K', 'T', 'K', 'T'}}, 2, 2},
      {"a flip in one frame, three times", {{'T', 'T', 'T'}}, 0, 3},
      {"three flips in two frames", {{'T', 'K', 'T'}, {'T'}}, 1, 3},
  };
  for (const row& r : rows_) {
    SCOPED_TRACE(r.name);
    triggers_reset();
    records_clear();
    clock_vars_reset();
    std::memset(fx_chain[DECK_DOWN], 0, fx_chain_size);
    record_place(20000, "insert", "s.lvs", 0)->scene = 1;
    record_add(22000, "goto", "00:00:20.520", 0);
    std::vector<int> logs(1), flips(1);
    size_t logged = fakes::logged().size();
    int passes = 0;
    std::string presses, fired;  // and the firings' records in list order
    for (int32_t clock = 19000, frame = 0; frame < 1000 && passes < 3; clock = rec_clock + 40, ++frame) {
      seen_calls.clear();
      engine_frame_at(clock);
      const auto all = fakes::logged();
      logs.back() += int(std::count(all.begin() + long(logged), all.end(), "pressed"));
      logged = all.size();
      for (const seen& c : seen_calls) flips.back() += c.who == FX && c.msg == MSG_APPLY_LINE && c.line == "flip";
      if (rec_clock < clock) {
        ++passes;
        logs.push_back(0);
        flips.push_back(0);
        continue;
      }
      const size_t at = size_t((rec_clock - 21000) / 40);
      if (rec_clock < 21000 || at >= r.frames.size() || passes) continue;
      for (char key : r.frames[at]) {
        input.key = key;
        triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
        presses += char(key - 'A' + 'a');
      }
      for (const rec_row& q : list_rows())
        if (std::get<0>(q) == rec_clock) fired += std::get<1>(q) == "log" ? "k" : "t";
    }
    ASSERT_EQ(passes, 3);
    EXPECT_EQ(fired, presses) << "the firings' records in list order";
    for (int pass = 0; pass < passes; ++pass) {
      EXPECT_EQ(logs[size_t(pass)], r.logs) << "log lines in pass " << pass;
      EXPECT_EQ(flips[size_t(pass)], r.flips) << "flips in pass " << pass;
    }
    EXPECT_EQ(static_cast<const uint8_t*>(fx_chain[DECK_DOWN])[1], (r.flips * passes) % 2) << "the flip at the end";
  }
  triggers_reset();
}

// A goto of a scene's script timed before the scene's start, which the
// scene's insert queues behind itself, plays in the next frame and skips
// the lines of its stretch not yet played: the value, the invert and the
// flash there never come, in straight play, after a jump that plays the
// scene again from past the goto's target, and on every pass of a loop
// inside the scene. After a typed jump into its stretch the lines before
// the landing never come and those from it on play. So also where the goto
// lies before the scene's own time by more than a frame, or is given
// relative to its line.
TEST_F(EngineCommands, AGotoTimedBeforeItsScenesStartSkipsItsStretch) {
  const std::string stretch =
      "00:00:20.500,mixer,cross_fade,7\r\n"
      "00:00:21.000,mixer,fader_invert,1\r\n"
      "00:00:22.000,fx_overlay,400-2000-400,0-100,flash,\r\n";
  struct drive {
    const char* name;
    std::vector<typed> lines;
    int passes;
    int32_t to;
    int32_t from;         // the frames checked
    int32_t invert_from;  // INT32_MAX: never
    int flashes;
  };
  const drive drives[] = {
      {"straight", {}, 0, 24000, 22540, INT32_MAX, 0},
      {"a jump past the goto's target", {{10000, "goto,00:00:23.000"}}, 0, 24000, 23040, INT32_MAX, 0},
      {"a loop inside the scene", {{24000, "goto,00:00:22.700"}}, 3, 23960, 22740, INT32_MAX, 0},
      {"a typed jump into the stretch", {{10000, "goto,00:00:20.700"}}, 0, 24000, 20740, 21000, 1},
      {"a typed jump to the scene's start", {{10000, "goto,00:00:20.000"}}, 0, 24000, 22540, INT32_MAX, 0},
      {"a typed jump to the goto's frame", {{10000, "goto,00:00:20.040"}}, 0, 24000, 22540, INT32_MAX, 0},
      {"a loop back before the goto's line", {{24000, "goto,00:00:17.900"}}, 3, 23960, 22540, INT32_MAX, 0},
  };
  for (const char* go : {"00:00:19.960,goto,00:00:22.500", "00:00:18.000,goto,00:00:22.500",
                         "00:00:19.960,goto,+2540"}) {
    open_pack({{"s.lvs", "mixer,fader_invert,0\r\nmixer,cross_fade,128\r\n" + std::string(go) + "\r\n" + stretch}});
    for (const drive& d : drives) {
      SCOPED_TRACE(std::string(go) + ", " + d.name);
      triggers_reset();
      records_clear();
      clock_vars_reset();
      values.fader_invert = 0;
      record_place(20000, "insert", "s.lvs", 0)->scene = 1;
      const auto frames = play_frames(9000, d.to, d.lines, d.passes);
      int checked = 0, unlike = 0, flashes = 0;
      std::string first;
      for (const jump_frame& f : frames) {
        for (const std::string& o : f.overlays) flashes += o.find("flash") != std::string::npos;
        if (!f.all_typed || f.jump || f.t < d.from) continue;
        ++checked;
        if ((f.invert != (f.t >= d.invert_from) || f.cross != 128) && !unlike++)
          first = std::to_string(f.t) + " after " + std::to_string(f.passes) + ": invert " +
                  std::to_string(f.invert) + ", cross fade " + std::to_string(f.cross);
      }
      EXPECT_GT(checked, 20);
      EXPECT_EQ(unlike, 0) << "frames unlike straight play without the stretch's lines, the first at " << first;
      EXPECT_EQ(flashes, d.flashes);
      // Every pass plays the scene's frame before the goto jumps in the
      // next: the goto waits for the scene to queue it.
      std::vector<int> starts(size_t(d.passes) + 1);
      for (const jump_frame& f : frames)
        if (f.all_typed && !f.jump && f.t >= 20000 && f.t < 20040 + 40)
          ++starts[size_t(std::min(f.passes, d.passes))];
      if (d.lines.size() == 1 && std::string(d.lines[0].text) == "goto,00:00:17.900") {
        for (int pass = 1; pass <= d.passes; ++pass) EXPECT_EQ(starts[size_t(pass)], 1) << "pass " << pass;
      }
    }
  }
  triggers_reset();
}

// A line in a goto's stretch that a jump into the stretch let play queues
// records for later times: a nested script's later line, a sequence's last
// step. A later pass that skips the line again, a loop back before the
// goto or a second goto whose stretch holds it, plays none of them, as
// straight play of that pass never queues them, also where they lie past
// the scene's end (the goto's target in the next scene), and for a line
// of the records text itself. The pass the line played in plays them once.
TEST_F(EngineCommands, WhatAStretchsLineQueuedPlaysOnlyInThePassItPlayedIn) {
  struct shape {
    const char* name;
    std::string lines;  // the scene's at 20 s, after its first line
    const char* land;   // a jump into the stretch, typed at 2 s
    const char* loop;   // typed at 28 s: the loop's line
    const char* listed = nullptr;  // a "mixer" line of the records text at 22.6 s: its arguments
  };
  const std::string nest = "00:00:22.600,insert,n.lvs\r\n";
  const shape shapes[] = {
      {"a nested script", "00:00:21.000,goto,00:00:24.000\r\n" + nest, "goto,00:00:21.520", "goto,00:00:20.520"},
      {"a sequence",
       "00:00:21.000,goto,00:00:24.000\r\n00:00:22.600,mixer,fader_invert,{for,0,1,1,2000}\r\n",
       "goto,00:00:21.520", "goto,00:00:20.520"},
      {"a goto into the next scene", "00:00:21.000,goto,00:00:25.500\r\n" + nest, "goto,00:00:21.520",
       "goto,00:00:20.520"},
      // The loop lands before the second goto, which skips the line.
      {"a second goto's stretch", "00:00:21.000,goto,00:00:24.000\r\n00:00:22.000,goto,00:00:23.000\r\n" + nest,
       "goto,00:00:22.520", "goto,00:00:21.520"},
      {"a records text's sequence", "00:00:21.000,goto,00:00:24.000\r\n", "goto,00:00:21.520", "goto,00:00:20.520",
       "fader_invert,{for,0,1,1,2000}"},
  };
  for (const shape& sh : shapes) {
    SCOPED_TRACE(sh.name);
    open_pack({{"s.lvs", "mixer,fader_invert,0\r\n" + sh.lines},
               {"t.lvs", "mixer,cross_fade,5\r\n"},
               {"n.lvs", "log,nested\r\n+4000,log,queued\r\n"}});
    triggers_reset();
    records_clear();
    clock_vars_reset();
    values.fader_invert = 0;
    record_place(20000, "insert", "s.lvs", 0)->scene = 1;
    record_place(25000, "insert", "t.lvs", 0)->scene = 1;
    if (sh.listed) record_place(22600, "mixer", sh.listed, 0);
    const auto frames = play_frames(0, 27960, {{2000, sh.land}, {28000, sh.loop}}, 3);
    std::map<int, int> queued, inverted;  // by pass
    for (const jump_frame& f : frames) {
      for (const std::string& l : f.logs) queued[f.passes] += l == "queued";
      inverted[f.passes] += f.invert == 1 && !f.jump;
    }
    const bool sequence = sh.listed || sh.lines.find("{for") != std::string::npos;
    EXPECT_EQ(queued[0], sequence ? 0 : 1) << "the pass the line played in";
    EXPECT_EQ(inverted[0] > 0, sequence);
    for (int pass = 1; pass <= 3; ++pass) {
      EXPECT_EQ(queued[pass], 0) << "the nested script's later line, after " << pass << " loops";
      EXPECT_EQ(inverted[pass], 0) << "the sequence's last step, after " << pass << " loops";
    }
  }
  triggers_reset();
}

// A forward jump from before a line that played in an earlier pass passes
// over what that play queued, and the scene played again at the new time
// queues it again as straight play has it: the nested script's line at the
// jump's new time itself is straight play's to play there, on every pass.
TEST_F(EngineCommands, WhatAnEarlierPassQueuedPlaysAtAForwardJumpsTime) {
  open_pack({{"s.lvs", "mixer,fader_invert,0\r\n00:00:22.600,insert,n.lvs\r\n"},
             {"n.lvs", "log,nested\r\n+4000,log,queued\r\n"}});
  triggers_reset();
  records_clear();
  clock_vars_reset();
  record_place(20000, "insert", "s.lvs", 0)->scene = 1;
  const auto frames = play_frames(0, 27960, {{28000, "goto,00:00:20.520"}, {21000, "goto,00:00:26.600", 1}}, 3);
  std::map<int, int> queued;  // by pass
  for (const jump_frame& f : frames)
    for (const std::string& l : f.logs) queued[f.passes] += l == "queued";
  EXPECT_EQ(queued, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  triggers_reset();
}

// A time trigger due exactly at a jump's new time fires in straight play's
// frame of that time: the flash it fires runs from there.
TEST_F(EngineCommands, ATriggerDueAtAJumpsTimeFiresInStraightPlaysFrame) {
  triggers_reset();
  record_add(5000, "trigger", "time,00:00:10.000,fx_overlay,200-600-400,0-80,flash,", 0);
  const auto frames = play_frames(4000, 11000, {{6000, "goto,00:00:10.000"}}, 0);
  std::vector<std::string> flashes;
  for (const jump_frame& f : frames)
    for (const std::string& o : f.overlays) flashes.push_back(o + " at " + std::to_string(f.t));
  EXPECT_EQ(flashes, (std::vector<std::string>{"overlay flash 200-600-400 0-80  @10000 at 10040"}));
  triggers_reset();
}

TEST_F(EngineCommands, LogAndTime) {
  run("log", "%s%n%d");
  run("log", nullptr);
  run("time", nullptr);
  run("date", "ignored");
  const auto logged = fakes::logged();
  ASSERT_EQ(logged.size(), 4u);
  EXPECT_EQ(logged[0], "%s%n%d");
  EXPECT_EQ(logged[1], "");
  for (int i : {2, 3}) {
    ASSERT_EQ(logged[i].size(), 13u);
    EXPECT_EQ(logged[i][6], '-');
  }
}

TEST_F(EngineCommands, RequestsAndEnd) {
  printscreen_request = 1;
  gui_shown = 1;
  run("screen_snap", nullptr);
  EXPECT_EQ(printscreen_request, 0);
  EXPECT_EQ(screen_snap_request, 1);
  EXPECT_EQ(snap_notice, 1);
  screen_snap_request = 0;
  snap_notice = 0;
  gui_shown = 0;
  run("screenshot", nullptr);
  EXPECT_EQ(screen_snap_request, 1);
  EXPECT_EQ(snap_notice, 0);

  run("state_snap", nullptr);
  EXPECT_EQ(state_snap_request, 1);

  printscreen_request = 1;
  avi_frame_count = 55;
  run("record", nullptr);
  EXPECT_EQ(printscreen_request, 0);
  EXPECT_EQ(avi_saving, 1);
  EXPECT_EQ(avi_frame_count, 0);

  run("nop", "x");
  run("eof", nullptr);
  EXPECT_EQ(engine_state.load(), ENGINE_RUNNING);
  run("end", nullptr);
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
}

TEST_F(EngineCommands, DefineAddsAMacro) {
  run("$define", "Beat,480");
  run("$define", "twice,$beat");
  EXPECT_EQ(define_value("$beat"), 480);
  EXPECT_EQ(define_value("-$twice"), 0);
  EXPECT_EQ(define_exists("$twice"), 1);
}

// A replay file from the pack, played frame by frame through the
// interpreter: the decks, chains and parameters change at their times.
TEST_F(EngineCommands, ReplayPlaysThroughTheInterpreter) {
  open_pack({{"show.lvt",
              "00:00:00.000,source,down,noise\r\n"
              "00:00:00.000,source,up,picwave\r\n"
              "00:00:01.000,mixer,cross_fade,200\r\n"
              "00:00:01.500,posteffect,up,blur,on\r\n"
              "00:00:02.000,state,down,speed,3\r\n"
              "00:00:02.000,fader,lumakey\r\n"
              "00:00:02.500,source,down,<none>\r\n"
              "EOF\r\n"}});
  ASSERT_EQ(records_load("show.lvt"), 1);
  struct frame {
    int clock;
    int down, up, cross_fade;
    size_t fx_lines, state_lines, services;
  };
  const frame frames[] = {
      {0, NOISE, PICWAVE, 100, 0, 0, 0},   {999, NOISE, PICWAVE, 100, 0, 0, 0},
      {1000, NOISE, PICWAVE, 200, 0, 0, 0}, {1700, NOISE, PICWAVE, 200, 1, 0, 0},
      {2000, NOISE, PICWAVE, 200, 1, 1, 1}, {2600, -1, PICWAVE, 200, 1, 1, 1},
  };
  for (const frame& f : frames) {
    SCOPED_TRACE(f.clock);
    rec_clock = f.clock;
    records_play(f.clock, nullptr, exec_record);
    EXPECT_EQ(deck_slots[DECK_DOWN].source, f.down);
    EXPECT_EQ(deck_slots[DECK_UP].source, f.up);
    EXPECT_EQ(values.cross_fade, f.cross_fade);
    size_t fx_lines = 0, state_lines = 0;
    for (const seen& s : seen_calls) {
      if (s.msg != MSG_APPLY_LINE) continue;
      if (s.who == FX) {
        ++fx_lines;
        EXPECT_EQ(s.slot, DECK_UP);
        EXPECT_EQ(s.line, "blur,on");
      } else {
        ++state_lines;
        EXPECT_EQ(s.line, "speed,3");
      }
    }
    EXPECT_EQ(fx_lines, f.fx_lines);
    EXPECT_EQ(state_lines, f.state_lines);
    EXPECT_EQ(services.size(), f.services);
  }
  EXPECT_EQ(services, (std::vector<std::string>{"fader1 lumakey"}));
}

}  // namespace
}  // namespace interp_test
