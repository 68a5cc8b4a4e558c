// The clocks, the control tick and the frame limiter, on the fake timer.
#include "tests/core/startup/engine_fakes.h"

using timing_test = engine_test;

TEST_F(timing_test, FixedStepAdvancesOneVideoFramePerFrame) {
  struct row {
    int32_t fps_video;
    int frames;
    int32_t rec_clock;
  };
  const row rows[] = {{25, 3, 120}, {30, 1, 33}, {30, 3, 100}, {30, 4, 133}};
  for (const row& r : rows) {
    timing_reset();
    engine_settings.fixed_step = 1;
    engine_settings.fps_video = r.fps_video;
    int32_t last = 0;
    for (int i = 0; i < r.frames; ++i) {
      last = rec_clock;
      timer_fake_advance(7);  // real time does not count
      frame_timing();
      prev_rec_clock = rec_clock;
    }
    EXPECT_EQ(rec_clock, r.rec_clock) << r.fps_video << " fps, " << r.frames << " frames";
    EXPECT_EQ(frame_clock, r.rec_clock);
    if (r.fps_video == 25) {
      EXPECT_EQ(rec_clock - last, 40);
    }
  }
}

TEST_F(timing_test, SavingFramesStepsLikeFixedStep) {
  avi_saving = 1;
  frame_timing();
  EXPECT_EQ(rec_clock, 40);
}

TEST_F(timing_test, RealTimeStartsAtTheOffsetAndCountsElapsed) {
  clock_offset = 5000;
  frame_timing();  // the first frame takes the timer as its reference
  EXPECT_EQ(rec_clock, 5000);
  EXPECT_EQ(timer_ref, 1000u);
  frame_tick();
  timer_fake_advance(16);
  frame_timing();
  EXPECT_EQ(rec_clock, 5016);
  EXPECT_EQ(frame_elapsed, 16);
  EXPECT_EQ(frame_clock, 1016);  // from start_base 0
}

TEST_F(timing_test, TwoFramesInOneMillisecondGiveAThousandFps) {
  frame_timing();
  frame_tick();
  frame_timing();  // same millisecond
  frame_tick();
  EXPECT_FLOAT_EQ(fps_now, 1000.0f);
  timer_fake_advance(20);
  frame_timing();
  frame_tick();
  EXPECT_FLOAT_EQ(fps_now, 50.0f);
}

TEST_F(timing_test, ClockSetMakesTheNextElapsedTheRealTimeSpent) {
  frame_timing();
  frame_tick();
  clock_set(90000);  // a jump forward
  timer_fake_advance(16);
  frame_timing();
  EXPECT_EQ(rec_clock, 90016);
  EXPECT_EQ(frame_elapsed, 16);
  frame_tick();
  clock_set(100);  // and back
  timer_fake_advance(20);
  frame_timing();
  EXPECT_EQ(rec_clock, 120);
  EXPECT_EQ(frame_elapsed, 20);
}

TEST_F(timing_test, ClockRebaseHandsOverWithoutAJump) {
  // Fixed step to real time: one video frame is the next elapsed time.
  engine_settings.fixed_step = 1;
  frame_timing();
  frame_timing();
  EXPECT_EQ(rec_clock, 80);
  engine_settings.fixed_step = 0;
  clock_rebase();
  timer_fake_advance(500);
  frame_timing();
  EXPECT_EQ(rec_clock, 80);  // the timer is taken afresh
  EXPECT_EQ(frame_elapsed, 40);
  timer_fake_advance(10);
  frame_timing();
  EXPECT_EQ(rec_clock, 90);

  // Real time to fixed step: the double takes the integer clock.
  engine_settings.fixed_step = 1;
  clock_rebase();
  EXPECT_DOUBLE_EQ(rec_clock_f, 90.0);
  EXPECT_FLOAT_EQ(fps_now, 25.0f);
  frame_timing();
  EXPECT_EQ(rec_clock, 130);
}

TEST_F(timing_test, TempoTicksFollowTheFrameClock) {
  struct row {
    int32_t bpm;
    double period;
  };
  for (const row& r : {row{125, 20.0}, row{90, 27.0}}) {
    timing_reset();
    tempo_module_reset();
    tempo_clock.bpm = r.bpm;
    timer_fake_set(1000 + 100);  // frame clock 100 ms past start_base 1000
    start_base = 1000;
    frame_timing();
    EXPECT_DOUBLE_EQ(tempo_clock.tick_period, r.period) << r.bpm;
    // The last tick boundary strictly before the frame clock.
    const int ticks = static_cast<int>((100 - 1) / r.period);
    EXPECT_EQ(tempo_clock.tick_count, ticks) << r.bpm;
    EXPECT_DOUBLE_EQ(tempo_clock.next_tick, ticks * r.period);
  }
  // On the MIDI clock the frame timing leaves the ticks alone.
  tempo_module_reset();
  tempo_clock.bpm = 120;
  tempo_clock.bpm_sync = 1;
  frame_timing();
  EXPECT_EQ(tempo_clock.tick_count, 0);
}

TEST_F(timing_test, PrintScreenCombinations) {
  struct row {
    const char* name;
    uint8_t lctrl, rctrl, lalt, saving;
    uint8_t flag_after, snap, state_snap, saving_after, fixed_after;
  };
  const row rows[] = {
      {"no modifier", 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {"left ctrl and left alt", 1, 0, 1, 0, 0, 0, 1, 0, 0},
      {"left ctrl starts saving", 1, 0, 0, 0, 0, 0, 0, 1, 0},
      {"left ctrl while saving", 1, 0, 0, 1, 1, 0, 0, 1, 0},
      {"right ctrl toggles fixed step", 0, 1, 0, 0, 0, 0, 0, 0, 1},
      {"right ctrl while saving", 0, 1, 0, 1, 1, 0, 0, 1, 0},
      {"left alt alone", 0, 0, 1, 0, 1, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    timing_reset();
    engine_settings.fixed_step = 0;
    gui_active = 1;
    gui_snap_notice = gui_state_snap_notice = 0;
    input.lctrl = r.lctrl;
    input.rctrl = r.rctrl;
    input.lalt = r.lalt;
    avi_saving = r.saving;
    avi_frame_count = 9;
    uint8_t snap_seen = 0, state_seen = 0;
    engine_svc.input_reset = nullptr;
    // The requests live until the end of the tick; watch them in the tick.
    static uint8_t* snap_ptr;
    static uint8_t* state_ptr;
    snap_ptr = &snap_seen;
    state_ptr = &state_seen;
    engine_svc.input_reset = [] {
      *snap_ptr = screen_snap_request;
      *state_ptr = state_snap_request;
    };
    printscreen_request = 1;
    frame_tick();
    EXPECT_EQ(printscreen_request, r.flag_after) << r.name;
    EXPECT_EQ(snap_seen, r.snap) << r.name;
    EXPECT_EQ(gui_snap_notice, r.snap) << r.name;
    EXPECT_EQ(state_seen, r.state_snap) << r.name;
    EXPECT_EQ(gui_state_snap_notice, r.state_snap) << r.name;
    EXPECT_EQ(avi_saving, r.saving_after) << r.name;
    EXPECT_EQ(engine_settings.fixed_step, r.fixed_after) << r.name;
    if (r.saving_after && !r.saving) {
      EXPECT_EQ(avi_frame_count, 0) << r.name;
    }
    EXPECT_EQ(screen_snap_request, 0) << r.name;  // cleared at the end of the tick
    EXPECT_EQ(state_snap_request, 0) << r.name;
  }
}

TEST_F(timing_test, ControlTickOrderAndDeckRequest) {
  deck_request.channel = 1;
  deck_request.req[1] = {2, 1, 0, 0, 3};
  clipboard_paste_pending = 1;
  record_add(0, "source", "down,noise", 0);
  frame_timing();
  frame_tick();
  EXPECT_EQ(fakes::only({"midi_input", "rec_mixer_changes", "triggers_check", "exec source", "mixer_frame",
                         "slot_swap 0,3,1", "clipboard_frame", "input_reset"}),
            (std::vector<std::string>{"midi_input", "rec_mixer_changes", "triggers_check", "exec source",
                                      "mixer_frame", "slot_swap 0,3,1", "clipboard_frame", "input_reset"}));
  EXPECT_EQ(deck_request.req[1].kind, 0);
  EXPECT_EQ(clipboard_paste_pending, 0);
}

TEST_F(timing_test, LimiterWaitsTheWholeFramePeriodSleepingAllButTheLast2Ms) {
  // A sleep moves the fake clock on by its length.
  engine_svc.sleep_ms = [](uint32_t ms) {
    fakes::note("sleep " + std::to_string(ms));
    fakes::fake_now += ms;
  };
  engine_settings.fps_max = 60;  // 16 ms
  const struct {
    uint32_t last, now, ends;
    std::vector<std::string> sleeps;
  } rows[] = {
      {100, 100, 116, {"sleep 14"}},           // the whole period left
      {100, 110, 116, {"sleep 4"}},            // a frame that took 10 ms
      {100, 114, 116, {}},                     // 2 ms left: spun
      {100, 200, 200, {}},                     // a frame longer than the period
      {0xFFFFFFF8u, 0xFFFFFFF8u, 8, {"sleep 14"}},  // the timer wraps past 0xFFFFFFFF
  };
  for (const auto& r : rows) {
    fakes::clear();
    limiter_last = r.last;
    fakes::fake_now = r.now;
    frame_limit();
    EXPECT_EQ(limiter_last, r.ends) << r.now;
    std::vector<std::string> sleeps = fakes::calls();
    std::erase_if(sleeps, [](const std::string& c) { return c.rfind("sleep ", 0) != 0; });
    EXPECT_EQ(sleeps, r.sleeps) << r.now;
  }
}

TEST_F(timing_test, LimiterSkippedWithFixedStepOrNoLimit) {
  for (int which = 0; which < 2; ++which) {
    engine_reset();
    engine_settings.fps_max = 60;
    (which ? engine_settings.fps_nolimit : engine_settings.fixed_step) = 1;
    fakes::fake_now = 100;
    limiter_last = 100;
    frame_limit();
    EXPECT_EQ(fakes::fake_now, 100u) << which;  // the timer is not even read
    EXPECT_EQ(limiter_last, 100u) << which;
  }
}
