// Perspective-correct textured triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gfx/3d/render.h"
#include "gfx/3d/texfill_simd.h"
#include "gfx/raster/kernels.h"
#include "tests/gfx/3d/mesh_fixture.h"

namespace {

using namespace mesh_fixture;
using TexFill = mesh_test;

void fill(std::vector<uint32_t>& frame, texture& tex, mesh_vertex a, mesh_vertex b, mesh_vertex c,
          uint8_t flag = 0, int32_t slot = 0) {
  mesh_face f{};
  f.a = &a;
  f.b = &b;
  f.c = &c;
  f.texture = &tex.pic;
  r3d_fill_triangle_tex(frame.data(), slot, &f, flag);
}

// Rows and columns of the frame that were written.
struct box {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
};
box lit(const std::vector<uint32_t>& frame) {
  box b;
  for (int32_t y = 0; y < gfx_frame_height; ++y)
    for (int32_t x = 0; x < gfx_frame_width; ++x)
      if (frame[size_t(y) * gfx_frame_width + x]) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

TEST_F(TexFill, EqualDepthsMapAffinely) {
  texture tex(101, 101);
  fill(frame, tex, corner(10, 10, 1, 0, 0), corner(110, 10, 1, 1, 0), corner(10, 110, 1, 0, 1));
  const std::vector<uint32_t> at_one = frame;
  std::fill(frame.begin(), frame.end(), 0u);
  fill(frame, tex, corner(10, 10, 4, 0, 0), corner(110, 10, 4, 1, 0), corner(10, 110, 4, 0, 1));
  EXPECT_EQ(frame, at_one);
  // Pixel (x, y) samples near texel (x - 10, y - 10).
  for (auto [x, y] : {std::pair{20, 20}, {60, 30}, {15, 90}}) {
    EXPECT_NEAR(texture::column_of(at(x, y)), x - 10, 1) << x << "," << y;
    EXPECT_NEAR(texture::row_of(at(x, y)), y - 10, 1) << x << "," << y;
  }
  // Perspective: a far right corner squeezes the texture toward it.
  std::fill(frame.begin(), frame.end(), 0u);
  fill(frame, tex, corner(10, 10, 1, 0, 0), corner(110, 10, 4, 1, 0), corner(10, 110, 1, 0, 1));
  EXPECT_LT(texture::column_of(at(60, 11)), 40);
}

// Each pixel's texel against the exact perspective mapping at its centre,
// for pixels well inside: within one texel (the filler truncates), down the
// whole triangle and across whole spans, also where the frame's top and
// left edges cut it.
TEST_F(TexFill, TexelsFollowThePixelCentresWithinOne) {
  texture tex(512, 512);
  const mesh_vertex tri[][3] = {
      {corner(-20, -37, 1.0f, 0.02f, 0.05f), corner(600, 40, 3.0f, 0.97f, 0.1f), corner(150, 470, 1.8f, 0.3f, 0.95f)},
      {corner(630, 5, 1.0f, 1.0f, 0.0f), corner(10, 200, 1.0f, 0.0f, 0.4f), corner(400, 479, 1.0f, 0.6f, 1.0f)},
  };
  for (const auto& t : tri) {
    std::fill(frame.begin(), frame.end(), 0u);
    fill(frame, tex, t[0], t[1], t[2]);
    const double area = double(t[1].sx - t[0].sx) * (t[2].sy - t[0].sy) - double(t[2].sx - t[0].sx) * (t[1].sy - t[0].sy);
    int checked = 0;
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < gfx_frame_width; ++x) {
        double w[3], inner = 1e30, su = 0, sv = 0, sz = 0;
        for (int i = 0; i < 3; ++i) {
          const mesh_vertex &p = t[(i + 1) % 3], &q = t[(i + 2) % 3];
          w[i] = ((q.sx - p.sx) * (y + 0.5 - p.sy) - (q.sy - p.sy) * (x + 0.5 - p.sx)) / area;
          inner = std::min(inner, w[i] * std::fabs(area) / std::hypot(q.sx - p.sx, q.sy - p.sy));
        }
        if (inner < 1.5) continue;
        for (int i = 0; i < 3; ++i) {
          su += w[i] * double(t[i].u * 511.0f) / t[i].cz;
          sv += w[i] * double(t[i].v * 511.0f) / t[i].cz;
          sz += w[i] / t[i].cz;
        }
        const uint32_t p = at(x, y);
        ASSERT_LE(std::fabs(texture::column_of(p) - su / sz), 1.0) << x << "," << y;
        ASSERT_LE(std::fabs(texture::row_of(p) - sv / sz), 1.0) << x << "," << y;
        ++checked;
      }
    EXPECT_GT(checked, 50000);
  }
}

TEST_F(TexFill, SamplesStayInsideTheTexture) {
  struct row {
    int32_t w, h;
    float u, v;
  } rows[] = {{16, 16, 1.0f, 1.0f}, {16, 16, 3.7f, 2.5f}, {8, 5000, 1.0f, 1.0f}, {1, 1, 9.0f, 9.0f}};
  for (const row& r : rows) {
    std::fill(frame.begin(), frame.end(), 0u);
    texture tex(r.w, r.h);
    fill(frame, tex, corner(0, 0, 1, 0, 0), corner(300, 0, 2, r.u, 0), corner(300, 400, 1, r.u, r.v));
    int32_t cmax = -1, rmax = -1;
    for (uint32_t p : frame)
      if (p) {
        cmax = std::max(cmax, texture::column_of(p));
        rmax = std::max(rmax, texture::row_of(p));
      }
    // u = 1 reaches the last column at most; beyond 1 the column is held there.
    if (r.u > 1.0f) {
      EXPECT_EQ(cmax, r.w - 1) << r.w << "x" << r.h;
    } else {
      EXPECT_LE(cmax, r.w - 1) << r.w << "x" << r.h;
      EXPECT_GE(cmax, r.w - 2) << r.w << "x" << r.h;
    }
    EXPECT_LE(rmax, r.h - 1) << r.w << "x" << r.h;
  }
  // A texture taller than the row table gets a table of its own height.
  EXPECT_EQ(r3d.threads[0].texture_row_room, 5000);
}

TEST_F(TexFill, RowTableRepeatsTheLastRow) {
  texture tex(4, 100);
  fill(frame, tex, corner(0, 0, 1, 0, 0), corner(1, 0, 1, 0, 0), corner(0, 1, 1, 0, 0), 1, 3);
  for (uint32_t p : frame) ASSERT_EQ(p, 0u);  // flag 1 writes nothing
  const r3d_thread& t = r3d.threads[3];
  ASSERT_EQ(t.texture_row_room, R3D_TEXTURE_ROWS);
  EXPECT_EQ(t.texture_rows[0], tex.px.data());
  EXPECT_EQ(t.texture_rows[99], tex.px.data() + 99 * 4);
  EXPECT_EQ(t.texture_rows[100], tex.px.data() + 99 * 4);
  EXPECT_EQ(t.texture_rows[4095], tex.px.data() + 99 * 4);
  // A face without texture pixels draws nothing.
  picture empty{};
  mesh_vertex a = corner(0, 0, 1, 0, 0), b = corner(50, 0, 1, 1, 0), c = corner(0, 50, 1, 0, 1);
  mesh_face f{};
  f.a = &a;
  f.b = &b;
  f.c = &c;
  r3d_fill_triangle_tex(frame.data(), 0, &f, 0);
  f.texture = &empty;
  r3d_fill_triangle_tex(frame.data(), 0, &f, 0);
  for (uint32_t p : frame) ASSERT_EQ(p, 0u);
}

TEST_F(TexFill, RowsDrawnAndCutAtTheTop) {
  texture tex(65, 65);
  // Flat top at rows 10, 10, bottom at 20: rows 10..19 are stepped, row 19
  // closing to the bottom corner's point, and row 20 is never drawn.
  fill(frame, tex, corner(10, 10, 1, 0, 0), corner(50, 10, 1, 1, 0), corner(30, 20, 1, 0, 1));
  box b = lit(frame);
  EXPECT_EQ(b.y0, 10);
  EXPECT_EQ(b.y1, 18);
  // Row 10 is drawn one row down the edges: from x 12 to 48.
  EXPECT_EQ(at(11, 10), 0u);
  EXPECT_NE(at(12, 10), 0u);
  EXPECT_NE(at(48, 10), 0u);
  EXPECT_EQ(at(49, 10), 0u);

  // Cut at the top: the rows left are the ones the uncut triangle has ten
  // rows lower (all steps are exact here).
  std::fill(frame.begin(), frame.end(), 0u);
  fill(frame, tex, corner(0, -5, 1, 0, 0), corner(64, 59, 1, 1, 1), corner(0, 59, 1, 0, 1));
  std::vector<uint32_t> moved(frame.size());
  fill(moved, tex, corner(0, 5, 1, 0, 0), corner(64, 69, 1, 1, 1), corner(0, 69, 1, 0, 1));
  for (int y = 0; y < 59; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(at(x, y), moved[size_t(y + 10) * 640 + x]) << x << "," << y;
  EXPECT_EQ(lit(frame).y1, 58);
}

TEST_F(TexFill, SpansStartingLeftOfTheFrame) {
  texture tex(32, 1);
  std::vector<uint32_t*> rows = {tex.px.data()};
  struct row {
    double left, u_end;
    int32_t first_column, pixels;
  } cases[] = {{-3.5, 15.0, 3, 12}, {-0.5, 12.0, 0, 12}};
  for (const row& c : cases) {
    std::fill(frame.begin(), frame.end(), 0u);
    r3d_tex_span(frame.data(), rows.data(), 10.5, c.left, c.u_end, 0.0, 0.0, 0.0, 1.0, 1.0, 640, 0, 32, 1);
    EXPECT_EQ(texture::column_of(at(0, 1)), c.first_column) << c.left;
    EXPECT_EQ(lit(frame).x1, c.pixels - 1) << c.left;
    EXPECT_EQ(lit(frame).y0, 1);
    EXPECT_EQ(lit(frame).y1, 1);
  }
  std::fill(frame.begin(), frame.end(), 0u);
  r3d_tex_span(frame.data(), rows.data(), -3.5, 10.5, 0, 15, 0, 0, 1, 1, 0, 1, 32, 1);
  r3d_tex_span(frame.data(), rows.data(), 5.0, 5.0, 0, 15, 0, 0, 1, 1, 0, 0, 32, 1);
  r3d_tex_span(frame.data(), rows.data(), 640.0, 700.0, 0, 15, 0, 0, 1, 1, 0, 0, 32, 1);
  for (uint32_t p : frame) ASSERT_EQ(p, 0u);
}

// Spans at depth 1 skip the divisions; with every interpolant doubled the
// dividing form must land on the very same texels (doubling is exact), on
// every path: spans of any length and any start, coordinates beyond the
// texture on both sides, infinite and undefined ones.
TEST_F(TexFill, DepthOneSpansMatchTheDividingForm) {
  texture tex(64, 48);
  std::vector<uint32_t*> rows;
  for (int y = 0; y < 48; ++y) rows.push_back(tex.px.data() + y * 64);
  const double inf = HUGE_VAL, nan = std::nan("");
  auto spans = [&](std::vector<uint32_t>& out, double k) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> x(-40.0, 700.0), t(-10.0, 80.0);
    for (int i = 0; i < 300; ++i) {
      double x1 = x(rng), x2 = x(rng), u1 = t(rng), u2 = t(rng), v1 = t(rng), v2 = t(rng);
      if (i % 3 == 0) x2 = x1 + 1 + i % 11;  // short spans: every remainder of a round of pixels
      if (i % 50 == 7) u1 = inf, v2 = -inf;
      if (i % 50 == 9) v1 = nan;
      r3d_tex_span(out.data(), rows.data(), x1, x2, k * u1, k * u2, k * v1, k * v2, k, k, 640 * (i % 8), 0, 64, 48);
    }
  };
  pix_path_set(PIX_PATH_SSE2);
  std::vector<uint32_t> twice(frame.size());
  spans(twice, 2.0);
  for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
    pix_path_set(path);
    std::fill(frame.begin(), frame.end(), 0u);
    spans(frame, 1.0);
    ASSERT_EQ(frame, twice) << "path " << int(path);
  }
  pix_kernels_reset();
  EXPECT_NE(lit(frame).x1, -1);
}

// Perspective spans divide both texture coordinates of a pixel at once;
// each must land where dividing it alone lands, also where the depth runs
// through 0 (infinite and undefined quotients hold to the window's ends).
TEST_F(TexFill, PerspectiveSpansMatchTheLoneDivisions) {
  texture tex(64, 48);
  std::vector<uint32_t*> rows;
  for (int y = 0; y < 48; ++y) rows.push_back(tex.px.data() + y * 64);
  auto held = [](double q, int32_t hi) { return !(q >= 0.0) ? 0 : (q >= double(hi) ? hi : int32_t(q)); };
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
    pix_path_set(path);
    std::fill(frame.begin(), frame.end(), 0u);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> x(0.0, 600.0), len(1.0, 300.0), t(-20.0, 90.0), w(-0.5, 2.0);
    std::vector<uint32_t> want(frame.size());
    for (int i = 0; i < 400; ++i) {
      double x1 = x(rng), x2 = x1 + len(rng), u1 = t(rng), u2 = t(rng), v1 = t(rng), v2 = t(rng);
      double w1 = i % 5 ? w(rng) : 0.0, w2 = i % 7 ? w(rng) : -w1;
      if (i % 4 == 3) {
        // A still depth and steps of a tenth, which no sum of doubles hits
        // exactly: a texel's edge falls where the order of the additions
        // decides the last bit.
        x1 = 0.0, x2 = 299.0, u1 = 0.0, u2 = 30.0, v1 = 0.0, v2 = 3.0 * (i % 7), w1 = w2 = 0.5 + (i % 3);
      }
      const int32_t row = 640 * (i % 8);
      r3d_tex_span(frame.data(), rows.data(), x1, x2, u1, u2, v1, v2, w1, w2, row, 0, 64, 48);
      const double n = (1.0 - x1) + x2;
      const int32_t stop = int32_t(std::min(std::trunc(x1) + std::trunc(n), 640.0));
      double u = u1, v = v1, z = w1;
      const double du = (u2 - u1) / n, dv = (v2 - v1) / n, dz = (w2 - w1) / n;
      for (int32_t k = int32_t(x1); k < stop; ++k) {
        want[size_t(row + k)] = rows[size_t(held(v / z, 47))][held(u / z, 63)];
        u += du;
        v += dv;
        z += dz;
      }
    }
    ASSERT_EQ(frame, want) << "path " << int(path);
  }
  pix_kernels_reset();
}

// Two spans drawn side by side give the pixels and the end values of each
// drawn alone: spans of every length from none up, one longer than the
// other, odd and even, and steps of a tenth at a depth that stays 1 (a
// step too small to move it), where the order of the additions decides a
// texel's edge.
TEST_F(TexFill, PairedSpansMatchEachSpanAlone) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  texture tex(64, 48);
  std::vector<uint32_t*> rows;
  for (int y = 0; y < 48; ++y) rows.push_back(tex.px.data() + y * 64);
  std::mt19937 rng(17);
  std::uniform_int_distribution<int32_t> start(0, 200), len(0, 300);
  std::uniform_real_distribution<double> t(-20.0, 90.0), step(-0.3, 0.3), w(-0.5, 2.0);
  auto walk = [&](int i) {
    if (i % 3 == 2) return tex_walk{0.0, 3.0 * (i % 7), 1.0, 0.1, 0.1 * (i % 5), 1e-300};
    return tex_walk{t(rng), t(rng), w(rng), step(rng), step(rng), step(rng) / 100.0};
  };
  for (int i = 0; i < 400; ++i) {
    const int32_t x0 = start(rng), x1 = start(rng);
    const int32_t stop0 = x0 + (i % 11 == 0 ? 0 : len(rng)), stop1 = x1 + (i % 13 == 0 ? 1 : len(rng));
    tex_walk pair0 = walk(i), pair1 = walk(i + 1);
    tex_walk alone0 = pair0, alone1 = pair1;
    std::vector<uint32_t> paired(1024, 0), alone(1024, 0);
    tex_span_pair_avx2(paired.data(), x0, stop0, &pair0, paired.data() + 512, x1, stop1, &pair1, rows.data(), 0, 63,
                       0, 47);
    tex_span_avx2(alone.data(), rows.data(), x0, stop0, &alone0, 0, 63, 0, 47);
    tex_span_avx2(alone.data() + 512, rows.data(), x1, stop1, &alone1, 0, 63, 0, 47);
    ASSERT_EQ(paired, alone) << "spans " << i;
    for (const auto& [p, a] : {std::pair{pair0, alone0}, std::pair{pair1, alone1}})
      ASSERT_TRUE(p.u == a.u && p.v == a.v && p.w == a.w) << "spans " << i;
  }
}

// Three corners a face: large and small triangles, ones cut by the frame's
// top, bottom and sides, flat tops and bottoms, with and without
// perspective.
std::vector<mesh_vertex> random_corners(uint32_t seed, int faces) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> sx(-200, 840), sy(-300, 780), flat(0, 3);
  std::uniform_real_distribution<float> uv(0.0f, 1.0f), z(50.0f, 400.0f);
  std::vector<mesh_vertex> corners;
  for (int i = 0; i < faces; ++i) {
    mesh_vertex v[3] = {};
    for (mesh_vertex& c : v) {
      c.sx = sx(rng);
      c.sy = sy(rng);
      c.u = uv(rng);
      c.v = uv(rng);
      c.cz = i % 3 ? z(rng) : 1.0f;
    }
    if (flat(rng) == 0) v[1].sy = v[0].sy;  // a flat top or bottom
    corners.insert(corners.end(), v, v + 3);
  }
  return corners;
}

// paint(face) for each face of the corners, from the first or from the last.
template <class F>
void each_face(std::vector<mesh_vertex>& corners, texture& tex, bool last_first, const F& paint) {
  const size_t n = corners.size() / 3;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = 3 * (last_first ? n - 1 - k : k);
    mesh_face f{};
    f.a = &corners[i];
    f.b = &corners[i + 1];
    f.c = &corners[i + 2];
    f.texture = &tex.pic;
    paint(&f);
  }
}

// A triangle drawn band by band, each band with its own slot, gives the
// pixels of the whole triangle and writes no row outside its band, on both
// vector paths, and both paths give the same pixels.
TEST_F(TexFill, BandsOfRowsPaintTheWholeTrianglesPixels) {
  texture tex(64, 48);
  std::vector<mesh_vertex> corners = random_corners(5, 300);
  auto draw = [&](std::vector<uint32_t>& into, int32_t first, int32_t end, int32_t slot) {
    each_face(corners, tex, false,
              [&](mesh_face* f) { r3d_fill_triangle_tex_rows(into.data(), slot, f, 0, first, end); });
  };
  const std::vector<std::vector<int32_t>> splits = {{0, 480}, {0, 1, 480}, {0, 240, 480}, {0, 7, 479, 480},
                                                    {-5, 100, 101, 300, 900}};
  std::vector<uint32_t> lone;  // the SSE2 path's: a division a pixel
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
    pix_path_set(path);
    std::vector<uint32_t> whole(frame.size(), 0);
    each_face(corners, tex, false, [&](mesh_face* f) { r3d_fill_triangle_tex(whole.data(), 0, f, 0); });
    // The AVX2 path draws a triangle's rows in pairs, side by side.
    if (path == PIX_PATH_SSE2) lone = whole;
    EXPECT_EQ(whole, lone) << "path " << int(path);
    for (const std::vector<int32_t>& cut : splits) {
      std::vector<uint32_t> banded(frame.size(), 0);
      for (size_t b = 0; b + 1 < cut.size(); ++b) draw(banded, cut[b], cut[b + 1], int32_t(b % 2 ? 9 : 0));
      EXPECT_EQ(banded, whole) << "path " << int(path) << ", " << cut.size() - 1 << " bands from " << cut[1];
    }
    // One band alone: its rows and nothing else.
    std::vector<uint32_t> band(frame.size(), 0), want(frame.size(), 0);
    draw(band, 100, 300, 9);
    std::copy(whole.begin() + 100 * 640, whole.begin() + 300 * 640, want.begin() + 100 * 640);
    EXPECT_EQ(band, want) << "path " << int(path);
  }
  pix_kernels_reset();
}

// Faces drawn from the last to the first over their coverage bytes leave
// the pixels of drawing them in order, whole or in bands, on every path:
// heavy overdraw, so most spans are cut into free and covered runs. The
// bytes are set to the mark over each triangle, and no byte or pixel outside
// the band or in a row it is told to skip.
TEST_F(TexFill, FacesDrawnLastFirstOverTheirCoverageKeepThePixelsOfDrawingInOrder) {
  texture tex(64, 48);
  std::vector<mesh_vertex> corners = random_corners(11, 400);
  const size_t n = frame.size();
  const std::vector<std::vector<int32_t>> splits = {{0, 480}, {0, 240, 480}, {-5, 1, 300, 900}};
  for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
    pix_path_set(path);
    std::vector<uint32_t> whole(n, 0);
    each_face(corners, tex, false, [&](mesh_face* f) { r3d_fill_triangle_tex(whole.data(), 0, f, 0); });
    for (const std::vector<int32_t>& cut : splits) {
      std::vector<uint32_t> covered_draw(n, 0);
      std::vector<uint8_t> covered(n, 0);
      for (size_t b = 0; b + 1 < cut.size(); ++b)
        each_face(corners, tex, true, [&](mesh_face* f) {
          r3d_fill_triangle_tex_free(covered_draw.data(), covered.data(), int32_t(b % 2 ? 9 : 0), f, cut[b],
                                     cut[b + 1]);
        });
      EXPECT_EQ(covered_draw, whole) << "path " << int(path) << ", " << cut.size() - 1 << " bands";
    }
    // No texel is 0, so the pixels the faces write in rows 100..299 are
    // those whose bytes must be set.
    std::vector<uint32_t> band(n, 0), scratch(n, 0);
    std::vector<uint8_t> covered(n, 0), want(n, 0);
    each_face(corners, tex, false, [&](mesh_face* f) { r3d_fill_triangle_tex_rows(band.data(), 0, f, 0, 100, 300); });
    for (size_t i = 0; i < n; ++i) want[i] = band[i] != 0;
    each_face(corners, tex, true,
              [&](mesh_face* f) { r3d_fill_triangle_tex_free(scratch.data(), covered.data(), 0, f, 100, 300); });
    EXPECT_EQ(covered, want) << "path " << int(path);
    EXPECT_EQ(scratch, band) << "path " << int(path);
    // Under a new mark the bytes of that drawing take nothing: the same
    // pixels again, the bytes moved to the new mark.
    std::vector<uint32_t> again(n, 0);
    each_face(corners, tex, true, [&](mesh_face* f) {
      r3d_fill_triangle_tex_free(again.data(), covered.data(), 0, f, 100, 300, nullptr, 2);
    });
    for (uint8_t& b : want) b = uint8_t(b * 2);
    EXPECT_EQ(covered, want) << "path " << int(path);
    EXPECT_EQ(again, band) << "path " << int(path);
    // Rows skipped keep their pixels and bytes; the others get the whole
    // drawing's, the skip bytes counted from a first row above the frame.
    std::vector<uint8_t> skip(size_t(485));
    for (size_t r = 0; r < skip.size(); ++r) skip[r] = r % 3 == 0 || (r > 200 && r < 260);
    std::vector<uint32_t> skipped(n, 7u);
    std::fill(covered.begin(), covered.end(), 0);
    each_face(corners, tex, true, [&](mesh_face* f) {
      r3d_fill_triangle_tex_free(skipped.data(), covered.data(), 0, f, -5, 480, skip.data());
    });
    for (int32_t y = 0; y < 480; ++y) {
      const bool left = skip[size_t(y + 5)];
      const auto row = skipped.begin() + y * 640;
      if (left) {
        ASSERT_TRUE(std::all_of(row, row + 640, [](uint32_t p) { return p == 7u; })) << "row " << y;
        ASSERT_TRUE(std::all_of(covered.begin() + y * 640, covered.begin() + (y + 1) * 640,
                                [](uint8_t b) { return b == 0; }))
            << "row " << y;
        continue;
      }
      for (int32_t x = 0; x < 640; ++x)
        ASSERT_EQ(row[x], whole[size_t(y) * 640 + x] ? whole[size_t(y) * 640 + x] : 7u) << x << "," << y;
    }
  }
  pix_kernels_reset();
}

// Rows a triangle moved sideways is found to draw the same in are its
// pixels moved, whatever the depths and wherever the edges' steps round
// apart; of triangles inside the frame at both places nearly every row is
// found so, and rows with a span cut by the frame's sides are not.
TEST_F(TexFill, RowsFoundTheSameWhenMovedHoldThePixelsMoved) {
  texture tex(256, 256);
  std::vector<mesh_vertex> corners = random_corners(23, 40);
  // The kaleidoscope's flat cells: edges of 128 columns over 110 rows.
  for (int32_t x : {0, 128, 256}) {
    const float m = x == 128 ? -1.0f : 1.0f;
    for (const auto& c : {corner(x, 0, 1, 0.4f, 0.5f), corner(x + 128, 110, 1, 0.5f, 0.43f),
                          corner(x, 220, 1, 0.4f, 0.5f), corner(x + 128, 0, 1, 0.5f + 0.1f * m, 0.5f),
                          corner(x, 110, 1, 0.45f, 0.5f), corner(x + 128, 219, 1, 0.5f, 0.5f)})
      corners.push_back(c);
  }
  const int32_t W = 640, H = 480;
  size_t inside_rows = 0, inside_same = 0;
  for (size_t i = 0; i + 2 < corners.size(); i += 3)
    for (int32_t dx : {1, 37, 384, -300}) {
      mesh_vertex moved[3] = {corners[i], corners[i + 1], corners[i + 2]};
      for (mesh_vertex& v : moved) v.sx += dx;
      std::vector<uint32_t> at[2] = {std::vector<uint32_t>(frame.size(), 0), std::vector<uint32_t>(frame.size(), 0)};
      mesh_face f{};
      f.texture = &tex.pic;
      f.a = &corners[i], f.b = &corners[i + 1], f.c = &corners[i + 2];
      r3d_fill_triangle_tex(at[0].data(), 0, &f, 0);
      std::vector<uint8_t> same(size_t(H), 1);
      r3d_triangle_moved_rows(&f, dx, 0, H, same.data());
      f.a = &moved[0], f.b = &moved[1], f.c = &moved[2];
      r3d_fill_triangle_tex(at[1].data(), 0, &f, 0);
      int32_t lo = INT32_MAX, hi = INT32_MIN;
      for (const mesh_vertex* v : {&corners[i], &corners[i + 1], &corners[i + 2]})
        lo = std::min({lo, v->sx, v->sx + dx}), hi = std::max({hi, v->sx, v->sx + dx});
      const bool inside = lo >= 2 && hi + 2 <= W;
      for (int32_t y = 0; y < H; ++y) {
        const uint32_t* row[2] = {at[0].data() + size_t(y) * W, at[1].data() + size_t(y) * W};
        const bool drawn = std::any_of(row[0], row[0] + W, [](uint32_t p) { return p != 0; }) ||
                           std::any_of(row[1], row[1] + W, [](uint32_t p) { return p != 0; });
        if (inside && drawn) ++inside_rows, inside_same += same[size_t(y)];
        if (!drawn) continue;
        // A span cut by a side of the frame at either place.
        if (row[0][0] || row[0][W - 1] || row[1][0] || row[1][W - 1]) {
          EXPECT_FALSE(row[0][0] && row[1][0] && same[size_t(y)]) << "triangle " << i / 3 << " row " << y;
          EXPECT_FALSE(row[0][W - 1] && row[1][W - 1] && same[size_t(y)]) << "triangle " << i / 3 << " row " << y;
        }
        if (!same[size_t(y)]) continue;
        std::vector<uint32_t> shifted(size_t(W), 0);
        for (int32_t x = 0; x < W; ++x)
          if (x + dx >= 0 && x + dx < W) shifted[size_t(x + dx)] = row[0][x];
        ASSERT_TRUE(std::equal(shifted.begin(), shifted.end(), row[1]))
            << "triangle " << i / 3 << " moved " << dx << " row " << y;
      }
    }
  EXPECT_GT(inside_rows, 1000u);
  EXPECT_GT(inside_same, inside_rows * 9 / 10);
}

TEST_F(TexFill, RotatedPicture) {
  texture tex(40, 30);
  gfx_picture_rotated(frame.data(), 1, 100, 100, 1.0f, 0.0f, &tex.pic);
  const box b = lit(frame);
  EXPECT_EQ(b.x0, 80);
  EXPECT_EQ(b.y0, 85);
  EXPECT_GE(b.x1, 119);  // the right edge's last pixel depends on rounding
  EXPECT_LE(b.x1, 120);
  EXPECT_EQ(b.y1, 114);
  EXPECT_EQ(texture::column_of(at(80, 100)), 0);
  // A quarter turn stands the picture on its side.
  std::fill(frame.begin(), frame.end(), 0u);
  gfx_picture_rotated(frame.data(), 1, 100, 100, 2.0f, float(M_PI / 2), &tex.pic);
  const box r = lit(frame);
  EXPECT_NEAR(r.x1 - r.x0, 60, 1);
  EXPECT_NEAR(r.y1 - r.y0, 80, 1);
}

}  // namespace
