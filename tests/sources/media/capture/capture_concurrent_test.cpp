// The capture source end to end: the fake device sends 25 frames a second
// from its own thread while four decks render at once, with keys and state
// lines between frames; the free stops the stream.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/sources/media/capture/capture_fixture.h"

namespace {

using capture_test::CaptureTest;

TEST_F(CaptureTest, FourDecksShowTheStreamWhileItRuns) {
  frame(1280, 720);
  device(320, 240, 16, 1, V4L2_PIX_FMT_YUYV);
  load_capture({"capture_buffer_size=8"});
  ASSERT_TRUE(loaded());
  ASSERT_EQ(capture.d.path, CAPTURE_PATH_MAP);
  for (int d = 0; d < 4; ++d) attach(d, "capture");
  std::atomic<bool> stop{false}, freed{false}, pause{false}, idle{false};
  std::atomic<int> sent{0}, after_free{0};
  std::thread camera([&] {
    for (uint8_t k = 0; !stop; ++k) {
      if (pause) {
        idle = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const bool was_freed = freed;
      const int took = push(capture_test::yuyv_frame(320, 240, uint8_t(16 + k % 200)));
      sent += took;
      if (was_freed) after_free += took;
      std::this_thread::sleep_for(std::chrono::milliseconds(was_freed ? 1 : 40));
    }
  });
  const char keys[] = {'R', 'B', 'F', 'C', 'C', 'V', 'V', '2'};
  render_at_once(at_once_frames(600, 20), [&](int f) {
    rec_clock = f / 3;
    if (f % 5 == 0) key(f % 4, keys[(f / 5) % 8]);
    if (f % 7 == 0) apply((f + 1) % 4, "frame_delay," + std::to_string(f % 11));
    if (f % 9 == 0) pointer(f % 4, f % 1280, f % 720, f % 3 - 1);
  });
  EXPECT_GT(sent.load(), 0);
  // A plain deck shows the newest frame: a white one at the centre.
  capture.frozen = 0;
  *deck(0) = capture_state{};
  pause = true;
  while (!idle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(push(capture_test::yuyv_frame(320, 240, 235)), 1);
  render(0);
  EXPECT_EQ(at(0, 640, 360) & src_test::RGB, 0xFEFEFEu);
  pause = false;

  source_call rec;
  src_capture(MSG_FREE, &rec);
  freed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  camera.join();
  EXPECT_EQ(after_free.load(), 0) << "no frame reached the source after the free";
  EXPECT_EQ(capture.ready.load(), 0);
}

}  // namespace
