// Sphere warp and vectorize. Kept without fast-math: collinear corners must
// give infinities or NaN discs, never a trap.
#include "posteffects/kernels/sphere_vec.h"

#include <algorithm>
#include <vector>

#include "core/base/runstate.h"
#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"

namespace {

inline int luma_sum(uint32_t p) { return int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255); }

// One resolution of the warp: its rays with their lengths and pixels, and
// the grid it writes (distance and angle of each cell; a cell is one pixel,
// or a 2 x 2 block of the frame on the half path).
struct sphere_geometry {
  int32_t rays;  // directions, also the radii of a ray and the angle divisor
  const int32_t* ray_len;
  const int32_t* polar;  // direction x rays + radius: frame pixel or -1
  const int32_t* dist;
  const int32_t* angle;
  int32_t grid_w, grid_h;
  bool doubled;
};

// Per ray, the heights of its radii, then the first radius r >= d / 2 whose
// height reaches d for every distance d (rays: none). It never decreases as
// d grows, so one walk gives them all: rays x 2 rays entries.
void sphere_first_radii(const uint32_t* f, const sphere_geometry& g, const uint8_t* t1, const uint8_t* t2,
                        uint8_t size, uint16_t* first) {
  const int max_d = 2 * g.rays;
  for (int a = 0; a < g.rays; ++a) {
    const int32_t* polar = g.polar + a * g.rays;
    int32_t h[SPHERE_RAYS] = {};
    for (int r = 0; r < g.ray_len[a]; ++r) {
      const int k = t1[luma_sum(f[polar[r]])];
      h[r] = r + t2[r] * k / (size - k);
    }
    uint16_t* out = first + a * max_d;
    int r = 0;
    for (int d = 0; d < max_d; ++d) {
      r = std::max(r, d / 2);
      while (r < g.rays && h[r] < d) ++r;
      out[d] = uint16_t(r);
    }
  }
}

void sphere_cells(const uint32_t* f, uint32_t* x, const sphere_geometry& g, const uint16_t* first) {
  const int max_d = 2 * g.rays;
  const int32_t fw = gfx_frame_width;
  for (int32_t cy = 0; cy < g.grid_h; ++cy)
    for (int32_t cx = 0; cx < g.grid_w; ++cx) {
      const int64_t c = int64_t(cy) * g.grid_w + cx;
      const int32_t d = g.dist[c], a = g.angle[c] / g.rays;
      if (d < 0 || d >= max_d || a < 0 || a >= g.rays) continue;
      const int r = first[a * max_d + d];
      if (r >= g.rays) continue;
      const int32_t src = g.polar[a * g.rays + r];
      if (src < 0) continue;
      if (!g.doubled) {
        x[c] = f[src];
        continue;
      }
      uint32_t* q = x + int64_t(2 * cy) * fw + 2 * cx;
      q[0] = q[1] = q[fw] = q[fw + 1] = f[src];
    }
}

}  // namespace

void sphere_warp(uint32_t** frame, int32_t slot, uint8_t size, uint8_t type) {
  const pfx_kernel_tables& t = pfx_ktab;
  uint32_t** sw = slot_frame(FRAME_ROLE_WORK, slot);
  if (!size || !frame || !*frame || !sw || !*sw || slot < 0 || slot >= PFX_KERNEL_DECKS) return;
  if (!t.sphere_polar || !t.sphere_angle || !t.sphere_dist || !t.sphere_heights[slot]) return;
  // The half path draws a 640 x 480 frame from its 320 x 240 grid; on any
  // other frame size it would write outside the frame, so the full path runs.
  const bool half = half_res_render && gfx_frame_width == 640 && gfx_frame_height == 480 && t.sphere_polar_half &&
                    t.sphere_angle_half && t.sphere_dist_half;
  const sphere_geometry g =
      half ? sphere_geometry{SPHERE_RAYS_HALF, t.sphere_ray_len_half, t.sphere_polar_half, t.sphere_dist_half,
                             t.sphere_angle_half, 320, 240, true}
           : sphere_geometry{SPHERE_RAYS, t.sphere_ray_len, t.sphere_polar, t.sphere_dist, t.sphere_angle,
                             gfx_frame_width, gfx_frame_height, false};
  uint8_t t1[768];
  uint8_t t2[512];
  for (int i = 0; i < 768; ++i) t1[i] = uint8_t(type == 0 ? (size - 1) * i / 767 : (size - 1) * (767 - i) / 767);
  for (int j = 0; j < 512; ++j) t2[j] = uint8_t(j * size / 511);
  // The slot's height buffer holds the first radii.
  static_assert(SPHERE_HEIGHT_BYTES >= SPHERE_RAYS * 2 * SPHERE_RAYS * 2, "the radius table fits the height buffer");
  uint16_t* first = reinterpret_cast<uint16_t*>(t.sphere_heights[slot]);
  sphere_first_radii(*frame, g, t1, t2, size, first);
  sphere_cells(*frame, *sw, g, first);
  swap_ptr(frame, sw);
}

int vec_point_cmp_y(const void* a, const void* b) {
  const float ya = static_cast<const vec_point*>(a)->y, yb = static_cast<const vec_point*>(b)->y;
  return ya < yb ? -1 : ya > yb ? 1 : 0;
}

namespace {

// The disc through the corners. Formed in double precision: with the huge
// enclosing triangle, single precision misjudges points on a chord between
// border points, whose cavity then leaves a flat triangle behind. Collinear
// corners still give infinities or NaN, which never complete and never
// contain a point.
void vec_disc(const vec_point* pts, vec_triangle* tr) {
  const double x1 = pts[tr->k1].x, y1 = pts[tr->k1].y, x2 = pts[tr->k2].x, y2 = pts[tr->k2].y;
  const double x3 = pts[tr->k3].x, y3 = pts[tr->k3].y;
  const double A = x2 - x1, B = y2 - y1, C = x3 - x1, D = y3 - y1;
  const double E = A * (x1 + x2) + B * (y1 + y2), F = C * (x1 + x3) + D * (y1 + y3);
  const double G = 2.0 * (A * (y3 - y2) - B * (x3 - x2));
  const double xc = (D * E - B * F) / G, yc = (A * F - C * E) / G;
  tr->xc = float(xc);
  tr->yc = float(yc);
  tr->r2 = float((x1 - xc) * (x1 - xc) + (y1 - yc) * (y1 - yc));
}

struct vec_work {
  vec_point* pts;
  vec_triangle* tris;
  uint8_t* complete;
  int32_t npts, ntris, cap_tris, cap_pts;
};

void vec_drop(vec_work& w, int32_t j) {
  --w.ntris;
  w.tris[j] = w.tris[w.ntris];
  w.complete[j] = w.complete[w.ntris];
}

bool vec_add_tri(vec_work& w, int32_t k1, int32_t k2, int32_t k3, uint32_t colour) {
  if (w.ntris >= w.cap_tris) return false;
  w.tris[w.ntris] = {k1, k2, k3, 0.0f, 0.0f, -1.0f, colour};
  w.complete[w.ntris] = 0;
  ++w.ntris;
  return true;
}

int32_t vec_add_point(vec_work& w, float x, float y) {
  w.pts[w.npts] = {x, y};
  return w.npts++;
}

uint32_t vec_colour(const vec_work& w, const uint32_t* colours, int32_t stride, int32_t k) {
  return colours[int64_t(int32_t(w.pts[k].y)) * stride + int32_t(w.pts[k].x)];
}

// Splits triangle j by its corner colours (the five rows of the split).
void vec_split(vec_work& w, const uint32_t* colours, int32_t stride, int32_t j) {
  vec_triangle& tr = w.tris[j];
  const int32_t k1 = tr.k1, k2 = tr.k2, k3 = tr.k3;
  const uint32_t c1 = vec_colour(w, colours, stride, k1), c2 = vec_colour(w, colours, stride, k2),
                 c3 = vec_colour(w, colours, stride, k3);
  auto mid = [&](int32_t a, int32_t b) {
    return vec_add_point(w, (w.pts[a].x + w.pts[b].x) * 0.5f, (w.pts[a].y + w.pts[b].y) * 0.5f);
  };
  auto set = [&](int32_t a, int32_t b, int32_t c, uint32_t colour) {
    w.tris[j] = {a, b, c, 0.0f, 0.0f, -1.0f, colour};
  };
  if (c1 == c2 && c2 == c3) {
    tr.colour = c1;
  } else if (c1 == c2) {
    const int32_t m13 = mid(k1, k3), m23 = mid(k2, k3);
    set(k1, k2, m13, c1);
    vec_add_tri(w, m23, k2, m13, c1);
    vec_add_tri(w, m23, k3, m13, c3);
  } else if (c1 == c3) {
    const int32_t m12 = mid(k1, k2), m23 = mid(k2, k3);
    set(k1, k3, m12, c1);
    vec_add_tri(w, m23, k3, m12, c1);
    vec_add_tri(w, m23, k2, m12, c2);
  } else if (c2 == c3) {
    const int32_t m12 = mid(k1, k2), m13 = mid(k1, k3);
    set(k2, k3, m12, c2);
    vec_add_tri(w, m13, k3, m12, c2);
    vec_add_tri(w, m13, k1, m12, c1);
  } else {
    const int32_t m12 = mid(k1, k2), m13 = mid(k1, k3), m23 = mid(k2, k3);
    const int32_t m = vec_add_point(w, (w.pts[k1].x + w.pts[k2].x + w.pts[k3].x) / 3.0f,
                                    (w.pts[k1].y + w.pts[k2].y + w.pts[k3].y) / 3.0f);
    set(k1, m12, m13, c1);
    vec_add_tri(w, m, m12, m13, c1);
    vec_add_tri(w, k2, m23, m12, c2);
    vec_add_tri(w, m, m23, m12, c2);
    vec_add_tri(w, k3, m13, m23, c3);
    vec_add_tri(w, m, m13, m23, c3);
  }
}

}  // namespace

void vec_triangulate(int32_t deck, const uint32_t* colours, int32_t stride, vec_triangle** out_triangles,
                     int32_t* out_triangle_count, vec_point** out_points, int32_t* out_point_count, int32_t n) {
  pfx_kernel_tables& t = pfx_ktab;
  if (out_triangle_count) *out_triangle_count = 0;
  if (out_point_count) *out_point_count = 0;
  if (deck < 0 || deck >= PFX_KERNEL_DECKS || !t.vec_pool || t.vec_max < 1) return;
  vec_set& s = t.vec[deck];
  if (!s.vec_points || !s.vec_triangles || !s.vec_complete) return;
  // The window reads at most 2,047 + 1,024 pool entries.
  n = std::clamp(n, 0, std::min(t.vec_max, 1024));

  const int32_t pos = s.vec_pool_pos % 2048;
  std::copy(t.vec_pool + pos, t.vec_pool + pos + n, s.vec_points);
  // Stable: points of equal y keep their pool order, so the output is the
  // same on every run.
  std::stable_sort(s.vec_points, s.vec_points + n, [](const vec_point& a, const vec_point& b) { return a.y < b.y; });
  s.vec_pool_pos = pos + n / 8;

  vec_work w = {s.vec_points, s.vec_triangles, s.vec_complete, n + 3, 0, 18 * t.vec_max, 73 * t.vec_max + 3};
  for (int k = 0; k < 3; ++k) w.pts[n + k] = t.vec_corners[k];
  vec_add_tri(w, n, n + 1, n + 2, 0);

  // Grows when a point lies inside the discs of many triangles.
  std::vector<vec_edge> edges;
  edges.reserve(size_t(3) * t.vec_max);
  for (int32_t i = 0; i < n; ++i) {
    const float xp = w.pts[i].x, yp = w.pts[i].y;
    // A point equal to one already in would join degenerate triangles whose
    // discs never close, and the triangles would overlap from then on.
    bool twin = false;
    for (int32_t k = i - 1; k >= 0 && w.pts[k].y == yp && !twin; --k) twin = w.pts[k].x == xp;
    if (twin) continue;
    edges.clear();
    for (int32_t j = 0; j < w.ntris;) {
      if (w.complete[j]) {
        ++j;
        continue;
      }
      vec_triangle& tr = w.tris[j];
      if (tr.r2 < 0.0f) vec_disc(w.pts, &tr);
      if ((tr.yc - yp) * (tr.yc - yp) > tr.r2) w.complete[j] = 1;
      if ((xp - tr.xc) * (xp - tr.xc) + (yp - tr.yc) * (yp - tr.yc) < tr.r2) {
        edges.push_back({tr.k1, tr.k2});
        edges.push_back({tr.k2, tr.k3});
        edges.push_back({tr.k3, tr.k1});
        vec_drop(w, j);
        continue;
      }
      ++j;
    }
    for (size_t a = 0; a < edges.size(); ++a)
      for (size_t b = a + 1; b < edges.size(); ++b)
        if (edges[a].a == edges[b].b && edges[a].b == edges[b].a) edges[a] = edges[b] = {-1, -1};
    for (const vec_edge& e : edges)
      if (e.a != -1 && e.b != -1) vec_add_tri(w, e.a, e.b, i, 0);
  }
  for (int32_t j = 0; j < w.ntris;) {
    const vec_triangle& tr = w.tris[j];
    if (tr.k1 >= n || tr.k2 >= n || tr.k3 >= n)
      vec_drop(w, j);
    else
      ++j;
  }
  // Split points take the enclosing corners' places from index n on.
  w.npts = n;
  if (colours) {
    const int32_t kept = w.ntris;
    // Each split adds at most four points and five triangles.
    for (int32_t j = 0; j < kept && w.npts + 4 <= w.cap_pts && w.ntris + 5 <= w.cap_tris; ++j)
      vec_split(w, colours, stride, j);
  }
  if (out_triangles) *out_triangles = w.tris;
  if (out_triangle_count) *out_triangle_count = w.ntris;
  if (out_points) *out_points = w.pts;
  if (out_point_count) *out_point_count = w.npts;
}
