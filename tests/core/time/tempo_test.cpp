/*
 * Drives the tempo module by hand: the tests set the frame clock, tap or press keys, and read the
 * result back from the global tempo_clock. The first tap of a series only stores its time. A later
 * tap that follows soon enough turns its gap into a tempo, 60000 divided by the milliseconds,
 * averages that with the running value and moves the beat to the tap. The fixture resets this
 * shared state around each test, so a second series inside one test needs its own reset or a long
 * gap.
 */
#include "tests/core/time/time_fixture.h"

namespace {

using TempoTest = TimeTest;

// Sets both clocks to the same time, because next_tick is taken from the fractional one.
void tap_at(int32_t now) {
  frame_clock = now;
  frame_clock_f = now;
  bpm_tap();
}

TEST_F(TempoTest, TapsAverageTheirIntervalWithTheRunningTempo) {
  tempo_clock.bpm = 120;
  tap_at(20000);
  EXPECT_EQ(tempo_clock.bpm, 120);  // the first tap only marks the time
  tap_at(20500);
  EXPECT_EQ(tempo_clock.bpm, 120);

  tempo_module_reset();
  tempo_clock.bpm = 120;
  tap_at(40000);
  tap_at(40400);
  // 400 ms is 150 bpm and (120 + 150) / 2 = 135; the next tap gives (135 + 150) / 2 = 142.5, cut
  // to 142.
  EXPECT_EQ(tempo_clock.bpm, 135);
  tap_at(40800);
  EXPECT_EQ(tempo_clock.bpm, 142);
}

TEST_F(TempoTest, TapAfterALongPauseStartsANewSeries) {
  tempo_clock.bpm = 120;
  tap_at(20000);
  tap_at(20400);
  ASSERT_EQ(tempo_clock.bpm, 135);
  // The gap of 10001 ms is too long to count, so the average restarts from the current 135. The
  // next gap of 500 ms is 120 bpm, which makes 127 in whole numbers.
  tap_at(30401);
  EXPECT_EQ(tempo_clock.bpm, 135);
  EXPECT_EQ(tempo_clock.tap_avg, 135);
  tap_at(30901);
  EXPECT_EQ(tempo_clock.bpm, (120 + 135) / 2);
}

TEST_F(TempoTest, CountedTapMarksTheBeat) {
  tempo_clock.bpm = 120;
  tap_at(20000);
  tempo_clock.tick_count = 55;
  tempo_clock.tick = 7;
  tempo_clock.next_tick = 12.0;
  tap_at(20500);
  EXPECT_EQ(tempo_clock.tick_count, 0);
  EXPECT_EQ(tempo_clock.tick, 0);
  EXPECT_EQ(tempo_clock.next_tick, 20500.0);
  EXPECT_EQ(tempo_clock.tap_prev_ms, 20500);
  EXPECT_EQ(tempo_clock.tap_last_ms, 20500);
}

TEST_F(TempoTest, TapsOnTheMidiClockChangeNothing) {
  tempo_clock.bpm = 120;
  tempo_clock.bpm_sync = 1;
  tempo_clock.tick_count = 5;
  const tempo_state before = tempo_clock;
  tap_at(20000);
  tap_at(20400);
  EXPECT_EQ(tempo_clock.bpm, before.bpm);
  EXPECT_EQ(tempo_clock.tick_count, 5);
  EXPECT_EQ(tempo_clock.tap_prev_ms, 0);
  EXPECT_EQ(tempo_clock.tap_last_ms, 0);
  EXPECT_EQ(tempo_clock.tap_avg, 0);
}

TEST_F(TempoTest, TapsSoonAfterAResetStartFromTheCurrentTempo) {
  // Within the first ten seconds of the frame clock the reset alone starts
  // the series, so the running average is the tempo, not zero.
  tempo_clock.bpm = 120;
  frame_clock_f = frame_clock = 100;
  tempo_reset();
  tap_at(1000);
  // 500 ms is 120 bpm; averaged with zero it would have given 60.
  tap_at(1500);
  EXPECT_EQ(tempo_clock.bpm, 120);
}

TEST_F(TempoTest, TappedTempoStaysInRange) {
  tempo_clock.bpm = 999;
  tap_at(20000);
  tap_at(20001);  // 60000 bpm measured, clamped to 999
  EXPECT_EQ(tempo_clock.bpm, 999);
  tempo_clock.bpm = 1;
  tap_at(40000);
  // A gap of 9999 ms still counts: 60000 / 9999 is cut to 6, and (1 + 6) / 2 to 3.
  tap_at(49999);  // 6 bpm
  EXPECT_EQ(tempo_clock.bpm, 3);
}

TEST_F(TempoTest, SyncResetAndToggle) {
  frame_clock = 777;
  frame_clock_f = 777.5;
  tempo_clock.tick_count = 40;
  tempo_clock.tick = 16;
  tempo_clock.tap_last_ms = 600;
  tempo_sync_reset();
  EXPECT_EQ(tempo_clock.tick_count, 0);
  EXPECT_EQ(tempo_clock.tick, 0);
  EXPECT_EQ(tempo_clock.next_tick, 777.5);
  EXPECT_EQ(tempo_clock.tap_last_ms, 600);  // only the beat moves

  tempo_clock.tick_count = 40;
  bpm_sync_toggle();  // to the MIDI clock: nothing else changes
  EXPECT_EQ(tempo_clock.bpm_sync, 1);
  EXPECT_EQ(tempo_clock.tick_count, 40);
  EXPECT_EQ(tempo_clock.tap_last_ms, 600);
  bpm_sync_toggle();  // back to the internal clock
  EXPECT_EQ(tempo_clock.bpm_sync, 0);
  EXPECT_EQ(tempo_clock.tick_count, 0);
  EXPECT_EQ(tempo_clock.tap_last_ms, 0);
}

TEST_F(TempoTest, KeysActOnlyWithTheLeftWindowsKey) {
  struct row {
    char key;
    uint8_t lwin;
    uint8_t want_sync;
    int32_t want_tick_count;
    int32_t want_tap_ms;
  };
  const row rows[] = {
      {'B', 0, 0, 9, 0}, {'T', 0, 0, 9, 0}, {'S', 0, 0, 9, 0},
      {'B', 1, 1, 9, 0}, {'T', 1, 0, 9, 5000}, {'S', 1, 0, 0, 0}, {'X', 1, 0, 9, 0}, {'b', 1, 0, 9, 0},
  };
  for (const row& r : rows) {
    // Without the reset, the sync flag set by a B row would carry over into the rows after it. T
    // keeps tick_count at 9 because a first tap does not move the beat.
    tempo_module_reset();
    frame_clock = frame_clock_f = 5000;
    tempo_clock.tick_count = 9;
    input.key = r.key;
    input.lwin = r.lwin;
    tempo_keys();
    EXPECT_EQ(tempo_clock.bpm_sync, r.want_sync) << r.key << int(r.lwin);
    EXPECT_EQ(tempo_clock.tick_count, r.want_tick_count) << r.key << int(r.lwin);
    EXPECT_EQ(tempo_clock.tap_last_ms, r.want_tap_ms) << r.key << int(r.lwin);
  }
}

}  // namespace
