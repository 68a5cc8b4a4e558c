// Decks 0 and 2 hold the quorlin source in scenes 4 and 1 and render at
// once on their own threads, as the render workers do, with state lines and
// clock steps between frames; deck 1 holds another source.
#include "tests/sources/3d/quorlin/quorlin_fixture.h"

namespace {

class QuorlinAtOnce : public src_test::SourceTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    quorlin_reset();
  }
  void TearDown() override {
    quorlin_reset();
    SourceTest::TearDown();
  }
};

TEST_F(QuorlinAtOnce, TwoDecksShareTheField) {
  pack_tga("demos\\quorlin\\test_2.tga", 1920, 1080, false,
           [](int32_t x, int32_t y) { return uint32_t(quorlin_test::mask_byte(x, y)); });
  open_pack();
  load({"quorlin", "black"});
  attach(0, "quorlin");
  attach(1, "black");
  attach(2, "quorlin");
  apply(0, "scene,4");
  apply(2, "scene,1");
  const int frames = at_once_frames(60, 8);
  render_at_once(frames, [&](int f) {
    rec_clock += 40;
    for (int d : {0, 2}) step(d, 40);
    if (f % 5 == 0) apply(2, "crash");
    if (f % 7 == 0) apply(0, "scene,4");
  });
  EXPECT_NE(quorlin_needles[0].v[4][0] | quorlin_needles[0].v[4][1], 0);
}

}  // namespace
