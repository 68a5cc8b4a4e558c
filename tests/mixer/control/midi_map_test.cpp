// The MIDI mapper: recorded lines, the configuration, relative encoders, the
// touchpad and the queries, fed through the fake MIDI port.
#include <algorithm>

#include "gfx/picture.h"
#include "tests/mixer/control/midi_fixture.h"

namespace {

// Drives the mapper from controller bytes to their effects. Each test adds its configuration lines
// and starts the mapper with init_with, then injects messages into the fake input port and runs
// midi_input, which dispatches them. The results are read from the mixer, input and touchpad state
// and from midi_seen, where the fixture's hooks log records and calls in order. Configuration and
// port names must be in place before init_with, since the ports are matched and opened there.
const char* const control_port[] = {"midi_control_device=nanokontrol"};

class MidiMapTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    // Only the second name matches the configured text, whose case differs, so the control port
    // has index 1 and not 0.
    midi_fake_ports.in_ports = {"Midi Through", "nanoKONTROL2 MIDI 1"};
  }
  // The control port is the fake's port 1.
  static void cc(int controller, int value) {
    midi_fake_inject(1, {0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(value)});
    midi_input();
  }
  static void init_with(std::initializer_list<const char*> lines) {
    ini_add_line(control_port[0]);
    init(lines);
  }
};

}  // namespace

TEST_F(MidiMapTest, RecordLinesNameTheControllerAndTheModifiers) {
  init_with({"midi_mixer_blur=7"});
  ASSERT_EQ(midi_ports.in_count, 1);
  EXPECT_STREQ(midi_ports.in_names[0], "nanoKONTROL2 MIDI 1");
  cc(12, 64);  // no row has controller 12
  cc(0, 64);   // every unassigned row keeps controller 0: the first one names it
  input.lctrl = input.ctrl = 1;
  cc(7, 64);
  input.lctrl = input.ctrl = 0;
  input.rctrl = input.ctrl = input.shift = 1;
  cc(7, 65);
  // A controller without a row is recorded by number, one with a row by its name, and held
  // modifiers go in front of the value.
  EXPECT_EQ(midi_seen.records, (std::vector<std::string>{"midi 12,64", "midi midi_mixer_xfade,64",
                                                         "midi midi_mixer_blur,lctrl-64",
                                                         "midi midi_mixer_blur,rctrlshift-65"}));
  EXPECT_EQ(mixer.blur, 65);
  EXPECT_EQ(input.cc_value[7], 65);
  EXPECT_EQ(midi_map_changed("midi_mixer_blur"), 0) << "fresh only inside the dispatch";
  EXPECT_EQ(midi_map_value("midi_mixer_blur"), -1);
}

TEST_F(MidiMapTest, KeysNameControllersDirectlyOrThroughAnotherKey) {
  // A value that is not a number is looked up as another key, so blur reaches 21 through "knob".
  // Numbers keep their low eight bits: 300 becomes 44.
  init_with({"midi_mixer_blur=knob", "knob=21", "midi_mixer_contrast=300"});
  EXPECT_EQ(midi_map_controller("midi_mixer_blur"), 21);
  EXPECT_EQ(midi_map_controller("midi_mixer_contrast"), 300 & 0xFF);
  EXPECT_EQ(midi_map_is_assigned("midi_mixer_blur"), 1);
  EXPECT_EQ(midi_map_is_assigned("midi_mixer_tdistort"), 0);
  EXPECT_EQ(midi_map_controller("no_such_row"), -1);
  EXPECT_STREQ(midi_map_name_of(21), "mixer_blur");
  EXPECT_EQ(midi_map_name_of(22), nullptr);
  cc(21, 99);
  EXPECT_EQ(mixer.blur, 99);
}

TEST_F(MidiMapTest, RelativeEncodersDecodeStepsAndSkipTheTouchpad) {
  // Without "midi_relative_source1" the first group covers controllers 0..7.
  init_with({"midi_relative_source2=16", "midi_touchpad_on", "midi_touchpad_but1=3", "midi_mixer_xfade=3"});
  struct step {
    int controller, value, index, delta;
  };
  // A step is the value minus 64, so 65 gives 1 and 63 gives -1, but 64 itself gives -64, the same
  // as 0. The index counts on from the group's start: the second group begins at index 8, so
  // controller 17 is index 9.
  const step steps[] = {{16, 65, 8, 1},   {17, 127, 9, 63}, {18, 63, 10, -1},
                        {19, 0, 11, -64}, {20, 64, 12, -64}, {3, 127, 3, 63}};
  // The steps as the decks see them during the dispatch.
  midi_map_svc.pfx_deck_call = [](int deck, uint8_t, source_call*) {
    // The hook runs once for each deck, and logging deck 0 alone keeps a step from being listed
    // repeatedly.
    if (deck != 0) return;
    for (int i = 0; i < 32; ++i)
      if (input.enc_moved[i]) midi_seen.calls.push_back(std::to_string(i) + ":" + std::to_string(input.enc_delta[i]));
  };
  for (const step& s : steps) {
    midi_seen.calls.clear();
    cc(s.controller, s.value);
    const std::string want = std::to_string(s.index) + ":" + std::to_string(s.delta);
    // The list also holds the slot calls, so the step is searched for and not expected at a fixed
    // place.
    EXPECT_NE(std::find(midi_seen.calls.begin(), midi_seen.calls.end(), want), midi_seen.calls.end())
        << s.controller << "," << s.value;
    EXPECT_EQ(input.enc_moved[s.index], 0) << "cleared after the dispatch";
  }
  // Controller 3 is also touchpad button 1 and the cross-fade: the group took
  // the button, the mixer control still ran.
  EXPECT_EQ(touchpad.button, 0);
  EXPECT_EQ(mixer.cross_fade, 255);
}

TEST_F(MidiMapTest, TouchpadButtonsActAtTheNextEvent) {
  // Relative groups claim their controllers before the touchpad sees them, so the four are moved
  // to 100, clear of controllers 20 to 31 used here.
  init_with({"midi_relative_source1=100", "midi_relative_source2=100", "midi_relative_source3=100",
             "midi_relative_master=100", "midi_touchpad_on", "midi_touchpad_onoff=20", "midi_touchpad_x=21",
             "midi_touchpad_y=22", "midi_touchpad_but5=30", "midi_touchpad_but10=31"});
  EXPECT_EQ(touchpad.mode, 1);
  cc(20, 127);  // on
  EXPECT_EQ(touchpad.on, 1);
  cc(21, 127);  // mode 1: x drives cross_fade2 doubled
  EXPECT_EQ(mixer.cross_fade2, 255);
  cc(30, 127);  // button 5 pressed: pending
  EXPECT_EQ(touchpad.mode, 1);
  cc(30, 0);  // its release applies it
  EXPECT_EQ(touchpad.mode, 5);
  // Pressing button 5 again switches between modes 5 and 6.
  cc(30, 127);
  cc(30, 0);
  EXPECT_EQ(touchpad.mode, 6);
  cc(30, 127);
  cc(30, 0);
  EXPECT_EQ(touchpad.mode, 5);
  // Button 10 twice: the source target first, then the effect target.
  cc(31, 127);
  cc(31, 0);
  EXPECT_EQ(touchpad.mode, 11);
  EXPECT_EQ(touchpad.source_target, 1);
  EXPECT_EQ(touchpad.effect_target, -1);
  EXPECT_EQ(touchpad_is_target(1), 1);
  cc(31, 127);
  cc(31, 0);
  // The second press moves target 1 from the source side to the effect side; -1 marks the side
  // without a target.
  EXPECT_EQ(touchpad.source_target, -1);
  EXPECT_EQ(touchpad.effect_target, 1);
  cc(22, 64);  // modes 10..13 keep the position
  EXPECT_EQ(touchpad.y, 64);
  int32_t v = 0;
  // The position 64 of 0 to 127 is scaled to the given range: 64 * 254 / 127 = 128.
  EXPECT_EQ(touchpad_map(1, &v, 77, 0, 254), 1);
  EXPECT_EQ(v, 128);
}

TEST_F(MidiMapTest, PointerModeMovesThePointerBeforeTheDispatch) {
  init_with({"midi_relative_source1=100", "midi_relative_source2=100", "midi_relative_source3=100",
             "midi_relative_master=100", "midi_touchpad_on", "midi_touchpad_onoff=20", "midi_touchpad_x=21",
             "midi_touchpad_y=22", "midi_touchpad_but5=30"});
  cc(20, 1);
  cc(30, 127);
  cc(30, 0);
  ASSERT_EQ(touchpad.mode, 5);
  // Drops what the mode change logged, so the indexes below count from the first pointer move.
  midi_seen = midi_calls{};
  cc(21, 127);
  EXPECT_EQ(input.x, 639);
  cc(22, 127);
  // The vertical axis is flipped: 127 is the top line, and 64 gives 479 - 241 = 238.
  EXPECT_EQ(input.y, 0);
  cc(22, 64);
  EXPECT_EQ(input.y, 479 - 64 * 479 / 127);
  EXPECT_EQ(midi_seen.records[1], "mouse_position 639,0") << "the pointer keeps its other coordinate";
  // The pointer goes out ahead of the first slot call, so the decks already see the new position.
  EXPECT_EQ(midi_seen.calls[0], "focused");
  EXPECT_EQ(midi_seen.calls[1], "slot 0");
  // The pad spans a larger frame whole.
  gfx_frame_width = 1280;
  // Full travel reaches the last column, the frame width minus one.
  cc(21, 127);
  EXPECT_EQ(input.x, 1279);
}

TEST_F(MidiMapTest, NotesAndLaunchpadMessagesWaitInTheirSlots) {
  ini_add_line("midi_launch_device=launch");
  midi_fake_ports.in_ports.push_back("Launchpad Mini");
  init_with({});
  // The Launchpad was appended third, so its index is 2, and its messages are injected there.
  ASSERT_EQ(launchpad_in_device, 2);
  midi_fake_inject(1, {0x90, 40, 100, 0x90, 41, 100, 0x90, 42, 0});  // the newest wins; velocity 0 is a release
  midi_fake_inject(2, {0xB0, 105, 127});
  midi_input();
  EXPECT_EQ(input.midi_note, 41);
  EXPECT_EQ(launcher_grid.page, 1);
  // Three notes in one frame lead to a single note call, for 41, followed by one round of the
  // slots.
  EXPECT_EQ(midi_seen.calls, (std::vector<std::string>{"note 41", "slot 0", "slot 1", "slot 2", "slot 3"}));
  midi_seen = midi_calls{};
  // The first frame emptied the waiting slots, so a second one without new input calls nothing.
  midi_input();
  EXPECT_TRUE(midi_seen.calls.empty());
}

TEST_F(MidiMapTest, DeviceNamesAreTextAndMissingPortsStayClosed) {
  // The percent sign checks that a port name is logged as plain text and not read as a format.
  midi_fake_ports.in_ports.push_back("100% Pad");
  ini_add_line("midi_sync_device=100%");
  ini_add_line("midi_launch_device_out=nothing like it");
  log_capture cap;
  init_with({});
  // The control and sync ports are open. The clock device is 2 because it is an index into the
  // port list, not into the opened ports.
  EXPECT_EQ(midi_ports.in_count, 2);
  EXPECT_EQ(midi_clock_device, 2);
  EXPECT_EQ(launchpad_out_device, -1);
  EXPECT_TRUE(cap.has("> midi < input 2 open: 100% Pad"));
  EXPECT_TRUE(cap.has("> midi < no port matches nothing like it"));
  midi_in_close();
  EXPECT_EQ(midi_ports.in_count, 0);
  // Closing must also detach the handler, or the port could still call into a closed mapper.
  EXPECT_EQ(midi_fake_ports.handler[1], nullptr);
}
