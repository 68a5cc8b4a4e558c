// The V4L2 backend on the machine's first capture node, when it has one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "plat/capture.h"
#include "sources/media/capture/convert.h"

namespace {

// Drives the capture backend from init to close and judges it by what its frame callback tallies
// here. The tallies are atomic because the test thread polls them in a sleep loop while frames
// arrive.
std::atomic<int> v4l2_frames{0};
std::atomic<int> v4l2_bad_length{0};
std::atomic<bool> v4l2_closed{false};
std::atomic<int> v4l2_after_close{0};
// Plain, not atomic: it is written before start is given the callback and not changed after.
uint32_t v4l2_expected = 0;

void v4l2_frame(const uint8_t*, uint32_t length) {
  if (v4l2_closed) ++v4l2_after_close;
  if (int64_t(length) < int64_t(v4l2_expected)) ++v4l2_bad_length;
  ++v4l2_frames;
}

TEST(CaptureV4l2, StreamsFramesFromTheFirstNodeAndStopsAtClose) {
  const capture_backend& api = capture_v4l2;
  ASSERT_EQ(api.init(), 0);
  if (api.connect(0) != 0) {
    api.close();
    GTEST_SKIP() << "no V4L2 capture device: the V4L2 backend was not exercised";
  }
  ASSERT_EQ(api.setup(), 0);
  capture_format f{};
  ASSERT_EQ(api.get_format(&f), 0);
  EXPECT_GT(f.width, 0);
  EXPECT_GT(f.height, 0);
  ASSERT_EQ(api.set_format(), 0);
  v4l2_expected = uint32_t(capture_frame_bytes(f.code, f.bits, f.width, f.height));
  ASSERT_EQ(api.start(v4l2_frame), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (v4l2_frames < 20 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  api.close();
  // Raised only once close has returned, so frames delivered during close don't count as late; the
  // pause after it gives a straggler time to show.
  v4l2_closed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GE(v4l2_frames.load(), 20);
  EXPECT_EQ(v4l2_bad_length.load(), 0);
  EXPECT_EQ(v4l2_after_close.load(), 0);
}

}  // namespace
