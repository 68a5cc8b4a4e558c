// The global hot keys on synthetic key events.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/input/keys.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "core/startup/registry.h"
#include "mixer/control/hotkeys.h"
#include "mixer/mixer.h"
#include "tests/mixer/control/midi_fixture.h"

namespace {

void no_module(uint8_t, source_call*) {}
source_row test_rows[] = {
    {no_module, "none", "none", SOURCE_KIND_SOURCE, 1, nullptr, nullptr, nullptr, 0},
    {no_module, "tunnel", "tunnel", SOURCE_KIND_SOURCE, 1, nullptr, nullptr, nullptr, 0},
    {no_module, "unloaded", "unl", SOURCE_KIND_SOURCE, 0, nullptr, nullptr, nullptr, 0},
    {},
};

class HotkeysTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    hotkeys_reset();
    // Row 1, "tunnel", is loaded and row 2, "unloaded", is not; a deck's source field holds such a
    // row index, and -1 means no source.
    source_rows = test_rows;
    for (deck_slot& s : deck_slots) s.source = -1, s.pending[0] = 0;
    deck_request = deck_request_block{};
    deck_focus = 5;
    rec_clock = 1000;
    // Lines the keys record go to the same recorder the MIDI tests use, midi_seen.records, while
    // the other services below log to midi_seen.calls. Tests can then check order as well as
    // effect.
    hotkeys_svc.record_add = midi_map_svc.record_add;
    hotkeys_svc.midi_in_close = [] { midi_seen.calls.push_back("midi close"); };
    hotkeys_svc.slot_clear = [](int d) { midi_seen.calls.push_back("clear " + std::to_string(d)); };
    hotkeys_svc.slot_attach = [](int d) { midi_seen.calls.push_back("attach " + std::to_string(d)); };
    hotkeys_svc.rec_queue_line = [](int32_t*, char* line, uint8_t split) {
      midi_seen.calls.push_back(std::string("queue ") + line + (split ? " split" : ""));
      return 1;
    };
    // Only entry 1, for fader two, is filled in here. It also sets the mode parameter, which is
    // where the "luma" in the recorded fader2 line comes from.
    hotkeys_svc.set_mode[1] = [](const char* name) {
      mixer_text_set(mixer.fader2_mode, name);
      mixer_text_set(mixer.fader2_mode_param, "luma");
    };
  }
  void TearDown() override {
    hotkeys_reset();
    // The registry pointer and the function key names are global, so both are put back before the
    // base teardown.
    source_rows = source_registry;
    mixer_bufs = mixer_buffers{};
    MidiTest::TearDown();
  }
  // One key-down with modifiers given as a word list.
  static void key(int vk, std::initializer_list<const char*> mods = {}) {
    input_state& in = input;
    // Modifiers do not carry over from one call to the next. A sided word also sets its general
    // flag, as the input code would see both, and an unknown word such as "" sets nothing.
    in.ctrl = in.lctrl = in.rctrl = in.alt = in.ralt = in.lalt = in.shift = in.lwin = 0;
    for (const std::string m : mods) {
      if (m == "rctrl") in.rctrl = in.ctrl = 1;
      if (m == "lctrl") in.lctrl = in.ctrl = 1;
      if (m == "ralt") in.ralt = in.alt = 1;
      if (m == "alt") in.lalt = in.alt = 1;
      if (m == "shift") in.shift = 1;
      if (m == "lwin") in.lwin = 1;
      if (m == "enter") in.enter = 1;
    }
    in.key = static_cast<char>(vk);
    hotkeys();
    // enter is not among the flags cleared at the top, so it is released here or the next key
    // would still see it held.
    in.enter = 0;
  }
};

}  // namespace

TEST_F(HotkeysTest, RightCtrlRightTwiceWithinTheWindowFocusesFaderThree) {
  struct row {
    int32_t gap;
    const char* alt;
    int32_t focus;
  };
  // The window is 200 ms with the limit included: gaps of 150 and 200 count as a double press, 201
  // as a new single one. Right Alt on the second press picks 8 instead of 7.
  const row rows[] = {{150, "", 7}, {200, "ralt", 8}, {201, "", 3}};
  for (const row& r : rows) {
    hotkeys_reset();
    deck_focus = 5;
    rec_clock = 1000;
    key(0x27, {"rctrl"});
    EXPECT_EQ(deck_focus, 3);
    rec_clock += r.gap;
    key(0x27, {"rctrl", r.alt});
    EXPECT_EQ(deck_focus, r.focus) << r.gap;
  }
  // After a slow second press the window starts again.
  rec_clock += 100;
  // There is no reset after the last row, so its slow press at 1201 serves as the first press;
  // this one at 1301 is 100 ms later and completes the pair.
  key(0x27, {"rctrl"});
  EXPECT_EQ(deck_focus, 7);
}

// Shift with Delete (0x2E) raises the rotation step and with Insert (0x2D) lowers it, stopping at
// 255 and 0. Without Shift, Insert switches rotation on and Delete resets it: off, step 1,
// direction 1. Focus 7 sends both to fader three and leaves the first fader alone.
TEST_F(HotkeysTest, RotationKeysStayInRangeAndFollowTheFocus) {
  mixer.fader_rotate_add = 255;
  key(0x2E, {"shift"});
  EXPECT_EQ(mixer.fader_rotate_add, 255);
  mixer.fader_rotate_add = 0;
  key(0x2D, {"shift"});
  EXPECT_EQ(mixer.fader_rotate_add, 0);
  deck_focus = 7;
  key(0x2D);
  EXPECT_EQ(mixer.fader3_rotate, 1);
  EXPECT_EQ(mixer.fader_rotate, 0);
  mixer.fader3_rotate_add = 9;
  mixer.fader3_rotate_dir = -1;
  key(0x2E);
  EXPECT_EQ(mixer.fader3_rotate, 0);
  EXPECT_EQ(mixer.fader3_rotate_add, 1);
  EXPECT_EQ(mixer.fader3_rotate_dir, 1);
}

// End (0x23) leaves a pause of 0 alone and turns any of the other values tried into 2.
TEST_F(HotkeysTest, EndSetsAPauseThatIsNotRunningToTwo) {
  for (auto [before, after] : {std::pair{0, 0}, {1, 2}, {2, 2}, {3, 2}}) {
    engine_pause = uint8_t(before);
    key(0x23);
    EXPECT_EQ(engine_pause, after) << before;
  }
  control_reset();
}

TEST_F(HotkeysTest, LeftWindowsMClosesMidiAndTogglesTheBlurSequence) {
  key('M', {"lwin"});
  EXPECT_EQ(midi_seen.calls, (std::vector<std::string>{"midi close"}));
  EXPECT_EQ(mixer.blur_seq_play, 1);
}

TEST_F(HotkeysTest, BrowseKeysInsertTheNeighbouringStateScript) {
  std::filesystem::create_directories("states");
  for (const char* n : {"a.lvs", "b.lvs", "c.lvs", "d.lvs", "e.lvs"}) std::ofstream(std::string("states/") + n) << "x";
  ini_add_line("browse_states_dir=states");
  key('Q', {"rctrl"});
  // Stepping back from the start wraps to the last of the five names, index 4; stepping forward
  // from there wraps to the first, "a.lvs".
  EXPECT_EQ(hotkeys_state.states_browse_index, 4);
  key('W', {"rctrl"});
  EXPECT_EQ(midi_seen.records,
            (std::vector<std::string>{"insert states\\e.lvs (not done)", "insert states\\a.lvs (not done)"}));
  // A name with a line break would split the recorded line: passed over.
  std::ofstream("states/f\nmixer,blur,1.lvs") << "x";
  midi_seen.records.clear();
  // Index 4 is "e.lvs", so the next name is the new file. The empty record list also shows that
  // the folder is read again on the key: an old list would have wrapped and inserted "a.lvs".
  hotkeys_state.states_browse_index = 4;
  key('W', {"rctrl"});
  EXPECT_TRUE(midi_seen.records.empty());
}

TEST_F(HotkeysTest, FunctionKeysPutTheNamedSourceIntoTheFocusedDecks) {
  std::snprintf(mixer_bufs.fkey_source_names[2], MIXER_FKEY_NAME, "tunnel");
  std::snprintf(mixer_bufs.cfkey_source_names[2], MIXER_FKEY_NAME, "unloaded");
  deck_focus = 4;
  // 0x72 is F3, which uses index 2 of the name table since F1 has index 0. Focus 4 covers decks 0
  // and 1, and each deck is cleared before the new source is attached.
  key(0x72);
  EXPECT_EQ(deck_slots[0].source, 1);
  EXPECT_EQ(deck_slots[1].source, 1);
  EXPECT_EQ(midi_seen.records, (std::vector<std::string>{"source down,tunnel", "source up,tunnel"}));
  EXPECT_EQ(midi_seen.calls, (std::vector<std::string>{"clear 0", "attach 0", "clear 1", "attach 1"}));
  // An unloaded row is dropped and the pending name forgotten.
  deck_focus = 2;
  // With Ctrl held the name comes from the second table, cfkey_source_names. Focus 2 means deck 2
  // alone here, and its source stays at -1.
  key(0x72, {"lctrl"});
  EXPECT_EQ(deck_slots[2].source, -1);
  EXPECT_EQ(deck_slots[2].pending[0], 0);
}

TEST_F(HotkeysTest, CommandLineOpensOnlyWithInfoAndTakesSixtyFourCharacters) {
  key(0x0D, {"enter"});
  EXPECT_EQ(hotkeys_state.command_active, 0);
  hotkeys_state.info_switch = 1;
  key(0x0D, {"enter"});
  ASSERT_EQ(hotkeys_state.command_active, 1);
  ASSERT_EQ(key_grab_fn, text_input_key);
  // While the line is open, characters arrive through key_grab_fn, and hotkeys() only has to deal
  // with Enter.
  key('8');  // no hot key while typing
  EXPECT_EQ(mixer.fader_mode[0], 0);
  for (int i = 0; i < 70; ++i) key_grab_fn('a' + i % 26);
  EXPECT_EQ(std::strlen(hotkeys_state.command_text), 64u);
  key_grab_fn(8);
  // Of the 70 characters 64 are kept, and the backspace (8) leaves 63. The carriage return (13)
  // adds nothing and does not close the line; that happens in hotkeys() on Enter, which queues the
  // text and releases the key grab.
  key_grab_fn(13);
  EXPECT_EQ(std::strlen(hotkeys_state.command_text), 63u);
  key(0x0D, {"enter"});
  EXPECT_EQ(hotkeys_state.command_active, 0);
  EXPECT_EQ(key_grab_fn, nullptr);
  ASSERT_EQ(midi_seen.calls.size(), 1u);
  EXPECT_EQ(midi_seen.calls[0], "queue " + std::string(hotkeys_state.command_text));
}

TEST_F(HotkeysTest, ModeAndBlurKeysSelectAndRecord) {
  // Focus 6 directs the digit keys to fader two: '8' picks its mode and '0' starts its sequence.
  // 'Z' sets the blur mode.
  deck_focus = 6;
  key('8');
  key('Z');
  EXPECT_STREQ(mixer.fader2_mode, "lumakey");
  EXPECT_STREQ(mixer.blur_mode, "motion");
  EXPECT_EQ(midi_seen.records, (std::vector<std::string>{"fader2 lumakey,luma", "blur motion"}));
  key('0');
  EXPECT_EQ(mixer.fader2_seq_play, 1);
}

TEST_F(HotkeysTest, FaderModeInputGoesToTheSelectedFader) {
  static std::string seen;
  seen.clear();
  hotkeys_svc.mode_input[0] = [] { seen += "1"; };
  hotkeys_svc.mode_input[1] = [] { seen += "2"; };
  hotkeys_svc.mode_input[2] = [] { seen += "3"; };
  // Five selections produce only three calls, so two of them must be ignored without reading
  // outside the three-entry table.
  for (int s : {1, 2, 0, -1, 5}) fader_mode_input_select(s);
  EXPECT_EQ(seen, "123");
}
