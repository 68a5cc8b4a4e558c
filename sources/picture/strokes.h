#pragma once
// Strokes along chains of quadratic Bezier segments, shared by the scratch
// and curves sources: the control points of a random walk and the walk along
// the chain in steps of 0.05 segments.
#include <cstdint>

#include "gfx/3d/matrix.h"

// P0 = W0; for k = 0 .. segments - 1, P(2k+1) = W(k+1) and P(2k+2) the
// midpoint of W(k+1) and W(k+2): the chain starts at the first walk point and
// passes through the midpoints between the later ones.
inline void curve_controls(const float (*walk)[2], int segments, float (*points)[2]) {
  points[0][0] = walk[0][0], points[0][1] = walk[0][1];
  for (int k = 0; k < segments; ++k)
    for (int c = 0; c < 2; ++c) {
      points[2 * k + 1][c] = walk[k + 1][c];
      points[2 * k + 2][c] = (walk[k + 1][c] + walk[k + 2][c]) * 0.5f;
    }
}

// Samples the chain at u = 0, 0.05, ... while u < segments (u single
// precision, each step taken in double), computing a point only where
// from <= u < to, and hands every computed point after the first to
// piece(previous x, y, x, y). Segments past the count control points stop
// the walk, so a state with a wrong segment count reads no further.
template <typename Piece>
void curve_walk(const float (*points)[2], int count, float segments, float from, float to, Piece piece) {
  float px = 0, py = 0;
  bool have = false;
  for (float u = 0; u < segments; u = float(double(u) + 0.05)) {
    const int seg = int(u);
    if (2 * seg + 2 >= count) break;
    if (u < from || !(u < to)) continue;
    const float f = u - float(seg);
    const float* p0 = points[2 * seg];
    const float* p1 = points[2 * seg + 1];
    const float* p2 = points[2 * seg + 2];
    const float x = gfx_bezier2(p0[0], p1[0], p2[0], f), y = gfx_bezier2(p0[1], p1[1], p2[1], f);
    if (have) piece(px, py, x, y);
    px = x, py = y, have = true;
  }
}
