/*
 * Drives the frame driver with a fake counter, a scene that records its calls and a swap hook that
 * counts. A tick reads the clock and the raw mouse record, then calls the scene, counts the frame
 * and swaps; without a scene, or with key 27 down, it stops before those last three. The clock,
 * the global driver, the run state and the mouse record are shared by the whole process, so the
 * fixture resets them around each test.
 */
#include "scenekit/framedriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/runstate.h"
#include "core/input/winmsg.h"
#include "plat/timer.h"

namespace {

struct recorded_call {
  int32_t fx;
  // One array, so that a test can compare all five arguments bit for bit.
  float values[5];
};

struct recording_scene final : scene_callback {
  std::vector<recorded_call> calls;
  void render_frame(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1, float pos_y) override {
    calls.push_back({fx, {ttime, ttimebeat, slider0, slider1, pos_y}});
  }
};

int swaps;
void count_swap() { ++swaps; }

class FrameDriverTest : public ::testing::Test {
 protected:
  // The fake counter goes on first because the reset reads the clock: 5000 counts at 1000 per
  // second give the 5.0 seconds from which the first step is measured.
  void SetUp() override {
    timer_counter_fake_on(5000, 1000);
    framedriver_reset();
    fd_clock.swap = count_swap;
    swaps = 0;
    runstate_reset();
    mouse_raw = mouse_raw_record{320, 240, 0, 0, 0, 0};
  }
  void TearDown() override {
    framedriver_reset();
    timer_counter_fake_off();
    runstate_reset();
    mouse_raw = mouse_raw_record{};
  }
  recording_scene scene;
};

}  // namespace

TEST_F(FrameDriverTest, StepIsMeasuredFromTheLastReadingOfTheTickBefore) {
  EXPECT_EQ(fd_clock.fd_seconds, 5.0);  // the reset built the global driver at count 5000
  EXPECT_EQ(fd_clock.fd_prev_time, 5.0);
  framedriver& d = framedriver_main;
  EXPECT_EQ(d.time, 0.0f);
  d.callback = &scene;
  timer_counter_fake_set(5100, 1);  // the tick's two readings: 5100, then 5101
  framedriver_tick_global(3, 0, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(d.time, 0.1f);
  EXPECT_DOUBLE_EQ(fd_clock.fd_prev_time, 5.101);
  // The millisecond between the two readings is not counted: the next step
  // starts at 5.101.
  timer_counter_fake_set(5201, 1);
  framedriver_tick_global(3, 0, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(d.time, 0.2f);
  EXPECT_EQ(d.frame_count, 2);
  EXPECT_EQ(swaps, 2);
}

TEST_F(FrameDriverTest, FrequencyIsReadOnEveryCall) {
  const double before = framedriver_time();
  // The 8000 counts added since the last call are divided by the new frequency, 8000 / 4000 = 2
  // seconds. The old one would give 8, and dividing the whole count, 13000 / 4000 = 3.25, would
  // set the clock back from 5.0.
  timer_counter_fake_on(5000 + 2 * 4000, 4000);
  EXPECT_DOUBLE_EQ(framedriver_time() - before, 2.0);
}

TEST_F(FrameDriverTest, RealCounterGivesSmallPositiveSteps) {
  timer_counter_fake_off();
  // Built after the switch to the real counter, so that its first step does not start from a fake
  // reading.
  framedriver d;
  d.callback = &scene;
  framedriver_tick(d, 0, 0, 0, 0, 0, 0);
  const float first = d.time;
  framedriver_tick(d, 0, 0, 0, 0, 0, 0);
  EXPECT_GT(first, 0.0f);
  EXPECT_GT(d.time, first);
  EXPECT_LT(d.time, 60.0f);
}

TEST_F(FrameDriverTest, PointerAndSceneArguments) {
  struct row {
    int32_t x, y;
    double u, v;
  };
  // The rows fit u = 7 * x / 400 and v = 7 * (y - 300) / 300: 200 gives 3.5 and 450 gives 3.5.
  const row rows[] = {{400, 300, 7.0, 0.0}, {0, 0, 0.0, -7.0}, {200, 450, 3.5, 3.5}};
  framedriver& d = framedriver_main;
  d.callback = &scene;
  for (const row& r : rows) {
    mouse_raw.x = r.x;
    mouse_raw.y = r.y;
    framedriver_tick_global(-7, 1.5f, -2.25f, 0.125f, 1e9f, -0.0f);
    EXPECT_EQ(d.mouse_u, r.u);
    EXPECT_EQ(d.mouse_v, r.v);
    EXPECT_EQ(d.mouse_x, float(r.x));
    EXPECT_EQ(d.mouse_y, float(r.y));
  }
  ASSERT_EQ(scene.calls.size(), 3u);
  const recorded_call& c = scene.calls[2];
  EXPECT_EQ(c.fx, -7);
  const float want[5] = {1.5f, -2.25f, 0.125f, 1e9f, -0.0f};
  // Compared as bytes because -0.0f == 0.0f would hide a lost sign.
  EXPECT_EQ(0, std::memcmp(c.values, want, sizeof want));
  EXPECT_EQ(d.frame_count, 3);
  EXPECT_EQ(swaps, 3);
}

TEST_F(FrameDriverTest, EscapeAndMissingSceneStopTheTickEarly) {
  framedriver& d = framedriver_main;
  // No scene yet: the pointer is read, nothing is counted, called or swapped.
  mouse_raw.x = 400;
  framedriver_tick_global(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(d.mouse_u, 7.0);
  EXPECT_EQ(d.frame_count, 0);
  EXPECT_EQ(swaps, 0);
  EXPECT_EQ(engine_state.load(), ENGINE_RUNNING);

  d.callback = &scene;
  d.keys[27] = 1;
  framedriver_tick_global(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
  EXPECT_EQ(d.frame_count, 0);
  EXPECT_TRUE(scene.calls.empty());
  EXPECT_EQ(swaps, 0);
  EXPECT_EQ(d.time, 0.0f);
}

TEST_F(FrameDriverTest, WindowIsTakenUntilTheFirstSceneCall) {
  framedriver& d = framedriver_main;
  int marker;
  d.window = &marker;
  framedriver_tick_global(0, 0, 0, 0, 0, 0);  // no scene yet: not counted
  EXPECT_EQ(d.window, nullptr);                // the GL output has no window
  d.callback = &scene;
  // This tick makes the first scene call; a window set after it is left in place by the next tick.
  framedriver_tick_global(0, 0, 0, 0, 0, 0);
  d.window = &marker;
  framedriver_tick_global(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(d.window, &marker);
}

TEST_F(FrameDriverTest, ConstructionClearsKeysAndCountOnly) {
  framedriver& d = framedriver_main;
  d.keys2[5] = 1;
  d.callback = &scene;
  d.time = 4.0f;
  d.frame_count = 9;
  // Construction takes a new reading, 7000 / 1000 = 7.0, as the start of the next step, while the
  // driver's own time keeps its 4.0.
  timer_counter_fake_set(7000);
  framedriver_init(d);
  EXPECT_EQ(d.keys2[5], 0);
  EXPECT_EQ(d.frame_count, 0);
  EXPECT_EQ(d.callback, &scene);
  EXPECT_EQ(d.time, 4.0f);
  EXPECT_EQ(fd_clock.fd_prev_time, 7.0);
}
