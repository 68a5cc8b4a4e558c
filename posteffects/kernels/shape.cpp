/*
 * Picks random pixels of src and joins each to nearby pixels of a similar colour, drawing the
 * result into dst. The search walks outwards from the start pixel, one distance at a time. Lines
 * and triangles must then pass a colour test, which also averages the samples it accepts into the
 * colour they are drawn with; the other shapes skip the test and keep the picked colour. Start
 * points and search angles share one crt_rand sequence, so adding or reordering a call changes the
 * shapes that follow.
 */
#include "posteffects/kernels/shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/crt.h"
#include "gfx/3d/mesh.h"
#include "gfx/picture.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"

namespace {

constexpr float SHAPE_PI = 3.14159265f;
// A hundredth of SHAPE_PI, or 1.8 degrees: a full circle takes about 200 steps at any distance, so
// far arcs are sampled more sparsely.
constexpr float SHAPE_STEP = 0.031415926f;

void rgb_of(uint32_t p, uint8_t* rgb) {
  rgb[0] = uint8_t(p >> 16), rgb[1] = uint8_t(p >> 8), rgb[2] = uint8_t(p);
}

bool similar_to(uint32_t p, const uint8_t* rgb, int32_t tol) {
  uint8_t c[3];
  rgb_of(p, c);
  for (int k = 0; k < 3; ++k)
    if (std::abs(int(c[k]) - int(rgb[k])) > tol) return false;
  return true;
}

// A matching sample moves the running colour halfway towards it.
void sample_into(uint32_t p, uint8_t* rgb, int32_t tol, int* matches) {
  if (!similar_to(p, rgb, tol)) return;
  uint8_t c[3];
  rgb_of(p, c);
  // Later samples are compared with the moved colour, so their order matters. Halves round down:
  // 100 and 111 give 105.
  for (int k = 0; k < 3; ++k) rgb[k] = uint8_t((rgb[k] + c[k]) / 2);
  ++*matches;
}

// Truncates to whole pixels without a bounds check; the tests stay inside because they interpolate
// between corners that lie in the frame.
uint32_t pixel_at(const uint32_t* src, float x, float y) {
  return src[int64_t(int32_t(y)) * gfx_frame_width + int32_t(x)];
}

struct shape_search {
  int32_t dist_min, dist_max, angle_rand, similar;
  float a_start, sweep;
};

// The first pixel similar to colour c from o, nearest distance first.
bool shape_find(const shape_search& s, const uint32_t* src, shape_point o, const uint8_t* c, shape_point* out) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  for (int32_t d = s.dist_min; d <= s.dist_max; ++d) {
    // Each distance draws its own random start angle. The remainder needs angle_rand of at least
    // 1, which pfx_shape_draw ensures.
    const float a0 = float(crt_rand() % s.angle_rand) * 2.0f * SHAPE_PI / 360.0f + s.a_start;
    const float a1 = a0 + s.sweep;
    // An arc of 0 or less gives an empty sweep, so nothing is found at this distance.
    if (a1 <= a0) continue;
    for (float a = a0; a < a1; a += SHAPE_STEP) {
      // Sine goes to x and cosine to y, so angle 0 points down the frame and 90 degrees points
      // right.
      const shape_point p = {int32_t(float(o.x) + float(d) * std::sin(a)), int32_t(float(o.y) + float(d) * std::cos(a))};
      // Leaving the frame ends the sweep at this distance only; the next distance starts again at
      // a new angle.
      if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) break;
      if (similar_to(src[int64_t(p.y) * w + p.x], c, s.similar)) {
        *out = p;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int shape_segment_test(int32_t tol, int32_t pct, shape_point s, shape_point e, uint8_t* rgb, const uint32_t* src) {
  int samples = 0, matches = 0;
  for (float t = 0.0f; t <= 1.0f; t += 0.05f, ++samples)
    sample_into(pixel_at(src, float(s.x) + t * float(e.x - s.x), float(s.y) + t * float(e.y - s.y)), rgb, tol,
                &matches);
  // With 20 samples and pct 75, 15 matches are enough.
  return matches >= pct * samples / 100;
}

int shape_triangle_test(int32_t tol, int32_t pct, shape_point a, shape_point b, shape_point c, uint8_t* rgb,
                        const uint32_t* src) {
  int samples = 0, matches = 0;
  for (float u = 0.0f; u <= 1.0f; u += 0.05f) {
    const float ax = float(a.x) + u * float(b.x - a.x), ay = float(a.y) + u * float(b.y - a.y);
    const float bx = float(a.x) + u * float(c.x - a.x), by = float(a.y) + u * float(c.y - a.y);
    for (float v = 0.0f; v <= 1.0f; v += 0.05f, ++samples)
      sample_into(pixel_at(src, ax + v * (bx - ax), ay + v * (by - ay)), rgb, tol, &matches);
  }
  return matches >= pct * samples / 100;
}

void pfx_shape_draw(uint32_t* dst, int32_t thread, const uint32_t* src, int32_t count, int32_t points,
                    int32_t type, int32_t level, int32_t fill, int32_t dist_min, int32_t dist_max,
                    int32_t angle_start, int32_t angle_rand, int32_t arc, int32_t similar, int32_t /*unused*/,
                    int32_t fade, pfx_shape_fn callback) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!dst || !src || count <= 0 || type < 0 || type > 4 || w < 1 || h < 1 || dist_min > dist_max) return;
  const uint8_t alpha = uint8_t(int32_t((100 - fade) * level / 255 + float(level) * float(fade)));
  // angle_rand is a divisor: 0 or less searches from angle_start alone.
  const shape_search s = {dist_min, dist_max, std::max(angle_rand, 1), similar,
                          float(angle_start) * 2.0f * SHAPE_PI / 360.0f, 2.0f * float(arc) * SHAPE_PI / 360.0f};
  const int32_t wanted = type == SHAPE_POLYLINE ? points : type == SHAPE_TRIANGLE ? 2 : 1;
  // A source on which the colour tests never pass would retry for ever.
  int64_t attempts = int64_t(count) * 8;
  // done also counts starts whose search found nothing; only a failed colour test repeats without
  // counting. The attempt limit then ends the loop: a count of 10 allows 80 passes.
  for (int32_t done = 0; done < count && attempts > 0; --attempts) {
    const shape_point S = {crt_rand() % w, crt_rand() % h};
    uint8_t c[3];
    rgb_of(src[int64_t(S.y) * w + S.x], c);
    if (type == SHAPE_POLYLINE) {
      shape_point o = S, p;
      // Each segment starts where the last one ended, but still looks for the start pixel's colour
      // c. The first failed search ends the polyline, leaving p unused.
      for (int32_t k = 0; k < wanted && shape_find(s, src, o, c, &p); ++k) {
        gfx_line_aa(dst, o.x, o.y, p.x, p.y, c, 255, 0);
        if (callback) callback(4, o.x, o.y, p.x, p.y, 0, 0, c, 255);
        o = p;
      }
      ++done;
      continue;
    }
    shape_point p1;
    if (!shape_find(s, src, S, c, &p1)) {
      ++done;
      continue;
    }
    if (type == SHAPE_TRIANGLE) {
      shape_point p2;
      if (!shape_find(s, src, S, c, &p2)) {
        ++done;
        continue;
      }
      // The test changes the colour it is given, so it works on a copy, and the shape is drawn in
      // that averaged colour.
      uint8_t r[3] = {c[0], c[1], c[2]};
      if (!shape_triangle_test(similar, 90, S, p1, p2, r, src)) continue;
      if (fill) {
        mesh_vertex v[3] = {};
        v[0].sx = S.x, v[0].sy = S.y, v[1].sx = p1.x, v[1].sy = p1.y, v[2].sx = p2.x, v[2].sy = p2.y;
        mesh_face f = {};
        f.a = &v[0], f.b = &v[1], f.c = &v[2];
        gfx_fill_triangle(dst, thread, &f, r);
        if (callback) callback(1, S.x, S.y, p2.x, p2.y, p1.x, p1.y, r, 255);
      } else {
        gfx_line_aa(dst, S.x, S.y, p2.x, p2.y, r, alpha, 0);
        gfx_line_aa(dst, p2.x, p2.y, p1.x, p1.y, r, alpha, 0);
        gfx_line_aa(dst, p1.x, p1.y, S.x, S.y, r, alpha, 0);
      }
    } else if (type == SHAPE_LINE) {
      uint8_t r[3] = {c[0], c[1], c[2]};
      if (!shape_segment_test(similar, 75, S, p1, r, src)) continue;
      gfx_line_aa(dst, S.x, S.y, p1.x, p1.y, r, 255, 0);
    } else if (type == SHAPE_RECT) {
      gfx_rect_aa(dst, S.x, S.y, p1.x, p1.y, c, alpha);
    } else {
      const int32_t dx = p1.x - S.x + 1, dy = p1.y - S.y + 1;
      // The centre is the midpoint of S and p1. For S (10, 10) and p1 (13, 14) that is (11, 12),
      // and the size is the root of 16 + 25, cut to 6.
      gfx_circle(dst, (S.x + p1.x) / 2, (S.y + p1.y) / 2, int32_t(std::sqrt(double(dx * dx + dy * dy))), c, alpha);
    }
    ++done;
  }
}
