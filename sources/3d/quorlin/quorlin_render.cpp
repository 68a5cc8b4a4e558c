// The quorlin source's render: points, needles and particles into camera
// space, one draw list sorted farthest first, then facets and links (scenes
// 0 to 3), strings (scene 4), needles with heads and soft particles painted
// back to front. Scene 3 paints a grid and spectrum circles behind it all;
// scene 4 uncovers the list gradually and mixes the up deck in at a fixed
// depth.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/mesh.h"
#include "gfx/gl/glgpu.h"
#include "gfx/picture.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/raster_ops.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "sources/3d/quorlin/quorlin.h"
#include "sources/3d/quorlin/quorlin_lock.h"
#include "sources/clock_since.h"
#include "sources/picture/frame.h"

namespace {

constexpr uint8_t k_white[3] = {255, 255, 255};
constexpr uint8_t k_grey128[3] = {128, 128, 128};
constexpr uint8_t k_occluder[3] = {2, 2, 2};
constexpr int32_t UP_DECK = 1;
// Screen positions far outside any frame are held here, so the raster
// routines never see sums that overflow; everything on a frame is unchanged.
constexpr int32_t SCREEN_LIMIT = 1 << 24;

struct vec3 {
  float x, y, z;
};

inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

inline int32_t screen(float v) { return gfx_trunc_clamp(v, -SCREEN_LIMIT, SCREEN_LIMIT); }
// trunc_i32 inline: the per-segment greys and alphas go through it.
inline int32_t trunc_fast(double v) {
  // The negated test is also true for NaN, which fails every comparison; v != v then picks it out
  // and gives 0. Values beyond either end of int32_t stick at that end, because the plain cast
  // below is undefined for them.
  if (!(v >= -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}
// Keeps the low eight bits after truncation, so the result wraps and is not clamped: 127.5 gives
// 127, while -10 gives 246.
inline uint8_t low_byte(double v) { return uint8_t(trunc_fast(v)); }

// The view's three turns, about Y, then X, then Z.
struct view_turn {
  float cy, sy, cx, sx, cz, sz;
  view_turn(float ry, float rx, float rz)
      : cy(std::cos(ry)), sy(std::sin(ry)), cx(std::cos(rx)), sx(std::sin(rx)), cz(std::cos(rz)), sz(std::sin(rz)) {}
  // The turn about Z comes last and leaves depth alone, so z2 is returned as it stands. With ry a
  // quarter turn and the other angles 0, the point (1, 0, 0) comes out as (0, 0, 1).
  vec3 apply(vec3 p) const {
    const float x1 = cy * p.x - sy * p.z, z1 = sy * p.x + cy * p.z;
    const float z2 = cx * z1 - sx * p.y, y2 = cx * p.y + sx * z1;
    const float x3 = cz * x1 + sz * y2, y3 = cz * y2 - sz * x1;
    return {x3, y3, z2};
  }
};

// One of these is built per render and handed by reference through the passes. The scene and clock
// are read once, so the whole frame agrees on them; hw and hh are the centre of the frame in
// pixels. flash stays fixed once quorlin_render has set it, while the drawing routines overwrite
// grey as they go.
struct frame_ctx {
  quorlin_state* st;
  uint32_t* buf;
  int32_t slot;
  int32_t scene;
  int32_t clock;
  float hw, hh;
  uint8_t grey;  // the working grey
  uint8_t flash;
};

inline vec3 to_camera(const quorlin_state* st, const view_turn& v, vec3 p) {
  const vec3 r = v.apply(p);
  vec3 c{r.x + st->pos_x, r.y + st->pos_y, r.z - st->pos_z};
  // The callers divide by this depth straight away, so an exact zero is moved to a tiny positive
  // value, which also makes the point count as in front of the camera.
  if (c.z == 0.0f) c.z = 0.0001f;
  return c;
}

// A greyscale with z_far as its divisor: 0 when no point lay in front.
inline uint8_t far_grey(const quorlin_state* st, double numerator) {
  if (st->z_far == 0.0f) return 0;
  // For a numerator of depth times 255, a point at half of z_far gives 255 - 127.5, truncated to
  // 127. For the polylines, two ends at z_far give 255 - 240 = 15, so the deepest link is still
  // faintly visible.
  return low_byte(255.0 - numerator / double(st->z_far));
}

struct projected {
  float x, y, z;
};
inline projected project(const quorlin_state* st, vec3 p) {
  projected q{p.x, p.y, p.z};
  gfx_project_point(&q.x, &q.y, &q.z, st->focal);
  return q;
}

// gfx_project_point's arithmetic, term for term, kept inline: the curves
// project a few hundred thousand positions a frame.
inline projected project_fast(const frame_ctx& c, vec3 p) {
  float z = p.z;
  // Positions at or behind the camera get a tiny positive depth, which avoids dividing by zero or
  // mirroring the point. The returned z is that tiny value too, so draw_polyline's near test drops
  // each segment touching such a position.
  if (double(z) <= 0.0001) z = 0.00001f;
  return {c.hw + p.x * c.st->focal / z, c.hh - p.y * c.st->focal / z, z};
}

// The curve's parameter runs below 13 in steps of at least 0.05.
constexpr int32_t CURVE_POINTS_MAX = 272;

// A projected polyline: each segment whose two ends lie deeper than `near`
// is drawn with the first pixel left out, in the far grey of the ends'
// depths (the sum times 120, their mean times 240). The ends and greys are
// reckoned before any line is drawn, so the divisions need not wait for
// the lines.
void draw_polyline(frame_ctx& c, const projected* pts, int32_t count, float near, uint8_t alpha) {
  struct segment {
    int32_t x0, y0, x1, y1;
    uint8_t grey;
  } segs[CURVE_POINTS_MAX];
  int32_t n = 0;
  for (int32_t i = 1; i < count; ++i) {
    const projected &prev = pts[i - 1], &q = pts[i];
    // One end at or before the near depth drops the whole segment; nothing is clipped. A list of
    // count positions makes at most count - 1 segments, so segs has room as long as callers pass
    // no more than CURVE_POINTS_MAX.
    if (prev.z > near && q.z > near)
      segs[n++] = {screen(prev.x), screen(prev.y), screen(q.x), screen(q.y),
                   far_grey(c.st, (double(prev.z) + q.z) * 120.0)};
  }
  for (int32_t i = 0; i < n; ++i) {
    const segment& g = segs[i];
    c.grey = g.grey;
    const uint8_t rgb[3] = {g.grey, g.grey, g.grey};
    gfx_line_aa(c.buf, g.x0, g.y0, g.x1, g.y1, rgb, alpha, 1);
  }
}

void fill_tri(const frame_ctx& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const uint8_t* rgb) {
  // Only the screen corners are filled in; the other vertex and face fields are zero. The face
  // points at vertices on this stack frame, so it is valid only during the call.
  mesh_vertex a{}, b{}, d{};
  a.sx = x0, a.sy = y0, b.sx = x1, b.sy = y1, d.sx = x2, d.sy = y2;
  mesh_face f{};
  f.a = &a, f.b = &b, f.c = &d;
  gfx_fill_triangle(c.buf, c.slot, &f, rgb);
}

void transform_points(frame_ctx& c, const view_turn& v) {
  quorlin_state* st = c.st;
  for (int32_t i = 0; i < QUORLIN_POINTS; ++i) {
    quorlin_point& p = quorlin_points[i];
    const vec3 k = to_camera(st, v, {p.x, p.y, p.z});
    p.cx = k.x, p.cy = k.y, p.cz = k.z;
    // z_far must be 0 before this loop and complete before anything asks for far_grey. Only points
    // raise it, not needles or particles.
    if (k.z > 0.0f) st->z_far = std::max(st->z_far, k.z);
    // Clamping before the value is stored lets the drawing routines cast sx and sy straight to
    // int32_t, as the limit fits both types exactly. Points behind the camera get mirrored
    // positions here, so users of sx and sy test cz first.
    p.sx = float(screen(k.x * st->focal / k.z + c.hw));
    p.sy = float(screen(c.hh - k.y * st->focal / k.z));
    st->draw[i] = {k.z, i, 0};
  }
}

void transform_needles(frame_ctx& c, const view_turn& v) {
  quorlin_state* st = c.st;
  quorlin_needle_update(c.scene);
  for (int32_t i = 0; i < QUORLIN_NEEDLES; ++i) {
    quorlin_needle& n = quorlin_needles[i];
    const vec3 k = to_camera(st, v, {n.mx[c.scene], n.my[c.scene], n.mz[c.scene]});
    n.cmx = k.x, n.cmy = k.y, n.cmz = k.z;
    n.smx = k.x * st->focal / k.z + c.hw;
    n.smy = c.hh - k.y * st->focal / k.z;
    n.head_r = 100.0f;
    // The normal is that of the frame before: it turns after the keys.
    st->draw[QUORLIN_POINTS + i] = {k.z + n.cnz * n.stick_len, i, 1};
  }
  // This has to stay a second loop after the sort keys are written, since they read the old camera
  // normals. A normal is a direction, so it is turned but not moved by the camera position. The
  // drawing passes later in the frame see the new values.
  for (quorlin_needle& n : quorlin_needles) {
    const vec3 r = v.apply({n.nx, n.ny, n.nz});
    n.cnx = r.x, n.cny = r.y, n.cnz = r.z;
  }
}

void transform_particles(frame_ctx& c) {
  quorlin_state* st = c.st;
  // In scene 1 each particle turns about its own centre, ox, oy, oz of layout 1, and the camera
  // position is not applied. The angles drift with the index: particle 77 has t = 1, so it is
  // turned 1 further about Y, 2 back about X and 3 further about Z. In other scenes all particles
  // share the view's turn and the camera offset.
  const bool orbit = c.scene == 1;
  for (int32_t i = 0; i < QUORLIN_PARTICLES; ++i) {
    quorlin_particle& q = quorlin_particles[i];
    const float t = orbit ? float(i) / 77.0f : 0.0f;
    const vec3 centre = orbit ? vec3{q.ox[1], q.oy[1], q.oz[1]} : vec3{0.0f, 0.0f, 0.0f};
    const view_turn v(st->rot_y + t, st->rot_x - 2.0f * t, st->rot_z + 3.0f * t);
    const vec3 r = v.apply(vec3{q.x, q.y, q.z} - centre);
    vec3 k = orbit ? r + centre : vec3{r.x + st->pos_x, r.y + st->pos_y, r.z - st->pos_z};
    if (k.z == 0.0f) k.z = 0.0001f;
    q.cx = k.x, q.cy = k.y, q.cz = k.z;
    q.sx = k.x * st->focal / k.z + c.hw;
    q.sy = c.hh - k.y * st->focal / k.z;
    st->draw[QUORLIN_POINTS + QUORLIN_NEEDLES + i] = {k.z, i, 2};
  }
}

// Camera-space positions packed once a frame (a point record is 372
// bytes), for the searches and walks that visit many points: the hit test
// of scene 1 and the strings of scene 4, with the sphere layout's
// neighbours. Used under quorlin_lock only.
struct packed_points {
  vec3 cam[QUORLIN_POINTS];
  int32_t near[QUORLIN_POINTS][QUORLIN_NEAR];
};
// There is one copy for all decks, so it holds the points of whichever render filled it last. A
// render must call pack_points after transform_points and before it reads anything here.
packed_points packed;

void pack_points(bool neighbours) {
  for (int32_t i = 0; i < QUORLIN_POINTS; ++i) {
    const quorlin_point& p = quorlin_points[i];
    packed.cam[i] = {p.cx, p.cy, p.cz};
    // The second index of near is the scene, so the fixed 4 picks the neighbours of scene 4. Scene
    // 1 passes false and leaves the near table with whatever it held.
    if (neighbours)
      for (int k = 0; k < QUORLIN_NEAR; ++k) packed.near[i][k] = p.near[k][4];
  }
}

// The first point, in index order, within 2000 of the particle (the sum of
// the three distances); QUORLIN_POINTS when none is. Eight points are
// tested at a time.
int32_t first_near(const quorlin_particle& q) {
  const vec3* cam = packed.cam;
  // The first inner loop has no early exit, which suits vector code; the second runs only on a
  // block with a hit and finds its lowest index. Both tests must stay identical. QUORLIN_POINTS
  // must be a multiple of 8, or the last block would read past the array.
  for (int32_t b = 0; b < QUORLIN_POINTS; b += 8) {
    bool any = false;
    for (int32_t k = b; k < b + 8; ++k)
      any |= std::fabs(cam[k].x - q.cx) + std::fabs(cam[k].y - q.cy) + std::fabs(cam[k].z - q.cz) < 2000.0f;
    if (any)
      for (int32_t k = b; k < b + 8; ++k)
        if (std::fabs(cam[k].x - q.cx) + std::fabs(cam[k].y - q.cy) + std::fabs(cam[k].z - q.cz) < 2000.0f) return k;
  }
  return QUORLIN_POINTS;
}

void hit_particles(const frame_ctx& c) {
  pack_points(false);
  for (quorlin_particle& q : quorlin_particles) {
    // A particle goes from state 0 to 1 here, once, with the time of the hit. draw_particle
    // shrinks it from that time and moves it to state 2, after which it is not drawn. Testing the
    // state first spares the search for particles already hit.
    if (q.state != 0 || first_near(q) == QUORLIN_POINTS) continue;
    q.state = 1;
    q.hit_time = c.clock;
  }
}

void scene3_backdrop(const frame_ctx& c) {
  const quorlin_state* st = c.st;
  // The cell size in pixels grows with the camera's distance: pos_z of 2000 or -2000 gives 600,
  // and 0 gives 100.
  const float s = std::fabs(st->pos_z) * 0.25f + 100.0f;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const int32_t cx = w / 2, cy = h / 2;
  // The steps run from -10.5 to 9.5, 21 each way, and a cell reaches from gx to gx + 1. The middle
  // cell therefore spans -0.5 to 0.5 and is centred on the frame.
  for (float gx = -10.5f; gx < 10.0f; gx += 1.0f)
    for (float gy = -10.5f; gy < 10.0f; gy += 1.0f) {
      const int32_t x0 = screen(s * gx + float(cx)), x1 = screen(s * (gx + 1.0f) + float(cx));
      const int32_t y0 = screen(s * gy + float(cy)), y1 = screen(s * (gy + 1.0f) + float(cy));
      // Each cell draws only its x0 and y0 edges, as the neighbouring cells supply the other two.
      // The two lines after them form a small cross over the middle half of the cell.
      gfx_line_aa_dotted(c.buf, x0, y0, x1, y0, 2, k_white, 255, 0);
      gfx_line_aa_dotted(c.buf, x0, y0, x0, y1, 2, k_white, 255, 0);
      const double ds = s;
      const auto at = [&](double g, int32_t centre) { return screen(float((g)*ds + centre)); };
      gfx_line_aa(c.buf, at(gx + 0.25, cx), at(gy + 0.5, cy), at(gx + 0.75, cx), at(gy + 0.5, cy), k_white, 128, 0);
      gfx_line_aa(c.buf, at(gx + 0.5, cx), at(gy + 0.25, cy), at(gx + 0.5, cx), at(gy + 0.75, cy), k_white, 128, 0);
    }
  // The corner circles move out towards the corners, a step every 3 s since
  // the attach; a clock set back before the attach holds the first step.
  const int32_t k = int32_t(clock_since(c.clock, st->start_time) / 3000 + 1);
  const float a = float(w / 8) / float(k), b = float(h / 8) / float(k);
  const float* bins = spectrum_bins();
  for (int i = 0; i < 200; ++i) {
    const float v = bins[i];
    // A bin of 0.01 gives a centre circle of radius 100 at opacity 25, and four corner circles of
    // radius 10 at opacity 15.
    gfx_circle(c.buf, cx, cy, trunc_i32(double(v * 10000.0f)), k_white, low_byte(double(v * 2500.0f)));
    const int32_t r = trunc_i32(double(v * 1000.0f));
    const uint8_t al = low_byte(double(v * 1500.0f));
    gfx_circle(c.buf, screen(a), screen(b), r, k_white, al);
    gfx_circle(c.buf, screen(float(w) - a), screen(b), r, k_white, al);
    gfx_circle(c.buf, screen(a), screen(float(h) - b), r, k_white, al);
    gfx_circle(c.buf, screen(float(w) - a), screen(float(h) - b), r, k_white, al);
  }
}

uint8_t flash_grey(const frame_ctx& c) {
  quorlin_state* st = c.st;
  if (!st->crash) return 0;
  // A jump of the record clock back before the crash ends the flash, as an
  // overlay ends: straight play shows none there, and the crash line plays
  // it again when the clock gets there.
  const int64_t e = int64_t(c.clock) - st->crash_time;
  // The grey falls from 255 to near 0 over 300 ms: at 150 ms, 127.5 truncates to 127 and the
  // result is 128. Outside that span the crash flag is cleared, so this function changes state and
  // is called once per frame.
  if (e >= 0 && e < 300) return uint8_t(255 - trunc_i32(double(e) * 255.0 / 300.0));
  st->crash = 0;
  return 0;
}

void draw_occluder(const frame_ctx& c, int32_t pi) {
  const quorlin_point& p = quorlin_points[pi];
  if (!(p.cz > 0.0f)) return;
  const int32_t q0 = p.near[0][c.scene], q1 = p.near[1][c.scene], q2 = p.near[2][c.scene];
  const quorlin_point &a = quorlin_points[q0], &b = quorlin_points[q1], &d = quorlin_points[q2];
  // The point and its three neighbours form a fan of two triangles that share the edge from p to
  // b. A triangle with a corner behind the camera is left out, since that corner's screen position
  // is mirrored.
  if (a.cz > 0.0f && b.cz > 0.0f)
    fill_tri(c, int32_t(p.sx), int32_t(p.sy), int32_t(a.sx), int32_t(a.sy), int32_t(b.sx), int32_t(b.sy), k_occluder);
  if (b.cz > 0.0f && d.cz > 0.0f)
    fill_tri(c, int32_t(p.sx), int32_t(p.sy), int32_t(b.sx), int32_t(b.sy), int32_t(d.sx), int32_t(d.sy), k_occluder);
}

// Foot and the two edge directions of a needle.
struct needle_frame {
  vec3 b, d1, d2;
};
needle_frame needle_base(const quorlin_needle& n) {
  const vec3 cn{n.cnx, n.cny, n.cnz};
  needle_frame f{};
  // The foot lies base_len behind the needle's middle, against its normal. The two directions are
  // the normal turned by the same small angle either way, so the edges start together at the foot
  // and spread with distance along them.
  f.b = vec3{n.cmx, n.cmy, n.cmz} - cn * n.base_len;
  gfx_rotate3d(&f.d1.x, &f.d1.y, &f.d1.z, cn.x, cn.y, cn.z, 0.0f, 0.0f, -0.01f);
  gfx_rotate3d(&f.d2.x, &f.d2.y, &f.d2.z, cn.x, cn.y, cn.z, 0.0f, 0.0f, 0.01f);
  return f;
}

void draw_underside(const frame_ctx& c, int32_t i) {
  const quorlin_needle& n = quorlin_needles[i];
  if (!(n.cmz > 0.0f)) return;
  const needle_frame f = needle_base(n);
  const vec3 p1 = f.b + f.d1 * n.base_len, p2 = f.b + f.d2 * n.base_len;
  // These lines cover the stretch from the foot to base_len along each edge, where draw_needle's
  // body begins. They are drawn in a pass of their own before the main list, so everything in that
  // list paints over them.
  if (!(f.b.z > 0.0f && p1.z > 0.0f && p2.z > 0.0f)) return;
  const projected b = project(c.st, f.b), s1 = project(c.st, p1), s2 = project(c.st, p2);
  gfx_line_dotted(c.buf, screen(b.x), screen(b.y), screen(s1.x), screen(s1.y), 2, k_grey128);
  gfx_line_dotted(c.buf, screen(b.x), screen(b.y), screen(s2.x), screen(s2.y), 2, k_grey128);
}

void draw_facets(frame_ctx& c, const quorlin_point& p) {
  const quorlin_state* st = c.st;
  const float shrink = c.scene == 0 ? 0.9f : 0.97f;
  for (int j = 0; j < 3 && p.cz > 0.0f; ++j) {
    const quorlin_point& q = quorlin_points[p.near[j][c.scene]];
    if (!(q.cz > 0.0f)) continue;
    // With shade set, deeper pairs are brighter: two depths of 38400 sum to 76800, which over 768
    // is 100, and a shade of 128 scales that to 50. With shade 0 the facet takes the crash flash
    // grey.
    c.grey = st->shade ? uint8_t(trunc_i32(double(std::min(255.0f, (q.cz + p.cz) / 768.0f) * (1.0f / 256.0f) *
                                                  float(st->shade))))
                       : c.flash;
    // A facet spans p and neighbours j and j + 1, so three neighbours give two facets. The third
    // pass only updates the working grey.
    if (j == 2 || st->facet_mode == 0) continue;
    const quorlin_point& r = quorlin_points[p.near[j + 1][c.scene]];
    if (r.cz > 0.0f && quorlin_facet_toggle) {
      const int64_t px = int64_t(p.sx), py = int64_t(p.sy), qx = int64_t(q.sx), qy = int64_t(q.sy);
      const int64_t rx = int64_t(r.sx), ry = int64_t(r.sy);
      const float mx = float((px + qx + rx) / 3), my = float((py + qy + ry) / 3);
      // Each corner moves towards the facet's mean so that gaps show between facets. With a shrink
      // of 0.9, a corner at 100 and a mean of 40 gives 94.
      const auto pull = [&](int64_t v, float m) { return screen((float(v) - m) * shrink + m); };
      const uint8_t rgb[3] = {c.grey, c.grey, c.grey};
      fill_tri(c, pull(px, mx), pull(py, my), pull(qx, mx), pull(qy, my), pull(rx, mx), pull(ry, my), rgb);
    }
    // In mode 2 the toggle flips after each facet considered, even one whose third corner is
    // behind the camera, so alternate facets are filled. The count runs on from point to point in
    // draw order. In the other non-zero modes it stays at 1 and every facet in view is filled.
    if (st->facet_mode == 2) quorlin_facet_toggle ^= 1;
  }
}

void draw_links(frame_ctx& c, const quorlin_point& p) {
  if (c.scene >= 2) {
    if (!(p.cz > 0.0f)) return;
    for (int j = 0; j < 3; ++j) {
      const quorlin_point& q = quorlin_points[p.near[j][c.scene]];
      if (q.cz > 0.0f)
        gfx_line_aa(c.buf, int32_t(p.sx), int32_t(p.sy), int32_t(q.sx), int32_t(q.sy), k_white, 255, 0);
    }
    return;
  }
  // Scenes 0 and 1 interpolate in camera space and need no depth test here: draw_polyline drops
  // the segments that come nearer than 50.
  const vec3 a{p.cx, p.cy, p.cz};
  for (int j = 0; j < 3; ++j) {
    const quorlin_point& q = quorlin_points[p.near[j][c.scene]];
    const vec3 d = vec3{q.cx, q.cy, q.cz} - a;
    // Ten positions, t = 0 to 0.9: the link stops short of q.
    projected pts[10];
    float t = 0.0f;
    for (projected& s : pts) {
      s = project_fast(c, a + d * t);
      t = float(double(t) + 0.1);
    }
    draw_polyline(c, pts, 10, 50.0f, 255);
  }
}

void draw_string(frame_ctx& c, int32_t pi) {
  int32_t chain[16];
  chain[0] = pi;
  // The index picks which neighbour is followed at every step, so strings from different points
  // take different ways: point 8 prefers neighbour 2, then tries 3, 4, 5, 0 and 1.
  const int32_t j0 = pi % 6;
  int32_t before = -1;
  for (int k = 1; k < 16; ++k) {
    const int32_t* near = packed.near[chain[k - 1]];
    int32_t next = near[j0];
    // before is the point visited two places back in the chain. Skipping it keeps the string from
    // bouncing between two points that are each other's preferred neighbour.
    for (int m = 1; m < 6 && next == before; ++m) next = near[(j0 + m) % 6];
    before = chain[k - 1];
    chain[k] = next;
  }
  const vec3* cam = packed.cam;
  vec3 ctl[14], mid[14];
  float depth = cam[chain[0]].z;
  for (int i = 0; i < 14; ++i) {
    ctl[i] = cam[chain[i + 1]];
    mid[i] = (cam[chain[i + 1]] + cam[chain[i + 2]]) * 0.5f;
    depth += ctl[i].z + mid[i].z;
  }
  const float m = depth / 30.0f;
  // Nearer strings get finer steps: an m of 3000 takes 0.1, about 130 positions, against about 260
  // below 1000 and 65 from 5000 up.
  const float step = m < 1000.0f ? 0.05f : m < 5000.0f ? 0.1f : 0.2f;
  projected pts[CURVE_POINTS_MAX];
  int32_t count = 0;
  for (float u = 0.0f; u < 13.0f && count < CURVE_POINTS_MAX; u += step) {
    // The whole part of u picks one of 13 quadratic pieces and the fraction runs along it. Each
    // piece goes from one midpoint to the next with a chain point as control, so neighbouring
    // pieces join without a corner; the first starts at the string's own point. At u = 2.5, k is 2
    // and the weights are 0.25, 0.5 and 0.25.
    const int32_t k = int32_t(u);
    const float f = u - std::floor(u);
    const vec3 s = k == 0 ? cam[chain[0]] : mid[k - 1];
    // gfx_bezier2's weights, term for term, once for the three coordinates.
    const double wa = (1.0 - f) * (1.0 - f), wc = double(f) * f;
    const float wb = 2.0f * (1.0f - f) * f;
    const vec3 pt{float(wa * s.x + double(wb * ctl[k].x) + wc * mid[k].x),
                  float(wa * s.y + double(wb * ctl[k].y) + wc * mid[k].y),
                  float(wa * s.z + double(wb * ctl[k].z) + wc * mid[k].z)};
    pts[count++] = project_fast(c, pt);
  }
  draw_polyline(c, pts, count, 100.0f, 64);
}

void draw_head(const frame_ctx& c, const projected& t, float r, uint8_t alpha) {
  gfx_fill_circle(c.buf, screen(t.x), screen(t.y), trunc_i32(r), k_white, alpha);
  gfx_circle_aa(c.buf, screen(t.x), screen(t.y), trunc_i32(r), k_white, alpha);
}

void draw_needle(const frame_ctx& c, int32_t i) {
  const quorlin_state* st = c.st;
  const quorlin_needle& n = quorlin_needles[i];
  if (!(n.cmz > 0.0f)) return;
  const needle_frame f = needle_base(n);
  const float reach = n.base_len + n.stick_len;
  const vec3 p1 = f.b + f.d1 * n.base_len, p2 = f.b + f.d2 * n.base_len;
  const vec3 q1 = f.b + f.d1 * reach, q2 = f.b + f.d2 * reach;
  // All four corners of the body must be deeper than 400, or the whole needle is skipped, head
  // included.
  if (!(p1.z > 400.0f && p2.z > 400.0f && q1.z > 400.0f && q2.z > 400.0f)) return;
  const vec3 tip = vec3{n.cmx, n.cmy, n.cmz} + vec3{n.cnx, n.cny, n.cnz} * (n.stick_len + n.head_r * 0.25f);
  const uint8_t alpha = far_grey(st, double(tip.z) * 255.0);
  const bool head = tip.z > 0.0f;
  const projected t = head ? project(st, tip) : projected{};
  const float r = head ? n.head_r * st->focal / tip.z : 0.0f;
  // With cnz zero or positive the head is no nearer than the body, so it is painted first and the
  // body covers it; otherwise it is painted last. Heads of 500 pixels radius or more are left out.
  if (n.cnz >= 0.0f && head && r < 500.0f) draw_head(c, t, r, alpha);
  const projected s1 = project(st, p1), s2 = project(st, p2), e1 = project(st, q1), e2 = project(st, q2);
  fill_tri(c, screen(s1.x), screen(s1.y), screen(e1.x), screen(e1.y), screen(e2.x), screen(e2.y), k_grey128);
  fill_tri(c, screen(e2.x), screen(e2.y), screen(s2.x), screen(s2.y), screen(s1.x), screen(s1.y), k_grey128);
  gfx_line_aa(c.buf, screen(s1.x), screen(s1.y), screen(e1.x), screen(e1.y), k_white, alpha, 0);
  gfx_line_aa(c.buf, screen(s2.x), screen(s2.y), screen(e2.x), screen(e2.y), k_white, alpha, 0);
  if (n.cnz < 0.0f && head && r < 500.0f) draw_head(c, t, r, alpha);
}

void draw_particle(frame_ctx& c, int32_t i) {
  const quorlin_state* st = c.st;
  quorlin_particle& q = quorlin_particles[i];
  if (q.state == 2 || !(q.cz > 0.0f)) return;
  float size = 1000.0f;
  if (q.state == 1) {
    const int64_t e = clock_since(c.clock, q.hit_time);
    if (e < 500) {
      // The size falls in a straight line over 500 ms, so 200 ms after the hit it is 600. At 500
      // ms the particle is retired, and the zero size makes the radius test below return.
      size = float(1000 - 2 * e);
    } else {
      q.state = 2;
      size = 0.0f;
    }
  }
  const float r = size * st->focal / q.cz;
  if (!(r > 0.0f && r < 500.0f)) return;
  // Opacity fades with depth: at 10200 it is 255 - 51 = 204, and the filled disc gets a quarter of
  // that, 51.
  const uint8_t a = low_byte(255.0 - double(q.cz / 200.0f));
  gfx_fill_circle(c.buf, screen(q.sx), screen(q.sy), trunc_i32(r), k_white, uint8_t(a >> 2));
  c.grey = a;
  const uint8_t rgb[3] = {a, a, a};
  const float x0 = std::floor(q.sx), y0 = std::floor(q.sy), r0 = std::floor(r);
  const float fx = q.sx - x0, fy = q.sy - y0, fr = r - r0;
  const int32_t ix = screen(x0), iy = screen(y0), ir = trunc_i32(r0);
  // The outline is spread over the whole-pixel circles around its true centre and radius, weighted
  // by the fractions, so slow movement does not jump by whole pixels. The eight weights sum to 1.
  // With fx = 0.5, fy = 0 and fr = 0.25, two rings get 0.375, two of the next radius get 0.125,
  // and the rest get 0.
  const struct {
    int32_t dx, dy, dr;
    float w;
  } rings[8] = {
      {0, 0, 0, (1 - fx) * (1 - fy) * (1 - fr)}, {1, 0, 0, fx * (1 - fy) * (1 - fr)},
      {1, 1, 0, fx * fy * (1 - fr)},             {0, 1, 0, (1 - fx) * fy * (1 - fr)},
      {0, 0, 1, (1 - fx) * (1 - fy) * fr},       {1, 0, 1, fx * (1 - fy) * fr},
      {1, 1, 1, fx * fy * fr},                   {0, 1, 1, (1 - fx) * fy * fr},
  };
  for (const auto& g : rings)
    gfx_circle(c.buf, ix + g.dx, iy + g.dy, ir + g.dr, rgb, low_byte(double(g.w * 255.0f)));
}

void draw_deck_mix(const frame_ctx& c) {
  quorlin_state* st = c.st;
  // Nothing is mixed until frame_count has passed 8, nor while the up deck has no previous frame.
  // The count rises either way.
  if (st->frame_count > 8 && deck_frames_prev[UP_DECK]) pix_mix_add(c.buf, deck_frames_prev[UP_DECK], 128, -1);
  st->frame_count++;
}

}  // namespace

int quorlin_draw_cmp(const void* a, const void* b) {
  const float da = static_cast<const quorlin_draw_item*>(a)->depth;
  const float db = static_cast<const quorlin_draw_item*>(b)->depth;
  // The signs are reversed from an ascending compare, so greater depths come first. qsort promises
  // no order among equal depths.
  if (db > da) return 1;
  if (db == da) return 0;
  return -1;
}

void quorlin_render(source_call* rec) {
  quorlin_state* st = static_cast<quorlin_state*>(rec->state);
  uint32_t* buf = *rec->frame;
  gfx_clear_frame(buf);
  std::lock_guard<std::mutex> hold(quorlin_lock);
  // The scene indexes the per-scene arrays of points and needles, so a value out of range ends the
  // render here with the frame left cleared.
  if (st->scene < 0 || st->scene >= QUORLIN_SLOTS) return;
  frame_ctx c{st, buf, rec->slot, st->scene, rec_clock_load(), float(gfx_frame_width >> 1),
              float(gfx_frame_height >> 1), 0, 0};
  st->z_far = 0.0f;
  const view_turn v(st->rot_y, st->rot_x, st->rot_z);
  transform_points(c, v);
  transform_needles(c, v);
  if (st->show_particles) transform_particles(c);
  // Both searches read camera positions, so they must follow the transforms above. They run in
  // different scenes and can share the packed table.
  if (c.scene == 1) hit_particles(c);
  if (c.scene == 4) pack_points(true);

  int32_t n = QUORLIN_POINTS + (st->show_needles ? QUORLIN_NEEDLES : 0) + (st->show_particles ? QUORLIN_PARTICLES : 0);
  if (c.scene == 4) {
    // This entry stands for the up deck's picture at depth 1000. After the sort, anything deeper
    // is painted before the mix and anything nearer goes on top of it.
    st->draw[n] = {1000.0f, 0, 3};
    if (rec->slot < MIXER_DECKS) mixer.deck_input_request[rec->slot][UP_DECK] = 1;
    ++n;
  }
  std::qsort(st->draw, QUORLIN_SORTED, sizeof(quorlin_draw_item), quorlin_draw_cmp);

  if (c.scene == 3) scene3_backdrop(c);
  c.flash = flash_grey(c);
  c.grey = c.flash;
  int64_t start = 0;
  // The list is farthest first and start counts back from its end, so the nearest entries appear
  // first, three more per millisecond. After 100 ms the last 300 are drawn; once three times the
  // elapsed time reaches n, start stays at 0.
  if (c.scene == 4) start = std::max<int64_t>(0, n - 3 * clock_since(c.clock, st->start_time));

  if (st->occluder)
    for (int64_t k = start; k < n; ++k)
      if (st->draw[k].kind == 0 && uint32_t(st->draw[k].index) < uint32_t(QUORLIN_POINTS)) draw_occluder(c, st->draw[k].index);
  if (st->show_needles)
    for (int64_t k = start; k < n; ++k)
      if (st->draw[k].kind == 1 && uint32_t(st->draw[k].index) < uint32_t(QUORLIN_NEEDLES)) draw_underside(c, st->draw[k].index);
  // The toggle is shared between decks and frames, so each render starts it at 1 under the lock.
  quorlin_facet_toggle = 1;
  for (int64_t k = start; k < n; ++k) {
    const quorlin_draw_item& it = st->draw[k];
    // A pasted state block may carry any list: indices are checked.
    if (it.index < 0 || it.index >= (it.kind == 0 ? QUORLIN_POINTS : it.kind == 1 ? QUORLIN_NEEDLES : QUORLIN_PARTICLES))
      continue;
    switch (it.kind) {
      case 0:
        if (c.scene == 4) {
          draw_string(c, it.index);
        } else {
          draw_facets(c, quorlin_points[it.index]);
          draw_links(c, quorlin_points[it.index]);
        }
        break;
      case 1:
        if (st->show_needles) draw_needle(c, it.index);
        break;
      case 2:
        if (st->show_particles) draw_particle(c, it.index);
        break;
      case 3:
        draw_deck_mix(c);
        break;
    }
  }
  if (c.scene == 3) glgpu_select(1);
}
