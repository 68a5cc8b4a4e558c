/*
 * Checks the precomputed tables of the sphere, box blur and vectorize kernels against the plain
 * arithmetic they stand in for. The tests build them into the shared pfx_ktab and read them back
 * there; the last one also runs the box blur on the divide tables. Teardown resets the tables
 * before the allocator, then lets the fixture finish.
 */
#include "posteffects/kernels/tables.h"

#include <set>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/text.h"
#include "posteffects/kernels/box_table.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class Tables : public PfxKernelTest {
 protected:
  void TearDown() override {
    kernel_tables_reset();
    alloc_reset();
    PfxKernelTest::TearDown();
  }
};

TEST_F(Tables, SphereCentreRightOfCentreAndHalfGrid) {
  size(64, 48);  // below 640 x 480: the half tables still get their whole grid
  sphere_tables_init();
  const pfx_kernel_tables& t = pfx_ktab;
  ASSERT_NE(t.sphere_angle, nullptr);
  const int c = 24 * 64 + 32;
  EXPECT_EQ(t.sphere_angle[c], 0);
  EXPECT_EQ(t.sphere_dist[c], 0);
  // Angles are stored as ray * 512, the offset of that ray's row in sphere_polar. A pixel right of
  // the centre falls on ray 511, not 0.
  EXPECT_EQ(t.sphere_angle[c + 5], 511 * 512);
  EXPECT_EQ(t.sphere_dist[c + 5], 5);
  EXPECT_EQ(t.sphere_dist[0], 40);  // sqrt(32^2 + 24^2)
  EXPECT_EQ(t.sphere_angle[24 * 64 + 0], angle512(32, 24, 0, 24) * 512);
  EXPECT_EQ(t.sphere_angle_half[120 * 320 + 160], 0);
  EXPECT_EQ(t.sphere_dist_half[120 * 320 + 160], 0);
  EXPECT_EQ(t.sphere_dist_half[239 * 320 + 319], int(std::sqrt(159.0 * 159 + 119 * 119)));
  EXPECT_EQ(t.sphere_angle_half[0] % 256, 0);
  for (int a = 0; a < SPHERE_RAYS; ++a) {
    EXPECT_EQ(t.sphere_polar[a * SPHERE_RAYS], c);
    ASSERT_LT(t.sphere_ray_len[a], 45);  // the corners lie 40 away
    // -1 ends a ray that leaves the frame. A ray of the full 512 entries has no room for it: the
    // next index is already the next ray's first.
    EXPECT_EQ(t.sphere_polar[a * SPHERE_RAYS + t.sphere_ray_len[a]], -1);
  }
  // The half rays are laid out on 640 x 480 but never leave this frame.
  for (int i = 0; i < SPHERE_RAYS_HALF * SPHERE_RAYS_HALF; ++i) {
    const int v = t.sphere_polar_half[i];
    if (v >= 0) {
      ASSERT_TRUE(v % 640 < 64 && v / 640 < 48) << i;
    }
  }
  EXPECT_EQ(t.sphere_heights[3][SPHERE_HEIGHT_BYTES - 1], 0);
}

TEST_F(Tables, RaysInsideALargeFrameRunTheirFullLength) {
  size(1100, 1100);
  sphere_tables_init();
  for (int a = 0; a < SPHERE_RAYS; ++a) ASSERT_EQ(pfx_ktab.sphere_ray_len[a], 512);
  for (int a = 0; a < SPHERE_RAYS_HALF; ++a) EXPECT_LT(pfx_ktab.sphere_ray_len_half[a], 256);
  // Half-grid entries index a 640-wide frame whatever the current size, here 1100.
  EXPECT_EQ(pfx_ktab.sphere_polar_half[0], 240 * 640 + 320);
}

TEST_F(Tables, BoxDivideEntriesAndRebuild) {
  box_divide_tables_init();
  box_divide_tables_init();  // the first tables go back to the heap
  // A box holds 4 * r * r pixels, so a channel sums to at most 1020 * r * r. For r = 7 the divisor
  // is 196: 195 gives 0, 196 gives 1, and the last entry, 50175, still gives 255.
  for (int r : {1, 7, 16})
    for (int s : {0, 3, 4 * r * r - 1, 4 * r * r, 1020 * r * r, 1024 * r * r - 1})
      EXPECT_EQ(pfx_ktab.box_divide_tables[r][s], s / (4 * r * r)) << r << " " << s;
}

TEST_F(Tables, VectorizePoolAndPerDeckSets) {
  crt_srand(7);
  ASSERT_EQ(vec_init(1000, 0, 0, 63, 47), 1);
  const pfx_kernel_tables& t = pfx_ktab;
  int on_border = 0;
  for (int i = 0; i < 2048; ++i) {
    const vec_point p = t.vec_pool[i];
    ASSERT_TRUE(p.x >= 0 && p.x <= 63 && p.y >= 0 && p.y <= 47) << i;
    on_border += p.x == 0 || p.x == 63 || p.y == 0 || p.y == 47;
  }
  EXPECT_GT(on_border, 100);  // draws reach 40 past every side
  // The pool's start is repeated behind its end, so a window opening near the end reads straight
  // on: 1000 points from 2040 stop at 3039, below 3072.
  for (int i = 0; i < 1024; ++i) EXPECT_EQ(t.vec_pool[2048 + i].x, t.vec_pool[i].x);
  std::set<const void*> sets;
  for (const vec_set& s : t.vec) {
    ASSERT_NE(s.vec_points, nullptr);
    sets.insert(s.vec_points);
    EXPECT_EQ(s.vec_pool_pos, 0);
    s.vec_points[73 * 1000 + 2] = {1, 2};  // the last point fits
  }
  EXPECT_EQ(sets.size(), 4u);
  // Corners: d = 64 - -1 = 65, xm = 31.5, ym = 23.5.
  EXPECT_FLOAT_EQ(t.vec_corners[0].x, 31.5f - 130);
  EXPECT_FLOAT_EQ(t.vec_corners[1].y, 23.5f + 65);
  EXPECT_FLOAT_EQ(t.vec_corners[2].y, 23.5f - 65);
  // The same seed gives the same pool.
  const vec_point first = t.vec_pool[0];
  // The 1000-point sets are still held here: vec_init may be called again without vec_free.
  crt_srand(7);
  vec_init(10, 0, 0, 63, 47);
  EXPECT_EQ(t.vec_pool[0].x, first.x);
  EXPECT_EQ(t.vec_max, 10);
  vec_free();
  EXPECT_EQ(t.vec_max, 0);
  EXPECT_EQ(t.vec[2].vec_points, nullptr);
  EXPECT_EQ(vec_init(10, 5, 5, 4, 9), 0);  // an empty rectangle
}

TEST_F(Tables, BoxTableLeavesItsMarginsAndAverages) {
  box_divide_tables_init();
  for (int r : {1, 2, 17}) {
    if (r == 17)
      size(40, 40);
    else
      size(16, 12);  // fresh swap frames
    auto f = random_frame();
    uint32_t* fp = f.data();
    gfx_frame = fp;
    box_blur_table(0, 1, r);
    uint32_t* out = gfx_frame;
    ASSERT_NE(out, fp);
    const int w = gfx_frame_width, h = gfx_frame_height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The box runs from x - r to x + r - 1, and likewise in y, and one more row is left out at
        // the bottom. At r = 17 on 40 x 40 only columns 17 to 22 of rows 17 to 21 are written.
        const bool written = y >= r && y < h - r - 1 && x >= r && x < w - r;
        if (!written) {
          ASSERT_EQ(at(out, x, y), 0xDEADBEEFu) << r << ": " << x << "," << y;
          continue;
        }
        // Only three bytes are filled in, so a written pixel must have a fourth byte of 0.
        uint32_t want = 0;
        for (int c = 0; c < 3; ++c) {
          int s = 0;
          for (int dy = 0; dy < 2 * r; ++dy)
            for (int dx = 0; dx < 2 * r; ++dx) s += byte_of(at(fp, x - r + dx, y - r + dy), c);
          want |= uint32_t(s / (4 * r * r)) << (8 * c);
        }
        ASSERT_EQ(at(out, x, y), want) << r << ": " << x << "," << y;
      }
    *slot_frame(FRAME_ROLE_WORK, 1) = out;
    gfx_frame = nullptr;
  }
  // The frame is still 40 x 40. Radius 20 would need x >= 20 and x < 20, so no pixel qualifies and
  // the frames are not exchanged.
  auto f = random_frame();
  gfx_frame = f.data();
  box_blur_table(0, 1, 20);  // larger than the frame
  EXPECT_EQ(gfx_frame, f.data());
  gfx_frame = nullptr;
}

}  // namespace
