// Decks 0 to 2 hold the kelmlogo source, attached a second apart, and
// render at once on their own threads, as the render workers do, while the
// clock runs on; deck 3 holds another source. The decks share the particles
// under the module lock, yet each flies in by its own attach time.
#include "tests/sources/3d/kelmlogo/kelmlogo_fixture.h"

namespace {

class KelmlogoAtOnce : public kelmlogo_test::KelmlogoTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    kelmlogo_reset();
    kelmlogo_test::factorials();
  }
  std::vector<uint32_t> shown(int d) const { return {out_ptr[d], out_ptr[d] + size_t(1280) * 720}; }
};

TEST_F(KelmlogoAtOnce, ThreeDecksFlyInByTheirOwnAttach) {
  // A ring of inside pixels about the frame's middle.
  mask([](int32_t x, int32_t y) {
    const float dx = float(x - 640) / 100.0f, dy = float(y - 360) / 60.0f, d = dx * dx + dy * dy;
    return d < 1.0f && d > 0.5f;
  });
  colour();
  open_pack();
  load({"kelmlogo", "black"});
  ASSERT_GT(kelmlogo.disc_count, 50);
  for (int d = 0; d < 3; ++d) {
    rec_clock_store(1000 * (d + 1));
    attach(d, "kelmlogo");
  }
  attach(3, "black");

  // Mid-flight each deck shows its own moment of the fly-in.
  rec_clock_store(4500);
  for (int d = 0; d < 3; ++d) render(d);
  EXPECT_NE(shown(0), shown(1));
  EXPECT_NE(shown(1), shown(2));

  const int frames = at_once_frames(400, 40);
  const int32_t step = 8000 / frames + 1;
  render_at_once(frames, [&](int) { rec_clock_store(rec_clock_load() + step); });
  ASSERT_GE(rec_clock_load() - 3000, 5120);
  const std::vector<uint32_t> settled = shown(2);
  EXPECT_EQ(shown(0), settled);
  EXPECT_EQ(shown(1), settled);
  // One deck alone draws the same mosaic.
  render(0);
  EXPECT_EQ(shown(0), settled);
}

}  // namespace
