/*
 * Implements the vector and matrix arithmetic declared in the header, with no state beyond the
 * arguments. The 4 x 4 and 3 x 3 rotations share one route: an angle becomes a sine and cosine,
 * rotation() builds the axis matrix from them, and mul4 or mul3 multiplies it onto the right of
 * the caller's matrix. Since each in-place rotation or translation multiplies on the right, the
 * one called last acts first on a transformed point. The entrywise operations and comparisons go
 * through two templates that serve both matrix sizes.
 */
#include "scenekit/vecmat.h"

#include <cmath>

namespace {

// The integer-degree conversion: degrees widened to double, the constant
// 3.141593, sine and cosine in double narrowed to float.
void deg_sin_cos(int32_t deg, float& s, float& c) {
  // The rounded constant shows in the results: 90 degrees gives 1.5707965, slightly past a quarter
  // turn, so the cosine is about -1.7e-7 instead of 0, while the sine still narrows to 1.
  const double rad = static_cast<double>(static_cast<float>(deg)) * 3.141593 / 180.0;
  s = static_cast<float>(std::sin(rad));
  c = static_cast<float>(std::cos(rad));
}

// out = a x b, each sum taken in the order of k.
void mul4(const float* a, const float* b, float* out) {
  // out is written while a and b are still being read, so it must not overlap either of them;
  // callers pass a local array or a new matrix.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      out[r + 4 * c] = a[r] * b[4 * c] + a[r + 4] * b[4 * c + 1] + a[r + 8] * b[4 * c + 2] + a[r + 12] * b[4 * c + 3];
}

void mul3(const float* a, const float* b, float* out) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[r + 3 * c] = a[r] * b[3 * c] + a[r + 3] * b[3 * c + 1] + a[r + 6] * b[3 * c + 2];
}

// The rotation about one axis: the identity with (row, column) entries
// (i, i) = c, (j, i) = -s, (i, j) = s, (j, j) = c. The pair (i, j) is (1, 2)
// about X, (2, 0) about Y and (0, 1) about Z.
template <int N>
void rotation(int i, int j, float s, float c, float* r) {
  // Diagonal entries lie N + 1 apart: 0, 5, 10, 15 for N = 4 and 0, 4, 8 for N = 3.
  for (int k = 0; k < N * N; ++k) r[k] = (k % (N + 1) == 0) ? 1.0f : 0.0f;
  r[i + N * i] = c;
  r[j + N * i] = -s;
  r[i + N * j] = s;
  r[j + N * j] = c;
}

void rotate4(matrix4& m, int i, int j, float s, float c) {
  float r[16];
  rotation<4>(i, j, s, c, r);
  const float t12 = m.m[12], t13 = m.m[13], t14 = m.m[14];
  // The translation is taken out during the product and put back afterwards. The first three
  // columns then add exact zeros for it, even if it is infinite, where infinity times 0 would give
  // NaN. Element 15 comes through the product unchanged, because the last column of r is (0, 0, 0,
  // 1).
  m.m[12] = m.m[13] = m.m[14] = 0.0f;
  float out[16];
  mul4(m.m, r, out);
  for (int k = 0; k < 16; ++k) m.m[k] = out[k];
  m.m[12] = t12;
  m.m[13] = t13;
  m.m[14] = t14;
}

void rotate3(matrix3& m, int i, int j, int32_t deg) {
  float s, c;
  deg_sin_cos(deg, s, c);
  float r[9];
  rotation<3>(i, j, s, c, r);
  float out[9];
  mul3(m.m, r, out);
  for (int k = 0; k < 9; ++k) m.m[k] = out[k];
}

// f receives each value with its index, so a two-matrix operation can fetch the matching entry of
// its second operand by that index. The count comes from the array's size: 16 or 9.
template <typename M, typename F>
M elementwise(const M& a, F f) {
  M out;
  for (unsigned k = 0; k < sizeof a.m / sizeof a.m[0]; ++k) out.m[k] = f(a.m[k], k);
  return out;
}

template <typename M>
int all_equal(const M& a, const M& b) {
  for (unsigned k = 0; k < sizeof a.m / sizeof a.m[0]; ++k)
    if (!(a.m[k] == b.m[k])) return 0;
  return 1;
}

}  // namespace

vector3 vector3_ctor(float x, float y, float z) { return vector3(x, y, z); }
vector3 vector3_copy(const vector3& other) { return other; }
void vector3_set(vector3& v, float x, float y, float z) { v = vector3(x, y, z); }
vector3 vector3_add(const vector3& a, const vector3& b) { return vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
vector3 vector3_sub(const vector3& a, const vector3& b) { return vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
vector3 vector3_div(const vector3& v, float s) { return vector3(v.x / s, v.y / s, v.z / s); }
vector3 vector3_cross(const vector3& a, const vector3& b) {
  return vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float vector3_length(const vector3& v) { return std::sqrt(vector3_length2(v)); }
// The sum of squares without the root, which is enough for comparing lengths; vector3_length takes
// the root of this value.
float vector3_length2(const vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
vector3 vector3_abs(vector3& v) {
  v = vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
  return v;
}

// Face normals are added as they stand, with no weighting by area or angle. Normals (1, 0, 0) and
// (0, 1, 0) sum to (1, 1, 0), whose length 1.414 brings the result to about (0.707, 0.707, 0). If
// no face names index, the sum stays zero and 0 / 0 makes every component NaN.
vector3 vertex_normal(uint32_t index, int32_t count, obj_face* const* faces) {
  vector3 sum;
  for (int32_t f = 0; f < count; ++f)
    for (uint32_t corner : faces[f]->v)
      if (corner == index) sum = vector3_add(sum, faces[f]->normal);
  return vector3_div(sum, vector3_length(sum));
}

void matrix4_zero(matrix4& m) { m = matrix4{}; }
void matrix4_identity(matrix4& m) {
  for (int k = 0; k < 16; ++k) m.m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}
matrix4& matrix4_assign(matrix4& m, const matrix4& other) {
  m = other;
  return m;
}
matrix4 matrix4_add(const matrix4& a, const matrix4& b) {
  return elementwise(a, [&](float x, unsigned k) { return x + b.m[k]; });
}
matrix4 matrix4_sub(const matrix4& a, const matrix4& b) {
  return elementwise(a, [&](float x, unsigned k) { return x - b.m[k]; });
}
matrix4 matrix4_mul_scalar(const matrix4& m, float s) {
  return elementwise(m, [s](float x, unsigned) { return x * s; });
}
matrix4 matrix4_div_scalar(const matrix4& m, float s) {
  return elementwise(m, [s](float x, unsigned) { return x / s; });
}
// Adds v directly to the translation, unaffected by the matrix's rotation or scale, unlike
// matrix4_translate.
matrix4 matrix4_add_translation(const matrix4& m, const vector3& v) {
  matrix4 out = m;
  out.m[12] += v.x;
  out.m[13] += v.y;
  out.m[14] += v.z;
  return out;
}
matrix4 matrix4_add_matrix3(const matrix4& m, const matrix3& r) {
  matrix4 out = m;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) out.m[row + 4 * c] += r.m[row + 3 * c];
  return out;
}
int matrix4_equal(const matrix4& a, const matrix4& b) { return all_equal(a, b); }
matrix4 matrix4_mul(const matrix4& a, const matrix4& b) {
  matrix4 out;
  mul4(a.m, b.m, out.m);
  return out;
}

void matrix4_translate(matrix4& m, float x, float y, float z) {
  // The step is taken along the matrix's own axes: with 2 at element 0, x = 3 moves element 12 by
  // 6. Row i reads only its own entries, so the update needs no temporary copy.
  for (int i = 0; i < 3; ++i) m.m[12 + i] = m.m[i] * x + m.m[4 + i] * y + m.m[8 + i] * z + m.m[12 + i];
}

// Agrees with multiplying by a scale matrix only while the first three columns are zero off the
// diagonal; after a rotation the two differ.
void matrix4_scale(matrix4& m, float sx, float sy, float sz) {
  m.m[0] *= sx;
  m.m[5] *= sy;
  m.m[10] *= sz;
}

void matrix4_rotate_x_deg(matrix4& m, int32_t deg) {
  float s, c;
  deg_sin_cos(deg, s, c);
  rotate4(m, 1, 2, s, c);
}
void matrix4_rotate_y_deg(matrix4& m, int32_t deg) {
  float s, c;
  deg_sin_cos(deg, s, c);
  rotate4(m, 2, 0, s, c);
}
void matrix4_rotate_z_deg(matrix4& m, int32_t deg) {
  float s, c;
  deg_sin_cos(deg, s, c);
  rotate4(m, 0, 1, s, c);
}
// The radian forms use the float overloads of sine and cosine, so their last bits can differ from
// those of the degree forms.
void matrix4_rotate_x(matrix4& m, float rad) { rotate4(m, 1, 2, std::sin(rad), std::cos(rad)); }
void matrix4_rotate_y(matrix4& m, float rad) { rotate4(m, 2, 0, std::sin(rad), std::cos(rad)); }
void matrix4_rotate_z(matrix4& m, float rad) { rotate4(m, 0, 1, std::sin(rad), std::cos(rad)); }

void matrix4_rotate_xyz(matrix4& m, float, float, float) { m = matrix4_mul(m, matrix4{}); }

void matrix4_mul_rotation(matrix4& m, matrix4 b) {
  // Each new column mixes all three old ones, so the results wait here until every column is done.
  // The fourth row of m is carried through the product, while that of b is not read.
  float out[12];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) out[r + 4 * c] = m.m[r] * b.m[4 * c] + m.m[r + 4] * b.m[4 * c + 1] + m.m[r + 8] * b.m[4 * c + 2];
  for (int k = 0; k < 12; ++k) m.m[k] = out[k];
}

void matrix4_set_rotation(matrix4& m, float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                          float a7, float a8) {
  const float a[9] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
  // a3 is row 0 of the second column, so it lands in element 4, not 3; element 3 belongs to the
  // fourth row and is skipped.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.m[r + 4 * c] = a[r + 3 * c];
}

vector3 matrix4_transform(const matrix4& m, float x, float y, float z) {
  const float* e = m.m;
  return vector3(e[0] * x + e[4] * y + e[8] * z + e[12], e[1] * x + e[5] * y + e[9] * z + e[13],
                 e[2] * x + e[6] * y + e[10] * z + e[14]);
}

void matrix3_zero(matrix3& m) { m = matrix3{}; }
void matrix3_identity(matrix3& m) {
  for (int k = 0; k < 9; ++k) m.m[k] = (k % 4 == 0) ? 1.0f : 0.0f;
}
matrix3& matrix3_assign(matrix3& m, const matrix3& other) {
  m = other;
  return m;
}
matrix3 matrix3_add(const matrix3& a, const matrix3& b) {
  return elementwise(a, [&](float x, unsigned k) { return x + b.m[k]; });
}
matrix3 matrix3_sub(const matrix3& a, const matrix3& b) {
  return elementwise(a, [&](float x, unsigned k) { return x - b.m[k]; });
}
matrix3 matrix3_mul_scalar(const matrix3& m, float s) {
  return elementwise(m, [s](float x, unsigned) { return x * s; });
}
matrix3 matrix3_div_scalar(const matrix3& m, float s) {
  return elementwise(m, [s](float x, unsigned) { return x / s; });
}
int matrix3_equal(const matrix3& a, const matrix3& b) { return all_equal(a, b); }
void matrix3_rotate_x_deg(matrix3& m, int32_t deg) { rotate3(m, 1, 2, deg); }
void matrix3_rotate_y_deg(matrix3& m, int32_t deg) { rotate3(m, 2, 0, deg); }
void matrix3_rotate_z_deg(matrix3& m, int32_t deg) { rotate3(m, 0, 1, deg); }

matrix3 matrix3_inverse(const matrix3& m) {
  const float* a = m.m;
  // Expanded along the first row, which column-major storage puts at 0, 3 and 6.
  const float det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[3] * (a[1] * a[8] - a[2] * a[7]) +
                    a[6] * (a[1] * a[5] - a[2] * a[4]);
  // Element (r, c) of the inverse is the cofactor of (c, r) over det.
  matrix3 out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Taking the other two rows and columns cyclically builds the cofactor's sign in, so no
      // separate factor of -1 is needed. For r = 0, c = 1 the rows are 2, 0 and the columns 1, 2,
      // giving a[5] * a[6] - a[8] * a[3], the already negated minor.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      const float cof = a[r1 + 3 * c1] * a[r2 + 3 * c2] - a[r1 + 3 * c2] * a[r2 + 3 * c1];
      out.m[r + 3 * c] = cof / det;
    }
  return out;
}
