// Rotozoom, lumatron, picliner and picslicer on four decks rendered at once,
// with keys and state lines between frames.
#include "tests/sources/picture/line_sources.h"

namespace {

using namespace src_test;

// Gives each deck settings of its own, then renders all four together while a callback per frame
// moves the clock, steps the decks and changes their state.
class LineSourcesAtOnce : public LineSources {
 protected:
  // The frame size is set before ready(), which makes its two pictures in that size.
  void SetUp() override { start(1280, 720); }
};

TEST_F(LineSourcesAtOnce, FourDecksOnFourThreads) {
  ready();
  for (const char* l : {"blend,1", "p2,1", "anp1,3000", "zmt2,700", "zma2,90", "alfa_t,900", "alfa_a,200"})
    apply(0, l);
  for (const char* l : {"pic1,-1", "pic2,b"}) apply(1, l);
  for (const char* l : {"keep_bg,1", "ver,1", "v1,24", "v7,40"}) apply(2, l);
  for (const char* l : {"shade,1", "overlay,1", "dir_h,1", "v9,8", "keep_bg,1", "levels,200"}) apply(3, l);
  constexpr int FRAMES = at_once_frames(600, 20);
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 20;
    for (int d = 0; d < 4; ++d) step(d, 20);
    apply(0, "alfa," + std::to_string(f * 5 % 256));
    // Runs through -1, 0 and 1, ten frames each.
    apply(1, "pic1," + std::to_string(f / 10 % 3 - 1));
    apply(2, "photo," + std::to_string(f / 7 % 3));
    apply(3, "skip," + std::to_string(f / 13 % 4));
    // Frames 0, 50, 100 send 'Q'; 25, 75, 125 send 'W'.
    if (f % 25 == 0)
      for (int d = 0; d < 4; ++d) key(d, f % 50 ? 'W' : 'Q');
  });
  for (int d = 0; d < 4; ++d) EXPECT_NE(out_ptr[d], nullptr);
}

}  // namespace
