/*
 * Arms triggers, sets the clock or the input state by hand and checks what fires. A command line
 * goes through offer or the player to trigger_cmd, which adds an entry to the trigger list;
 * triggers_check then turns an entry whose condition holds into a record at the current clock, and
 * records_play runs that record. Tests read fired commands with list_rows and the entries
 * themselves with trig_rows. The lists, clock, input and module state are globals, so the fixture
 * resets them before and after each test.
 */
#include "core/script/triggers.h"

#include <string>
#include <vector>

#include "core/decks/input_state.h"
#include "core/script/interp.h"
#include "mixer/state.h"
#include "plat/joystick.h"
#include "tests/core/script/script_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// (kind, data, done) of each entry, checking the links on the way.
struct trig_row {
  int kind;
  std::string data;
  int done;
  // Comparing whole vectors of rows with EXPECT_EQ relies on this.
  bool operator==(const trig_row&) const = default;
};
// Lets the test library print a row as readable text when a comparison fails.
std::ostream& operator<<(std::ostream& os, const trig_row& r) {
  return os << "{" << r.kind << ", \"" << r.data << "\", " << r.done << "}";
}

// Walks from trig_first up to trig_open, the entry at the end that waits for the next insert and
// is not part of the result. An empty list is the case where both are the same entry.
std::vector<trig_row> trig_rows() {
  std::vector<trig_row> out;
  const trigger_entry* prev = nullptr;
  for (trigger_entry* t = &trig_first; t != trig_open; t = t->next) {
    EXPECT_EQ(t->prev, prev) << "back link of " << t->data;
    prev = t;
    out.push_back({t->kind, t->data, t->done});
  }
  EXPECT_EQ(trig_open->next, nullptr);
  // In an empty list the open entry is the first one and has no entry before it to check.
  if (trig_open != &trig_first) {
    EXPECT_EQ(trig_open->prev, prev);
  }
  return out;
}

// Hands one command line to the trigger handler as the player would.
int32_t offer(const char* cmd, const char* args) {
  // The handler takes writable text, so the strings are copied into locals. They are gone when
  // offer returns, so an entry can't point into them. Null arguments stay null and don't become an
  // empty text.
  std::string c = cmd, a = args ? args : "";
  event_record r{0, c.data(), args ? a.data() : nullptr, 0, nullptr, nullptr};
  // 1 means the handler took the command, even if its data was bad; 0 leaves the command to
  // someone else.
  return trigger_cmd(&r);
}

class TriggerTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    clear_all();
  }
  void TearDown() override {
    clear_all();
    ScriptTest::TearDown();
  }
  // Runs after the base setup but before the base teardown, so a test's triggers are released
  // before the records are reset. A null reader unhooks the fake joystick.
  static void clear_all() {
    triggers_reset();
    input_state_reset();
    interp_reset();
    mixer = mixer_state{};
    joy_set_reader(nullptr);
  }
};

TEST_F(TriggerTest, TimeTriggersFireOnceAtTheirTime) {
  // Both ways of writing the time mean 5000 ms, so the two entries must fire in the same check, in
  // the order they were added.
  ASSERT_EQ(offer("trigger", "time,00:00:05.000,mixer,cross_fade,255"), 1);
  ASSERT_EQ(offer("trigger", "time,5000,nop"), 1);
  rec_clock = 4999;
  triggers_check(TRIG_TIME, parse_trigger_data);
  EXPECT_TRUE(list_rows().empty());
  // The check comes 3 ms late, and the new records carry the clock 5003, not the 5000 asked for.
  // The second call shows that entries marked done don't fire again.
  rec_clock = 5003;
  triggers_check(TRIG_TIME, parse_trigger_data);
  triggers_check(TRIG_TIME, parse_trigger_data);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{5003, "mixer", "cross_fade,255", 0}, {5003, "nop", "-", 0}}));
  EXPECT_EQ(trig_rows(), (std::vector<trig_row>{{0, "00:00:05.000,mixer,cross_fade,255", 1}, {0, "5000,nop", 1}}));

  // A time already passed fires at the next check.
  offer("trigger", "time,00:00:01.000,late");
  triggers_check(TRIG_TIME, parse_trigger_data);
  EXPECT_EQ(list_rows().back(), (rec_row{5003, "late", "-", 0}));
}

TEST_F(TriggerTest, BadOrIncompleteTimeData) {
  log_capture cap;
  offer("trigger", "time,,nop");   // no time: done without firing
  offer("trigger", "time,100");    // no command: waits for ever
  offer("trigger", "time,100,");   // empty command: waits for ever
  rec_clock = 1000;
  triggers_check(TRIG_TIME, parse_trigger_data);
  EXPECT_TRUE(cap.has("bad trigger data"));
  EXPECT_TRUE(list_rows().empty());
  // An entry without a time is given up and marked done. Those without a command stay undone,
  // although their time of 100 has long passed at 1000.
  EXPECT_EQ(trig_rows(), (std::vector<trig_row>{{0, ",nop", 1}, {0, "100", 0}, {0, "100,", 0}}));
}

TEST_F(TriggerTest, KeyTriggersFireOnPressAndRelease) {
  offer("trigger", "key_down,a,mixer,blur,1");
  trigger_insert("key_down", "A,upper");  // the data's own character is compared
  offer("trigger", "key_down,b,");        // no command: done at its key
  offer("trigger", "key_up,a,never");
  // A capital letter from the keyboard matches the "a" in the data but not the "A" of the second
  // entry: the key is lowered before comparing, the data is not.
  input.key = 'A';
  input.type = 2;
  triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
  input.type = 1;
  triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
  input.key = 'C';
  triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
  // One firing comes from the check with type 2 and one from the check with type 1; the key C adds
  // none. The key_up entry isn't looked at, as only TRIG_KEY_DOWN is checked.
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{0, "mixer", "blur,1", 0}, {0, "mixer", "blur,1", 0}}));
  input.key = 'B';
  triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
  // Only the entry without a command ends at its key. Entry 0 has fired twice and is still armed.
  EXPECT_EQ(trig_rows()[2].done, 1);
  EXPECT_EQ(trig_rows()[0].done, 0);
}

TEST_F(TriggerTest, InstrumentTriggersTakeOneStrikeEach) {
  offer("trigger", "module_instrument,3,first");
  offer("trigger", "module_instrument,3,second");
  offer("trigger", "module_instrument,4,other");
  for (int strike = 0; strike < 2; ++strike) {
    // The first matching entry sets struck back to 0, so the second entry for instrument 3 finds
    // no strike left. Two strikes therefore give "first" twice and "second" not at all.
    module_state.instruments[3].struck = 1;
    triggers_check(TRIG_MODULE_INSTRUMENT, parse_trigger_data);
    EXPECT_EQ(module_state.instruments[3].struck, 0);
  }
  triggers_check(TRIG_MODULE_INSTRUMENT, parse_trigger_data);  // no strike
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{0, "first", "-", 0}, {0, "first", "-", 0}}));
  for (const trig_row& r : trig_rows()) EXPECT_EQ(r.done, 0) << r;
}

TEST_F(TriggerTest, InstrumentOutsideTheTableNeverFires) {
  log_capture cap;
  offer("trigger", "module_instrument,256,x");
  offer("trigger", "module_instrument,-1,x");
  offer("trigger", "module_instrument,99999999999,x");
  offer("trigger", "module_instrument,,x");
  // Each instrument is struck, so a number that was wrongly brought into range would fire and be
  // seen.
  for (auto& in : module_state.instruments) in.struck = 1;
  triggers_check(TRIG_MODULE_INSTRUMENT, parse_trigger_data);
  EXPECT_TRUE(list_rows().empty());
  EXPECT_TRUE(cap.has("bad trigger data"));
  // Numbers outside the table, including one too large for 32 bits, leave the entry armed but
  // without effect. Only the entry with no number at all is marked done.
  EXPECT_EQ(trig_rows(), (std::vector<trig_row>{{1, "256,x", 0}, {1, "-1,x", 0}, {1, "99999999999,x", 0}, {1, ",x", 1}}));
}

TEST_F(TriggerTest, PositionTriggersFireAtTheirPositionAndRow) {
  offer("trigger", "module_position,4,0,mixer,cross_fade,9");
  offer("trigger", "module_position,4,1,b");
  offer("trigger", "module_position,4,0,");  // fires with an empty command
  module_state.position = 4;
  module_state.row = 0;
  // Position and row must both match, so the entry for row 1 stays silent. An empty command does
  // fire here, unlike with time triggers, and gives a record with an empty name.
  triggers_check(TRIG_MODULE_POSITION, parse_trigger_data);
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{0, "mixer", "cross_fade,9", 0}, {0, "", "-", 0}}));
}

TEST_F(TriggerTest, RemovingModuleTriggersDisarmsExactMatches) {
  offer("trigger", "module_position,4,0,a");
  offer("trigger", "module_position,4,1,b");
  offer("trigger", "module_position,5,0,c");
  // The blanks around the 4 are ignored when numbers are compared, so the removal below finds this
  // entry too.
  offer("trigger", "module_position, 4 ,0,d");
  offer("trigger", "module_instrument,4,e");
  offer("trigger", "time,4,f");
  EXPECT_EQ(offer("trigger_remove", "module_position,4,0"), 1);
  // Time triggers can't be removed this way: the command is taken and returns 1, but the entry
  // stays armed.
  EXPECT_EQ(offer("trigger_remove", "time,4,f"), 1);
  std::vector<int> done;
  for (const trig_row& r : trig_rows()) done.push_back(r.done);
  // Entries 0 and 3 match position 4, row 0. Module entries are marked done and stay in the list,
  // so the indexes used below still hold.
  EXPECT_EQ(done, (std::vector<int>{1, 0, 0, 1, 0, 0}));

  offer("trigger_remove", "module_instrument,4");
  EXPECT_EQ(trig_rows()[4].done, 1);
}

TEST_F(TriggerTest, KeyRemovalTakesTheFirstMatchOnly) {
  struct row {
    const char* what;
    std::vector<const char*> keys;  // key_down data, in insert order
    const char* remove;
    std::vector<std::string> left;
  };
  // Unlike module entries, a removed key entry leaves the list. The head is a case of its own
  // because trig_first is a fixed block: its follower has to move into it. The third row removes
  // with "A" and still finds "a,2".
  const std::vector<row> rows = {
      {"two matches, the first at the head", {"a,1", "a,2", "b,3"}, "a", {"a,2", "b,3"}},
      {"the head alone", {"a,1"}, "a", {}},
      {"in the middle", {"b,1", "a,2", "a,3", "c,4"}, "A", {"b,1", "a,3", "c,4"}},
      {"the last entry", {"b,1", "a,2"}, "a", {"b,1"}},
      {"no match", {"b,1"}, "a", {"b,1"}},
  };
  for (const row& r : rows) {
    triggers_reset();
    for (const char* k : r.keys) trigger_insert("key_down", k);
    // Has the same key but another kind and stands last, so it shows that the removal looks at the
    // kind and keeps the end of the list intact.
    trigger_insert("key_up", "a,up");
    trigger_remove_cmd("key_down", r.remove);
    std::vector<std::string> left;
    for (const trig_row& t : trig_rows())
      if (t.kind == TRIG_KEY_DOWN) left.push_back(t.data);
    EXPECT_EQ(left, r.left) << r.what;
    EXPECT_EQ(trig_rows().back(), (trig_row{TRIG_KEY_UP, "a,up", 0})) << r.what;
  }
  // The list stays usable after the head was taken over or emptied.
  triggers_reset();
  // Here the removed entry is the only one, so trig_first becomes the open entry again and must
  // take the next insert.
  trigger_insert("key_down", "a,1");
  trigger_remove_cmd("key_down", "a");
  trigger_insert("key_up", "z,2");
  EXPECT_EQ(trig_rows(), (std::vector<trig_row>{{TRIG_KEY_UP, "z,2", 0}}));
}

TEST_F(TriggerTest, BadInsertsAddNothingAndKeepTheOpenEntry) {
  log_capture cap;
  // Bad trigger lines also return 1, because the command is recognised even though nothing is
  // added.
  EXPECT_EQ(offer("trigger", nullptr), 1);
  EXPECT_EQ(offer("trigger", "time"), 1);
  EXPECT_EQ(offer("trigger", "bogus,1,x"), 1);
  EXPECT_EQ(offer("trigger_remove", "key_down"), 1);
  EXPECT_TRUE(cap.has("!! error insert trigger"));
  EXPECT_TRUE(cap.has("trigger: unknown type 'bogus'"));
  EXPECT_TRUE(cap.has("!! error trigger remove"));
  EXPECT_TRUE(trig_rows().empty());
  EXPECT_EQ(trig_open, &trig_first);

  offer("trigger", "joy_analog,1");
  offer("trigger", "key_up,a,x");
  // Both inserts after the failures land in the list in order, so the open entry was left ready
  // for use.
  EXPECT_EQ(trig_rows(), (std::vector<trig_row>{{7, "1", 0}, {4, "a,x", 0}}));
}

TEST_F(TriggerTest, AllocationFailureInsertsNothing) {
  offer("trigger", "time,10,a");
  log_capture cap;
  for (int fails : {1, 2}) {
    // The insert fails under either setting, and alloc_reset ends the failure before the next
    // round. The list must keep just its old entry, with no half-filled one behind it.
    alloc_fail_next(fails);
    offer("trigger", "time,20,b");
    alloc_reset();
  }
  EXPECT_TRUE(cap.has("!! error insert trigger"));
  EXPECT_EQ(trig_rows(), (std::vector<trig_row>{{0, "10,a", 0}}));
  // The open entry has to stay usable after a failed insert, so this one succeeds as the second
  // entry.
  offer("trigger", "time,30,c");
  EXPECT_EQ(trig_rows().size(), 2u);
}

TEST_F(TriggerTest, SetLinesStoreStrings) {
  // Only the commas after the type and the name split the line; later ones belong to the text. A
  // second set replaces the first, and its blanks are kept.
  EXPECT_EQ(offer("set", "str,title,a,b"), 1);
  EXPECT_STREQ(str_get("title"), "a,b");
  EXPECT_EQ(offer("set", "str,title, c "), 1);
  EXPECT_STREQ(str_get("title"), " c ");
  // Other types and lines without a value are taken, with result 1, but store no string, so
  // looking them up gives null.
  EXPECT_EQ(offer("set", "int,count,5"), 1);
  EXPECT_EQ(offer("set", "str,empty"), 1);
  EXPECT_EQ(offer("set", nullptr), 1);
  EXPECT_EQ(str_get("count"), nullptr);
  EXPECT_EQ(str_get("empty"), nullptr);
  EXPECT_EQ(offer("mixer", "cross_fade,1"), 0);
  // The name must match as a whole: "triggers" is not accepted as "trigger" and is passed on with
  // 0.
  EXPECT_EQ(offer("triggers", "time,1,x"), 0);
  EXPECT_TRUE(trig_rows().empty());
}

TEST_F(TriggerTest, ClearReleasesEverything) {
  offer("trigger", "time,1,a");
  offer("trigger", "key_down,b,c");
  triggers_clear();
  EXPECT_EQ(trig_open, &trig_first);
  // Cleared means that the first block is open again, with no data and kind -1, ready for the
  // insert below.
  EXPECT_EQ(trig_first.data, nullptr);
  EXPECT_EQ(trig_first.kind, -1);
  offer("trigger", "time,1,a");
  EXPECT_EQ(trig_rows().size(), 1u);
}

// The joystick as the test sets it.
joy_reading fake_joy{32767, 32767, 0};
int32_t fake_joy_ok = 1;
// Leaves the reading untouched when it reports failure, so the caller must go by the result.
int32_t read_fake_joy(joy_reading* out) {
  if (fake_joy_ok) *out = fake_joy;
  return fake_joy_ok;
}

TEST_F(TriggerTest, JoystickMovesTheFadersAndFiresButtonEdges) {
  joy_set_reader(read_fake_joy);
  fake_joy_ok = 1;
  offer("trigger", "joy_button_down,1,down1");
  offer("trigger", "joy_button_up,1,up1");
  offer("trigger", "joy_button_down,32,down32");
  offer("trigger", "joy_button_down,99,clamped");  // button 32
  mixer.cross_fade = 100;
  mixer.cross_fade2 = 250;

  fake_joy = {65535, 0, 0};
  joystick_poll();
  // With both axes at an end, one poll adds 15 to cross_fade, 100 to 115, while cross_fade2 starts
  // at 250 and stops at the limit of 255.
  EXPECT_EQ(mixer.cross_fade, 115);
  EXPECT_EQ(mixer.cross_fade2, 255);

  struct step {
    uint32_t buttons;
    std::vector<std::string> fired;
  };
  // Bit n - 1 stands for button n, so 0x80000001 is button 32 pressed while button 1 is still
  // held. The fourth step releases both, but only button 1 has an entry for that.
  const std::vector<step> steps = {
      {0x1, {"down1"}},
      {0x1, {}},  // held: no edge
      {0x80000001u, {"down32", "clamped"}},
      {0x0, {"up1"}},
      {0x0, {}},
  };
  fake_joy = {32767, 32767, 0};
  for (size_t i = 0; i < steps.size(); ++i) {
    // Empties the record list so that each step sees only its own firings; the triggers stay
    // armed.
    records_clear();
    fake_joy.buttons = steps[i].buttons;
    joystick_poll();
    std::vector<std::string> fired;
    for (const rec_row& r : list_rows()) fired.push_back(std::get<1>(r));
    EXPECT_EQ(fired, steps[i].fired) << "step " << i;
    // joy_prev keeps the buttons of the last poll, and an edge is a bit that differs from it. The
    // cast is needed because button 32 is the sign bit.
    EXPECT_EQ(input.joy_prev, static_cast<int32_t>(steps[i].buttons));
  }
  EXPECT_EQ(mixer.cross_fade, 115);  // centred stick: no move

  fake_joy_ok = 0;  // no joystick: nothing changes
  // 5 differs from the buttons last read, so a poll that stored anything would be noticed.
  input.joy_prev = 5;
  joystick_poll();
  EXPECT_EQ(input.joy_prev, 5);
}

TEST_F(TriggerTest, FiredTriggerRunsInTheSameFrame) {
  // Static, because the lambda captures nothing and so can be passed as a plain function pointer.
  static std::vector<std::string> ran;
  ran.clear();
  auto exec = [](event_record* r) { ran.push_back(r->cmd); };
  ASSERT_EQ(records_load_text("00:00:00.000,trigger,time,00:00:01.000,fire\n"
                              "00:00:00.500,trigger,key_down,k,pressed\n"),
            1);
  // Each frame checks first and plays second. The trigger line is armed while playing at 0, and at
  // 999 the clock is still 1 ms short.
  for (int32_t t : {0, 600, 999}) {
    rec_clock = t;
    triggers_check(TRIG_TIME, parse_trigger_data);
    records_play(rec_clock, trigger_cmd, exec);
  }
  EXPECT_TRUE(ran.empty());
  // The check adds "fire" at 1016 and the play that follows finds it due at once. In the opposite
  // order it would wait for the next frame.
  rec_clock = 1016;
  triggers_check(TRIG_TIME, parse_trigger_data);
  records_play(rec_clock, trigger_cmd, exec);
  EXPECT_EQ(ran, (std::vector<std::string>{"fire"}));
}

TEST_F(TriggerTest, ReplayedTimeTriggerSetsAMixerParameter) {
  mixer_param table[] = {
      {"cross_fade", &mixer.cross_fade, -1, 0, 255, nullptr, nullptr},
      {nullptr, nullptr, -1, 0, 0, nullptr, nullptr},
  };
  // Points the real interpreter at the local table, so the fired mixer line changes
  // mixer.cross_fade itself.
  interp_svc.mixer_params = table;
  ASSERT_EQ(records_load_text("00:00:00.000,trigger,time,00:00:01.000,mixer,cross_fade,255\n"), 1);
  for (int32_t t : {0, 40, 520, 980}) {
    rec_clock = t;
    triggers_check(TRIG_TIME, parse_trigger_data);
    records_play(rec_clock, trigger_cmd, exec_record);
    // The last round, at 980, is 20 ms before the trigger's time, so the value must still be 0.
    EXPECT_EQ(mixer.cross_fade, 0) << "at " << t;
  }
  rec_clock = 1020;
  triggers_check(TRIG_TIME, parse_trigger_data);
  records_play(rec_clock, trigger_cmd, exec_record);
  EXPECT_EQ(mixer.cross_fade, 255);
  EXPECT_EQ(trig_rows(), (std::vector<trig_row>{{0, "00:00:01.000,mixer,cross_fade,255", 1}}));
}

// A key trigger's firing replaces the firing of the same press before it:
// the records it dropped take the triggers they armed along, and when that
// takes out the first entry its follower moves into the first block. The
// check goes on from the entry that fired wherever it lies now: here the
// firing entry itself is the follower. (The line "k" arms fires a line
// that arms "j"; "k" is removed and armed anew behind "j"; the same press
// again drops "j" with the record that armed it.)
TEST_F(TriggerTest, AFiringThatTakesOutTheFirstEntryLeavesTheCheckOnTheEntryThatFired) {
  rec_clock = 1000;
  // All that follows "key_down,k," is a command line of its own, which arms "j" when it is played.
  record_add(1000, "trigger", "key_down,k,trigger,key_down,j,log,j", 0);
  records_play(1000, trigger_cmd, nullptr);
  input.key = 'K';
  triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
  // Plays the record that the key press added, so "j" now stands behind "k" and belongs to that
  // record.
  records_play(1000, trigger_cmd, nullptr);
  ASSERT_EQ(trig_rows(), (std::vector<trig_row>{{3, "k,trigger,key_down,j,log,j", 0}, {3, "j,log,j", 0}}));
  // "k" is the first entry, so "j" moves into the first block.
  trigger_remove_cmd("key_down", "k");
  event_record* line = &rec_first;
  ASSERT_STREQ(line->cmd, "trigger");
  // A done record isn't played again. Clearing the mark lets the first line arm "k" once more,
  // this time behind "j".
  records_set_done(line, 0);
  records_play(1000, trigger_cmd, nullptr);
  ASSERT_EQ(trig_rows(), (std::vector<trig_row>{{3, "j,log,j", 0}, {3, "k,trigger,key_down,j,log,j", 0}}));
  // The clock is still 1000 and the key the same, so this firing drops the earlier record and with
  // it "j". That moves "k", the entry just firing, into the first block.
  triggers_check(TRIG_KEY_DOWN, parse_trigger_data);
  EXPECT_EQ(trig_rows(), (std::vector<trig_row>{{3, "k,trigger,key_down,j,log,j", 0}}));
  // One fired record and not two: the new one has replaced the old one and has not been played
  // yet, so its done mark is 0.
  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{1000, "trigger", "key_down,k,trigger,key_down,j,log,j", 1},
                                               {1000, "trigger", "key_down,j,log,j", 0}}));
}

}  // namespace
