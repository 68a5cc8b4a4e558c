// The launchpad tool: random triggers of the launcher's record cells with
// their scene fade, the spectrum bands written into the mixer's generators,
// its window flag and its one panel.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "mixer/control/launcher.h"
#include "mixer/finish/transitions.h"
#include "tests/gui/tools/control_tools_fixture.h"

namespace {

using namespace tools_test;

// Drives the tool through its messages: a load puts the defaults into the one global template, the
// tests edit that template through t(), and a time step acts on it. The step reads the stored
// clock and the spectrum, and its effects are read back from other globals: the launcher's pending
// record, the scene fade request and the mixer's generators. Because these globals outlive a test,
// they are reset both before and after each one. The trigger tests need the marked cell from the
// setup and a clock value stored before each step.
class Launchpad : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    launcher_reset();
    xf_request = xf_request_state{};
    std::memset(sound_spectrum, 0, sizeof sound_spectrum);
    rec_clock_store(0);
    crt_srand(1);
    // The load comes before a test's own edits, since it overwrites the template with the
    // defaults; a gain left by an earlier test would otherwise still write to a generator.
    call(src_launchpad, MSG_LOAD);
    // One marked records cell, so a trigger shows as its pending record.
    launcher_grid.records_count = 1;
    launcher_grid.cell[4][0].content = strdup("cell");
    launcher_grid.cell[4][0].pick = 1;
  }
  void TearDown() override {
    launcher_reset();
    xf_request = xf_request_state{};
    std::memset(sound_spectrum, 0, sizeof sound_spectrum);
    rec_clock_store(0);
    ToolsTest::TearDown();
  }
  // One frame at time ms; whether it triggered.
  static bool frame_at(int32_t ms) {
    // Cleared first, so that a non-null record afterwards can only come from this step and not
    // from an earlier trigger.
    launcher_grid.pending_record = nullptr;
    rec_clock_store(ms);
    call(src_launchpad, MSG_TIME_STEP);
    return launcher_grid.pending_record != nullptr;
  }
  static launchpad_state& t() { return launchpad.templ; }
};

TEST_F(Launchpad, LoadSetsTheDefaultsAndAsksForAWindow) {
  // A value other than the default, so the zero gains checked below show that a load really
  // rewrites the template.
  t().gain[1] = 9;
  source_call rec = call(src_launchpad, MSG_LOAD);
  EXPECT_EQ(rec.has_window, 1);
  EXPECT_EQ(rec.default_state, &launchpad.templ);
  EXPECT_EQ(rec.state_size, sizeof(launchpad_state));
  const launchpad_state& s = t();
  EXPECT_EQ(s.auto_on + s.auto_fade + s.fade_kind + s.fft_on + s.interval_rand, 0);
  EXPECT_EQ(s.interval, 10000);
  EXPECT_EQ(s.fade_time, 250);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s.gain[k], 0);
    EXPECT_EQ(s.band[k], 256 * k);
    EXPECT_EQ(s.target[k], 0);
  }
}

// The comparison is strict: 1000 - 0 is not more than 1000, but 1001 is. The next wait counts from
// the trigger at 1001, so 2001 is still too early and 2002 fires.
TEST_F(Launchpad, FixedIntervalFiresOnTheFirstFrameAfterIt) {
  EXPECT_FALSE(frame_at(5000));  // off
  t().auto_on = 1;
  t().interval = 1000;
  EXPECT_FALSE(frame_at(1000));
  EXPECT_TRUE(frame_at(1001));
  EXPECT_EQ(launchpad.last_trigger, 1001);
  EXPECT_FALSE(frame_at(2001));
  EXPECT_TRUE(frame_at(2002));
  EXPECT_EQ(xf_request.state, 0);  // no fade asked for
}

// The interval is drawn anew on every frame, as 100 + 0..499, not once per trigger. With 150 ms
// elapsed, a frame fires only if its remainder is below 50.
TEST_F(Launchpad, RandomIntervalsFollowTheSeed) {
  t().auto_on = 1;
  t().interval = 100;
  t().interval_rand = 500;
  crt_srand(7);
  std::vector<int32_t> drawn;
  for (int32_t ms = 1; ms <= 5000; ++ms) {
    frame_at(ms);
    drawn.push_back(launchpad.next_interval);
  }
  // The same seed replays the sequence against a model of the step. One draw more or less in the
  // tool shifts all later values, so the comparison also checks when the triggers happen.
  crt_srand(7);
  std::vector<int32_t> expected;
  int32_t last = 0;
  for (int32_t ms = 1; ms <= 5000; ++ms) {
    const int32_t next = 100 + crt_rand() % 500;
    expected.push_back(next);
    if (ms - last > next) {
      last = ms;
      crt_rand();  // the launcher's pick among its one marked cell
    }
  }
  EXPECT_EQ(drawn, expected);
}

// The request's row comes from fade_kind and its duration from fade_time.
TEST_F(Launchpad, ATriggerWithFadeRequestsTheSceneFade) {
  t().auto_on = t().auto_fade = 1;
  t().interval = 100;
  t().fade_kind = 2;
  t().fade_time = 700;
  ASSERT_TRUE(frame_at(101));
  EXPECT_EQ(xf_request.state, 3);
  EXPECT_EQ(xf_request.row, 2);
  EXPECT_EQ(xf_request.duration_ms, 700);
  EXPECT_EQ(xf_request.param, 100);
}

TEST_F(Launchpad, AClockSetBackTakesTheTriggerTimeWithIt) {
  t().auto_on = 1;
  t().interval = 100;
  ASSERT_TRUE(frame_at(50000));
  // If the trigger time stayed at 50000, the elapsed time would be negative and nothing would fire
  // until 50101.
  EXPECT_FALSE(frame_at(0));  // a timeline stop
  EXPECT_EQ(launchpad.last_trigger, 0);
  EXPECT_TRUE(frame_at(101));
}

TEST_F(Launchpad, SpectrumBandsDriveTheGenerators) {
  struct band_case {
    const char* what;
    float bin_value;  // every bin of the spectrum
    int32_t gain, band;
    uint8_t target;
    int32_t rand, sin, freq;  // generator 0's fields after the frame
  };
  // Band 0 covers all 256 bins, so 0.01 per bin with gain 3 gives 7.68, written as 7. A gain of 0
  // skips the write, while a zero sum with a nonzero gain still writes 0.
  const band_case cases[] = {
      {"gain 0 keeps the field", 0.5f, 0, 0, 0, 11, 22, 33},
      {"silence writes 0", 0.0f, 5, 0, 1, 11, 0, 33},
      {"sum times gain, truncated", 0.01f, 3, 0, 2, 11, 22, 7},
      {"a large sum clamps at 128", 1.0f, 10000, 0, 0, 128, 22, 33},
      {"a target above 2 writes nothing", 1.0f, 1, 0, 3, 11, 22, 33},
      {"bins past the spectrum add nothing", 1.0f, 1, 768, 0, 0, 22, 33},
  };
  for (const band_case& c : cases) {
    SCOPED_TRACE(c.what);
    for (float& v : sound_spectrum) v = c.bin_value;
    // Set again for each row, with three different values, so a write to the wrong field or a
    // skipped write shows.
    mixer.cross_fade_gen.rand = 11, mixer.cross_fade_gen.sin = 22, mixer.cross_fade_gen.freq = 33;
    t().fft_on = 1;
    t().gain[0] = c.gain;
    t().band[0] = c.band;
    t().target[0] = c.target;
    call(src_launchpad, MSG_TIME_STEP);
    EXPECT_EQ(mixer.cross_fade_gen.rand, c.rand);
    EXPECT_EQ(mixer.cross_fade_gen.sin, c.sin);
    EXPECT_EQ(mixer.cross_fade_gen.freq, c.freq);
  }
}

// The three bands go to generators 0, 1, 2; a band reaching past the
// spectrum's 256 bins sums only those inside it.
TEST_F(Launchpad, BandsSumTheBinsInsideTheSpectrum) {
  // Quarters are exact in binary floating point, so the sums come out whole and truncation cannot
  // lose one.
  for (int i = 0; i < spectrum_count; ++i) sound_spectrum[i] = float(i % 4) * 0.25f;
  t().fft_on = 1;
  t().gain[0] = t().gain[1] = t().gain[2] = 1;
  t().band[0] = 0;    // 64 x (0 + 0.25 + 0.5 + 0.75) = 96
  t().band[1] = 200;  // bins 200..255: 14 x 1.5 = 21
  t().band[2] = 768;  // wholly outside: 0
  t().target[0] = 0, t().target[1] = 1, t().target[2] = 2;
  // A nonzero start, so the 0 expected below proves that an empty band is written and not skipped.
  mixer.cross_fade3_gen.freq = 9;
  call(src_launchpad, MSG_TIME_STEP);
  EXPECT_EQ(mixer.cross_fade_gen.rand, 96);
  EXPECT_EQ(mixer.cross_fade2_gen.sin, 21);
  EXPECT_EQ(mixer.cross_fade3_gen.freq, 0);
}

TEST_F(Launchpad, TheRowGetsTheWindowFlagAndOnePanel) {
  load_builtin_tools({"launchpad"});
  const int32_t row = row_index("launchpad");
  ASSERT_GE(row, 0);
  EXPECT_EQ(source_rows[row].state, SOURCE_LOADED);
  EXPECT_TRUE(source_rows[row].kind & SOURCE_KIND_WINDOW);

  source_call rec = call(src_launchpad, MSG_BUILD_GUI);
  ASSERT_NE(rec.panel, nullptr);
  EXPECT_EQ(rec.panel2, nullptr);
  EXPECT_STREQ(rec.panel->title, "LAUNCHPAD");
  EXPECT_EQ(rec.panel->cloned, 0);
  EXPECT_EQ(widgets_of(rec.panel).size(), 17u);
  // The single panel's widgets point straight into the template, so an edit there is what the next
  // time step reads.
  EXPECT_EQ(widget_def<wt_toggle_def>(rec.panel, wt_toggle, 1, 1)->value, &t().auto_on);
  EXPECT_EQ(widget_def<wt_cycle_def>(rec.panel, wt_cycle, 7, 13)->value, &t().fade_kind);
  EXPECT_EQ(widget_def<wt_bar_def>(rec.panel, wt_bar, 6, 3)->value, &t().interval_rand);
  EXPECT_EQ(widget_def<wt_bar_def>(rec.panel, wt_bar, 41, 3)->value, &t().band[2]);
  EXPECT_EQ(widget_def<wt_cycle_def>(rec.panel, wt_cycle, 18, 15)->value, &t().target[2]);
}

}  // namespace
