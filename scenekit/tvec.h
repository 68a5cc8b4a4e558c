#pragma once
// Tagged vectors and row-major 4 x 4 matrices: the maths of the spline, the
// tube, the figure passes and the mesh geometry. The state word in front of a
// vector tells an undefined operand (0) from a valid vector (1) and from a
// normalised one (2), so an operation can refuse the first and skip work on
// the last. Kept apart from the column-major module (vecmat.h) on purpose:
// the two follow different conventions.
//
// Operations with a destination take it last and return it; every one of
// them may write over its operands.
#include <cstdint>

enum : int32_t { TVEC_UNDEFINED = 0, TVEC_VALID = 1, TVEC_NORMALISED = 2 };

struct tvec {
  int32_t state;
  float x;
  float y;
  float z;
};

// An undefined operand gives the valid zero vector {1, 0, 0, 0}.
tvec& tvec_add(const tvec& a, const tvec& b, tvec& out);
tvec& tvec_sub(const tvec& a, const tvec& b, tvec& out);
tvec& tvec_cross(const tvec& a, const tvec& b, tvec& out);  // a x b
// Keeps a's state: a normalised vector scaled stays marked normalised.
tvec& tvec_scale(const tvec& a, const float& s, tvec& out);
// Only state 1 is normalised (to unit length, or zero when shorter than
// 1e-8); the result has state 2. States 0 and 2 are left as they are.
tvec& tvec_normalize(tvec& v);

// Element (r, c) at m[4r + c]; vectors are columns. A new matrix is the
// identity.
struct tmat {
  float m[16];
  tmat();
};

tmat& tmat_identity(tmat& t);
// Upper-left 3 x 3 := Rx(a)·Ry(b)·Rz(c) (radians); row 3 and column 3 keep
// their values.
tmat& tmat_rotation(tmat& t, float a, float b, float c);
// out = {1, upper-left 3 x 3 times v}; v's state is not looked at.
tvec& tmat_apply(const tmat& t, tvec& out, const tvec& v);
tmat& tmat_add(const tmat& a, const tmat& b, tmat& out);
tmat& tmat_mul(const tmat& a, const tmat& b, tmat& out);
tmat& tmat_scale(const tmat& t, const float& s, tmat& out);
tmat& tmat_transpose(tmat& t);
// Inverse of the upper-left 3 x 3; row 3 and column 3 of out become those of
// the identity, so out is the inverse of the block matrix diag(3 x 3, 1). A
// block with |det| < 1e-8 gives the identity.
tmat& tmat_inverse3(const tmat& t, tmat& out);

// Turns v in place by tmat_rotation(ax, ay, az) (angles narrowed to float);
// the result has state 1 whatever v's was.
tvec& tvec_rotate_xyz(tvec& v, const double& ax, const double& ay, const double& az);
