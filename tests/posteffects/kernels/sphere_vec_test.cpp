#include "posteffects/kernels/sphere_vec.h"

#include <algorithm>
#include <cmath>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/runstate.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class SphereVec : public PfxKernelTest {
 protected:
  void TearDown() override {
    kernel_tables_reset();
    alloc_reset();
    PfxKernelTest::TearDown();
  }
};

TEST_F(SphereVec, SizeOneIsAPolarResampleAndTheCentreStays) {
  size(64, 48);
  sphere_tables_init();
  const pfx_kernel_tables& t = pfx_ktab;
  for (uint8_t type : {0, 1}) {
    auto f = random_frame();
    uint32_t* p = f.data();
    uint32_t* swap = swap_of(0);
    sphere_warp(&p, 0, 1, type);
    ASSERT_EQ(p, swap);
    for (int i = 0; i < 64 * 48; ++i) {
      const int a = t.sphere_angle[i] / 512, d = t.sphere_dist[i];
      // A ray that leaves the frame before the pixel's distance finds no
      // radius: the swap frame's pixel stays.
      ASSERT_EQ(p[i], d < t.sphere_ray_len[a] ? f[t.sphere_polar[a * SPHERE_RAYS + d]] : 0xDEADBEEF) << i;
    }
    EXPECT_EQ(at(p, 32, 24), at(f.data(), 32, 24));
    *slot_frame(FRAME_ROLE_WORK, 0) = p;  // f goes out of scope
    std::fill(p, p + 64 * 49, 0xDEADBEEF);
  }
  auto f = random_frame();
  uint32_t* p = f.data();
  sphere_warp(&p, 0, 0, 0);  // size 0: nothing, not even the exchange
  EXPECT_EQ(p, f.data());
}

// Heights and the radius search as the effect states them: from r = d / 2
// up while r < rays, the first radius whose height reaches d. The full path
// writes the pixel of each grid cell, the half path the cell's 2 x 2 block.
std::vector<uint32_t> expected_warp(const std::vector<uint32_t>& f, const uint32_t* swap, int s, uint8_t type,
                                    bool half) {
  const pfx_kernel_tables& t = pfx_ktab;
  const int rays = half ? SPHERE_RAYS_HALF : SPHERE_RAYS;
  const int32_t* ray_len = half ? t.sphere_ray_len_half : t.sphere_ray_len;
  const int32_t* polar = half ? t.sphere_polar_half : t.sphere_polar;
  const int32_t* dist = half ? t.sphere_dist_half : t.sphere_dist;
  const int32_t* angle = half ? t.sphere_angle_half : t.sphere_angle;
  const int gw = half ? 320 : gfx_frame_width, gh = half ? 240 : gfx_frame_height, fw = gfx_frame_width;
  std::vector<int32_t> hs(size_t(rays) * rays, 0);
  for (int a = 0; a < rays; ++a)
    for (int r = 0; r < ray_len[a]; ++r) {
      const uint32_t p = f[polar[a * rays + r]];
      const int sum = int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255);
      const int h = (s - 1) * (type == 0 ? sum : 767 - sum) / 767;
      hs[a * rays + r] = r + (r * s / 511) * h / (s - h);
    }
  std::vector<uint32_t> want(swap, swap + fw * gfx_frame_height);
  for (int cy = 0; cy < gh; ++cy)
    for (int cx = 0; cx < gw; ++cx) {
      const int i = cy * gw + cx, a = angle[i] / rays, d = dist[i];
      for (int r = d / 2; r < rays; ++r)
        if (hs[a * rays + r] >= d) {
          const int32_t src = polar[a * rays + r];
          if (src < 0) break;
          if (!half) want[i] = f[src];
          else
            for (int k : {0, 1, fw, fw + 1}) want[size_t(2 * cy * fw + 2 * cx + k)] = f[src];
          break;
        }
    }
  return want;
}

TEST_F(SphereVec, WarpMatchesTheRadiusSearch) {
  size(97, 61);
  sphere_tables_init();
  for (uint8_t type : {0, 1})
    for (int s : {2, 100, 255}) {
      auto f = random_frame();
      const std::vector<uint32_t> want = expected_warp(f, swap_of(0), s, type, false);
      uint32_t* p = f.data();
      uint32_t* swap = swap_of(0);
      sphere_warp(&p, 0, uint8_t(s), type);
      ASSERT_EQ(std::vector<uint32_t>(p, p + 97 * 61), want) << "size " << s << " type " << int(type);
      *slot_frame(FRAME_ROLE_WORK, 0) = swap;  // f goes out of scope
    }
}

// With the half-resolution flag a 640 x 480 frame is drawn from the 320 x 240
// grid in 2 x 2 blocks; at any other size the flag leaves the full path.
TEST_F(SphereVec, HalfResolutionDrawsDoubledBlocksOnlyAt640x480) {
  struct row {
    int w, h;
    bool half;
  };
  for (const row& c : {row{640, 480, true}, row{97, 61, false}}) {
    size(c.w, c.h);
    sphere_tables_init();
    half_res_render = 1;
    auto f = random_frame();
    const std::vector<uint32_t> want = expected_warp(f, swap_of(2), 180, 1, c.half);
    uint32_t* p = f.data();
    uint32_t* swap = swap_of(2);
    sphere_warp(&p, 2, 180, 1);
    half_res_render = 0;
    ASSERT_EQ(p, swap);
    EXPECT_EQ(std::vector<uint32_t>(p, p + c.w * c.h), want) << c.w;
    if (c.half) {
      // Every block the grid found is one colour.
      int found = 0;
      for (int y = 0; y < 480; y += 2)
        for (int x = 0; x < 640; x += 2) {
          const uint32_t v = at(p, x, y);
          if (v == 0xDEADBEEF) continue;
          ++found;
          ASSERT_TRUE(at(p, x + 1, y) == v && at(p, x, y + 1) == v && at(p, x + 1, y + 1) == v) << x << "," << y;
        }
      EXPECT_GT(found, 320 * 240 / 2);
    }
    *slot_frame(FRAME_ROLE_WORK, 2) = swap;  // f goes out of scope
    kernel_tables_reset();
  }
}

TEST_F(SphereVec, LightRaisesBrightAndDarkRaisesDark) {
  size(200, 200);
  sphere_tables_init();
  auto disc = [&](uint32_t in, uint32_t out) {
    auto f = frame_of(out);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if ((x - 100) * (x - 100) + (y - 100) * (y - 100) < 40 * 40) at(f.data(), x, y) = in;
    return f;
  };
  auto count_after = [&](std::vector<uint32_t> f, uint8_t type, uint32_t v) {
    uint32_t* p = f.data();
    sphere_warp(&p, 1, 200, type);
    const auto n = std::count(p, p + 200 * 200, v);
    *slot_frame(FRAME_ROLE_WORK, 1) = p;
    return n;
  };
  const auto white_disc = disc(0x00FFFFFF, 0), black_disc = disc(0, 0x00FFFFFF);
  const auto area = std::count(white_disc.begin(), white_disc.begin() + 200 * 200, 0x00FFFFFFu);
  EXPECT_GT(count_after(white_disc, 0, 0x00FFFFFF), area * 2);  // light: the bright disc swells
  EXPECT_LT(count_after(white_disc, 1, 0x00FFFFFF), area * 5 / 4);
  EXPECT_GT(count_after(black_disc, 1, 0), area * 2);  // dark: the dark disc swells
  EXPECT_LT(count_after(black_disc, 0, 0), area * 5 / 4);
}

// Points strictly inside a triangle's circumcircle, in double precision.
int64_t delaunay_violations(const vec_point* pts, int32_t npts, const vec_triangle* tris, int32_t ntris) {
  int64_t bad = 0;
  for (int32_t j = 0; j < ntris; ++j) {
    const vec_point a = pts[tris[j].k1], b = pts[tris[j].k2], c = pts[tris[j].k3];
    const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-9) continue;
    const double a2 = double(a.x) * a.x + double(a.y) * a.y, b2 = double(b.x) * b.x + double(b.y) * b.y,
                 c2 = double(c.x) * c.x + double(c.y) * c.y;
    const double ux = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    const double uy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    const double r2 = (a.x - ux) * (a.x - ux) + (a.y - uy) * (a.y - uy);
    for (int32_t i = 0; i < npts; ++i) {
      const double e2 = (pts[i].x - ux) * (pts[i].x - ux) + (pts[i].y - uy) * (pts[i].y - uy);
      bad += e2 < r2 * (1 - 1e-4) - 1e-2;
    }
  }
  return bad;
}

TEST_F(SphereVec, EqualColoursGiveADelaunayTriangulation) {
  size(640, 480);
  crt_srand(11);
  ASSERT_EQ(vec_init(1000, 0, 0, 639, 479), 1);
  auto colours = frame_of(0x00445566);
  for (int n : {200, 1000}) {
    vec_triangle* tris = nullptr;
    vec_point* pts = nullptr;
    int32_t nt = 0, np = 0;
    vec_triangulate(2, colours.data(), 640, &tris, &nt, &pts, &np, n);
    EXPECT_EQ(np, n);
    EXPECT_GT(nt, n);  // about 2n less the hull (border points repeat and are joined once)
    EXPECT_LE(nt, 2 * n);
    for (int j = 0; j < nt; ++j) {
      EXPECT_EQ(tris[j].colour, 0x00445566u);
      ASSERT_LT(std::max({tris[j].k1, tris[j].k2, tris[j].k3}), n);
    }
    EXPECT_EQ(delaunay_violations(pts, np, tris, nt), 0) << n;
    for (int i = 1; i < n; ++i) ASSERT_LE(pts[i - 1].y, pts[i].y);
  }
}

TEST_F(SphereVec, PoolWindowAdvancesAndWraps) {
  size(640, 480);
  crt_srand(3);
  ASSERT_EQ(vec_init(1000, 0, 0, 639, 479), 1);
  vec_set& s = pfx_ktab.vec[0];
  int32_t nt, np;
  vec_triangulate(0, nullptr, 0, nullptr, &nt, nullptr, &np, 1000);
  EXPECT_EQ(s.vec_pool_pos, 125);
  EXPECT_EQ(pfx_ktab.vec[1].vec_pool_pos, 0);  // decks keep their own window
  s.vec_pool_pos = 2040;
  vec_triangulate(0, nullptr, 0, nullptr, &nt, nullptr, &np, 1000);
  EXPECT_EQ(s.vec_pool_pos, 2165);
  vec_triangulate(0, nullptr, 0, nullptr, &nt, nullptr, &np, 1000);
  EXPECT_EQ(s.vec_pool_pos, 117 + 125);
  vec_triangulate(0, nullptr, 0, nullptr, &nt, nullptr, &np, 5000);  // held to the capacity
  EXPECT_EQ(np, 1000);
}

TEST_F(SphereVec, ColourSplitRows) {
  size(64, 48);
  ASSERT_EQ(vec_init(10, 0, 0, 63, 47), 1);
  // One triangle: corners sorted by y come out as K1 = (10, 5), K2 = (50, 20), K3 = (20, 40)
  // in some winding; colours by the three thirds of the frame.
  pfx_ktab.vec_pool[0] = {10, 5};
  pfx_ktab.vec_pool[1] = {50, 20};
  pfx_ktab.vec_pool[2] = {20, 40};
  auto colours = frame_of(0);
  auto paint = [&](uint32_t top, uint32_t right, uint32_t bottom) {
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) at(colours.data(), x, y) = y < 12 ? top : (x > 40 ? right : bottom);
  };
  const struct {
    uint32_t top, right, bottom;
    int points, triangles;
  } cases[] = {{1, 1, 1, 3, 1}, {1, 1, 2, 5, 3}, {1, 2, 1, 5, 3}, {2, 1, 1, 5, 3}, {1, 2, 3, 7, 6}};
  for (auto c : cases) {
    paint(c.top, c.right, c.bottom);
    pfx_ktab.vec[0].vec_pool_pos = 0;
    vec_triangle* tris;
    vec_point* pts;
    int32_t nt, np;
    vec_triangulate(0, colours.data(), 64, &tris, &nt, &pts, &np, 3);
    ASSERT_EQ(np, c.points) << c.top << c.right << c.bottom;
    ASSERT_EQ(nt, c.triangles);
    // A piece that keeps corners of the original takes the colour of one of
    // them; the colours of the pieces count as the rows say.
    auto colour_at = [&](const vec_point& q) { return q.y < 12 ? c.top : (q.x > 40 ? c.right : c.bottom); };
    int per[4] = {};
    for (int j = 0; j < nt; ++j) {
      bool any = false, match = false;
      for (int k : {tris[j].k1, tris[j].k2, tris[j].k3})
        if (k < 3) any = true, match |= colour_at(pts[k]) == tris[j].colour;
      EXPECT_TRUE(!any || match) << j;
      ASSERT_LT(tris[j].colour, 4u);
      ++per[tris[j].colour];
    }
    if (c.points == 7) {
      EXPECT_EQ(per[1] * 100 + per[2] * 10 + per[3], 222);
    }
    if (c.points == 5) {
      EXPECT_EQ(std::max({per[1], per[2]}), 2);
    }
    // Midpoints and the centroid are the halves and thirds of the corners.
    if (c.points == 7) {
      EXPECT_FLOAT_EQ(pts[6].x, (pts[0].x + pts[1].x + pts[2].x) / 3.0f);
      EXPECT_FLOAT_EQ(pts[3].x, (pts[0].x + pts[1].x) * 0.5f);
    }
  }
}

TEST_F(SphereVec, EqualAndCollinearPointsDoNotTrap) {
  size(64, 48);
  ASSERT_EQ(vec_init(50, 0, 0, 63, 47), 1);
  auto colours = frame_of(7);
  for (int shape = 0; shape < 2; ++shape) {
    for (int i = 0; i < 50; ++i)
      pfx_ktab.vec_pool[i] = shape == 0 ? vec_point{20, 20} : vec_point{float(i % 60), float(i % 40)};
    pfx_ktab.vec[0].vec_pool_pos = 0;
    vec_triangle* tris;
    vec_point* pts;
    int32_t nt = -1, np = -1;
    vec_triangulate(0, colours.data(), 64, &tris, &nt, &pts, &np, 50);
    EXPECT_GE(nt, 0);
    EXPECT_GE(np, 50);
  }
}

}  // namespace
