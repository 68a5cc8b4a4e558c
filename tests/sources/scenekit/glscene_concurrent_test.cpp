// The GL scene source's picture handed from slot 0 to another slot while
// both render at once.
#include <barrier>
#include <thread>

#include "scenekit/glinit.h"
#include "tests/sources/scenekit/glscene_data.h"
#include "tests/sources/scenekit/glscene_fixture.h"
#include "tests/sources/scenekit/glscene_stage.h"
#include "tests/support/egl_skip.h"

namespace glscene_test {
namespace {

// The spy stamps its tick number into the top byte of each pixel, so a copy mixed from two ticks
// would show two values there. The check runs after the join and so judges the last picture slot 1
// took.
TEST_F(GlsceneTest, ReadersCopyAWholePublishedPictureWhileSlotZeroRenders) {
  spy_install();
  attach(0);
  attach(1);
  render_slot(0);
  std::vector<std::vector<uint32_t>> published;
  const int frames = at_once_frames(40, 10);
  std::thread reader([&] {
    for (int f = 0; f < frames; ++f) render_slot(1);
  });
  for (int f = 0; f < frames; ++f) render_slot(0);
  reader.join();
  // Every pixel of slot 1's picture comes from one tick.
  const uint32_t tick = out[1][0] >> 24;
  for (size_t i = 0; i < frame_pixels(); ++i) ASSERT_EQ(out[1][i] >> 24, tick) << i;
}

TEST_F(GlsceneTest, TheSceneInSlotZeroFeedsSlotOneAndTheFaderMapFrameByFrame) {
  scenekit_gl_reset();
  glscene_stage_no_cache();
  LV_EGL_OR_SKIP();
  ASSERT_TRUE(glscene_stage_open(GW, GH));
  // The files must be in the working folder before the load message, which builds the scene from
  // them.
  scene_data_write();
  testing::internal::CaptureStdout();
  const source_call loaded = call(glscene_handler, MSG_LOAD);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(loaded.error, 0);
  attach(0);
  attach(1);
  apply(0, "fx,5");

  const int frames = at_once_frames(100, 30);
  std::vector<std::vector<uint32_t>> zero(static_cast<size_t>(frames)), one(static_cast<size_t>(frames));
  std::barrier go(2), done(2);
  std::thread other([&] {
    for (int f = 0; f < frames; ++f) {
      // The first barrier starts both renders of frame f together, and the second holds both
      // threads until each has stored its picture. Slot 1 may thus copy before or after slot 0
      // publishes, but never lags by more than one frame.
      go.arrive_and_wait();
      render_slot(1);
      one[size_t(f)] = frame_of(1);
      done.arrive_and_wait();
    }
  });
  int32_t t = 5000;
  for (int f = 0; f < frames; ++f) {
    clock_at(t += 16);
    go.arrive_and_wait();
    render_slot(0);
    zero[size_t(f)] = frame_of(0);
    done.arrive_and_wait();
  }
  other.join();
  glscene_map_step();

  const std::vector<uint32_t>& last = zero.back();
  // Without this check, two black pictures would match in every frame and the comparison below
  // would prove nothing.
  EXPECT_NE(std::count(last.begin(), last.end(), last[0]), std::ptrdiff_t(last.size())) << "a uniform picture";
  const std::vector<uint32_t> black(frame_pixels(), 0);
  for (int f = 0; f < frames; ++f) {
    const bool same = one[size_t(f)] == zero[size_t(f)];
    const bool previous = one[size_t(f)] == (f ? zero[size_t(f) - 1] : black);
    EXPECT_TRUE(same || previous) << "frame " << f;
  }
  for (size_t i = 0; i < frame_pixels(); ++i)
    ASSERT_EQ(fadermaps[1].map.pixels[i], 255 - (last[i] >> 24)) << i;

  // The scene is dropped first because its GL names need the context that closing the stage takes
  // away.
  glscene_reset();
  glscene_stage_close();
  scenekit_gl_reset();
}

}  // namespace
}  // namespace glscene_test
