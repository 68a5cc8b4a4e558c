// Decks 0 and 2 hold the quorlin source, two scenes at a time until every
// scene has played, and render at once on their own threads, as the render
// workers do, with state lines and clock steps between frames; deck 1 holds
// another source.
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
  const struct {
    const char *deck0, *deck2;
  } rounds[] = {{"scene,4", "scene,1"}, {"scene,0", "scene,2"}, {"scene,3", "scene,0"}};
  for (const auto& r : rounds) {
    apply(0, r.deck0);
    apply(2, r.deck2);
    render_at_once(at_once_frames(40, 5), [&](int f) {
      rec_clock += 40;
      for (int d : {0, 2}) step(d, 40);
      if (f % 5 == 0) apply(2, "crash");
      if (f % 7 == 0) apply(0, r.deck0);
    });
  }
  EXPECT_NE(quorlin_needles[0].v[4][0] | quorlin_needles[0].v[4][1], 0);
}

}  // namespace
