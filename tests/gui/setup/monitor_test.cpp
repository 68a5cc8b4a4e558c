// The MIDI monitor of the MIDI pages and the controller learn of a MIDI
// row: the hint without MIDI, the log's columns and translations, the rows
// an update lights, the learn's start, recognition and end, and the
// indicator's texts.
#include "core/input/midi_in.h"
#include "gui/setup/monitor.h"
#include "gui/setup/pages.h"
#include "plat/midi.h"
#include "tests/gui/setup/setup_fixture.h"

namespace {

constexpr int X = 728, Y = 72;

class MonitorTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    midi_fake_reset();
    midi_api = &midi_fake;
    midi_in_reset();
    setup_monitor_reset();
  }
  void TearDown() override {
    midi_api = &midi_rtmidi;
    midi_in_reset();
    setup_monitor_reset();
    SetupTest::TearDown();
  }
  // A log entry as the MIDI input handling appends it.
  static void entry(int cc, int value, int device, int time) {
    midi_log_entry& e = midi_in.log[midi_in.log_count++];
    e = midi_log_entry{};
    e.cc = cc;
    e.value = value;
    e.device = device;
    e.time = time;
    midi_in.msg_count++;
  }
  static setup_option* row(const char* key) {
    for (setup_option* t : setup_midi_tables)
      if (setup_option* r = setup_option_find(t, key)) return r;
    return nullptr;
  }
  // The pixels of a rectangle that are not black.
  std::vector<uint32_t> inks(int x, int y, int w, int h) const {
    std::vector<uint32_t> out;
    for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++)
        if (px(i, j) != 0) out.push_back(px(i, j));
    return out;
  }
  static bool all_of(const std::vector<uint32_t>& v, uint32_t c) {
    for (uint32_t p : v)
      if (p != c) return false;
    return !v.empty();
  }
  // An on row with a controller, and the left button held over pixel x of
  // its indicator.
  static setup_option* learn_row(const char* key, int value, int x) {
    setup_option* r = row(key);
    r->on = 1;
    r->value = value;
    gui_in = gui_input_record{};
    gui_in.left = 1;
    gui_in.x = x;
    return r;
  }
  std::string learn_text(setup_option* r) {
    uint8_t changed = 0;
    return setup_learn_text(r, &changed);
  }
};

TEST_F(MonitorTest, WithoutMidiTheHintShows) {
  open_screen();
  std::fill(pixels.begin(), pixels.end(), 0u);
  setup_monitor_draw(X + 8, Y, nullptr);  // elsewhere: nothing
  EXPECT_TRUE(inks(X, Y, 223, 60).empty());
  setup_monitor_draw(X, Y, nullptr);
  EXPECT_TRUE(all_of(inks(X, Y, 223, 8), 0x0080C0FFu));
  EXPECT_TRUE(all_of(inks(X + 6, Y + 21, 208, 20), 0x00C04020u));
  EXPECT_FALSE(inks(X + 6, Y + 35, 208, 6).empty());  // the third line
  EXPECT_TRUE(inks(X, Y + 42, 223, 40).empty());
}

TEST_F(MonitorTest, EntriesShowTheirColumnsAndTranslations) {
  open_screen();
  setup.setup_page = 2;
  midi_in.open = 1;
  entry(0x14, 0x7F, 3, 100);
  entry(0x15, 0x00, 1, 110);
  entry(0xAB, 0x40, 15, 120);
  std::snprintf(midi_in.log[1].translation, MIDI_TEXT, "mixer_xfade");
  std::fill(pixels.begin(), pixels.end(), 0x00123456u);
  setup_monitor_draw(X, Y, nullptr);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const int yi = Y + 21 + 7 * i;
    EXPECT_TRUE(all_of(inks(X + 11, yi, 12, 6), 0x00FFFFFFu));
    EXPECT_TRUE(all_of(inks(X + 38, yi, 12, 6), 0x0080C0FFu));
    EXPECT_TRUE(all_of(inks(X + 60, yi, 7, 6), 0x00808080u));
    const std::vector<uint32_t> t = inks(X + 80, yi, 140, 6);
    EXPECT_EQ(t.empty(), i != 1);  // only the translated entry shows text
  }
  // The grey translation text, the header and the page's column lines.
  const std::vector<uint32_t> t = inks(X + 80, Y + 28, 140, 6);
  EXPECT_TRUE(all_of(t, 0x00FFFFFFu));
  EXPECT_FALSE(inks(X + 8, Y + 2, 208, 6).empty());
  for (int dx : {28, 58, 70}) EXPECT_EQ(px(X + dx, Y + 300), 0x00BEEBFFu) << dx;
  setup.setup_page = 3;
  setup_monitor_draw(X, Y, nullptr);
  EXPECT_EQ(px(X + 58, Y - 2), 0x00B2FBFFu);
}

TEST_F(MonitorTest, UpdateNamesNewEntriesByTheLaterMatchingRow) {
  open_screen();
  midi_in.open = 1;
  setup_option* xfade = row("midi_mixer_xfade");
  setup_option* snap = row("midi_snap_state");
  setup_option* off = row("midi_mixer_blur");
  xfade->on = snap->on = 1;
  xfade->value = snap->value = off->value = 20;
  entry(20, 1, 0, 100);
  entry(21, 1, 0, 100);
  entry(20, 2, 0, 100);
  std::snprintf(midi_in.log[2].translation, MIDI_TEXT, "kept");
  rec_clock = 7000;
  setup_monitor_update(HOOK_UPDATE);
  EXPECT_STREQ(midi_in.log[0].translation, "snap_state");
  EXPECT_STREQ(midi_in.log[1].translation, "");
  EXPECT_STREQ(midi_in.log[2].translation, "kept");
  EXPECT_EQ(setup_monitor_def.pixel_redraw, gui_redraw_frames);
  for (setup_option* r : {xfade, snap}) {
    EXPECT_EQ(r->active, 1);
    EXPECT_EQ(r->active_time, 7000);
  }
  EXPECT_EQ(off->active, 0);  // an off row never lights
  // The same total: nothing to do.
  midi_in.log[0].translation[0] = 0;
  setup_monitor_def.pixel_redraw = 0;
  setup_monitor_update(HOOK_UPDATE);
  EXPECT_STREQ(midi_in.log[0].translation, "");
  EXPECT_EQ(setup_monitor_def.pixel_redraw, 0);
  midi_in.open = 0;  // without MIDI: nothing either
  entry(20, 3, 0, 100);
  setup_monitor_update(HOOK_UPDATE);
  EXPECT_STREQ(midi_in.log[3].translation, "");
}

TEST_F(MonitorTest, LearnTakesSevenMessagesOfOneController) {
  open_screen();
  // A click without MIDI, outside pixels 16..40 or without the button does nothing.
  setup_option* r = learn_row("midi_mixer_contrast", 5, 20);
  setup_learn_click(r);
  EXPECT_EQ(setup_monitor.learn, 0);
  midi_in.open = 1;
  for (int x : {15, 41}) {
    gui_in.x = x;
    setup_learn_click(r);
    EXPECT_EQ(setup_monitor.learn, 0) << x;
  }
  gui_in.x = 16;
  gui_in.left = 0;
  setup_learn_click(r);
  EXPECT_EQ(setup_monitor.learn, 0);
  gui_in.left = 1;
  rec_clock = 10000;
  setup_learn_click(r);
  EXPECT_EQ(setup_monitor.learn, 1);
  EXPECT_EQ(setup_monitor.learn_row, r);
  EXPECT_EQ(r->learning, 1);
  EXPECT_EQ(setup_monitor.learn_time, 10000);

  // Older entries of 20, then seven of 20 of which the oldest predates the click.
  entry(20, 0, 0, 9000);
  entry(20, 0, 0, 9990);
  for (int i = 0; i < 6; i++) {
    setup_monitor_draw(X, Y, nullptr);
    EXPECT_EQ(setup_monitor.learn, 1) << i;
    entry(20, i, 0, 10010 + i);
  }
  setup_monitor_draw(X, Y, nullptr);
  EXPECT_EQ(setup_monitor.learn, 2);
  EXPECT_EQ(r->value, 20);
  // Learned: the indicator ends the learn after 7 s.
  rec_clock = 17000;
  EXPECT_EQ(r->learning, 1);
  learn_text(r);
  EXPECT_EQ(r->learning, 1);
  rec_clock = 17001;
  learn_text(r);
  EXPECT_EQ(r->learning, 0);
  EXPECT_EQ(setup_monitor.learn, 0);
}

TEST_F(MonitorTest, MixedControllersEndTheLearnAfterFourSeconds) {
  open_screen();
  midi_in.open = 1;
  setup_option* r = learn_row("midi_bpm_tap", 9, 30);
  rec_clock = 1000;
  setup_learn_click(r);
  for (int i = 0; i < 10; i++) entry(i % 2 ? 30 : 31, 0, 0, 1100 + i);
  setup_monitor_draw(X, Y, nullptr);
  EXPECT_EQ(setup_monitor.learn, 1);
  rec_clock = 5000;
  uint8_t changed = 0;
  EXPECT_NE(std::string(setup_learn_text(r, &changed)).find("~213~~214~~215~"), std::string::npos);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(r->learning, 1);
  rec_clock = 5001;
  learn_text(r);
  EXPECT_EQ(r->learning, 0);
  EXPECT_EQ(setup_monitor.learn, 0);
  EXPECT_EQ(r->value, 9);
}

TEST_F(MonitorTest, IndicatorTexts) {
  open_screen();
  setup_option* r = row("midi_mixer_xfade");
  r->on = 1;
  EXPECT_EQ(learn_text(r), "    ^+^0#07#~221~");  // no MIDI
  midi_in.open = 1;
  rec_clock = 1000;
  EXPECT_EQ(learn_text(r), "#0F#~147~ #09#^0~213~~214~~215~");
  r->on = 0;
  EXPECT_EQ(learn_text(r), "#0F#~147~   ^+^0#07#~221~");
  r->on = 1;
  struct active_case {
    int32_t age;
    const char* text;
    uint8_t still_active;
  };
  const active_case cases[] = {
      {10, "#01#~128~#0F# #09#^0~213~~214~~215~", 1},
      {49, "#09#~128~#0F# #09#^0~213~~214~~215~", 1},
      {50, "#09#~147~#0F# #09#^0~213~~214~~215~", 1},
      {250, "#01#~147~#0F# #09#^0~213~~214~~215~", 1},
      {251, "#01#~147~#0F# #09#^0~213~~214~~215~", 0},
  };
  for (const active_case& c : cases) {
    r->active = 1;
    r->active_time = rec_clock - c.age;
    EXPECT_EQ(learn_text(r), c.text) << c.age;
    EXPECT_EQ(r->active, c.still_active) << c.age;
  }
  EXPECT_EQ(learn_text(r), "#0F#~147~ #09#^0~213~~214~~215~");
  // Waiting: the colour cycles every 20 ms; the glyph blinks every 150.
  setup_monitor.learn = 1;
  setup_monitor.learn_row = r;
  setup_monitor.learn_time = 1000;
  r->learning = 1;
  EXPECT_EQ(learn_text(r), "#01#~144~#0F# #01#^0^+~213~~214~~215~");
  rec_clock = 1000 + 160 + 20;
  EXPECT_EQ(learn_text(r), "#04#~147~#0F# #00#^0^+~213~~214~~215~");
  rec_clock = 990;  // a clock behind the start keeps to the colours
  EXPECT_EQ(learn_text(r), "#04#~147~#0F# #00#^0^+~213~~214~~215~");
  setup_monitor.learn = 2;
  rec_clock = 1000 + 130;
  EXPECT_EQ(learn_text(r), "#01#~144~#0F# #0d#^0^+~213~~214~~215~");
  EXPECT_EQ(fg_palette[13], uint32_t(255 - (130 & 127)) << 16 | uint32_t(96 + (65 & 127)) << 8 | uint32_t(130 >> 2));
}

TEST_F(MonitorTest, APressOnTheIndicatorStartsTheLearn) {
  open_screen();
  setup_pages_build();
  setup_page_select(2);
  for (int i = 0; i < 3; i++) render();
  midi_in.open = 1;
  setup_option* r = row("midi_mixer_xfade3");
  ASSERT_NE(r->learn, nullptr);
  const gui_widget* n = setup.pages[2].widgets;
  while (n && n->def != r->learn) n = n->next;
  ASSERT_NE(n, nullptr);
  const int x = (setup.pages[2].x + n->x) * 8, y = (setup.pages[2].y + n->y) * 8 + 3;
  render();  // the indicator's text is printed
  click(x + 41, y);
  EXPECT_EQ(setup_monitor.learn, 0);
  click(x + 16, y);
  EXPECT_EQ(setup_monitor.learn, 1);
  EXPECT_EQ(setup_monitor.learn_row, r);
}

}  // namespace
