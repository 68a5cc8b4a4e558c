// The info overlay into a frame buffer, its text through a recording stub.
#include <vector>

#include "core/script/records.h"
#include "core/startup/control.h"
#include "core/startup/timing.h"
#include "mixer/control/hotkeys.h"
#include "mixer/control/info.h"
#include "tests/mixer/control/midi_fixture.h"

namespace {

struct text_seen {
  int32_t x, y;
  std::string text;
};
// The stub lambda captures nothing, so it can reach this list only because the list lives at
// namespace scope. It grows until cleared.
std::vector<text_seen> texts;

class InfoTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    info_overlay_reset();
    hotkeys_reset();
    texts.clear();
    info_svc.text = [](uint32_t*, int32_t x, int32_t y, uint8_t, const char* t) { texts.push_back({x, y, t}); };
    // Rows are 640 pixels wide, the stride at() uses. Zero filling lets a test read 0 as "not
    // drawn".
    frame.assign(size_t(640) * 481, 0);
  }
  void TearDown() override {
    info_overlay_reset();
    hotkeys_reset();
    // These globals outlive the fixture, so values set here would leak into the next test.
    live_ctl = live_control_block{};
    fps_now = 0;
    MidiTest::TearDown();
  }
  bool has_text(const std::string& t) const {
    for (const text_seen& s : texts)
      if (s.text == t) return true;
    return false;
  }
  // The mask drops the top byte, so checks compare only the low 24 bits.
  uint32_t at(int x, int y) const { return frame[size_t(y) * 640 + size_t(x)] & 0xFFFFFF; }
  std::vector<uint32_t> frame;
};

}  // namespace

TEST_F(InfoTest, FrameRateGraphKeepsTheLowEightBits) {
  fps_now = 300.0f;  // 300 & 255 = 44
  info_overlay_body(frame.data());
  EXPECT_EQ(info.fps_history[INFO_FPS_HISTORY - 1], 44);
  // The newest sample's bar stands at column 383: a value of 44 reaches up to row 84, and row 83
  // stays clear.
  EXPECT_EQ(at(383, 128 - 44), 0xFFFFFFu);
  EXPECT_EQ(at(383, 128 - 45), 0u);
  EXPECT_TRUE(has_text("fps=300.0"));
  fps_now = 60.0f;
  info_overlay_body(frame.data());
  EXPECT_EQ(info.fps_history[INFO_FPS_HISTORY - 2], 44) << "the history moves towards the oldest end";
  EXPECT_EQ(info.fps_history[INFO_FPS_HISTORY - 1], 60);
}

TEST_F(InfoTest, RecordsAndLogTailsAndTheirHeadings) {
  hud_records(frame.data());
  ASSERT_EQ(texts.size(), 1u) << "an empty list draws only its heading";
  EXPECT_EQ(texts[0].text, "^^^ record");
  record_add(1000, "midi", "midi_mixer_blur,64", 1);
  record_add(1500, "blur", nullptr, 1);
  record_add(9000, "later", "x", 0);
  // At 2000 the records at 1000 and 1500 are past and the one at 9000 is still ahead. The newest
  // past one is expected at y 400, the older one 8 pixels higher.
  rec_clock = 2000;
  texts.clear();
  hud_records(frame.data());
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[1].y, 400);
  EXPECT_EQ(texts[1].text, "00:00:01.500,blur\r\n");
  EXPECT_EQ(texts[2].y, 392);
  EXPECT_EQ(texts[2].text, "00:00:01.000,midi,midi_mixer_blur,64\r\n");
}

TEST_F(InfoTest, NamesAreTextAndAnEmptyLoopDrawsNoProgress) {
  midi_ports.in_count = 1;
  // The "%s" inside the name would be expanded if the overlay used the name as a format string.
  std::snprintf(midi_ports.in_names[0], MIDI_PORT_NAME, "%s", "100%s pad");
  live_ctl.replay_loop = 1;
  // Equal ends make a loop of length zero, which leaves a progress fraction nothing to divide by.
  live_ctl.loop_start = live_ctl.loop_end = 500;
  // 800 is 300 ms into a 500 ms blink period, hence the trailing space instead of a cursor.
  rec_clock = 800;
  hotkeys_state.info_switch = 1;
  hotkeys_state.command_active = 1;
  std::snprintf(hotkeys_state.command_text, sizeof hotkeys_state.command_text, "%s", "mixer,blur,3");
  info_overlay(frame.data());
  EXPECT_TRUE(has_text("100%s pad"));
  EXPECT_TRUE(has_text("> mixer,blur,3 ")) << "the cursor blinks off in the second 250 ms";
  EXPECT_FALSE(has_text("no midi"));
  EXPECT_EQ(at(152, 467), 0u);
  // command_active stays 1, so the empty list shows that info_switch hides the command line too.
  hotkeys_state.info_switch = 0;
  texts.clear();
  info_overlay(frame.data());
  EXPECT_TRUE(texts.empty()) << "the switches are off";
}
