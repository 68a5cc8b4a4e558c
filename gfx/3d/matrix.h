#pragma once
// Matrices, points and curves of the software renderer and the sources that
// draw their own 3D dots and lines.
//
// A matrix is 16 floats in row-major order, element (r, c) at 4r + c. Points
// are row vectors multiplied from the left, so the translation sits in
// elements 12..14 and elements 3, 7, 11 and 15 are never read by the point
// transforms. The rotate, translate and scale builders pre-multiply: the new
// transform acts before the one already in the matrix (in the object's own
// axes). Angles are radians.
#include <cstdint>

constexpr float R3D_FOCAL = 4096.0f;

void mat4_identity(float* m);
// out := b x a: a point transformed by out goes through b first, then a.
// out may be a or b.
void mat4_multiply(const float* a, const float* b, float* out);
void mat4_rotate_x(float* m, float angle);
void mat4_rotate_y(float* m, float angle);
void mat4_rotate_z(float* m, float angle);
// Row 3 becomes x * row0 + y * row1 + z * row2 + row3.
void mat4_translate(float* m, float x, float y, float z);
// Row 3 (translation and element 15) times s.
void mat4_scale_w(float* m, float s);
// dst := inverse of the affine matrix src (src != dst); elements 3, 7, 11,
// 15 of src are not read. A singular matrix logs "invert_matrix: det = 0 !"
// and gives the identity.
void invert_matrix(const float* src, float* dst);
// The plane (a, b, c, d) carried by m, exact for rotations and translations.
void mat4_transform_plane(const float* in, float* out, const float* m);

// Perspective projection about the frame centre, y up; z at or below 0.0001
// becomes 0.00001 (written back).
void gfx_project_point(float* x, float* y, float* z, float focal);
void gfx_rotate2d(float* ox, float* oy, float x, float y, float cx, float cy, float angle);
// About y by ay, then x by ax, then z by az.
// The sines and cosines of three angles, for turning many points by one
// rotation: gfx_rotate3d_by gives what gfx_rotate3d gives for the angles.
struct gfx_rotation {
  double cx, sx, cy, sy, cz, sz;
};
gfx_rotation gfx_rotation_of(float ax, float ay, float az);
void gfx_rotate3d_by(const gfx_rotation& r, float* ox, float* oy, float* oz, float x, float y, float z);
void gfx_rotate3d(float* ox, float* oy, float* oz, float x, float y, float z, float ax, float ay,
                  float az);
void gfx_rotate3d_offset(float* ox, float* oy, float* oz, float x, float y, float z, float dx,
                         float dy, float dz, float ax, float ay, float az);
// Unit normal of (p1 - p0) x (p2 - p0); not finite for a degenerate triangle.
void gfx_triangle_normal(float* nx, float* ny, float* nz, float x0, float y0, float z0, float x1,
                         float y1, float z1, float x2, float y2, float z2);

// a at or before start, b at or after end, else a + (b - a)(v - start) /
// (end - start + 1): the value just before end stays short of b.
int32_t gfx_map_range(int32_t v, int32_t start, int32_t end, int32_t a, int32_t b);
float gfx_bezier2(float p0, float p1, float p2, float t);
// The Bezier curve of n (x, y) control points at m evenly spaced parameters,
// out[0] = points[0] and out[m - 1] = points[n - 1]. Factorials come from
// gfx_factorial (33 entries): more than 33 points logs "under fac!".
void gfx_bezier_curve(int32_t n, const double* points, int32_t m, double* out);
