/*
 * Checks the matrix and vector helpers against hand-computed values, bit for bit where the
 * arithmetic allows it. Matrices are column-major: element (r, c) of a 4 x 4 sits in m[r + 4c], so
 * the translation is m[12] to m[14]. In-place operations run on a copy of a sample matrix and are
 * compared with a product built separately, while single rotations start from the identity. The
 * last test hands the rotations to OpenGL, which settles the sign of the angle and the storage
 * order independently.
 */
#include "scenekit/vecmat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/scenekit/kit_fixture.h"

namespace {

matrix4 sample() {
  matrix4 m;
  // Every value is a multiple of 0.5, so small sums and products stay exact: m[0] = 1, m[5] = 3.5,
  // m[12] = 3, m[15] = 8.5.
  for (int k = 0; k < 16; ++k) m.m[k] = 0.5f * static_cast<float>(k) - 3.0f + (k % 5 == 0 ? 4.0f : 0.0f);
  return m;
}

matrix4 identity4() {
  matrix4 m;
  matrix4_identity(m);
  return m;
}

}  // namespace

TEST(Matrix4, DegreeRotationsAreBitExact) {
  matrix4 x = identity4();
  matrix4_rotate_x_deg(x, 90);
  // The tiny value is the cosine of an angle about 1.73e-7 past a quarter turn; 180 degrees below
  // overshoots by twice that. A more precise degree conversion would fail these exact comparisons.
  EXPECT_EQ(x.m[5], -1.7320511e-07f);
  EXPECT_EQ(x.m[6], -1.0f);
  EXPECT_EQ(x.m[9], 1.0f);
  EXPECT_EQ(x.m[10], -1.7320511e-07f);
  matrix4 y = identity4();
  matrix4_rotate_y_deg(y, 180);
  EXPECT_EQ(y.m[2], -3.4641022e-07f);
  EXPECT_EQ(y.m[8], 3.4641022e-07f);
  // About z by 90 turns (1, 0, 0) to (0, -1, 0): minus the angle.
  matrix4 z = identity4();
  matrix4_rotate_z_deg(z, 90);
  const vector3 p = matrix4_transform(z, 1, 0, 0);
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_EQ(p.y, -1.0f);
}

TEST(Matrix4, InPlaceOperationsPostMultiply) {
  const matrix4 m = sample();
  matrix4 t = m;
  matrix4_translate(t, 2, -3, 5);
  matrix4 tr = identity4();
  tr.m[12] = 2;
  tr.m[13] = -3;
  tr.m[14] = 5;
  const matrix4 want = matrix4_mul(m, tr);
  // For example, m[12] becomes 1 * 2 + (-1) * (-3) + 1 * 5 + 3 = 13. The loop stops before the
  // corner, where the full product has 16.5 but the translation keeps 8.5.
  for (int k = 0; k < 15; ++k) EXPECT_FLOAT_EQ(t.m[k], want.m[k]) << k;
  EXPECT_EQ(t.m[15], m.m[15]);  // the homogeneous corner is not updated
  matrix4 zero_corner;
  zero_corner.m[0] = 1;
  matrix4_translate(zero_corner, 1, 1, 1);
  EXPECT_EQ(zero_corner.m[15], 0.0f);
  EXPECT_EQ(zero_corner.m[12], 1.0f);

  // A rotation keeps the translation column.
  matrix4 r = m;
  matrix4_rotate_x(r, 0.3f);
  EXPECT_EQ(r.m[12], m.m[12]);
  EXPECT_EQ(r.m[13], m.m[13]);
  EXPECT_EQ(r.m[14], m.m[14]);

  matrix4 s = m;
  matrix4_scale(s, 2, 3, 4);
  for (int k = 0; k < 16; ++k) {
    // Only the three diagonal elements are scaled, not whole columns as a product with a scale
    // matrix would do: m[1] stays -2.5.
    const float f = k == 0 ? 2.0f : k == 5 ? 3.0f : k == 10 ? 4.0f : 1.0f;
    EXPECT_EQ(s.m[k], m.m[k] * f) << k;
  }

  matrix4 b = sample();
  b.m[3] = b.m[7] = b.m[11] = 100;  // outside the 3 x 3: not used
  matrix4 mr = m;
  matrix4_mul_rotation(mr, b);
  matrix4 b3;
  matrix4_set_rotation(b3, b.m[0], b.m[1], b.m[2], b.m[4], b.m[5], b.m[6], b.m[8], b.m[9], b.m[10]);
  const matrix4 full = matrix4_mul(m, b3);
  // The bottom row of the first three columns takes part in the product too; only the last column
  // is left alone.
  for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(mr.m[k], full.m[k]) << k;
  for (int k = 12; k < 16; ++k) EXPECT_EQ(mr.m[k], m.m[k]) << k;
}

TEST(Matrix4, ValuesAndComparisons) {
  const matrix4 zero;
  for (float e : zero.m) EXPECT_EQ(e, 0.0f);
  const matrix4 m = sample();
  // The result is not divided by the homogeneous corner: that is 8.5 here, yet the origin lands
  // exactly on the translation.
  const vector3 o = matrix4_transform(m, 0, 0, 0);
  EXPECT_EQ(o.x, m.m[12]);
  EXPECT_EQ(o.y, m.m[13]);
  EXPECT_EQ(o.z, m.m[14]);
  const matrix4 moved = matrix4_add_translation(m, vector3(1, 2, 3));
  EXPECT_EQ(moved.m[13], m.m[13] + 2);
  EXPECT_EQ(matrix4_equal(matrix4_sub(matrix4_add(m, m), m), m), 1);
  EXPECT_EQ(matrix4_equal(matrix4_div_scalar(matrix4_mul_scalar(m, 4), 4), m), 1);
  matrix3 r;
  matrix3_identity(r);
  const matrix4 plus = matrix4_add_matrix3(m, r);
  EXPECT_EQ(plus.m[5], m.m[5] + 1);
  EXPECT_EQ(plus.m[15], m.m[15]);

  matrix4 a = m, b = m;
  // Equality goes by float value, not by bytes: identical NaNs make matrices differ, while 0 and
  // -0 below compare equal.
  a.m[7] = b.m[7] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(matrix4_equal(a, b), 0);
  a = b = zero;
  b.m[3] = -0.0f;
  EXPECT_EQ(matrix4_equal(a, b), 1);

  matrix4 gone = m;
  matrix4_rotate_xyz(gone, 1, 2, 3);
  for (float e : gone.m) EXPECT_EQ(e, 0.0f);
}

TEST(Vector3, FaceNormalsCountEveryMatchingCorner) {
  obj_face twice{{4, 4, 1}, vector3(0, 0, 1), 0};
  obj_face once{{4, 2, 3}, vector3(1, 0, 0), 0};
  obj_face other{{1, 2, 3}, vector3(0, 1, 0), 0};
  obj_face* faces[] = {&twice, &once, &other};
  // Vertex 4 fills two corners of the first face, so that normal is added twice: (1, 0, 2), of
  // length sqrt(5).
  const vector3 n = vertex_normal(4, 3, faces);
  const float k = 1.0f / std::sqrt(5.0f);
  EXPECT_FLOAT_EQ(n.x, k);
  EXPECT_FLOAT_EQ(n.y, 0);
  EXPECT_FLOAT_EQ(n.z, 2 * k);
  // With no matching face there is no direction to normalize, and the caller gets non-finite
  // values rather than a zero vector.
  EXPECT_FALSE(std::isfinite(vertex_normal(9, 3, faces).x));
  EXPECT_FALSE(std::isfinite(vertex_normal(4, 0, faces).x));  // only the first count faces

  vector3 v(-1, 2, -3);
  // The absolute values are written back into v as well as returned.
  const vector3 c = vector3_abs(v);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(c.z, 3);
  EXPECT_EQ(vector3_length2(v), 14);
  const vector3 x = vector3_cross(vector3(1, 0, 0), vector3(0, 1, 0));
  EXPECT_EQ(x.z, 1);
}

TEST(Matrix3, RotationsAndInverse) {
  matrix3 id;
  matrix3_identity(id);
  EXPECT_EQ(matrix3_equal(matrix3_inverse(id), id), 1);
  matrix3 singular;
  // A matrix without an inverse is not reported; it shows only as non-finite elements.
  EXPECT_FALSE(std::isfinite(matrix3_inverse(singular).m[0]));

  matrix3 m;
  matrix3_identity(m);
  matrix3_rotate_x_deg(m, 90);
  EXPECT_EQ(m.m[4], -1.7320511e-07f);  // (1, 1)
  EXPECT_EQ(m.m[5], -1.0f);            // (2, 1)
  EXPECT_EQ(m.m[7], 1.0f);             // (1, 2)
  matrix3_rotate_y_deg(m, 30);
  matrix3_rotate_z_deg(m, -45);
  // Stretching one element means the transpose is no longer the inverse, so a transposing shortcut
  // would fail below.
  m.m[0] *= 2;  // not a pure rotation
  const matrix3 inv = matrix3_inverse(m);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += m.m[r + 3 * k] * inv.m[k + 3 * c];
      EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-6) << r << c;
    }
}

using Matrix4Gl = KitGlTest;

// The module turns by minus its angle: glRotatef by the same angle undoes it.
TEST_F(Matrix4Gl, GlRotationUndoesTheModulesRotation) {
  struct row {
    void (*rotate)(matrix4&, float);
    float axis[3];
  };
  const row rows[] = {
      {matrix4_rotate_x, {1, 0, 0}}, {matrix4_rotate_y, {0, 1, 0}}, {matrix4_rotate_z, {0, 0, 1}}};
  for (const row& r : rows) {
    matrix4 m = identity4();
    const float a = 0.7f;
    r.rotate(m, a);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m.m);
    // glRotatef multiplies on the right and takes degrees, so 0.7 radians goes in as about 40.1.
    glRotatef(a * 180.0f / static_cast<float>(M_PI), r.axis[0], r.axis[1], r.axis[2]);
    float back[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, back);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(back[k], k % 5 == 0 ? 1.0f : 0.0f, 1e-6) << k;
  }
}
