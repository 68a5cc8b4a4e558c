/*
 * Vector and matrix arithmetic in which the state word travels with the values. Sums, differences,
 * cross products and matrix products with a vector come out valid, scaling carries the state
 * along, and normalising turns valid into normalised. Results that mix several elements are
 * finished in temporaries or copied locals before the destination is written, which is what lets a
 * destination be an operand too.
 */
#include "scenekit/tvec.h"

#include <cmath>

namespace {

// Its state is valid, so an undefined operand does not spread: the next operation sees an ordinary
// zero.
constexpr tvec kValidZero{TVEC_VALID, 0.0f, 0.0f, 0.0f};

bool undefined(const tvec& a, const tvec& b) { return a.state == TVEC_UNDEFINED || b.state == TVEC_UNDEFINED; }

}  // namespace

tvec& tvec_add(const tvec& a, const tvec& b, tvec& out) {
  out = undefined(a, b) ? kValidZero : tvec{TVEC_VALID, a.x + b.x, a.y + b.y, a.z + b.z};
  return out;
}

tvec& tvec_sub(const tvec& a, const tvec& b, tvec& out) {
  out = undefined(a, b) ? kValidZero : tvec{TVEC_VALID, a.x - b.x, a.y - b.y, a.z - b.z};
  return out;
}

tvec& tvec_cross(const tvec& a, const tvec& b, tvec& out) {
  out = undefined(a, b) ? kValidZero
                        : tvec{TVEC_VALID, a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  return out;
}

tvec& tvec_scale(const tvec& a, const float& s, tvec& out) {
  // {2, 1, 0, 0} scaled by 3 gives {2, 3, 0, 0}, which tvec_normalize then leaves at length 3.
  out = a.state == TVEC_UNDEFINED ? kValidZero : tvec{a.state, s * a.x, s * a.y, s * a.z};
  return out;
}

tvec& tvec_normalize(tvec& v) {
  if (v.state != TVEC_VALID) return v;
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Avoids dividing by zero; the zero vector is still marked normalised below, so state 2 does not
  // prove unit length.
  if (static_cast<double>(len) < 1e-8) {
    v.x = v.y = v.z = 0.0f;
  } else {
    const float inv = 1.0f / len;
    v.x *= inv;
    v.y *= inv;
    v.z *= inv;
  }
  v.state = TVEC_NORMALISED;
  return v;
}

tmat::tmat() { tmat_identity(*this); }

tmat& tmat_identity(tmat& t) {
  for (int i = 0; i < 16; ++i) t.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  return t;
}

// Only nine elements are written, so t must already hold the wanted last row and column. With a =
// b = 0 and c a quarter turn, m[4] is 1 and x turns into y.
tmat& tmat_rotation(tmat& t, float a, float b, float c) {
  const float sa = std::sin(a), ca = std::cos(a);
  const float sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  float* m = t.m;
  m[0] = cb * cc;
  m[1] = -cb * sc;
  m[2] = sb;
  m[4] = sa * sb * cc + ca * sc;
  m[5] = ca * cc - sa * sb * sc;
  m[6] = -sa * cb;
  m[8] = sa * sc - ca * sb * cc;
  m[9] = sa * cc + ca * sb * sc;
  m[10] = ca * cb;
  return t;
}

tvec& tmat_apply(const tmat& t, tvec& out, const tvec& v) {
  const float* m = t.m;
  const tvec r{TVEC_VALID, m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
               m[8] * v.x + m[9] * v.y + m[10] * v.z};
  out = r;
  return out;
}

tmat& tmat_add(const tmat& a, const tmat& b, tmat& out) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + b.m[i];
  return out;
}

tmat& tmat_mul(const tmat& a, const tmat& b, tmat& out) {
  float r[16];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[4 * row + k] * b.m[4 * k + col];
      r[4 * row + col] = sum;
    }
  for (int i = 0; i < 16; ++i) out.m[i] = r[i];
  return out;
}

tmat& tmat_scale(const tmat& t, const float& s, tmat& out) {
  // Copied first because s may refer to an element of out, which the loop overwrites.
  const float k = s;
  for (int i = 0; i < 16; ++i) out.m[i] = k * t.m[i];
  return out;
}

tmat& tmat_transpose(tmat& t) {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) {
      const float x = t.m[4 * r + c];
      t.m[4 * r + c] = t.m[4 * c + r];
      t.m[4 * c + r] = x;
    }
  return t;
}

tmat& tmat_inverse3(const tmat& t, tmat& out) {
  const float* m = t.m;
  const float m00 = m[0], m01 = m[1], m02 = m[2];
  const float m10 = m[4], m11 = m[5], m12 = m[6];
  const float m20 = m[8], m21 = m[9], m22 = m[10];
  const float det = m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
  tmat_identity(out);
  // The determinant shrinks with the cube of scale: a uniform 0.001 gives about 1e-9, hence the
  // identity.
  if (std::fabs(static_cast<double>(det)) < 1e-8) return out;
  const float inv = 1.0f / det;
  // Cofactors already transposed. For diag(2, 4, 5), det is 40 and adj[0] is 20, giving 0.5.
  const float adj[9] = {m11 * m22 - m12 * m21, m02 * m21 - m01 * m22, m01 * m12 - m02 * m11,
                        m12 * m20 - m10 * m22, m00 * m22 - m02 * m20, m02 * m10 - m00 * m12,
                        m10 * m21 - m11 * m20, m01 * m20 - m00 * m21, m00 * m11 - m01 * m10};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[4 * r + c] = adj[3 * r + c] * inv;
  return out;
}

tvec& tvec_rotate_xyz(tvec& v, const double& ax, const double& ay, const double& az) {
  tmat r;
  tmat_rotation(r, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az));
  return tmat_apply(r, v, v);
}
