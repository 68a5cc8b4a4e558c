/*
 * Checks the vector and matrix helpers, above all how a vector's state travels with its numbers: 0
 * is undefined, 1 valid and 2 normalised. Operations write into a destination passed by the caller
 * and several also return it, which lets calls nest and lets a destination double as an operand.
 * Matrices start as the identity and are indexed row by row, as 4 * row + column.
 */
#include "scenekit/tvec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The state must match exactly, while the components may differ by a few float steps. Against an
// expected 0 that leaves practically no tolerance.
void expect_vec(const tvec& v, int32_t state, float x, float y, float z) {
  EXPECT_EQ(v.state, state);
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace

TEST(Tvec, UndefinedOperandGivesValidZero) {
  using op = tvec& (*)(const tvec&, const tvec&, tvec&);
  const op ops[] = {tvec_add, tvec_sub, tvec_cross};
  const tvec undef{0, 1, 2, 3}, v{1, 4, 5, 6};
  for (op f : ops) {
    // Starts with a different state and nonzero numbers, so a function that returned without
    // writing would be noticed.
    tvec out{2, 9, 9, 9};
    expect_vec(f(undef, v, out), 1, 0, 0, 0);
    expect_vec(f(v, undef, out), 1, 0, 0, 0);
  }
  tvec out{};
  const float s = 2.0f;
  expect_vec(tvec_scale(undef, s, out), 1, 0, 0, 0);
}

TEST(Tvec, OperationsOnValidVectors) {
  const tvec a{1, 1, 2, 3}, b{2, 4, 5, 6};
  tvec out{};
  expect_vec(tvec_add(a, b, out), 1, 5, 7, 9);
  expect_vec(tvec_sub(a, b, out), 1, -3, -3, -3);
  expect_vec(tvec_cross(tvec{1, 1, 0, 0}, tvec{1, 0, 1, 0}, out), 1, 0, 0, 1);
  // The destination may be an operand.
  tvec c = a;
  expect_vec(tvec_add(c, b, c), 1, 5, 7, 9);
  tvec d = a;
  // The cross product needs all the old components: if x were stored at once as -3, y would come
  // out as 3 * 4 - (-3) * 6 = 30 instead of 6.
  expect_vec(tvec_cross(d, b, d), 1, -3, 6, -3);
}

TEST(Tvec, ScaleKeepsStateAndNormaliseHonoursIt) {
  struct row {
    tvec in;
    tvec want;
  };
  // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero or tiny vector becomes zero but is
  // still marked 2, so state 2 does not promise length 1.
  const row rows[] = {
      {{1, 3, 0, 4}, {2, 0.6f, 0, 0.8f}},
      {{1, 0, 0, 0}, {2, 0, 0, 0}},
      {{1, 1e-9f, 0, 0}, {2, 0, 0, 0}},
      {{0, 3, 0, 4}, {0, 3, 0, 4}},  // undefined stays undefined
      {{2, 3, 0, 4}, {2, 3, 0, 4}},  // already marked normalised
  };
  for (const row& r : rows) {
    tvec v = r.in;
    tvec_normalize(v);
    expect_vec(v, r.want.state, r.want.x, r.want.y, r.want.z);
  }
  tvec unit{1, 0, 0, 1};
  tvec_normalize(unit);
  const float three = 3.0f;
  tvec big{};
  tvec_scale(unit, three, big);
  expect_vec(big, 2, 0, 0, 3);
  // Scaling kept state 2, so normalising does nothing and the length stays 3.
  expect_vec(tvec_normalize(big), 2, 0, 0, 3);
}

TEST(Tmat, RotationThenApplyTurnsAboutZ) {
  tmat m;
  // Marks entries outside the upper 3x3 part, which the rotation must leave alone. Applying the
  // matrix must ignore them as well, or the 7 would be added to x.
  m.m[3] = 7;
  m.m[12] = 8;
  m.m[15] = 9;
  tmat_rotation(m, 0, 0, static_cast<float>(M_PI / 2));
  tvec out{};
  tmat_apply(m, out, tvec{0, 1, 0, 0});  // the input's state is not looked at
  EXPECT_EQ(out.state, 1);
  EXPECT_NEAR(out.x, 0, 1e-7);
  EXPECT_NEAR(out.y, 1, 1e-7);
  EXPECT_NEAR(out.z, 0, 1e-7);
  EXPECT_EQ(m.m[3], 7);
  EXPECT_EQ(m.m[12], 8);
  EXPECT_EQ(m.m[15], 9);
  EXPECT_EQ(m.m[7], 0);
  // Rx(a) Ry(b) Rz(c): z first, then y, then x. (1, 0, 0) turned a quarter
  // about z and then a quarter about x ends on +z.
  tmat_rotation(m, static_cast<float>(M_PI / 2), 0, static_cast<float>(M_PI / 2));
  tmat_apply(m, out, tvec{1, 1, 0, 0});
  EXPECT_NEAR(out.x, 0, 1e-6);
  EXPECT_NEAR(out.y, 0, 1e-6);
  EXPECT_NEAR(out.z, 1, 1e-6);
}

TEST(Tmat, InverseTransposeAndProduct) {
  tmat singular;
  // Zeroing one diagonal entry of the identity makes the determinant 0. The inverse is then the
  // identity, which also has to replace the 42 put into out.
  singular.m[10] = 0;
  tmat out;
  out.m[5] = 42;
  tmat_inverse3(singular, out);
  EXPECT_EQ(0, std::memcmp(out.m, tmat().m, sizeof out.m));

  tmat a;
  const float vals[16] = {2, 1, 0, 5, 0, 3, 1, 6, 1, 0, 4, 7, 8, 9, 10, 11};
  std::copy(vals, vals + 16, a.m);
  tmat inv, prod;
  tmat_inverse3(a, inv);
  tmat_mul(a, inv, prod);
  // Only the 3x3 part is compared, as a's fourth row and column hold other numbers that this
  // inverse does not cancel. The determinant of that part is 25.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(prod.m[4 * r + c], r == c ? 1.0f : 0.0f, 1e-6) << r << c;

  tmat t = a;
  tmat_transpose(tmat_transpose(t));
  EXPECT_EQ(0, std::memcmp(t.m, a.m, sizeof t.m));
  tmat_transpose(t);
  EXPECT_EQ(t.m[1], a.m[4]);
  EXPECT_EQ(t.m[12], a.m[3]);

  const tmat id;
  tmat_mul(id, a, prod);
  // Products with 0 and 1 are exact here, so the result can be compared byte for byte.
  EXPECT_EQ(0, std::memcmp(prod.m, a.m, sizeof a.m));
  tmat_mul(a, id, prod);
  EXPECT_EQ(0, std::memcmp(prod.m, a.m, sizeof a.m));

  const float two = 2.0f;
  tmat_scale(a, two, out);
  // The destination is also the first operand: 2a + a gives 3a, so the last entry goes from 11 to
  // 33, exact in float.
  tmat_add(out, a, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], 3 * vals[i]);
}

TEST(Tvec, RotateXyzTurnsAboutZ) {
  tvec v{2, 0.1f, 0, 0};
  const double zero = 0.0, quarter = M_PI / 2;
  tvec_rotate_xyz(v, zero, zero, quarter);
  // Turning lowers the state from 2 to 1, so a later normalise would work on the vector again.
  EXPECT_EQ(v.state, 1);
  EXPECT_NEAR(v.x, 0, 1e-7);
  EXPECT_NEAR(v.y, 0.1f, 1e-7);
  EXPECT_NEAR(v.z, 0, 1e-7);
}
