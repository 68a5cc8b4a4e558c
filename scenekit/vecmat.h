#pragma once
// Vectors and column-major matrices of the scene classes, laid out as
// OpenGL takes them: a matrix4 goes to glMultMatrixf unchanged and its
// in-place operations post-multiply as glTranslatef and glRotatef do. Every
// rotation here turns by minus its angle (the rotation matrices are the
// transposes of the usual ones); callers rely on that sign. Plain values,
// no allocation; single precision unless a step says double.
#include <cstdint>

struct vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  vector3() = default;
  vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

// Element (r, c) at m[r + 4c]; the translation in 12, 13, 14. A new matrix is
// all zeros, not the identity.
struct matrix4 {
  float m[16] = {};
};

// Element (r, c) at m[r + 3c]; a new matrix is all zeros.
struct matrix3 {
  float m[9] = {};
};

// The triangle record of the mesh reader: vertex numbers of its corners and
// its face normal (zero in a new record; the numbers are left unset).
struct obj_face {
  uint32_t v[3];
  vector3 normal;
  uint8_t flag;
};

vector3 vector3_ctor(float x, float y, float z);
vector3 vector3_copy(const vector3& other);
void vector3_set(vector3& v, float x, float y, float z);
vector3 vector3_add(const vector3& a, const vector3& b);
vector3 vector3_sub(const vector3& a, const vector3& b);
vector3 vector3_div(const vector3& v, float s);  // no test for s = 0
vector3 vector3_cross(const vector3& a, const vector3& b);
float vector3_length(const vector3& v);
float vector3_length2(const vector3& v);
vector3 vector3_abs(vector3& v);  // in place; returns a copy of the result
// Normalised sum of the normals of the first count faces, each added once for
// every corner that names index; no test for a zero sum.
vector3 vertex_normal(uint32_t index, int32_t count, obj_face* const* faces);

void matrix4_zero(matrix4& m);
void matrix4_identity(matrix4& m);
matrix4& matrix4_assign(matrix4& m, const matrix4& other);
matrix4 matrix4_add(const matrix4& a, const matrix4& b);
matrix4 matrix4_sub(const matrix4& a, const matrix4& b);
matrix4 matrix4_mul_scalar(const matrix4& m, float s);
matrix4 matrix4_div_scalar(const matrix4& m, float s);
matrix4 matrix4_add_translation(const matrix4& m, const vector3& v);
matrix4 matrix4_add_matrix3(const matrix4& m, const matrix3& r);
int matrix4_equal(const matrix4& a, const matrix4& b);  // floating-point ==
matrix4 matrix4_mul(const matrix4& a, const matrix4& b);
void matrix4_translate(matrix4& m, float x, float y, float z);  // M := M T; element 15 untouched
void matrix4_scale(matrix4& m, float sx, float sy, float sz);   // the diagonal only
// M := M R, the translation kept. Degrees are converted in double with the
// constant 3.141593.
void matrix4_rotate_x_deg(matrix4& m, int32_t deg);
void matrix4_rotate_y_deg(matrix4& m, int32_t deg);
void matrix4_rotate_z_deg(matrix4& m, int32_t deg);
void matrix4_rotate_x(matrix4& m, float rad);
void matrix4_rotate_y(matrix4& m, float rad);
void matrix4_rotate_z(matrix4& m, float rad);
// The three-angle operation beside the rotations: its arguments are not used
// and the matrix is multiplied by an all-zero matrix, so it becomes zero.
// Nothing calls it; what it should compute is an open question.
void matrix4_rotate_xyz(matrix4& m, float x, float y, float z);
// M := M times the upper-left 3 x 3 of b; elements 12 to 15 unchanged.
void matrix4_mul_rotation(matrix4& m, matrix4 b);
// The 3 x 3 given column by column; the other seven elements unchanged.
void matrix4_set_rotation(matrix4& m, float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                          float a7, float a8);
vector3 matrix4_transform(const matrix4& m, float x, float y, float z);  // M (x, y, z, 1), no division

void matrix3_zero(matrix3& m);
void matrix3_identity(matrix3& m);
matrix3& matrix3_assign(matrix3& m, const matrix3& other);
matrix3 matrix3_add(const matrix3& a, const matrix3& b);
matrix3 matrix3_sub(const matrix3& a, const matrix3& b);
matrix3 matrix3_mul_scalar(const matrix3& m, float s);
matrix3 matrix3_div_scalar(const matrix3& m, float s);
int matrix3_equal(const matrix3& a, const matrix3& b);
void matrix3_rotate_x_deg(matrix3& m, int32_t deg);
void matrix3_rotate_y_deg(matrix3& m, int32_t deg);
void matrix3_rotate_z_deg(matrix3& m, int32_t deg);
matrix3 matrix3_inverse(const matrix3& m);  // no test for a zero determinant
