// The GL scene source's picture handed from slot 0 to another slot while
// both render at once.
#include <thread>

#include "tests/sources/scenekit/glscene_fixture.h"

namespace glscene_test {
namespace {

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

}  // namespace
}  // namespace glscene_test
