// Through the registry: decks 0 to 2 hold extra3d over 2,000-face meshes
// in scenes 1, 4 and 7 and render at once on their own threads, as the
// render workers do, while the clock runs and "type" and "phase" lines
// take deck 2 through every scene and restart deck 1's peeling.
#include "tests/sources/3d/extra3d/extra3d_fixture.h"

namespace {

class Extra3dAtOnce : public extra3d_test::Extra3dTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    extra3d_reset();
    r3d_init();
  }
};

TEST_F(Extra3dAtOnce, ThreeDecksPlayTheirScenes) {
  all_meshes(extra3d_test::sphere_3ds(40, 26, 3.0f));
  open_pack();
  crt_srand(3);
  load({"extra3d", "black"});
  ASSERT_EQ(extra3d_faces(EXTRA3D_HEAD), 2000);
  rec_clock_store(1000);
  for (int d = 0; d < 3; ++d) attach(d, "extra3d");
  attach(3, "black");
  apply(0, "type,1");
  apply(1, "type,4");
  apply(2, "type,7");
  ASSERT_EQ(state<extra3d_state>(1)->type, 4);

  const int frames = at_once_frames(600, 40);
  render_at_once(frames, [&](int f) {
    rec_clock_store(rec_clock_load() + 17);
    for (int d = 0; d < 3; ++d) step(d, 17);
    if (f % 10 == 5) apply(1, "type,4");
    if (f % 10 == 9) apply(2, "type," + std::to_string(f / 10 % 8));
    if (f % 10 == 4) apply(2, "type,7");
    if (f % 7 == 3) apply(2, "phase," + std::to_string(f % 4));
  });
  EXPECT_GT(state<extra3d_state>(0)->frame_count, 0);
  render(2);
  render(1);
  EXPECT_GT(lit(frame(1)), 0);
}

}  // namespace
