// Triangle and polygon fillers and wire triangles.
#include "gfx/raster/fill.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <vector>

#include "draw_fixture.h"
#include "gfx/raster/kernels.h"

namespace {

// A face with its own three corners.
struct tri {
  mesh_vertex va{}, vb{}, vc{};
  mesh_face face{};
  tri(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    va.sx = ax, va.sy = ay, vb.sx = bx, vb.sy = by, vc.sx = cx, vc.sy = cy;
    face.a = &va, face.b = &vb, face.c = &vc;
  }
};

class FillTest : public DrawTest {
 protected:
  // A test that picks a kernel path, or turns the 512-bit forms off, leaves
  // the fastest again however it ends.
  void TearDown() override {
    pix_kernels_reset();
    DrawTest::TearDown();
  }
  // Painted columns of a row, as (first, last), or (-1, -1) when none.
  std::pair<int32_t, int32_t> row_span(int32_t y) {
    int32_t l = -1, r = -1;
    for (int32_t x = 0; x < W(); ++x)
      if (at(x, y)) {
        if (l < 0) l = x;
        r = x;
      }
    return {l, r};
  }
  bool row_solid(int32_t y) {
    auto [l, r] = row_span(y);
    for (int32_t x = l; l >= 0 && x <= r; ++x)
      if (!at(x, y)) return false;
    return true;
  }
};

TEST_F(FillTest, OnePointTriangle) {
  tri t(7, 9, 7, 9, 7, 9);
  gfx_fill_triangle(buf(), 0, &t.face, kColour);
  EXPECT_EQ(at(7, 9), 0x123456u);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)), 1);
}

TEST_F(FillTest, VertexAcceptanceRange) {
  struct range_case {
    int32_t x, y;
    bool drawn;
  };
  const int32_t w = W(), h = H();
  for (const range_case& c : {range_case{-2 * w, 10, true}, {2 * w - 1, 10, true},
                              {10, -2 * h, true}, {10, 2 * h - 1, true},
                              {-2 * w - 1, 10, false}, {2 * w, 10, false},
                              {10, -2 * h - 1, false}, {10, 2 * h, false},
                              {INT_MIN, INT_MAX, false}, {INT_MAX, INT_MIN, false}}) {
    use_frame(64, 48);
    tri t(c.x, c.y, 20, 20, 30, 40);
    gfx_fill_triangle(buf(), 1, &t.face, kColour);
    EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)) > 0, c.drawn) << c.x << "," << c.y;
  }
}

TEST_F(FillTest, TrianglesReachingOutsideTheFrame) {
  // Wholly above: nothing.
  tri above(10, -30, 40, -5, 20, -1);
  gfx_fill_triangle(buf(), 2, &above.face, kColour);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)), 0);

  // Partly above and below, columns inside: every covered row is painted.
  tri tall(10, -20, 50, -20, 30, 70);
  gfx_fill_triangle(buf(), 2, &tall.face, kColour);
  for (int32_t y = 0; y < H(); ++y) {
    EXPECT_NE(row_span(y).first, -1) << y;
    EXPECT_TRUE(row_solid(y)) << y;
  }

  // One edge wholly left of the frame: the rows it spans are filled out to
  // column 0 where the triangle reaches into the frame, and nowhere else.
  use_frame(128, 128);
  tri left(-50, 10, -40, 100, 100, 50);
  gfx_fill_triangle(buf(), 3, &left.face, kColour);
  for (int32_t y = 0; y < H(); ++y) {
    auto [l, r] = row_span(y);
    if (y >= 24 && y <= 84) {
      EXPECT_EQ(l, 0) << y;
      EXPECT_TRUE(row_solid(y)) << y;
    }
    if (y < 20 || y > 88) {
      EXPECT_EQ(l, -1) << y;
    }
    if (l >= 0) {
      EXPECT_EQ(l, 0) << y;
    }
  }
  EXPECT_EQ(row_span(50).second, 100);

  // The same on the right border.
  use_frame(128, 128);
  tri right(177, 10, 167, 100, 27, 50);
  gfx_fill_triangle(buf(), 3, &right.face, kColour);
  for (int32_t y = 24; y <= 84; ++y) EXPECT_EQ(row_span(y).second, 127) << y;
}

// Each call leaves its slot as it found it: a triangle drawn after another
// on the same slot comes out as on a fresh slot.
TEST_F(FillTest, SlotsStartCleanForEveryCall) {
  tri big(0, 0, 63, 10, 20, 47);
  tri small(30, 30, 40, 32, 33, 40);
  gfx_fill_triangle(buf(), 4, &small.face, kColour);
  const std::vector<uint32_t> alone = frame;
  use_frame(64, 48);
  gfx_fill_triangle(buf(), 4, &big.face, kColour);
  use_frame(64, 48);
  gfx_fill_triangle(buf(), 4, &small.face, kColour);
  EXPECT_EQ(frame, alone);
}

TEST_F(FillTest, TableFillers) {
  tri t(5, 5, 30, 8, 12, 30);
  const uint32_t bg = 0x40C08020;
  auto bytes = [](uint32_t p) { return std::vector<uint8_t>{byte_of(p, 0), byte_of(p, 1), byte_of(p, 2), byte_of(p, 3)}; };
  // Blend: alpha 255 and 254 share weight 127, 1 and 0 weight 0.
  for (auto [alpha, a] : {std::pair{255, 127}, {254, 127}, {1, 0}, {0, 0}}) {
    use_frame(64, 48, bg);
    gfx_fill_triangle_blend(buf(), 5, &t.face, kColour, uint8_t(alpha));
    EXPECT_EQ(bytes(at(12, 12)),
              (std::vector<uint8_t>{uint8_t(M(127 - a, 0x20) + M(a, 0x56)),
                                    uint8_t(M(127 - a, 0x80) + M(a, 0x34)),
                                    uint8_t(M(127 - a, 0xC0) + M(a, 0x12)), 255}))
        << alpha;
    EXPECT_EQ(at(40, 40), bg);
  }
  // Multiply by white reads row 127 at each byte and clears the alpha byte.
  const uint8_t white[3] = {255, 255, 255};
  use_frame(64, 48, bg);
  gfx_fill_triangle_multiply(buf(), 6, &t.face, white);
  EXPECT_EQ(bytes(at(12, 12)), (std::vector<uint8_t>{M(127, 0x20), M(127, 0x80), M(127, 0xC0), 0}));
  // Mix with a second frame.
  std::vector<uint32_t> src(frame.size(), 0x00103050);
  use_frame(64, 48, bg);
  gfx_fill_triangle_mix(buf(), 7, &t.face, src.data(), 100);
  EXPECT_EQ(bytes(at(12, 12)),
            (std::vector<uint8_t>{uint8_t(M(50, 0x50) + M(77, 0x20)), uint8_t(M(50, 0x30) + M(77, 0x80)),
                                  uint8_t(M(50, 0x10) + M(77, 0xC0)), 255}));
}

// Triangles from a pixel to wider than the frame multiplied over a noisy
// frame, white (the last multiply row) among the colours: the scalar and AVX2
// paths give the same bytes, through scrambled rows (looked up) and through
// the arithmetic rows (worked out). Drawn band by band, on either path, a
// triangle gives the same bytes, and a band writes no row outside it: cuts
// above, inside and below the frame.
TEST_F(FillTest, MultiplySamePixelsOnBothPathsAndBandByBand) {
  for (const bool arithmetic : {false, true}) {
    SCOPED_TRACE(arithmetic ? "arithmetic rows" : "scrambled rows");
    if (arithmetic) gfx_mul_table_build(table.data());
    ASSERT_EQ(gfx_mul_table_linear(), arithmetic);
    fixture_rng rng(11);
    use_frame(96, 64);
    for (uint32_t& p : frame) p = rng.next();
    auto coord = [&rng](int32_t reach) { return int32_t(rng.next() % uint32_t(reach * 2)) - reach / 2; };
    for (int i = 0; i < 300; ++i) {
      const int32_t reach = i % 3 == 0 ? 12 : 96;
      const int32_t x = coord(96), y = coord(64);
      tri t(x, y, x + coord(reach), y + coord(reach), x + coord(reach), y + coord(reach));
      const uint8_t rgb[3] = {i % 5 ? rng.byte() : uint8_t(255), rng.byte(), i % 7 ? rng.byte() : uint8_t(0)};
      const int32_t cut1 = coord(64), cut2 = cut1 + int32_t(rng.next() % 40);
      const std::vector<uint32_t> before = frame;
      std::vector<uint32_t> expect;
      for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_AVX2}) {
        pix_path_set(path);
        frame = before;
        gfx_fill_triangle_multiply(buf(), 3, &t.face, rgb);
        if (path == PIX_PATH_SCALAR) expect = frame;
        ASSERT_EQ(frame, expect) << "triangle " << i;
        frame = before;
        gfx_fill_triangle_multiply_rows(buf(), 3, &t.face, rgb, cut1, cut2);
        for (int32_t row = 0; row < 64; ++row) {
          const std::vector<uint32_t>& want = row >= cut1 && row < cut2 ? expect : before;
          ASSERT_TRUE(std::equal(frame.begin() + row * 96, frame.begin() + (row + 1) * 96, want.begin() + row * 96))
              << "triangle " << i << " path " << int(path) << " row " << row << " band " << cut1 << ".." << cut2;
        }
        gfx_fill_triangle_multiply_rows(buf(), 3, &t.face, rgb, INT32_MIN, cut1);
        gfx_fill_triangle_multiply_rows(buf(), 3, &t.face, rgb, cut2, INT32_MAX);
        ASSERT_EQ(frame, expect) << "triangle " << i << " path " << int(path) << " in bands";
      }
    }
  }
}

TEST_F(FillTest, PolygonSpans) {
  struct poly_case {
    const char* what;
    std::vector<float> pts;
    int32_t row;
    int32_t first, last;  // painted columns of row (-1: none)
  };
  const poly_case cases[] = {
      {"span -5..0 draws nothing", {-5, 2, 0, 2, 0, 6, -5, 6}, 4, -1, -1},
      {"span -5..1 draws 0 and 1", {-5, 2, 1, 2, 1, 6, -5, 6}, 4, 0, 1},
      {"square: row 10 not crossed", {10, 10, 20, 10, 20, 20, 10, 20}, 10, -1, -1},
      {"square: row 11", {10, 10, 20, 10, 20, 20, 10, 20}, 11, 10, 20},
      {"square: row 20", {10, 10, 20, 10, 20, 20, 10, 20}, 20, 10, 20},
      {"square: row 21", {10, 10, 20, 10, 20, 20, 10, 20}, 21, -1, -1},
      {"beyond the right edge", {50, 2, 90, 2, 90, 6, 50, 6}, 4, 50, 63},
      {"huge points", {-1e30f, 5, 1e30f, 5, 1e30f, 9, -1e30f, 9}, 7, 0, 63},
  };
  for (const poly_case& c : cases) {
    SCOPED_TRACE(c.what);
    use_frame(64, 48);
    gfx_fill_polygon(buf(), kColour, c.pts.data(), int32_t(c.pts.size() / 2), 255);
    EXPECT_EQ(row_span(c.row), std::make_pair(c.first, c.last));
    EXPECT_TRUE(row_solid(c.row));
  }
  use_frame(64, 48);
  const float one[2] = {5, 5};
  gfx_fill_polygon(buf(), kColour, one, 1, 255);
  gfx_fill_polygon(buf(), kColour, one, 0, 255);
  const float nan = std::nanf("");
  const float odd[8] = {nan, 3, 40, 3, 40, nan, 10, 30};
  gfx_fill_polygon(buf(), kColour, odd, 4, 255);
  const float inf = INFINITY;
  const float wild[8] = {-inf, -inf, inf, 3, 40, inf, 10, 30};
  gfx_fill_polygon(buf(), kColour, wild, 4, 128);
}

TEST_F(FillTest, PolygonBlendAndSquare) {
  const float sq[8] = {10, 10, 20, 10, 20, 20, 10, 20};
  use_frame(64, 48, 0x00804020);
  gfx_fill_polygon(buf(), kColour, sq, 4, 100);
  EXPECT_EQ(at(15, 15), 0xFF000000u | uint32_t(uint8_t(M(77, 0x80) + M(50, 0x12))) << 16 |
                            uint32_t(uint8_t(M(77, 0x40) + M(50, 0x34))) << 8 |
                            uint8_t(M(77, 0x20) + M(50, 0x56)));
  for (int32_t y = 11; y <= 20; ++y)
    for (int32_t x = 10; x <= 20; ++x) ASSERT_EQ(at(x, y), at(15, 15)) << x << "," << y;
  EXPECT_EQ(at(15, 10), 0x00804020u);
  EXPECT_EQ(at(21, 15), 0x00804020u);
}

// A 64-point comb: every row through the teeth crosses 32 edges, twice the
// sixteen a fixed crossing list would hold.
TEST_F(FillTest, ConcavePolygonWithManyCrossings) {
  std::vector<float> pts;
  for (int k = 0; k < 16; ++k) {
    const float x = float(4 * k + 1);
    pts.insert(pts.end(), {x, 40, x, 10, x + 2, 10, x + 2, 40});
  }
  ASSERT_EQ(pts.size(), 128u);
  gfx_fill_polygon(buf(), kColour, pts.data(), 64, 255);
  for (int32_t y = 0; y < H(); ++y)
    for (int32_t x = 0; x < W(); ++x) {
      const bool tooth = y >= 11 && y <= 40 && x % 4 >= 1 && x % 4 <= 3;
      ASSERT_EQ(at(x, y), tooth ? 0x123456u : 0u) << x << "," << y;
    }
}

TEST_F(FillTest, WireTrianglesDrawABThenACThenCB) {
  tri t(0, 0, 10, 0, 0, 10);
  gfx_wire_triangle_alpha(buf(), &t.face, kColour, 90);
  const std::vector<uint32_t> wire = frame;
  use_frame(64, 48);
  gfx_line_aa2(buf(), 0, 0, 10, 0, kColour, 90);
  gfx_line_aa2(buf(), 0, 0, 0, 10, kColour, 90);
  gfx_line_aa2(buf(), 0, 10, 10, 0, kColour, 90);
  EXPECT_EQ(frame, wire);
  EXPECT_NE(at(0, 0), 0u);

  use_frame(64, 48);
  gfx_wire_triangle_dotted(buf(), &t.face, 3, kColour, 255);
  EXPECT_NE(at(3, 0), 0u);
  EXPECT_EQ(at(2, 0), 0u);
}

TEST_F(FillTest, ScanEdgeIntoCallerTables) {
  std::vector<int32_t> left(H(), 777777), right(H(), -777777);
  EXPECT_EQ(gfx_scan_edge(2, 3, 12, 8, left.data(), right.data()), 0);
  EXPECT_EQ(left[3], 2);
  EXPECT_EQ(right[8], 12);
  EXPECT_EQ(left[2], 777777);
  EXPECT_EQ(gfx_scan_edge(2, -9, 12, -3, left.data(), right.data()), 1);
}

// Triangles a few pixels across, as subdivided faces come, and their
// degenerate forms (a point, two corners on one, three on a line, one row,
// one column), around the frame's borders and past them, with sizes either
// side of the small-triangle limit and a few huge corners, over noise, also
// with a size scope narrower than the frame: every path paints the pixels the
// edge walk gives, through both entry points.
TEST_F(FillTest, SmallTrianglesPaintAlikeOnEveryPath) {
  for (const auto& [w, h, scoped] : {std::tuple{64, 48, false}, std::tuple{11, 9, false}, std::tuple{64, 48, true}}) {
    use_frame(w, h);
    const gfx_size_scope scope(scoped ? w - 5 : 0, scoped ? h - 3 : 0);
    for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << (scoped ? " scoped" : "") << " path " << int(path));
      randomise_frame(3);
      std::vector<uint32_t> expect = frame;
      fixture_rng rng(17);
      auto in = [&rng](int32_t lo, int32_t hi) { return lo + int32_t(rng.next() % uint32_t(hi - lo + 1)); };
      for (int n = 0; n < 6000; ++n) {
        const int32_t reach = std::vector<int32_t>{0, 1, 2, 3, 4, 7, 8, 12}[n % 8];
        const int32_t x = in(-4, W() + 3), y = in(-4, H() + 3);
        tri t(x + in(-reach, reach), y + in(-reach, reach), x + in(-reach, reach), y + in(-reach, reach),
              x + in(-reach, reach), y + in(-reach, reach));
        switch (n % 11) {
          case 0: t.vb = t.vc = t.va; break;                  // a point
          case 1: t.vc = t.vb; break;                         // two corners on one
          case 2:                                             // three on a line
            t.vc.sx = (t.va.sx + t.vb.sx) / 2, t.vc.sy = (t.va.sy + t.vb.sy) / 2;
            break;
          case 3: t.vb.sy = t.vc.sy = t.va.sy; break;         // one row
          case 4: t.vb.sx = t.vc.sx = t.va.sx; break;         // one column
          case 5: t.vc.sx = n % 2 ? INT_MAX / 2 : -1000000; break;
          default: break;
        }
        const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
        const int32_t xy[6] = {t.va.sx, t.va.sy, t.vb.sx, t.vb.sy, t.vc.sx, t.vc.sy};
        pix_path_set(PIX_PATH_SCALAR);
        gfx_fill_triangle_at(expect.data(), 1, xy, rgb);
        pix_path_set(path);
        if (n % 2)
          gfx_fill_triangle(buf(), 2, &t.face, rgb);
        else
          gfx_fill_triangle_at(buf(), 2, xy, rgb);
        ASSERT_EQ(frame, expect) << xy[0] << "," << xy[1] << " " << xy[2] << "," << xy[3] << " " << xy[4] << ","
                                 << xy[5];
      }
    }
  }
  pix_kernels_reset();
}

// Runs of triangles in one call, as a subdivided face hands them over:
// overlapping slivers a few pixels across, mixed with larger ones, ones past
// the borders and degenerate ones, in runs of every length around the
// groups of eight the AVX2 and AVX-512 paths set out together, their
// corners side by side in rows longer than the run. Each run paints what the
// triangles paint one at a time, later ones over earlier ones.
TEST_F(FillTest, RunsPaintAsTheirTrianglesOneByOne) {
  for (const bool wide : {false, true}) {
    pix_path_set(PIX_PATH_AVX2);
    pix_wide_set(wide);
    if (wide && !pix_kernels.wide) GTEST_SKIP() << "no AVX-512: the AVX2 form alone was checked";
    for (const auto& [w, h, scoped] : {std::tuple{64, 48, false}, std::tuple{11, 9, false}, std::tuple{64, 48, true}}) {
      use_frame(w, h);
      const gfx_size_scope scope(scoped ? w - 5 : 0, scoped ? h - 3 : 0);
      randomise_frame(5);
      std::vector<uint32_t> expect = frame;
      fixture_rng rng(29);
      auto in = [&rng](int32_t lo, int32_t hi) { return lo + int32_t(rng.next() % uint32_t(hi - lo + 1)); };
      for (const int32_t count : {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 64, 65, 131}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << (scoped ? " scoped" : "") << " run of " << count
                                        << (wide ? " AVX-512" : " AVX2"));
        std::vector<int32_t> xy(static_cast<size_t>(6 * count));
        std::vector<uint32_t> colours(static_cast<size_t>(count));
        int32_t x = in(-2, W() + 1), y = in(-2, H() + 1);
        for (int32_t i = 0; i < count; ++i) {
          // Every other run spreads its triangles over the frame, so that
          // few are painted over.
          if (count % 2) x = in(-2, W() + 1), y = in(-2, H() + 1);
          const int32_t reach = std::vector<int32_t>{1, 2, 3, 7, 8, 20}[rng.next() % 6];
          for (int32_t k = 0; k < 6; k += 2) {
            xy[6 * i + k] = x + in(-reach, reach);
            xy[6 * i + k + 1] = y + in(-reach, reach);
          }
          if (i % 5 == 4) xy[6 * i + 2] = xy[6 * i], xy[6 * i + 3] = xy[6 * i + 1];  // two corners on one
          colours[i] = rng.next() & 0xFFFFFF;
        }
        pix_path_set(PIX_PATH_SCALAR);
        for (int32_t i = 0; i < count; ++i) {
          const uint8_t rgb[3] = {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])};
          gfx_fill_triangle_at(expect.data(), 1, &xy[6 * i], rgb);
        }
        // The corners side by side, in rows longer than the run.
        const int32_t stride = count + 3;
        std::vector<int32_t> corners(static_cast<size_t>(6 * stride), INT_MIN);
        for (int32_t i = 0; i < count; ++i)
          for (int32_t k = 0; k < 6; ++k)
            corners[static_cast<size_t>(k * stride + i)] = xy[static_cast<size_t>(6 * i + k)];
        pix_path_set(PIX_PATH_AVX2);
        pix_wide_set(wide);
        gfx_fill_triangles_at(buf(), 2, corners.data(), stride, colours.data(), count);
        ASSERT_EQ(frame, expect);
      }
    }
  }
  pix_kernels_reset();
}

// Seeded triangles from under a pixel to far past the frame, each in its own
// colour, as a hash of the frame: the filler's faster forms keep every pixel.
TEST_F(FillTest, SeededTrianglesKeepTheirPixels) {
  fixture_rng rng(11);
  std::vector<uint32_t> by_position = frame;
  auto in = [&rng](int32_t lo, int32_t hi) { return lo + int32_t(rng.next() % uint32_t(hi - lo + 1)); };
  for (int i = 0; i < 3000; ++i) {
    const int32_t reach = i % 3 == 0 ? 2 : i % 3 == 1 ? 24 : 150;
    const int32_t x = in(-8, W() + 8), y = in(-8, H() + 8);
    tri t(x + in(-reach, reach), y + in(-reach, reach), x + in(-reach, reach), y + in(-reach, reach),
          x + in(-reach, reach), y + in(-reach, reach));
    const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
    gfx_fill_triangle(buf(), i % GFX_RENDER_SLOTS, &t.face, rgb);
    const int32_t xy[6] = {t.va.sx, t.va.sy, t.vb.sx, t.vb.sy, t.vc.sx, t.vc.sy};
    gfx_fill_triangle_at(by_position.data(), i % GFX_RENDER_SLOTS, xy, rgb);
  }
  EXPECT_EQ(by_position, frame);
  uint64_t h = 1469598103934665603u;
  for (uint32_t p : frame) h = (h ^ p) * 1099511628211u;
  EXPECT_EQ(h, 7642715388337258993u);
}

// Seeded polygons as the particles draw them and worse: quads turned at any
// angle from under a pixel to past the frame, on whole and fractional
// coordinates, triangles, stars and 64-point ribbons, a few with a huge or
// NaN point, opaque and blended, as a hash of the frame taken after every
// tenth one, so that frame-wide polygons hide nothing: the filler's faster
// forms keep every pixel.
TEST_F(FillTest, SeededPolygonsKeepTheirPixels) {
  // The scalar path and the AVX2 one give the same frames.
  for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_AVX2}) {
    SCOPED_TRACE(int(path));
    pix_path_set(path);
    use_frame(64, 48);
    fixture_rng rng(23);
    uint64_t h = 1469598103934665603u;
    auto unit = [&rng] { return float(rng.next() % 65536u) / 65536.0f; };
    std::vector<float> pts;
    for (int i = 0; i < 4000; ++i) {
      const int32_t count = i % 7 == 0 ? 3 : i % 11 == 0 ? 64 : i % 13 == 0 ? 7 : 4;
      const float reach = i % 4 == 0 ? 0.8f : i % 4 == 1 ? 4.0f : i % 4 == 2 ? 12.0f : i % 8 == 3 ? 30.0f : 70.0f;
      const float cx = unit() * float(W() + 20) - 10, cy = unit() * float(H() + 20) - 10;
      const float turn = unit() * 6.2831853f;
      pts.clear();
      for (int32_t k = 0; k < count; ++k) {
        // Odd corners of the 7-point stars and the ribbons' jitter make them concave.
        const float r = reach * (k % 2 && count > 4 ? 0.3f + unit() : 1.0f);
        const float t = turn + float(k) * 6.2831853f / float(count);
        float x = cx + r * std::sin(t), y = cy + r * std::cos(t);
        if (i % 5 == 0) x = std::floor(x), y = std::floor(y);
        pts.insert(pts.end(), {x, y});
      }
      if (i % 97 == 0) pts[1] = i % 2 ? 1e30f : -1e30f;
      if (i % 193 == 0) pts[2] = std::nanf("");
      const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
      const uint8_t alpha = i % 3 == 0 ? 255 : rng.byte();
      gfx_fill_polygon(buf(), rgb, pts.data(), count, alpha);
      if (i % 10 == 9)
        for (uint32_t p : frame) h = (h ^ p) * 1099511628211u;
    }
    EXPECT_EQ(h, 10292834892618469030u);
  }
}

// Quads and triangles taller than a band of rows, crossing the frame's edges
// and each other's band borders, with corners far outside and edges so
// steep or so flat that their crossings leave the i32 range: the scalar and
// AVX2 paths paint the same frame.
TEST_F(FillTest, TallPolygonsSamePixelsOnBothPaths) {
  fixture_rng rng(7);
  auto coord = [&rng](float reach) { return float(int32_t(rng.next() % 4096u)) / 4096.0f * reach * 2 - reach / 2; };
  use_frame(300, 260);
  std::vector<uint32_t> expect;
  for (int i = 0; i < 400; ++i) {
    const int32_t count = i % 3 == 0 ? 3 : 4;
    float pts[8];
    for (int32_t k = 0; k < count; ++k) pts[2 * k] = coord(300), pts[2 * k + 1] = coord(260);
    if (i % 17 == 0) pts[0] = i % 2 ? 3e9f : -3e9f;    // crossings beyond the i32 range
    if (i % 23 == 0) pts[2] = pts[0] + 9e8f, pts[3] = std::floor(pts[1]) + 0.999f;  // a nearly level edge
    const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
    const uint8_t alpha = i % 4 == 0 ? 90 : 255;
    pix_path_set(PIX_PATH_SCALAR);
    expect = frame;
    gfx_fill_polygon(expect.data(), rgb, pts, count, alpha);
    pix_path_set(PIX_PATH_AVX2);
    gfx_fill_polygon(buf(), rgb, pts, count, alpha);
    ASSERT_EQ(frame, expect) << "polygon " << i;
  }
}

}  // namespace
