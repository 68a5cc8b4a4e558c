#include "posteffects/kernels/shape.h"

#include <cmath>

#include "core/base/crt.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

struct seen_segment {
  int kind, x1, y1, x2, y2;
};
std::vector<seen_segment> seen;
void record(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t, int32_t, const uint8_t*, int32_t) {
  seen.push_back({kind, x1, y1, x2, y2});
}

class Shape : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    size(160, 120);
    crt_srand(7);
    seen.clear();
  }
};

TEST_F(Shape, NothingToDraw) {
  auto src = frame_of(0x00336699);
  const struct {
    int count, type, dmin, dmax;
  } cases[] = {{0, 4, 8, 16}, {-3, 0, 8, 16}, {50, 4, 17, 16}, {50, 5, 8, 16}, {50, -1, 8, 16}};
  for (auto c : cases) {
    auto dst = frame_of(0);
    pfx_shape_draw(dst.data(), 0, src.data(), c.count, 75, c.type, 255, 1, c.dmin, c.dmax, 0, 360, 360, 10, 0, 0,
                   record);
    EXPECT_EQ(dst, frame_of(0)) << c.count << " " << c.type;
  }
  EXPECT_TRUE(seen.empty());
}

TEST_F(Shape, FlatSourcePolylinesOfEightPixelSegments) {
  auto src = frame_of(0x00336699), dst = frame_of(0);
  pfx_shape_draw(dst.data(), 0, src.data(), 400, 75, SHAPE_POLYLINE, 255, 0, 8, 16, 0, 360, 360, 10, 0, 0, record);
  ASSERT_GE(seen.size(), 400u);
  EXPECT_LE(seen.size(), 400u * 75);
  size_t eight = 0, joined = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    const auto& s = seen[i];
    EXPECT_EQ(s.kind, 4);
    const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
    EXPECT_LE(len, 17.5);
    eight += std::fabs(len - 8) < 1.5;
    if (i && seen[i - 1].x2 == s.x1 && seen[i - 1].y2 == s.y1) ++joined;
  }
  EXPECT_GT(eight, seen.size() * 9 / 10);  // the first direction at 8 pixels is taken but near the edges
  EXPECT_GT(joined, seen.size() / 2);      // each segment starts where the last ended
  EXPECT_NE(dst, frame_of(0));
}

TEST_F(Shape, NoSimilarNeighbourDrawsNothing) {
  // A checkerboard searched only straight down (angle 0, one step) at 7
  // pixels: that pixel always has the other colour.
  auto src = frame_of(0), dst = frame_of(0);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) at(src.data(), x, y) = ((x + y) & 1) ? 0x00FFFFFF : 0;
  pfx_shape_draw(dst.data(), 0, src.data(), 50, 5, SHAPE_POLYLINE, 255, 0, 7, 7, 0, 1, 1, 10, 0, 0, record);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(dst, frame_of(0));
  pfx_shape_draw(dst.data(), 0, src.data(), 50, 5, SHAPE_POLYLINE, 255, 0, 8, 8, 0, 1, 1, 10, 0, 0, record);
  EXPECT_FALSE(seen.empty());  // 8 down has the same colour
}

TEST_F(Shape, EndlessRetriesAndZeroAngleRandAreBounded) {
  // Noise with similar 0: the search succeeds only on equal pixels, the
  // colour tests of lines and triangles almost never pass.
  auto src = random_frame(), dst = frame_of(0);
  for (int i = 0; i < 160 * 120; i += 2) src[i] = 0x00808080;
  for (int type : {SHAPE_LINE, SHAPE_TRIANGLE})
    pfx_shape_draw(dst.data(), 0, src.data(), 200, 1, type, 255, 1, 2, 4, 0, 360, 360, 0, 0, 0, record);
  for (int type = 0; type < 5; ++type)
    pfx_shape_draw(dst.data(), 0, src.data(), 20, 5, type, 200, 0, 1, 6, 0, 0, 360, 40, 0, 50, nullptr);
}

TEST_F(Shape, ColourTestsAverageAndCount) {
  auto src = frame_of(0x00102030);
  uint8_t rgb[3] = {0x12, 0x22, 0x32};
  EXPECT_EQ(shape_segment_test(4, 75, {0, 0}, {100, 50}, rgb, src.data()), 1);
  EXPECT_EQ(rgb[0], 0x10);  // halfway twenty times from 0x12
  // Half the samples off: a segment over a split frame fails at 75 %.
  for (int y = 0; y < 120; ++y)
    for (int x = 80; x < 160; ++x) at(src.data(), x, y) = 0x00FFFFFF;
  uint8_t grey[3] = {0x10, 0x20, 0x30};
  EXPECT_EQ(shape_segment_test(4, 75, {0, 10}, {159, 10}, grey, src.data()), 0);
  EXPECT_EQ(shape_segment_test(4, 50, {0, 10}, {159, 10}, grey, src.data()), 1);
  EXPECT_EQ(shape_triangle_test(4, 90, {0, 0}, {70, 0}, {0, 100}, grey, src.data()), 1);
  EXPECT_EQ(shape_triangle_test(4, 90, {0, 0}, {159, 0}, {0, 100}, grey, src.data()), 0);
}

}  // namespace
