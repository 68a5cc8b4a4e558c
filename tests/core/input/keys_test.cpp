// Keyboard routing: modifiers, Caps mode, the quit question, text entry,
// the emulator keyboard, the routing to decks, triggers and hot keys, and
// the mixer recorder.
#include <cstdio>
#include <cstring>

#include "core/script/interp.h"
#include "mixer/state.h"

#include "tests/core/input/input_fixture.h"

namespace {

constexpr uint32_t EXT = KEYF_EXTENDED;

class keys_test : public input_test {
 protected:
  void SetUp() override {
    input_test::SetUp();
    interactive_on = 1;
    deck_focus = 0;
  }
};

std::vector<std::string> overcontrol_calls;
void overcontrol_entry(uint8_t msg, source_call* rec) {
  overcontrol_calls.push_back(std::to_string(msg) + (rec->input == &input ? ",global" : ",copy"));
}

}  // namespace

TEST_F(keys_test, ModifierMask) {
  interactive_on = 0;  // keys go to the triggers; only the bytes matter here
  struct step {
    uint32_t vk, scan, flags;
    bool down;
  };
  struct row {
    const char* name;
    std::vector<step> steps;
    uint8_t mods, ctrl, lctrl, rctrl;
  };
  const row rows[] = {
      {"left ctrl", {{0xA2, 0x1D, 0, true}}, 6, 1, 1, 0},
      {"both ctrl", {{0xA2, 0x1D, 0, true}, {0xA3, 0x1D, EXT, true}}, 14, 1, 1, 1},
      {"left released, right held",
       {{0xA2, 0x1D, 0, true}, {0xA3, 0x1D, EXT, true}, {0xA2, 0x1D, 0, false}},
       2, 0, 0, 1},
      {"left alt", {{0xA4, 0x38, 0, true}}, 0x30, 0, 0, 0},
      {"right alt", {{0xA5, 0x38, EXT, true}}, 0x50, 0, 0, 0},
      {"left windows", {{0x5B, 0x5B, EXT, true}}, 0x80, 0, 0, 0},
      {"shift", {{0xA0, 0x2A, 0, true}}, 1, 0, 0, 0},
  };
  for (const row& r : rows) {
    input_state_reset();
    for (const step& s : r.steps) key(s.vk, s.scan, s.down, s.flags);
    keyboard_input();
    EXPECT_EQ(input.mods, r.mods) << r.name;
    EXPECT_EQ(input.ctrl, r.ctrl) << r.name;
    EXPECT_EQ(input.lctrl, r.lctrl) << r.name;
    EXPECT_EQ(input.rctrl, r.rctrl) << r.name;
  }
}

TEST_F(keys_test, MacKeyboardRemapsKeypadEnterAndRightWindows) {
  interactive_on = 0;
  mac_keyb = 1;
  key(0x0D, 0x1C, true, EXT);
  keyboard_input();
  EXPECT_EQ(input.rctrl, 1);
  EXPECT_EQ(input.mods, 10);
  key(0x5C, 0x5C, true, EXT);
  keyboard_input();
  EXPECT_EQ(input.ralt, 1);
  EXPECT_EQ(input.keycode, 0);
  EXPECT_EQ(static_cast<uint8_t>(input.key), 0xA5);
}

TEST_F(keys_test, CapsLockTogglesTheTriggerMode) {
  tap(0x14, 0x3A);
  keyboard_input();
  EXPECT_EQ(caps_mode, 1);
  EXPECT_EQ(input.caps, 1);
  // In Caps mode an interactive key goes to the triggers, not the decks.
  tap(0x41, 0x1E);
  keyboard_input();
  EXPECT_EQ(fakes::joined(), "triggers 3|triggers 3|triggers 3|triggers 3");
  EXPECT_EQ(input.type, -1);
  fakes::calls.clear();
  tap(0x14, 0x3A);
  tap(0x41, 0x1E);
  keyboard_input();
  EXPECT_EQ(caps_mode, 0);
  EXPECT_EQ(fakes::calls.back(), "pfx 0,3");
}

TEST_F(keys_test, QuitQuestionYesQuitsNoResumes) {
  engine_state = ENGINE_CLOSE_REQUESTED;
  tap(0x4E, 0x31);
  keyboard_input();
  EXPECT_EQ(engine_state.load(), ENGINE_RUNNING);
  engine_state = ENGINE_CLOSE_REQUESTED;
  tap(0x59, 0x15);
  keyboard_input();
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
  // Escape asks the question; with "fastquit" it quits.
  engine_state = ENGINE_RUNNING;
  winmsg.ring[0] = key_event{1, 0x01, 0, 0x1B};
  winmsg.ring_count = 1;
  keyboard_input();
  EXPECT_EQ(engine_state.load(), ENGINE_CLOSE_REQUESTED);
}

TEST_F(keys_test, NonInteractiveKeysGoToTriggersAndOvercontrol) {
  source_row rows[] = {{overcontrol_entry, "over", "over", 1, 1, nullptr, nullptr, nullptr, 0},
                       {overcontrol_entry, "over", "over", 1, 1, nullptr, nullptr, nullptr, 0},
                       {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0}};
  source_rows = rows;
  overcontrol_row = 1;
  overcontrol_calls.clear();
  interactive_on = 0;
  key(0x41, 0x1E, true);
  keyboard_input();
  EXPECT_EQ(fakes::joined(), "triggers 3");
  EXPECT_EQ(overcontrol_calls, std::vector<std::string>{"3,global"});
  EXPECT_EQ(input.type, -1);
  EXPECT_TRUE(fakes::records.empty());
  sources_reset();
}

TEST_F(keys_test, DeckKeysAreRecordedAndDelivered) {
  key(0xA2, 0x1D, true);
  key(0x41, 0x1E, true);
  key(0xA2, 0x1D, false);
  key(0x41, 0x1E, false);
  keyboard_input();
  EXPECT_EQ(fakes::records, (std::vector<std::string>{"key_down down,lctrl-A", "key_up down,A"}));
  // Ctrl goes to the hot keys (not a deck key); A reaches deck 0, then its chain.
  EXPECT_EQ(fakes::joined(), "hotkeys|tempo_keys|slot 0,3,global|pfx 0,3|tempo_keys|slot 0,3,global|pfx 0,3");

  fakes::records.clear();
  key(0xA2, 0x1D, true);
  key(0xA0, 0x2A, true);
  key(0x41, 0x1E, true);
  keyboard_input();
  EXPECT_EQ(fakes::records.back(), "key_down down,lctrlshift-A");

  struct row {
    const char* name;
    uint32_t vk, scan;
    const char* record;
  };
  const row rows[] = {
      {"enter", 0x0D, 0x1C, "key_down up,enter"},
      {"space", 0x20, 0x39, "key_down up,space"},
      {"minus by scan code", 0xBD, 0x0C, "key_down up,-"},
      {"plus by scan code", 0xBB, 0x0D, "key_down up,+"},
      {"full stop by scan code", 0xBE, 0x34, "key_down up,\xbe"},
      {"digit", 0x37, 0x08, "key_down up,7"},
  };
  input_state_reset();
  deck_focus = 1;
  for (const row& r : rows) {
    fakes::records.clear();
    key(r.vk, r.scan, true);
    keyboard_input();
    ASSERT_EQ(fakes::records.size(), 1u) << r.name;
    EXPECT_EQ(fakes::records[0], r.record) << r.name;
  }
}

TEST_F(keys_test, FocusFourReachesDownBeforeUpAndToolFocusOnlyTheTool) {
  deck_focus = 4;
  key(0x42, 0x30, true);
  keyboard_input();
  EXPECT_EQ(fakes::joined(), "slot 0,3,global|pfx 0,3|slot 1,3,global|pfx 1,3|tempo_keys");
  EXPECT_EQ(fakes::records, std::vector<std::string>{"key_down downup,B"});
  fakes::calls.clear();
  fakes::records.clear();
  deck_focus = 8;
  key(0x42, 0x30, true);
  keyboard_input();
  EXPECT_EQ(fakes::joined(), "slot 4,3,global");
  EXPECT_TRUE(fakes::records.empty());
}

TEST_F(keys_test, FunctionKeysGoToTheHotKeysOnly) {
  key(0x74, 0x3F, true);
  key(0x74, 0x3F, false);
  keyboard_input();
  EXPECT_EQ(fakes::joined(), "hotkeys|tempo_keys");
  EXPECT_TRUE(fakes::records.empty());
}

TEST_F(keys_test, TempoKeysActOnlyWithLeftWindowsHeld) {
  input_svc.tempo_keys = tempo_keys;
  tap(0x42, 0x30);  // B
  keyboard_input();
  EXPECT_EQ(tempo_clock.bpm_sync, 0);
  key(0x5B, 0x5B, true, EXT);
  tap(0x42, 0x30);
  keyboard_input();
  EXPECT_EQ(tempo_clock.bpm_sync, 1);
}

TEST_F(keys_test, TextEntrySendsTypedCharacters) {
  std::vector<int> grabbed;
  static std::vector<int>* sink;
  sink = &grabbed;
  key_grab_fn = [](int ch) { sink->push_back(ch); };
  gui_active = 1;
  struct row {
    uint32_t vk, scan;
    bool shift;
    int ch;  // -1: not sent
  };
  const row rows[] = {
      {0x41, 0x1E, false, 'a'}, {0x41, 0x1E, true, 'A'}, {0xBD, 0x0C, false, '-'}, {0xBD, 0x0C, true, '_'},
      {0x32, 0x03, true, '@'},  {0x08, 0x0E, false, 8},  {0x0D, 0x1C, false, 13}, {0x1B, 0x01, false, 27},
      {0x2E, 0x53, false, '.'}, {0x90, 0x45, false, -1},
  };
  for (const row& r : rows) {
    grabbed.clear();
    fakes::calls.clear();
    input.shift = r.shift;
    winmsg.ring[0] = key_event{1, static_cast<uint8_t>(r.scan), 0, static_cast<uint8_t>(r.vk)};
    winmsg.ring_count = 1;
    engine_state = ENGINE_RUNNING;
    keyboard_input();
    if (r.ch < 0) {
      EXPECT_TRUE(grabbed.empty()) << r.vk;
      continue;
    }
    EXPECT_EQ(grabbed, std::vector<int>{r.ch}) << r.vk;
    EXPECT_EQ(fakes::calls.front(), "gui_input 4," + std::to_string(r.ch)) << r.vk;
  }
  // Caps mode sends nothing.
  caps_mode = 1;
  grabbed.clear();
  key(0x41, 0x1E, true);
  keyboard_input();
  EXPECT_TRUE(grabbed.empty());
}

TEST_F(keys_test, EmulatorKeyboardTakesOneKeyAFrame) {
  pcemu_keyboard = 1;
  key(0x41, 0x1E, true);
  key(0x42, 0x30, true);
  key(0x43, 0x2E, true);
  keyboard_input();
  EXPECT_EQ(fakes::joined(), "pcemu 97,0,0,0");
  EXPECT_EQ(winmsg.ring_count, 0);
  fakes::calls.clear();
  key(0x26, 0x48, true, EXT);  // cursor up: by scan code
  keyboard_input();
  EXPECT_EQ(fakes::joined(), "pcemu 0,72,0,0");
  fakes::calls.clear();
  key(0xA0, 0x2A, true);  // a shift entry ends the frame without a key
  key(0x41, 0x1E, true);
  keyboard_input();
  EXPECT_EQ(fakes::joined(), "");
}

TEST_F(keys_test, InputResetClearsTheFrameEvent) {
  input.type = 2;
  input.key = 'A';
  input.keycode = 0x1E;
  input.wheel = 3;
  input.enter = 1;
  input.joy_edge[31] = 2;
  input.chan_x[2] = 5;
  input_reset();
  EXPECT_EQ(input.type, -1);
  EXPECT_EQ(input.key, 0);
  EXPECT_EQ(input.keycode, 0);
  EXPECT_EQ(input.wheel, 0);
  EXPECT_EQ(input.enter, 0);
  EXPECT_EQ(input.joy_edge[31], 0);
  EXPECT_EQ(input.chan_x[2], 5);
}

TEST_F(keys_test, MixerRecorderRecordsChangesAtTheTick) {
  // A table of one plain row and one printed row, bound as the start-up
  // binds the mixer's.
  int32_t plain_value = 5, printed_value = 2;
  mixer_param rows[] = {
      {"plain", &plain_value, 5, 0, 9, nullptr, nullptr},
      {"printed", &printed_value, 2, 0, 9, nullptr,
       [](int32_t v, char* out) { std::snprintf(out, MIXER_PRINT_SIZE, "v%d", v); }},
      {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
  };
  interp_reset();  // no table bound yet: nothing to record
  plain_value = 6;
  rec_mixer_changes();
  EXPECT_TRUE(fakes::records.empty());
  interp_svc.mixer_params = rows;
  plain_value = 7;
  plain_value = 5;  // back before the tick
  rec_mixer_changes();
  EXPECT_TRUE(fakes::records.empty());
  plain_value = 7;
  rec_mixer_changes();
  rec_mixer_changes();
  EXPECT_EQ(fakes::records, std::vector<std::string>{"mixer plain,7"});
  EXPECT_EQ(rows[0].last, 7);

  fakes::records.clear();
  printed_value = 3;
  rec_mixer_changes();
  EXPECT_EQ(fakes::records, std::vector<std::string>{"mixer printed,v3"});
  interp_reset();
}
