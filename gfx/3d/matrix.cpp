/*
 * Holds the matrix, projection, rotation and curve arithmetic of the renderer as free functions
 * that keep no state of their own. The builders each form a small matrix in a local array and
 * multiply it in front of the caller's matrix, so the call made last acts first on a point.
 * Projection reads the frame size, and the Bezier weights read a factorial table, both kept
 * elsewhere; the other functions depend on their arguments alone. Two failures are logged: a
 * singular matrix and a factorial beyond the table.
 */
#include "gfx/3d/matrix.h"

#include <cmath>
#include <cstring>

#include "core/base/log.h"
#include "gfx/picture.h"
#include "gfx/tables.h"

void mat4_identity(float* m) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Each output row is the sum of the four rows of a scaled by the row of b,
// which the compiler turns into four-wide multiply-adds.
void mat4_multiply(const float* a, const float* b, float* out) {
  // The product is built aside because premultiply passes m both as a and as out; writing rows
  // straight into out would spoil rows of a that later output rows still read.
  float t[16];
  for (int i = 0; i < 4; ++i) {
    const float* bi = b + 4 * i;
    for (int j = 0; j < 4; ++j)
      t[4 * i + j] = bi[0] * a[j] + bi[1] * a[4 + j] + bi[2] * a[8 + j] + bi[3] * a[12 + j];
  }
  std::memcpy(out, t, sizeof t);
}

namespace {

// m := r x m for a rotation whose non-identity rows are given in r.
void premultiply(float* m, const float* r) { mat4_multiply(m, r, m); }

// Turns axis p towards axis q: row p becomes c along p and s along q. With p = 0, q = 1 and a
// quarter turn, the row vector (1, 0, 0) goes to (0, 1, 0).
void rotation(float* r, int p, int q, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  mat4_identity(r);
  r[4 * p + p] = c;
  r[4 * p + q] = s;
  r[4 * q + p] = -s;
  r[4 * q + q] = c;
}

}  // namespace

void mat4_rotate_x(float* m, float angle) {
  float r[16];
  rotation(r, 1, 2, angle);
  premultiply(m, r);
}

void mat4_rotate_y(float* m, float angle) {
  // Ry rows: (c, 0, -s), (0, 1, 0), (s, 0, c): the pair (2, 0) in rotation's form.
  float r[16];
  rotation(r, 2, 0, angle);
  premultiply(m, r);
}

void mat4_rotate_z(float* m, float angle) {
  float r[16];
  rotation(r, 0, 1, angle);
  premultiply(m, r);
}

// The shift is measured along axes the matrix has already turned. After a quarter turn about z,
// translating by (1, 0, 0) puts the origin at (0, 1, 0).
void mat4_translate(float* m, float x, float y, float z) {
  float t[16];
  mat4_identity(t);
  t[12] = x;
  t[13] = y;
  t[14] = z;
  premultiply(m, t);
}

// Only row 3 changes: a translation of (2, 4, 6) with s = 0.5 becomes (1, 2, 3), while the
// rotation part stays as it was.
void mat4_scale_w(float* m, float s) {
  float t[16];
  mat4_identity(t);
  t[15] = s;
  premultiply(m, t);
}

void invert_matrix(const float* m, float* dst) {
  // The cofactors of column 0 serve twice, in the determinant and as the first row of the
  // adjugate.
  const float k0 = m[5] * m[10] - m[6] * m[9];
  const float k1 = m[2] * m[9] - m[1] * m[10];
  const float k2 = m[1] * m[6] - m[2] * m[5];
  const float det = m[0] * k0 + m[4] * k1 + m[8] * k2;
  if (det == 0.0f) {
    log_line("invert_matrix: det = 0 !");
    mat4_identity(dst);
    return;
  }
  dst[0] = k0;
  dst[1] = k1;
  dst[2] = k2;
  dst[4] = m[6] * m[8] - m[4] * m[10];
  dst[5] = m[0] * m[10] - m[2] * m[8];
  dst[6] = m[2] * m[4] - m[0] * m[6];
  dst[8] = m[4] * m[9] - m[5] * m[8];
  dst[9] = m[1] * m[8] - m[0] * m[9];
  dst[10] = m[0] * m[5] - m[1] * m[4];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) dst[4 * r + c] /= det;
  // Needs the 3x3 part already divided by det, since the new translation is the old one carried
  // through the inverse and negated. A scale of 2 with x translation 6 gives 0.5 and -3.
  for (int j = 0; j < 3; ++j)
    dst[12 + j] = -(m[12] * dst[j] + m[13] * dst[4 + j] + m[14] * dst[8 + j]);
  dst[3] = dst[7] = dst[11] = 0.0f;
  dst[15] = 1.0f;
}

// Carries one point of the plane and its normal separately, then rebuilds d from them. Plane (0,
// 2, 0, -6) holds the point y = 3; moved up by 5 that is y = 8, so d becomes -16. With d = 0 the
// origin serves as the point. The input is copied first, so out may be in.
void mat4_transform_plane(const float* in, float* out, const float* m) {
  const float a = in[0], b = in[1], c = in[2], d = in[3];
  float p[3] = {0.0f, 0.0f, 0.0f};
  bool on_axis = true;
  if (d != 0.0f) {
    if (a != 0.0f)
      p[0] = -d / a;
    else if (b != 0.0f)
      p[1] = -d / b;
    else if (c != 0.0f)
      p[2] = -d / c;
    else
      on_axis = false;
  }
  float q[3] = {0.0f, 0.0f, 0.0f};
  if (on_axis)
    for (int j = 0; j < 3; ++j) q[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
  float n[3];
  for (int j = 0; j < 3; ++j) n[j] = a * m[j] + b * m[4 + j] + c * m[8 + j];
  out[0] = n[0];
  out[1] = n[1];
  out[2] = n[2];
  out[3] = -(n[0] * q[0] + n[1] * q[1] + n[2] * q[2]);
}

void gfx_project_point(float* x, float* y, float* z, float focal) {
  if (double(*z) <= 0.0001) *z = 0.00001f;
  *x = float(gfx_frame_width >> 1) + *x * focal / *z;
  *y = float(gfx_frame_height >> 1) - *y * focal / *z;
}

void gfx_rotate2d(float* ox, float* oy, float x, float y, float cx, float cy, float angle) {
  const float dx = x - cx, dy = y - cy;
  const double c = std::cos(double(angle)), s = std::sin(double(angle));
  *ox = float(cx + dx * c - dy * s);
  *oy = float(cy + dx * s + dy * c);
}

gfx_rotation gfx_rotation_of(float ax, float ay, float az) {
  return {std::cos(double(ax)), std::sin(double(ax)), std::cos(double(ay)),
          std::sin(double(ay)), std::cos(double(az)), std::sin(double(az))};
}

// For equal angles this turns the opposite way to the mat4_rotate builders: a quarter turn about z
// takes (1, 0, 0) to (0, -1, 0).
void gfx_rotate3d_by(const gfx_rotation& r, float* ox, float* oy, float* oz, float x, float y, float z) {
  const float x1 = float(x * r.cy - z * r.sy);
  const float z1 = float(x * r.sy + z * r.cy);
  const float y2 = float(y * r.cx + z1 * r.sx);
  *oz = float(z1 * r.cx - y * r.sx);
  *ox = float(x1 * r.cz + y2 * r.sz);
  *oy = float(y2 * r.cz - x1 * r.sz);
}

void gfx_rotate3d(float* ox, float* oy, float* oz, float x, float y, float z, float ax, float ay,
                  float az) {
  gfx_rotate3d_by(gfx_rotation_of(ax, ay, az), ox, oy, oz, x, y, z);
}

void gfx_rotate3d_offset(float* ox, float* oy, float* oz, float x, float y, float z, float dx,
                         float dy, float dz, float ax, float ay, float az) {
  gfx_rotate3d(ox, oy, oz, x + dx, y + dy, z + dz, ax, ay, az);
}

void gfx_triangle_normal(float* nx, float* ny, float* nz, float x0, float y0, float z0, float x1,
                         float y1, float z1, float x2, float y2, float z2) {
  const float ex = x1 - x0, ey = y1 - y0, ez = z1 - z0;
  const float fx = x2 - x0, fy = y2 - y0, fz = z2 - z0;
  const float cx = ey * fz - ez * fy, cy = ez * fx - ex * fz, cz = ex * fy - ey * fx;
  const float len = std::sqrt(cx * cx + cy * cy + cz * cz);
  *nx = cx / len;
  *ny = cy / len;
  *nz = cz / len;
}

int32_t gfx_map_range(int32_t v, int32_t start, int32_t end, int32_t a, int32_t b) {
  if (v <= start) return a;
  if (v >= end) return b;
  // The product wraps at 32 bits as the engine has always computed it; the
  // divisor is taken wide so that no range makes it zero.
  const int32_t prod = int32_t(uint32_t(b - int64_t(a)) * uint32_t(v - int64_t(start)));
  // Here start < v < end, so the divisor is at least 3. Mapping 5 from 0..10 onto 0..100 gives 500
  // / 11 = 45; the division truncates towards zero.
  const int64_t q = int64_t(prod) / (int64_t(end) - start + 1);
  return int32_t(uint32_t(a) + uint32_t(q));
}

float gfx_bezier2(float p0, float p1, float p2, float t) {
  const double first = (1.0 - t) * (1.0 - t) * p0;
  const float middle = 2.0f * (1.0f - t) * t * p1;
  const double last = double(t) * t * p2;
  return float(first + middle + last);
}

namespace {

double factorial(int32_t k) {
  if (k > 32) {
    log_line("under fac!");
    return 0.0;
  }
  return gfx_factorial[k];
}

}  // namespace

void gfx_bezier_curve(int32_t n, const double* points, int32_t m, double* out) {
  if (m <= 0) return;
  // With m = 1 this is infinite, but it is added only after the single sample at t = 0 has been
  // written.
  const double step = 1.0 / (m - 1);
  double t = 0.0;
  for (int32_t j = 0; j < m; ++j) {
    double ox = 0.0, oy = 0.0;
    // Repeated adding of step drifts, so a t this close to 1 is set to exactly 1, which lets the
    // last sample land on the last control point.
    if (1.0 - t < 0.000005) t = 1.0;
    for (int32_t i = 0; i < n; ++i) {
      const double ti = (t == 0.0 && i == 0) ? 1.0 : std::pow(t, i);
      const double si = (t == 1.0 && i == n - 1) ? 1.0 : std::pow(1.0 - t, n - 1 - i);
      // Bernstein weight: for n = 3, i = 1 and t = 0.5 it is 0.5 * 0.5 * 2 / (1 * 1) = 0.5.
      const double w = ti * si * factorial(n - 1) / (factorial(i) * factorial(n - 1 - i));
      ox += w * points[2 * i];
      oy += w * points[2 * i + 1];
    }
    out[2 * j] = ox;
    out[2 * j + 1] = oy;
    t += step;
  }
}
