// The shared frame buffers: released once each, wherever the pointer
// exchanges of modes and sources have left them.
#include <gtest/gtest.h>

#include "core/base/alloc.h"
#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"

namespace {

void expect_all_null() {
  EXPECT_EQ(gfx_frame_main(), nullptr);
  EXPECT_EQ(gfx_frame2, nullptr);
  for (uint8_t role : {FRAME_ROLE_WORK, FRAME_ROLE_KEEP, FRAME_ROLE_AUX})
    for (int slot = 0; slot < FRAME_ROLE_SLOTS; ++slot) EXPECT_EQ(*slot_frame(role, slot), nullptr);
}

// Under AddressSanitizer a buffer released twice aborts, and one left
// behind is reported at exit.
TEST(Frames, ExchangedBuffersAreReleasedOnce) {
  struct row {
    const char* what;
    void (*exchange)();
  } rows[] = {
      {"none", [] {}},
      // A mode delivering through the scratch frame: the main frame variable
      // holds the scratch buffer, the scratch variable the main buffer.
      {"main and scratch", [] { swap_ptr(&gfx_frame, slot_frame(FRAME_ROLE_WORK, 0)); }},
      {"twice", [] {
         swap_ptr(&gfx_frame, slot_frame(FRAME_ROLE_WORK, 0));
         swap_ptr(&gfx_frame, slot_frame(FRAME_ROLE_AUX, 0));
       }},
      // The logo screen's rotation of the output and slot 0's buffers.
      {"output rotation", [] {
         swap_ptr(&gfx_frame2, slot_frame(FRAME_ROLE_AUX, 0));
         swap_ptr(slot_frame(FRAME_ROLE_WORK, 0), slot_frame(FRAME_ROLE_AUX, 0));
       }},
  };
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  gfx_frame_width = 8, gfx_frame_height = 4;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(gfx_frames_alloc(), 0);
    gfx_frame = gfx_frame_main();
    r.exchange();
    gfx_frames_free();
    expect_all_null();
    EXPECT_EQ(gfx_frame, nullptr);
  }
  gfx_frame_width = w, gfx_frame_height = h;
  alloc_reset();
}

}  // namespace
