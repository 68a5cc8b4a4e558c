// The vuxel source on render threads: two decks draw the shared grid at
// once with their own pans while the engine thread edits the grid between
// frames; each frame equals a render of the same grid on one thread.
#include "tests/sources/production/vuxel_fixture.h"

namespace {

using namespace vuxel_test;

TEST_F(VuxelTest, TwoDecksRenderTheGridAtOnceWithTheirOwnPans) {
  ready({0, 1});
  st(1).pan_x = -200, st(1).pan_y = 120, st(1).scale = 6.0f;
  std::vector<uint32_t> want[2];
  vuxel_state copies[2];
  auto expect_rendered = [&](int f) {
    for (int d = 0; d < 2; ++d) EXPECT_TRUE(frame_of(d) == want[d]) << "deck " << d << ", frame " << f;
  };
  render_at_once(at_once_frames(12, 3), [&](int f) {
    if (f > 0) expect_rendered(f - 1);
    // Between frames: the editor moves the cursor (a preview cell) and
    // stamps a cell.
    vuxel_cursor_set(VUXEL_AXIS_X, 10 + f);
    vuxel_cursor_set(VUXEL_AXIS_Y, 150);
    vuxel_cursor_set(VUXEL_AXIS_Z, 2);
    vuxel_menu_edit(0);
    for (int d = 0; d < 2; ++d) {
      copies[d] = st(d);
      want[d].assign(size_t(VW) * (VH + 1), 0);
      vuxel_render(&copies[d], want[d].data());
      want[d].resize(size_t(VW) * VH);
    }
  });
  expect_rendered(-1);
  EXPECT_FALSE(frame_of(0) == frame_of(1));
}

}  // namespace
