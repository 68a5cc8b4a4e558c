// The mixer controls of the MIDI mapper, driven through midi_controller_event
// as the command "midiOFF" does.
#include "core/decks/input_state.h"
#include "mixer/frame.h"
#include "mixer/modes/fader.h"
#include "tests/mixer/control/midi_fixture.h"

namespace {
class MidiMixerTest : public MidiTest {
 protected:
  // Tests here change both globals, so they go back to 0 before the base fixture cleans up;
  // otherwise the next test would start with a map count or a monoscope left on.
  void TearDown() override {
    fadermap_count = 0;
    monoscope_on = 0;
    MidiTest::TearDown();
  }
};
}  // namespace

TEST_F(MidiMixerTest, ValuesScaleByTheirKind) {
  init({"midi_mixer_xfade=1", "midi_mixer_blur=2", "midi_mixer_master_volume=3", "midi_mixer_fader2_fmap=4"});
  // With five maps a controller picks an index from 0 to 4: 127 gives 4, and 63 gives 63 x 4 / 127
  // = 1.98, cut to 1.
  fadermap_count = 5;
  struct row {
    int controller, value;
    int32_t* field;
    int32_t want;
  };
  // Out-of-range input ends at the limits, so 300 gives 255 and -5 gives 0. Fractions are cut: a
  // volume of 64 x 100 / 127 = 50.4 becomes 50.
  const row rows[] = {
      {1, 127, &mixer.cross_fade, 255},   {1, 126, &mixer.cross_fade, 252},  {1, 0, &mixer.cross_fade, 0},
      {1, 300, &mixer.cross_fade, 255},   {1, -5, &mixer.cross_fade, 0},     {2, 99, &mixer.blur, 99},
      {2, 1000, &mixer.blur, 127},        {3, 64, &midi_mapper.master_volume, 50},
      {3, 127, &midi_mapper.master_volume, 100}, {4, 127, &mixer.fader2_map, 4}, {4, 63, &mixer.fader2_map, 1},
  };
  for (const row& r : rows) {
    midi_controller_event(r.controller, r.value);
    EXPECT_EQ(*r.field, r.want) << r.controller << "," << r.value;
  }
}

TEST_F(MidiMixerTest, TogglesAndFiresActOnPressAndRelease) {
  init({"midi_mixer_fader3_rotate=5", "midi_mixer_fader_rotate_dir=6", "midi_monoscope=7"});
  // The direction is 1 or -1, not 1 or 0, so it needs a known start for the press to turn round.
  mixer.fader_rotate_dir = 1;
  midi_controller_event(5, 127);
  EXPECT_EQ(mixer.fader3_rotate, 1);
  midi_controller_event(5, 0);
  EXPECT_EQ(mixer.fader3_rotate, 0);
  midi_controller_event(6, 127);
  EXPECT_EQ(mixer.fader_rotate_dir, -1);
  midi_controller_event(6, 0);
  EXPECT_EQ(mixer.fader_rotate_dir, 1);
  // Value 0 comes with no press before it and still switches the monoscope on.
  midi_controller_event(7, 0);
  EXPECT_EQ(monoscope_on, 1);
}

TEST_F(MidiMixerTest, OneControllerDrivesEveryMappingOfItAndCtrlPicksTheRandomRows) {
  init({"midi_mixer_contrast=9", "midi_mixer_key_down=9", "midi_mixer_row_pos=10"});
  midi_controller_event(9, 100);
  EXPECT_EQ(mixer.contrast, 100);
  EXPECT_EQ(mixer.key_down, 200);
  midi_controller_event(10, 33);
  EXPECT_EQ(mixer.effect_row_pos_add, 33);
  // With ctrl held the same controller writes the random row setting, and the plain one keeps its
  // 33.
  input.ctrl = 1;
  midi_controller_event(10, 44);
  EXPECT_EQ(mixer.effect_row_pos_add, 33);
  EXPECT_EQ(mixer.effect_row_pos_add_rand, 44);
}

TEST_F(MidiMixerTest, MidiOffCommandFeedsTheMapper) {
  init({"midi_mixer_blur=7"});
  interp_svc.midi_map_controller = midi_map_controller;
  interp_svc.midi_controller_event = midi_controller_event;
  // The first form names the mapping, and its 5000 is held to 127; the second gives controller
  // number 7 and value 12.
  command("midiOFF", "midi_mixer_blur,lctrl-5000");
  EXPECT_EQ(mixer.blur, 127);
  command("midiOFF", "7,12");
  EXPECT_EQ(mixer.blur, 12);
}
