// Matrices, points and curves.
#include "gfx/3d/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/picture.h"
#include "gfx/tables.h"
#include "tests/gfx/support/scratch.h"
#include "tests/support/log_capture.h"

namespace {

using mat = std::vector<float>;

mat identity() {
  mat m(16);
  mat4_identity(m.data());
  return m;
}

// A point through a matrix, row-vector form.
std::vector<float> apply(const mat& m, float x, float y, float z) {
  // Only the first three columns are used and nothing is divided by w, so the helper fits matrices
  // whose last column is 0, 0, 0, 1.
  return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
          x * m[2] + y * m[6] + z * m[10] + m[14]};
}

void expect_near(const mat& got, const mat& want, float tol = 1e-5f) {
  // The size is asserted first because the loop indexes both vectors by the length of got.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

// Turns about all three axes stand between two moves, so the result has no simple symmetry and a
// swapped factor or a transposed element changes it.
mat some_placement() {
  mat m = identity();
  mat4_translate(m.data(), 3, -4, 7);
  mat4_rotate_x(m.data(), 0.3f);
  mat4_rotate_y(m.data(), -1.1f);
  mat4_rotate_z(m.data(), 2.0f);
  mat4_translate(m.data(), -1, 0.5f, 2);
  return m;
}

TEST(Matrix, MultiplyIsBThenAAndMayWriteIntoEitherInput) {
  mat a = some_placement(), b = identity();
  mat4_rotate_z(b.data(), 0.7f);
  mat4_translate(b.data(), 5, 6, 7);
  mat out(16);
  mat4_multiply(a.data(), b.data(), out.data());
  // A point through out goes through b first, then a.
  auto via = apply(a, apply(b, 1, 2, 3)[0], apply(b, 1, 2, 3)[1], apply(b, 1, 2, 3)[2]);
  // The tolerance is wider than the default because via collects rounding from two passes through
  // a matrix, and out from one product and one pass.
  expect_near(apply(out, 1, 2, 3), via, 1e-4f);
  // Each input is overwritten in turn, and the results must equal out exactly. A product that
  // wrote elements while still reading them would fail here.
  mat into_a = a, into_b = b;
  mat4_multiply(into_a.data(), b.data(), into_a.data());
  mat4_multiply(a.data(), into_b.data(), into_b.data());
  EXPECT_EQ(into_a, out);
  EXPECT_EQ(into_b, out);
}

TEST(Matrix, BuildersPremultiply) {
  mat r = identity();
  mat4_rotate_z(r.data(), float(M_PI / 2));
  // Row 0 is where the x axis goes, (0, 1, 0), and row 1 is where the y axis goes, (-1, 0, 0).
  expect_near(r, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  expect_near(apply(r, 1, 0, 0), {0, 1, 0});

  mat t = identity();
  mat4_translate(t.data(), 1, 2, 3);
  expect_near({t.begin() + 12, t.end()}, {1, 2, 3, 1});

  // On a rotated matrix the move is in the rotated axes.
  mat rt = identity();
  mat4_rotate_x(rt.data(), 0.5f);
  // The copy is needed because the move rewrites row 3, which the expected value also adds in: 1 *
  // row 0 + 2 * row 1 + 3 * row 2 + old row 3.
  const mat before = rt;
  mat4_translate(rt.data(), 1, 2, 3);
  for (int j = 0; j < 4; ++j)
    EXPECT_NEAR(rt[12 + j], before[j] + 2 * before[4 + j] + 3 * before[8 + j] + before[12 + j], 1e-6f);

  // All four elements of row 3 are doubled, w included, so (1, 2, 3, 1) becomes (2, 4, 6, 2) and
  // the other rows stay as they were.
  mat4_scale_w(t.data(), 2.0f);
  expect_near({t.begin() + 12, t.end()}, {2, 4, 6, 2});
  expect_near({t.begin(), t.begin() + 12}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});

  mat ry = identity();
  mat4_rotate_y(ry.data(), float(M_PI / 2));
  expect_near(apply(ry, 1, 0, 0), {0, 0, -1});
  mat rx = identity();
  mat4_rotate_x(rx.data(), float(M_PI / 2));
  expect_near(apply(rx, 0, 1, 0), {0, 0, 1});
}

TEST(Matrix, InverseTimesMatrixIsIdentity) {
  mat m = some_placement();
  // Odd values go into the last column before the inversion to show that the inverse does not
  // depend on them and writes its own 0 and 1 there.
  m[15] = 9.0f;  // not read
  m[3] = 4.0f;
  mat inv(16), prod(16);
  invert_matrix(m.data(), inv.data());
  EXPECT_EQ(inv[15], 1.0f);
  EXPECT_EQ(inv[3], 0.0f);
  // The two elements are put back before multiplying, since the product is compared with a full
  // identity.
  m[15] = 1.0f;
  m[3] = 0.0f;
  mat4_multiply(m.data(), inv.data(), prod.data());
  expect_near(prod, identity());
}

TEST(Matrix, SingularInverseLogsAndGivesIdentity) {
  log_reset();
  log_capture cap;
  // The output starts filled with 5, so finding an identity afterwards proves that it was written
  // and not just left alone.
  mat m(16, 0.0f), inv(16, 5.0f);
  invert_matrix(m.data(), inv.data());
  EXPECT_TRUE(cap.has("invert_matrix: det = 0 !"));
  EXPECT_EQ(inv, identity());
}

TEST(Matrix, PlaneCarriedByMatrix) {
  mat m = identity();
  mat4_rotate_z(m.data(), float(M_PI / 2));
  mat4_translate(m.data(), 0, 0, 0);
  // Row 3 is set directly, so the move is along the fixed axes; mat4_translate would move along
  // the rotated ones.
  m[12] = 10;
  m[13] = 20;
  m[14] = 30;
  // d = 0: the point is the origin, which lands on row 3.
  const float through_origin[4] = {1, 0, 0, 0};
  float out[4];
  mat4_transform_plane(through_origin, out, m.data());
  // The normal (1, 0, 0) turns to (0, 1, 0), and the carried point (10, 20, 30) gives d = -(0 * 10
  // + 1 * 20 + 0 * 30) = -20.
  expect_near({out, out + 4}, {0, 1, 0, -20});
  // x = 5 (d = -5): the point (5, 0, 0) goes to (10, 25, 30).
  const float x5[4] = {1, 0, 0, -5};
  mat4_transform_plane(x5, out, m.data());
  expect_near({out, out + 4}, {0, 1, 0, -25});
}

TEST(Points, ProjectionAndRotations) {
  // The projection puts its centre at half the frame size, here (320, 240), so the frame has to be
  // set before the first call.
  gfx_frame_width = 640;
  gfx_frame_height = 480;
  // A z of 0.0001 or less is replaced by 0.00001, which avoids a division by zero and keeps points
  // behind the eye from flipping over. For z = 2 the point (1, 1) lands at (320 + 2048, 240 -
  // 2048).
  struct row {
    float z, z_after;
  } rows[] = {{0.0f, 0.00001f}, {0.0001f, 0.00001f}, {-3.0f, 0.00001f}, {2.0f, 2.0f}};
  for (const row& r : rows) {
    float x = 1, y = 1, z = r.z;
    gfx_project_point(&x, &y, &z, 4096);
    EXPECT_EQ(z, r.z_after) << r.z;
    EXPECT_FLOAT_EQ(x, 320 + 4096 / r.z_after);
    EXPECT_FLOAT_EQ(y, 240 - 4096 / r.z_after);
  }
  float ox, oy, oz;
  // The point (2, 1) turns about (1, 1): its offset (1, 0) becomes (0, 1), giving (1, 2).
  gfx_rotate2d(&ox, &oy, 2, 1, 1, 1, float(M_PI / 2));
  EXPECT_NEAR(ox, 1, 1e-6);
  EXPECT_NEAR(oy, 2, 1e-6);
  // The sense is opposite to mat4_rotate_y, which takes (1, 0, 0) to z = -1. The z turn below
  // differs from mat4_rotate_z in the same way, giving y = -1.
  gfx_rotate3d(&ox, &oy, &oz, 1, 0, 0, 0, float(M_PI / 2), 0);
  EXPECT_NEAR(ox, 0, 1e-6);
  EXPECT_NEAR(oz, 1, 1e-6);
  gfx_rotate3d_offset(&ox, &oy, &oz, 0, 0, 0, 1, 0, 0, 0, 0, float(M_PI / 2));
  EXPECT_NEAR(ox, 0, 1e-6);
  EXPECT_NEAR(oy, -1, 1e-6);
  float nx, ny, nz;
  gfx_triangle_normal(&nx, &ny, &nz, 0, 0, 0, 2, 0, 0, 0, 3, 0);
  EXPECT_EQ(nz, 1.0f);
  // Points on one line have a zero cross product, and scaling it by its zero length gives a value
  // that is not finite, so callers must expect that for flat triangles.
  gfx_triangle_normal(&nx, &ny, &nz, 0, 0, 0, 1, 1, 1, 2, 2, 2);
  EXPECT_FALSE(std::isfinite(nx));
}

TEST(Scalars, MapRange) {
  // The wanted values fit a division by end - start + 1, cut to whole numbers: 5 * 100 / 11 = 45
  // and 9 * 100 / 11 = 81. The end value gives b itself, where the division would give 90, and a
  // value below start gives a.
  struct row {
    int32_t v, start, end, a, b, want;
  } rows[] = {
      {5, 0, 10, 0, 100, 45}, {10, 0, 10, 0, 100, 100}, {0, 0, 10, 0, 100, 0},
      {9, 0, 10, 0, 100, 81}, {-7, 0, 10, 3, 100, 3},   {5, 0, 10, 100, 0, 55},
      // The widest range still divides by a non-zero count.
      {0, INT32_MIN, INT32_MAX, 0, 0, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(gfx_map_range(r.v, r.start, r.end, r.a, r.b), r.want) << r.v << " " << r.start;
}

TEST(Scalars, BezierCurves) {
  // The curve takes its binomial factors from this table, so it is filled first, from 0! = 1 up to
  // 32!.
  for (int k = 0; k <= 32; ++k) gfx_factorial[k] = k ? gfx_factorial[k - 1] * k : 1.0;
  EXPECT_FLOAT_EQ(gfx_bezier2(0, 1, 0, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(gfx_bezier2(2, 5, 8, 1.0f), 8.0f);
  const double pts[6] = {0, 0, 5, 10, 10, 0};
  double out[10];
  // Five samples put t at 0, 0.25, 0.5, 0.75 and 1. The middle one is 0.25 * (0, 0) + 0.5 * (5,
  // 10) + 0.25 * (10, 0) = (5, 5), and the last must hit the end point exactly.
  gfx_bezier_curve(3, pts, 5, out);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[8], 10.0);
  EXPECT_EQ(out[9], 0.0);
  EXPECT_DOUBLE_EQ(out[4], 5.0);
  EXPECT_DOUBLE_EQ(out[5], 5.0);
  double one[2] = {-1, -1};
  // With one sample there is no step between samples to divide by, and the result is the first
  // control point.
  gfx_bezier_curve(3, pts, 1, one);
  EXPECT_EQ(one[0], 0.0);
  EXPECT_EQ(one[1], 0.0);
  double none[4] = {7, 7, 7, 7};
  // Without control points the samples are still written, as zeros.
  gfx_bezier_curve(0, pts, 2, none);
  EXPECT_EQ(std::vector<double>(none, none + 4), std::vector<double>(4, 0.0));
  log_reset();
  log_capture cap;
  // A curve of 34 points needs 33!, one past the last entry filled above.
  std::vector<double> many(2 * 34, 1.0), res(4);
  gfx_bezier_curve(34, many.data(), 2, res.data());
  EXPECT_TRUE(cap.has("under fac!"));
}

}  // namespace
