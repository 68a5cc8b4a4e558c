// The helper of the start-up's wait over the real frame buffers that play
// writes (not the spares, gfx_frame_work, the tool slots' buffers or the
// tool frame), the mixer's (deck, transition, blur and history frames and
// the motion fade's first kept frame), picblur's work pictures and the
// kaleidoscope's scratch of the down and up decks, slot 0's ring-blur copy,
// the logo's coverage bytes and fire and the windowed GUI host's surface,
// stopped from the engine's side at once or after it has touched every page.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "core/base/alloc.h"
#include "core/input/gui_host.h"
#include "core/startup/warm.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "mixer/finish/transitions.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/kernels/projected.h"
#include "posteffects/kernels/ring_blur.h"
#include "sources/picture/picblur.h"
#include "sources/production/sources.h"
#include "sources/production/tavrel.h"

TEST(frames_warm, StoppedAtOnceOrAfterEveryPageFramesKept) {
  gfx_frame_width = 256;
  gfx_frame_height = 1024;  // 1,049,600 bytes, 257 pages a buffer: two runs of a megabyte
  ASSERT_EQ(gfx_frames_alloc(), 0);
  gfx_frame = gfx_frame_main();
  gfx_frame2[5] = 0x12345678u;
  gfx_frames_a[12][256 * 1024] = 7;  // the spare row
  // The mixer's deck frames, those of the frame before and the tool frame.
  const int32_t bytes = 256 * 4 * 1025;
  for (uint32_t*& f : deck_frames) ASSERT_EQ(ALLOC_MEM(&f, bytes, 1), 1);
  for (uint32_t*& f : deck_frames_prev) ASSERT_EQ(ALLOC_MEM(&f, bytes, 1), 1);
  ASSERT_EQ(ALLOC_MEM(&tool_frame, bytes, 1), 1);
  deck_frames_prev[3][256 * 1024 + 255] = 9;
  // Slot 0's ring-blur copy: 272 pixels a row (an odd number of cache
  // lines), 272 pages, made ready by the start if not before.
  size_t blur_bytes = 0;
  uint32_t* blur = ring_blur_reserve(0, &blur_bytes);
  ASSERT_NE(blur, nullptr);
  ASSERT_EQ(blur_bytes, size_t(272) * 1024 * 4);
  blur[272 * 1024 - 1] = 5;
  // The logo's coverage bytes: a byte a pixel, 64 pages, kept for its
  // first frame.
  size_t covered_bytes = 0;
  uint8_t* covered = tavrel_covered_reserve(&covered_bytes);
  ASSERT_NE(covered, nullptr);
  ASSERT_EQ(covered_bytes, size_t(256) * 1024);
  covered[256 * 1024 - 1] = 19;
  // Its fire, as the load makes it: a frame, 256 pages.
  ASSERT_EQ(ALLOC_MEM(&tavrel.logo_fire, 256 * 4 * 1024, 1), 1);
  tavrel.logo_fire_room = 256 * 4 * 1024;
  tavrel.logo_fire[256 * 1024 - 1] = 21;
  // The transition copy, the blur frame and the history: a frame each, no
  // spare row (ASan sees a walk past one), 256 pages.
  const int32_t frame_bytes = 256 * 4 * 1024;
  ASSERT_EQ(ALLOC_MEM(&xf_old_frame, frame_bytes, 1), 1);
  ASSERT_EQ(ALLOC_MEM(&mixer_bufs.mblur_buffer, frame_bytes, 1), 1);
  for (uint32_t*& h : history_frames) ASSERT_EQ(ALLOC_MEM(&h, frame_bytes, 1), 1);
  history_frames[7][256 * 1024 - 1] = 11;
  // The motion fade keeps two frames: the first is warmed, the second not.
  ASSERT_EQ(ALLOC_MEM(&xf_motion_store.frames[0], frame_bytes, 1), 1);
  ASSERT_EQ(ALLOC_MEM(&xf_motion_store.frames[1], frame_bytes, 1), 1);
  xf_motion_store.frames[0][256 * 1024 - 1] = 13;
  // picblur's work pictures, taller than the frame (275 pages each): those
  // of the down and up decks are warmed, those of the other two not.
  for (picture& p : picblur.work) ASSERT_EQ(gfx_picture_alloc32(&p, 256, 1100), 1);
  picblur.work_w = 256, picblur.work_h = 1100;
  picblur.work[1].pixels[256 * 1100 * 4 - 1] = 15;
  // The kaleidoscope's scratch of the down and up decks, made ready by the
  // start: a frame of kept pixels (256 pages) and of coverage bytes (64).
  // The other slots' stay as they are.
  void* slot2[2];
  size_t slot2_bytes[2];
  ASSERT_EQ(kaleido_reserve(2, slot2, slot2_bytes), 2);
  // The windowed GUI host's surface: a frame without the spare row.
  ASSERT_EQ(gui_surface_create(), 0);
  gui_dib.bits[256 * 1024 - 1] = 17;
  // The main, shown and transition frames, the four decks' three role
  // buffers and the eight deck frames.
  const size_t pages =
      size_t(3 + 3 * 4 + 8) * 257 + 272 + 64 + size_t(5 + HISTORY_FRAMES) * 256 + 2 * 275 + 2 * (256 + 64);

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
  EXPECT_EQ(deck_frames_prev[3][256 * 1024 + 255], 9u);
  EXPECT_EQ(ring_blur.eighths[0], blur) << "the copy already had the frame's size";
  EXPECT_EQ(blur[272 * 1024 - 1], 5u);
  EXPECT_EQ(history_frames[7][256 * 1024 - 1], 11u);
  EXPECT_EQ(xf_motion_store.frames[0][256 * 1024 - 1], 13u);
  EXPECT_EQ(picblur.work[1].pixels[256 * 1100 * 4 - 1], 15);
  EXPECT_EQ(gui_dib.bits[256 * 1024 - 1], 17u);
  EXPECT_EQ(tavrel.logo_covered, covered) << "the bytes already had the frame's size";
  EXPECT_EQ(covered[256 * 1024 - 1], 19);
  EXPECT_EQ(tavrel.logo_fire[256 * 1024 - 1], 21u);
  // The decks' scratch stays made for their first tilings.
  for (int d = 0; d < 2; ++d) {
    void* kept[2];
    size_t kept_bytes[2];
    ASSERT_EQ(kaleido_reserve(d, kept, kept_bytes), 2);
    EXPECT_EQ(kept_bytes[0], size_t(256) * 1024 * 4);
    EXPECT_EQ(kept_bytes[1], size_t(256) * 1024);
  }
  kaleido_reset();
  std::free(tavrel.logo_covered);
  std::free(tavrel.logo_fire);
  tavrel = tavrel_module{};
  ring_blur_reset();
  gui_surface_free();

  for (uint32_t*& f : deck_frames) std::free(f), f = nullptr;
  for (uint32_t*& f : deck_frames_prev) std::free(f), f = nullptr;
  std::free(tool_frame);
  tool_frame = nullptr;
  for (uint32_t*& f : history_frames) std::free(f), f = nullptr;
  std::free(xf_old_frame);
  xf_old_frame = nullptr;
  std::free(mixer_bufs.mblur_buffer);
  mixer_bufs.mblur_buffer = nullptr;
  for (int i = 0; i < 2; ++i) std::free(xf_motion_store.frames[i]), xf_motion_store.frames[i] = nullptr;
  for (picture& p : picblur.work) free_loaded(&p), p = picture{};
  picblur.work_w = picblur.work_h = 0;

  gfx_frames_free();
  alloc_reset();
}
