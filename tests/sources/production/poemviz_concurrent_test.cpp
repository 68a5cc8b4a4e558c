// The poemviz source on render threads: two decks show one banner at once
// while the engine thread drifts it between frames, and every frame equals
// the same frames rendered one after the other.
#include <vector>

#include "tests/sources/production/poemviz_fixture.h"

namespace {

using namespace poemviz_test;

class PoemvizAtOnce : public PoemvizTest {};

TEST_F(PoemvizAtOnce, TwoDecksShowOneBannerAsInTurn) {
  pack_default();
  ready({0, 1});
  for (int d : {0, 1}) {
    apply(d, "banner,third");
    apply(d, "pos_z,5000");
    apply(d, "shift_x,300");
    apply(d, "rot_yadd,3000");
  }
  for (const char* l : {"line,1", "circ,1", "col_grad,1", "grad_type,2", "col2,0,128,255"}) apply(1, l);
  std::vector<float> start;
  for (const poemviz_word* w : words(2)) start.insert(start.end(), {w->x, w->y, w->z});
  auto between = [this](int f) {
    rec_clock = 1000 + 40 * f;
    step(0, 40);
    step(1, 40);
  };

  const int frames = at_once_frames(24, 6);
  std::vector<std::vector<uint32_t>> at_once[2];
  render_at_once(frames, [&](int f) {
    if (f > 0)
      for (int d : {0, 1}) at_once[d].push_back(frame_of(d));
    between(f);
  });
  for (int d : {0, 1}) at_once[d].push_back(frame_of(d));

  size_t k = 0;
  for (poemviz_word* w : words(2)) w->x = start[k++], w->y = start[k++], w->z = start[k++];
  for (int f = 0; f < frames; ++f) {
    between(f);
    for (int d : {0, 1}) {
      render(d);
      EXPECT_TRUE(frame_of(d) == at_once[d][size_t(f)]) << "deck " << d << " frame " << f;
    }
  }
  EXPECT_FALSE(black(0));
  EXPECT_FALSE(black(1));
}

}  // namespace
