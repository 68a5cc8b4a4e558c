// Decks 0 and 1 hold gridconnect (loops and struts) and deck 2 izocube with
// its colours set, rendered at once on their own threads as the render
// workers do, with the clock stepping between frames: the gridconnect
// decks take turns on the shared mesh and points, izocube shares nothing.
#include "sources/3d/izocube/izocube.h"
#include "tests/sources/3d/gridconnect/gridconnect_fixture.h"

namespace {

using namespace gridconnect_test;

class GridconnectAtOnce : public GridconnectTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    reset_all();
    izocube_reset();
  }
  void TearDown() override {
    izocube_reset();
    GridconnectTest::TearDown();
  }
};

TEST_F(GridconnectAtOnce, TwoGridsAndTheCubesRenderSideBySide) {
  pack_grid(11, 11);
  open_pack();
  load({"gridconnect", "izocube"});
  attach(0, "gridconnect");
  attach(1, "gridconnect");
  attach(2, "izocube");
  apply(0, "type,1");
  apply(1, "col_pen_g,255");
  for (const char* l : {"col1,200,60,60", "col2,60,200,60", "col3,60,60,200", "col4,20,20,20"}) apply(2, l);
  rec_clock = 1000;
  render_at_once(at_once_frames(600, 40), [&](int) { rec_clock += 40; });
  for (int d = 0; d < 3; ++d) {
    size_t lit = 0;
    for (int32_t y = 0; y < 720; y += 8)
      for (int32_t x = 0; x < 1280; x += 8) lit += (at(d, x, y) & src_test::RGB) != 0;
    EXPECT_GT(lit, 0u) << d;
  }
}

}  // namespace
