// The MIDI input handler: the controller ring's slots, the MIDI clock, the
// event log and display.
#include "plat/timer.h"
#include "tests/core/input/input_fixture.h"

namespace {

uint32_t cc(int n, int value, int channel = 0) {
  return static_cast<uint32_t>((0xB0 | channel) | (n << 8) | (value << 16));
}

class midi_in_test : public input_test {
 protected:
  void SetUp() override {
    input_test::SetUp();
    ini_add_line("interactive");
  }
  void TearDown() override {
    timer_fake_off();
    input_test::TearDown();
  }
  static int waiting() {
    return (midi_cc_ring.write.load() - midi_cc_ring.read.load() + MIDI_CC_RING) % MIDI_CC_RING;
  }
};

}  // namespace

TEST_F(midi_in_test, ControllerRingKeepsOneValueASlot) {
  rec_clock = 100;  // slot 5
  midi_in_handler(0, cc(7, 10));
  rec_clock = 119;
  midi_in_handler(0, cc(7, 11));  // same slot: replaces
  EXPECT_EQ(waiting(), 1);
  EXPECT_EQ(midi_cc_ring.ev[1].word.load() >> 8 & 0xFF, 11u);
  rec_clock = 120;
  midi_in_handler(0, cc(7, 11));  // same value, later slot: dropped
  EXPECT_EQ(waiting(), 1);
  midi_in_handler(0, cc(7, 12));
  midi_in_handler(0, cc(8, 12));
  EXPECT_EQ(waiting(), 3);
  midi_cc_ring_discard();  // consumed: the same value enters again
  midi_in_handler(0, cc(8, 12));
  EXPECT_EQ(waiting(), 1);
}

TEST_F(midi_in_test, WithoutInteractiveInputSwitchesOff) {
  ini_reset();
  midi_in_handler(0, cc(7, 10));
  ini_add_line("interactive");
  midi_in_handler(0, cc(7, 10));
  EXPECT_EQ(waiting(), 0);
  EXPECT_EQ(midi_in.input_on, 0);
}

TEST_F(midi_in_test, ClockStartRestartsTheTimelineAndBeatsSetTheTempo) {
  midi_clock_device = 2;
  tempo_clock.bpm_sync = 1;
  engine_in_loop = 1;
  engine_settings.timeline_midi_start = 1;
  timer_fake_on(1000);
  midi_in_handler(2, 0xFA);
  EXPECT_EQ(fakes::joined(), "timeline_stop|timeline_start");
  EXPECT_EQ(tempo_clock.beat_start_ms, 1000);
  for (int i = 0; i < 24; ++i) midi_in_handler(2, 0xF8);  // 500 ms a beat
  EXPECT_EQ(tempo_clock.bpm, 90);  // the beat's end has not come yet (no time passed)
  timer_fake_set(1500);
  midi_in_handler(2, 0xF8);
  EXPECT_EQ(tempo_clock.bpm, 120);
  EXPECT_EQ(tempo_clock.tick, 0);
  EXPECT_EQ(tempo_clock.tick_count, 25);
  // A beat slower than a minute would measure 0: held at 1.
  for (int i = 0; i < 23; ++i) midi_in_handler(2, 0xF8);
  timer_fake_set(1500 + 70000);
  midi_in_handler(2, 0xF8);
  EXPECT_EQ(tempo_clock.bpm, 1);
  fakes::calls.clear();
  midi_in_handler(2, 0xFC);
  EXPECT_EQ(fakes::joined(), "timeline_stop");
  // Off the clock device the clock is ignored.
  midi_in_handler(1, 0xFA);
  EXPECT_EQ(fakes::joined(), "timeline_stop");
}

TEST_F(midi_in_test, NotesAndLaunchpadGoToTheirQueues) {
  launchpad_in_device = 3;
  midi_in_handler(0, 0x90 | (60 << 8) | (100 << 16));
  midi_in_handler(3, 0x90 | (11 << 8) | (127 << 16));
  midi_in_handler(0, 0xF0);
  EXPECT_EQ(fakes::joined(), "note 144,60,100|launchpad 144,11,127");
  EXPECT_EQ(waiting(), 0);
}

TEST_F(midi_in_test, LogKeepsTheLatest75AndNamesUnmappedControllers) {
  for (int i = 0; i < 76; ++i) {
    rec_clock = i * 40;
    midi_in_handler(1, cc(i % 100, i & 1));
  }
  EXPECT_EQ(midi_in.log_count, MIDI_LOG_ENTRIES);
  EXPECT_STREQ(midi_in.log[0].text, "cc 1 (1)");
  EXPECT_STREQ(midi_in.log[74].text, "cc 75 (4b)");
  EXPECT_EQ(midi_in.log[74].device, 1);
  EXPECT_STREQ(midi_in.display_name[5], "cc 75 (4b)");
  EXPECT_EQ(midi_in.display_value[5], 1);
  EXPECT_EQ(midi_in.msg_count, 76);
  // A new entry starts without the translation of the entry it replaces.
  std::snprintf(midi_in.log[74].translation, MIDI_TEXT, "mixer_xfade");
  midi_in_handler(1, cc(76, 0));
  EXPECT_STREQ(midi_in.log[74].translation, "");
  EXPECT_STREQ(midi_in.log[73].translation, "mixer_xfade");
}

TEST_F(midi_in_test, MappedControllersShowTheMappersName) {
  input_svc.midi_cc_mapping_name = [](int n, int) -> const char* { return n == 9 ? "mixer_xfade" : nullptr; };
  midi_in_handler(1, cc(9, 64));
  midi_in_handler(1, cc(10, 64));
  EXPECT_STREQ(midi_in.log[0].text, "mixer_xfade");
  EXPECT_STREQ(midi_in.display_name[4], "mixer_xfade");
  EXPECT_STREQ(midi_in.log[1].text, "cc 10 (a)");
}
