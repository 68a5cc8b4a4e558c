// The helper of the start-up's wait over the real frame buffers, stopped
// from the engine's side at once or after it has touched every page.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/base/alloc.h"
#include "core/startup/warm.h"
#include "gfx/frames.h"
#include "gfx/picture.h"

TEST(frames_warm, StoppedAtOnceOrAfterEveryPageFramesKept) {
  gfx_frame_width = 256;
  gfx_frame_height = 1024;  // 1,049,600 bytes, 257 pages a buffer: two runs of a megabyte
  ASSERT_EQ(gfx_frames_alloc(), 0);
  gfx_frame = gfx_frame_main();
  gfx_frame2[5] = 0x12345678u;
  gfx_frames_a[12][256 * 1024] = 7;  // the spare row
  const size_t pages = size_t(GFX_FRAME_BUFFERS) * 257;

  frames_warm_start();
  frames_warm_stop();
  EXPECT_LE(frames_warm.pages.load(), pages);

  frames_warm_start();
  for (int i = 0; i < 2000 && frames_warm.pages.load() != pages; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  frames_warm_stop();
  frames_warm_stop();  // a second stop does nothing
  EXPECT_EQ(frames_warm.pages.load(), pages);
  EXPECT_EQ(gfx_frame2[5], 0x12345678u);
  EXPECT_EQ(gfx_frames_a[12][256 * 1024], 7u);

  gfx_frames_free();
  alloc_reset();
}
