// Start-up builders of the sphere, box-divide and vectorize tables.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/text.h"
#include "gfx/picture.h"
#include "posteffects/kernels/tables.h"

// Allocates and fills the lookup tables held in one shared global, pfx_ktab. Each builder releases
// its own group before allocating it again, so a second run does not leak, but pointers taken from
// the earlier tables are then dead. The sphere and box-divide tables are checked for null as they
// are filled, while the vectorize arrays are kept all together or not at all. gfx_frame_width and
// gfx_frame_height must not change between sphere_tables_alloc and sphere_tables_fill, since one
// sizes the frame tables by them and the other indexes by them.
pfx_kernel_tables pfx_ktab;

namespace {

template <class T>
void release(T*& p) {
  std::free(p);
  // Cleared so that a repeated release is harmless: std::free accepts null.
  p = nullptr;
}

template <class T>
T* tracked(int64_t bytes) {
  T* p = nullptr;
  // A size above INT32_MAX goes in as -1 instead of being cut to a misleading 32-bit count.
  ALLOC_MEM(&p, bytes > INT32_MAX ? -1 : int32_t(bytes), 1);
  return p;
}

void sphere_release() {
  pfx_kernel_tables& t = pfx_ktab;
  release(t.sphere_angle), release(t.sphere_angle_half), release(t.sphere_dist), release(t.sphere_dist_half);
  for (auto& h : t.sphere_heights) release(h);
  release(t.sphere_polar), release(t.sphere_polar_half);
}

void box_divide_release() {
  for (auto& b : pfx_ktab.box_divide_tables) release(b);
}

// Ray a of n directions, radius r: index in a w x h frame or -1.
template <class Pos>
void polar_fill(int32_t* polar, int32_t* ray_len, int n, Pos pos) {
  for (int a = 0; a < n; ++a) {
    ray_len[a] = n;
    for (int r = 0; r < n; ++r) {
      const int32_t v = pos(a, r);
      polar[a * n + r] = v;
      // The length is the first radius that misses the frame, or n when none does; the test
      // against n keeps later misses from replacing it.
      if (v < 0 && ray_len[a] == n) ray_len[a] = r;
    }
  }
}

}  // namespace

void sphere_tables_init() {
  sphere_tables_alloc();
  sphere_tables_fill();
}

void sphere_tables_alloc() {
  sphere_release();
  pfx_kernel_tables& t = pfx_ktab;
  const int64_t frame = int64_t(gfx_frame_width) * gfx_frame_height * 4,
                half = int64_t(SPHERE_HALF_W) * SPHERE_HALF_H * 4;
  t.sphere_angle = tracked<int32_t>(frame);
  // The half tables are always the 320 x 240 grid they are filled as.
  t.sphere_angle_half = tracked<int32_t>(half);
  t.sphere_dist = tracked<int32_t>(frame);
  t.sphere_dist_half = tracked<int32_t>(half);
  for (auto& hb : t.sphere_heights) hb = tracked<uint8_t>(SPHERE_HEIGHT_BYTES);
  t.sphere_polar = tracked<int32_t>(int64_t(SPHERE_RAYS) * SPHERE_RAYS * 4);
  t.sphere_polar_half = tracked<int32_t>(int64_t(SPHERE_RAYS_HALF) * SPHERE_RAYS_HALF * 4);
}

void sphere_tables_fill() {
  pfx_kernel_tables& t = pfx_ktab;
  const int32_t w = gfx_frame_width, h = gfx_frame_height, cx = w / 2, cy = h / 2;
  auto dist = [](int dx, int dy) {
    return int32_t(std::sqrt(double(float(dx * dx) + float(dy * dy))));
  };
  if (t.sphere_angle && t.sphere_dist)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int64_t i = int64_t(y) * w + x;
        const bool centre = x == cx && y == cy;
        // Scaled to the start of a ray's row in sphere_polar, so adding a radius gives the index:
        // angle 3 becomes 1,536.
        t.sphere_angle[i] = centre ? 0 : angle512(cx, cy, x, y) * 512;
        t.sphere_dist[i] = dist(cx - x, cy - y);
      }
  if (t.sphere_angle_half && t.sphere_dist_half)
    for (int32_t y = 0; y < SPHERE_HALF_H; ++y)
      for (int32_t x = 0; x < SPHERE_HALF_W; ++x) {
        const int32_t i = y * SPHERE_HALF_W + x;
        const bool centre = x == 160 && y == 120;
        // Same as half the angle times the 256 entries of a half-table row: 301 becomes 300 x 128
        // = 38,400 = 150 x 256.
        t.sphere_angle_half[i] = centre ? 0 : (angle512(160, 120, x, y) & ~1) * 128;
        t.sphere_dist_half[i] = dist(160 - x, 120 - y);
      }
  const double two_pi = 2 * 3.141592653;
  if (t.sphere_polar)
    polar_fill(t.sphere_polar, t.sphere_ray_len, SPHERE_RAYS, [&](int a, int r) {
      const double th = two_pi * a / 511;
      // The conversion cuts towards zero, so a coordinate between -1 and 0 becomes 0 and still
      // counts as inside.
      const int32_t x = int32_t(r * std::cos(th) + cx), y = int32_t(r * std::sin(th) + cy);
      return x >= 0 && x < w && y >= 0 && y < h ? y * w + x : -1;
    });
  if (t.sphere_polar_half)
    polar_fill(t.sphere_polar_half, t.sphere_ray_len_half, SPHERE_RAYS_HALF, [&](int a, int r) {
      const double th = two_pi * a / 255;
      // One radius step on the half grid covers two frame pixels: on a 640 x 480 frame ray 0
      // reaches x = 638 at r = 159 and leaves at r = 160.
      const int32_t x = int32_t(2 * std::cos(th) * r + 320.0), y = int32_t(2 * std::sin(th) * r + 240.0);
      // Laid out for a 640 x 480 frame; a smaller frame also cuts it to its own size.
      return x >= 0 && x <= 639 && x < w && y >= 0 && y <= 479 && y < h ? y * 640 + x : -1;
    });
}

void box_divide_tables_init() {
  box_divide_release();
  for (int r = 1; r <= BOX_DIVIDE_RADII; ++r) {
    const int32_t n = 1024 * r * r;
    uint8_t* b = tracked<uint8_t>(n);
    pfx_ktab.box_divide_tables[r] = b;
    if (!b) continue;
    // The last entry, s = 1,024 r r - 1, gives 255, so every quotient fits a byte.
    for (int32_t s = 0; s < n; ++s) b[s] = uint8_t(s / (4 * r * r));
  }
}

int vec_init(int max, int x0, int y0, int x1, int y1) {
  vec_free();
  pfx_kernel_tables& t = pfx_ktab;
  t.vec_x0 = x0, t.vec_y0 = y0, t.vec_x1 = x1, t.vec_y1 = y1;
  const float xa = float(x0 - 1), xb = float(x1 + 1), ya = float(y0 - 1), yb = float(y1 + 1);
  const float d = std::max(xb - xa, yb - ya), xm = (xa + xb) * 0.5f, ym = (ya + yb) * 0.5f;
  // For a square rectangle the triangle's sides pass exactly through two corners of the widened
  // box, so the one-pixel margin is what keeps border points strictly inside.
  t.vec_corners[0] = {float(double(xm) - 2.0 * d), ym - d};
  t.vec_corners[1] = {xm, ym + d};
  t.vec_corners[2] = {float(double(xm) + 2.0 * d), ym - d};
  // An empty rectangle would leave too few distinct points to draw.
  if (max < 1 || x1 < x0 || y1 < y0) return 0;
  t.vec_pool = static_cast<vec_point*>(std::calloc(VEC_POOL_POINTS, sizeof(vec_point)));
  bool ok = t.vec_pool != nullptr;
  for (vec_set& s : t.vec) {
    s.vec_points = static_cast<vec_point*>(std::calloc(size_t(73) * max + 3, sizeof(vec_point)));
    s.vec_edges = static_cast<vec_edge*>(std::calloc(size_t(3) * max, sizeof(vec_edge)));
    s.vec_complete = static_cast<uint8_t*>(std::calloc(size_t(18) * max, 1));
    s.vec_triangles = static_cast<vec_triangle*>(std::calloc(size_t(18) * max, sizeof(vec_triangle)));
    s.vec_pool_pos = 0;
    ok = ok && s.vec_points && s.vec_edges && s.vec_complete && s.vec_triangles;
  }
  if (!ok) {
    vec_free();  // nothing half-built stays behind
    return 0;
  }
  // Set only once every array exists, so a non-zero capacity means all decks' sets are usable.
  t.vec_max = max;
  // Even a one-pixel rectangle leaves 80 x 80 = 6,400 positions for 2,048 distinct draws, so the
  // redraw loop can end.
  const int32_t wx = x1 - x0 + 80, wy = y1 - y0 + 80;
  // Draws repeat against the earlier draws before clamping, so clamped
  // entries on the rectangle's border can repeat.
  int32_t drawn[2048][2];
  for (int i = 0; i < 2048; ++i) {
    int32_t x, y;
    bool again;
    do {
      x = x0 - 40 + (wx > 0 ? crt_rand() % wx : 0);
      y = y0 - 40 + (wy > 0 ? crt_rand() % wy : 0);
      again = false;
      for (int j = 0; j < i && !again; ++j) again = drawn[j][0] == x && drawn[j][1] == y;
    } while (again);
    drawn[i][0] = x, drawn[i][1] = y;
    x = x < x0 ? x0 : std::min(x, x1);
    y = y < y0 ? y0 : std::min(y, y1);
    t.vec_pool[i] = {float(x), float(y)};
  }
  // A window of up to 1,024 points starting below 2,048 can thus be read straight through without
  // wrapping.
  for (int i = 0; i < 1024; ++i) t.vec_pool[2048 + i] = t.vec_pool[i];
  return 1;
}

void vec_free() {
  pfx_kernel_tables& t = pfx_ktab;
  release(t.vec_pool);
  for (vec_set& s : t.vec) {
    release(s.vec_points), release(s.vec_edges), release(s.vec_complete), release(s.vec_triangles);
    s.vec_pool_pos = 0;
  }
  t.vec_max = 0;
}

void kernel_tables_reset() {
  sphere_release();
  box_divide_release();
  vec_free();
  // Must follow the releases, which need the pointers; it also clears the ray lengths, rectangle
  // and corners they leave behind.
  pfx_ktab = pfx_kernel_tables{};
}
