// The extra3d face drawers: walk curves (tendrils) from the walk tables,
// flat and subdivided faces, contours and peeling faces. They read the
// module's drawing values, which the scene sets under the module lock.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/raster_ops.h"
#include "sources/3d/extra3d/extra3d.h"
#include "sources/clock_since.h"

// The AVX-512 forms' target. g++ 12's AVX-512 intrinsics start from a
// register left undefined and warn of it where they are inlined, so those
// forms sit between diagnostic pragmas.
#define LV_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))

namespace {

constexpr uint8_t WHITE[3] = {255, 255, 255};
constexpr double HALF_PI = 1.5707963267948966;

extra3d_point camera_of(const mesh_vertex* v) { return {v->cx, v->cy, v->cz}; }

extra3d_point mid(const extra3d_point& a, const extra3d_point& b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// gfx_bezier2's weights at u, in its precisions.
struct bezier_weights {
  double w0;
  float w1;
  double w2;
};
constexpr bezier_weights weights_at(float u) { return {(1.0 - u) * (1.0 - u), 2.0f * (1.0f - u) * u, double(u) * u}; }

// gfx_bezier2 for the three coordinates at once: the weights, which hang on
// u alone, are taken once, and each sum is formed in gfx_bezier2's precisions
// and order, so the points are the same.
extra3d_point bezier(const extra3d_point* p, const bezier_weights& w) {
  const auto sum = [&](float a, float b, float c) { return float(w.w0 * a + w.w1 * b + w.w2 * c); };
  return {sum(p[0].x, p[1].x, p[2].x), sum(p[0].y, p[1].y, p[2].y), sum(p[0].z, p[1].z, p[2].z)};
}

// A contour's samples: t from 1 in steps of 0.1 while below 4, each as its
// segment and weights, worked out once when the program is built.
struct contour_samples {
  int32_t count;
  int32_t segment[40];
  bezier_weights weights[40];
};
constexpr contour_samples contour_table() {
  contour_samples c{};
  for (float t = 1.0f; t < 4.0f && c.count < 40; t = float(double(t) + 0.1)) {
    const int32_t s = int32_t(t);
    c.segment[c.count] = s;
    c.weights[c.count++] = weights_at(t - float(s));
  }
  return c;
}
constexpr contour_samples CONTOUR = contour_table();
static_assert(CONTOUR.count < 40, "the loop above ended on its bound");

// The walk of face index, corner k, in the table of the slot's object.
const int32_t* walk_of(int32_t thread, int32_t index, int32_t k) {
  const int32_t* t = extra3d.draw.walks[thread];
  return t ? t + (int64_t(index) * 3 + k) * EXTRA3D_WALK : nullptr;
}

bool in_window(int32_t i) {
  return i >= extra3d.draw.window_from && int64_t(i) <= int64_t(extra3d.draw.window_from) + extra3d.draw.window_span;
}

// Milliseconds since a face's stamp over its flight time; 0 while the clock
// is set back before the stamp.
float flown(int32_t stamp) {
  const int64_t since = clock_since(rec_clock_load(), stamp);
  return float(since) / float(extra3d.draw.flight - 3 * (stamp % 7));
}

int32_t contour_alpha(float nz) { return trunc_i32((1.0f - nz) * 255.0f); }

void fill_grey(uint32_t* dest, int32_t thread, const mesh_face* face, int32_t level) {
  const uint8_t g = uint8_t(level);
  const uint8_t rgb[3] = {g, g, g};
  gfx_fill_triangle(dest, thread, face, rgb);
}

void tri_subdivide(uint32_t* dest, int32_t thread, const extra3d_corner* corners, int32_t count, const uint8_t* base,
                   int32_t d, int32_t max);

// Subdivided halves of a face from corner a to c through their midpoint.
void subdivide_face(uint32_t* dest, int32_t thread, const mesh_face* face, int32_t va, int32_t vb, int32_t vm,
                    int32_t vc, int32_t grey, int32_t max) {
  const uint8_t g = uint8_t(grey);
  const uint8_t base[3] = {g, g, g};
  const extra3d_corner a{float(face->a->sx), float(face->a->sy), va};
  const extra3d_corner b{float(face->b->sx), float(face->b->sy), vb};
  const extra3d_corner c{float(face->c->sx), float(face->c->sy), vc};
  const extra3d_corner m{(a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f, vm};
  const extra3d_corner halves[6] = {a, b, m, m, b, c};
  tri_subdivide(dest, thread, halves, 2, base, 1, max);
}

// The object-space normal turned by the clock, the turn's sines and
// cosines worked out once for each clock.
void turned_normal(const mesh_face* face, float* rx, float* ry, float* rz) {
  const int32_t clock = rec_clock_load();
  extra3d_draw_params& d = extra3d.draw;
  if (!d.turn_set || d.turn_clock != clock) {
    const float now = float(clock);
    d.turn = gfx_rotation_of(now / 400.0f, now / 555.0f, now / 333.0f);
    d.turn_clock = clock;
    d.turn_set = 1;
  }
  const mesh_vertex* n = face->normal;
  gfx_rotate3d_by(d.turn, rx, ry, rz, n->x, n->y, n->z);
}

}  // namespace

extra3d_screen_point extra3d_project(extra3d_point p) {
  if (double(p.z) <= 0.0001) p.z = 0.00001f;
  const float x = float(gfx_frame_width >> 1) + p.x * EXTRA3D_FOCAL / p.z;
  const float y = float(gfx_frame_height >> 1) - p.y * EXTRA3D_FOCAL / p.z;
  return {trunc_i32(x), trunc_i32(y), p.z};
}

namespace {

// The greatest float whose double is at most 0.0001: a float z compares
// with that limit in double as it compares with this one in float.
const float PROJECT_NEAR_LIMIT =
    double(0.0001f) <= 0.0001 ? 0.0001f : std::nextafter(0.0001f, 0.0f);

// Eight points a step on AVX2, as the four-point form below takes them,
// over whole steps of eight only; returns the points done. The three
// coordinates of eight points lie in three registers, one of every three
// lanes each: a blend gathers a coordinate's lanes and a permute orders them,
// and the screen points go back the same way.
static_assert(sizeof(extra3d_point) == 12 && sizeof(extra3d_screen_point) == 12, "three lanes a point");

// trunc_i32 of eight floats, their bits left in float lanes: NaN 0, past the
// range clamped (limit is 2^31).
__attribute__((target("avx2"), always_inline)) inline __m256 project8_int(__m256 v, __m256 limit) {
  const __m256i r = _mm256_xor_si256(_mm256_cvttps_epi32(v), _mm256_castps_si256(_mm256_cmp_ps(v, limit, _CMP_GE_OQ)));
  return _mm256_castsi256_ps(_mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_UNORD_Q)), r));
}

// trunc_i32 of four floats, as project8_int takes eight.
inline __m128i project4_int(__m128 v) {
  const __m128i r = _mm_xor_si128(_mm_cvttps_epi32(v), _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f))));
  return _mm_andnot_si128(_mm_castps_si128(_mm_cmpunord_ps(v, v)), r);
}

// The z of four points as extra3d_project takes it.
inline __attribute__((always_inline)) __m128 project4_z(__m128 z) {
  const __m128 close = _mm_cmple_ps(z, _mm_set1_ps(PROJECT_NEAR_LIMIT));
  return _mm_or_ps(_mm_and_ps(close, _mm_set1_ps(0.00001f)), _mm_andnot_ps(close, z));
}

// Four points' screen positions as extra3d_project places them: the
// single-point form's float products, divisions and sums lane by lane, and
// trunc_i32's results taken from the floats, which convert to double
// exactly (NaN 0, past the range clamped).
struct screen4 {
  __m128i x, y;
  __m128 z;
};
inline __attribute__((always_inline)) screen4 project4(__m128 px, __m128 py, __m128 pz, __m128 half_w,
                                                       __m128 half_h) {
  const __m128 z = project4_z(pz);
  const __m128 focal = _mm_set1_ps(EXTRA3D_FOCAL);
  const __m128 x = _mm_add_ps(half_w, _mm_div_ps(_mm_mul_ps(px, focal), z));
  const __m128 y = _mm_sub_ps(half_h, _mm_div_ps(_mm_mul_ps(py, focal), z));
  return {project4_int(x), project4_int(y), z};
}

__attribute__((target("avx2"))) int32_t project8_avx2(const extra3d_point* pts, int32_t n,
                                                      extra3d_screen_point* out) {
  const __m256 half_w = _mm256_set1_ps(float(gfx_frame_width >> 1));
  const __m256 half_h = _mm256_set1_ps(float(gfx_frame_height >> 1));
  const __m256 focal = _mm256_set1_ps(EXTRA3D_FOCAL), near_z = _mm256_set1_ps(0.00001f);
  const __m256 least = _mm256_set1_ps(PROJECT_NEAR_LIMIT), limit = _mm256_set1_ps(2147483648.0f);
  const __m256i in_x = _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5), in_y = _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6);
  const __m256i in_z = _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7), out_y = _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const float* f = reinterpret_cast<const float*>(pts + i);
    const __m256 m0 = _mm256_loadu_ps(f), m1 = _mm256_loadu_ps(f + 8), m2 = _mm256_loadu_ps(f + 16);
    const __m256 px = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(m0, m1, 0x92), m2, 0x24), in_x);
    const __m256 py = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(m0, m1, 0x24), m2, 0x49), in_y);
    __m256 z = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(m0, m1, 0x49), m2, 0x92), in_z);
    z = _mm256_blendv_ps(z, near_z, _mm256_cmp_ps(z, least, _CMP_LE_OQ));
    const __m256 x = project8_int(_mm256_add_ps(half_w, _mm256_div_ps(_mm256_mul_ps(px, focal), z)), limit);
    const __m256 y = project8_int(_mm256_sub_ps(half_h, _mm256_div_ps(_mm256_mul_ps(py, focal), z)), limit);
    // in_x and in_z are their own inverses.
    const __m256 qx = _mm256_permutevar8x32_ps(x, in_x), qy = _mm256_permutevar8x32_ps(y, out_y);
    const __m256 qz = _mm256_permutevar8x32_ps(z, in_z);
    float* o = reinterpret_cast<float*>(out + i);
    _mm256_storeu_ps(o, _mm256_blend_ps(_mm256_blend_ps(qx, qy, 0x92), qz, 0x24));
    _mm256_storeu_ps(o + 8, _mm256_blend_ps(_mm256_blend_ps(qx, qy, 0x24), qz, 0x49));
    _mm256_storeu_ps(o + 16, _mm256_blend_ps(_mm256_blend_ps(qx, qy, 0x49), qz, 0x92));
  }
  return i;
}

}  // namespace

// Four points a step, as project4 takes them.
void extra3d_project_all(const extra3d_point* pts, int32_t n, extra3d_screen_point* out) {
  if (pix_kernels.path == PIX_PATH_AVX2 && n >= 8) {
    const int32_t done = project8_avx2(pts, n, out);
    pts += done, out += done, n -= done;
  }
  const __m128 half_w = _mm_set1_ps(float(gfx_frame_width >> 1)), half_h = _mm_set1_ps(float(gfx_frame_height >> 1));
  for (int32_t i = 0; i < n; i += 4) {
    const extra3d_point& a = pts[i];
    const extra3d_point& b = pts[std::min(i + 1, n - 1)];
    const extra3d_point& c = pts[std::min(i + 2, n - 1)];
    const extra3d_point& d = pts[std::min(i + 3, n - 1)];
    const screen4 q = project4(_mm_setr_ps(a.x, b.x, c.x, d.x), _mm_setr_ps(a.y, b.y, c.y, d.y),
                               _mm_setr_ps(a.z, b.z, c.z, d.z), half_w, half_h);
    alignas(16) int32_t xi[4], yi[4];
    alignas(16) float zf[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xi), q.x);
    _mm_store_si128(reinterpret_cast<__m128i*>(yi), q.y);
    _mm_store_ps(zf, q.z);
    for (int32_t k = 0; k < 4 && i + k < n; ++k) out[i + k] = {xi[k], yi[k], zf[k]};
  }
}

int32_t extra3d_grey_level(float q) {
  const int64_t v = std::abs(int64_t(trunc_i32(q * 255.0f))) ^ 255;
  const int64_t k = (v * 255) >> 8;
  return int32_t((255 * k) >> 8);
}

// ---- walk curves ---------------------------------------------------------------

namespace {

// The factors a walk curve's points fan away from its start by, worked out
// once for a face's three walks: from the ninth point on they grow with the
// spread, each from the one before.
struct walk_fan {
  float sigma[EXTRA3D_POINTS];
};

// The most points a walk of count entries gives.
int32_t walk_point_limit(int32_t count) { return std::clamp(2 * count - 3, 1, EXTRA3D_POINTS); }

// Each factor waits on the one before, so the terms that add a zero are
// left out: with a finite spread both are zeros before the eighth point
// and the second before the sixteenth, and adding a zero of either sign
// keeps a sum that is not zero, and a zero sum is +0 already.
void fan_of(walk_fan* f, float spread, int32_t points) {
  float sigma = 1.0f;
  const bool finite = std::isfinite(spread);
  for (int32_t j = 0; j < points; ++j) {
    f->sigma[j] = sigma;
    if (finite && j < 8) continue;
    if (finite && j < 16)
      sigma = float(sigma + (j / 8) * 0.001 * spread);
    else
      sigma = float(sigma + (j / 8) * 0.001 * spread + (j / 16) * 0.005 * spread);
  }
}

// The points fanned as they are made, each from the first fanned by
// itself, and the depth summed over the points before fanning, in order.
int32_t walk_points(extra3d_point* p, const mesh_object* object, const int32_t* walk, int32_t count,
                    const walk_fan& fan, float* depth) {
  const extra3d_point first = camera_of(&object->vertices[walk[0]]);
  const float s0 = fan.sigma[0];
  const extra3d_point o{first.x + (first.x - first.x) * s0, first.y + (first.y - first.y) * s0,
                        first.z + (first.z - first.z) * s0};
  float sum = 0.0f;
  sum += first.z;
  p[0] = o;
  int32_t n = 1;
  const auto put = [&](const extra3d_point& q) {
    const float sigma = fan.sigma[n];
    sum += q.z;
    p[n++] = {o.x + (q.x - o.x) * sigma, o.y + (q.y - o.y) * sigma, o.z + (q.z - o.z) * sigma};
  };
  for (int32_t i = 1; i < count - 1 && n + 2 <= EXTRA3D_POINTS; ++i) {
    const mesh_vertex* v = &object->vertices[walk[i]];
    if (v->outside) break;
    const extra3d_point a = camera_of(v);
    put(a);
    put(mid(a, camera_of(&object->vertices[walk[i + 1]])));
  }
  *depth = sum / float(n + 1);
  return n;
}

}  // namespace

int32_t extra3d_walk_points(extra3d_point* p, const mesh_object* object, const int32_t* walk, int32_t count,
                            float spread, float* depth) {
  walk_fan fan;
  fan_of(&fan, spread, walk_point_limit(count));
  return walk_points(p, object, walk, count, fan, depth);
}

namespace {

// Of a hidden segment only the first and the last sample are taken (from
// the first the line in from the previous sample is drawn, from the last
// the line out to the next; the lines between them are off the frame): a
// sample at u past the first moves u on to the last, stepping as the
// sampling does. A second sample counted as first costs a line that draws
// nothing, never a missed one.
inline void skip_hidden(uint32_t hidden, int32_t s, float* u, float step, int32_t segments) {
  if (s >= 32 || !((hidden >> s) & 1) || *u - float(s) < 1.5f * step) return;
  const float end = std::min(float(s + 1), float(segments));
  for (float next = *u + step; next < end; next = *u + step) *u = next;
}

}  // namespace

int32_t extra3d_curve_samples(const extra3d_point* p, float* t, float step, int32_t segments, uint32_t hidden,
                              extra3d_point* curve) {
  int32_t count = 0;
  float u = *t;
  for (; count < EXTRA3D_CURVE_BATCH && u < float(segments); u += step) {
    const int32_t s = int32_t(u);
    skip_hidden(hidden, s, &u, step, segments);
    curve[count++] = bezier(&p[2 * s], weights_at(u - float(s)));
  }
  *t = u;
  return count;
}

// Each sample's three coordinates in the lanes of one register, with
// bezier's products, sums and precisions: the weights times the points'
// doubles, the middle product in float. The fourth lane carries the next
// point's x and is dropped; the store's fourth float lands in the next
// entry, which the next sample overwrites.
__attribute__((target("avx2"))) int32_t extra3d_curve_samples_avx2(const extra3d_point* p, float* t, float step,
                                                                   int32_t segments, uint32_t hidden,
                                                                   extra3d_point* curve) {
  int32_t count = 0;
  float u = *t;
  for (; count < EXTRA3D_CURVE_BATCH && u < float(segments); u += step) {
    const int32_t s = int32_t(u);
    skip_hidden(hidden, s, &u, step, segments);
    const bezier_weights w = weights_at(u - float(s));
    const float* at = &p[2 * s].x;
    const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(at));
    const __m256d b = _mm256_cvtps_pd(_mm_mul_ps(_mm_loadu_ps(at + 3), _mm_set1_ps(w.w1)));
    const __m256d c = _mm256_cvtps_pd(_mm_loadu_ps(at + 6));
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(w.w0), a), b),
                                      _mm256_mul_pd(_mm256_set1_pd(w.w2), c));
    _mm_storeu_ps(&curve[count++].x, _mm256_cvtpd_ps(sum));
  }
  *t = u;
  return count;
}

namespace {

// The screen's constants of the hidden-segment tests.
struct hidden_frame {
  double w, h, hw, hh;
};
hidden_frame hidden_frame_of() {
  return {double(gfx_frame_width), double(gfx_frame_height), double(gfx_frame_width >> 1),
          double(gfx_frame_height >> 1)};
}

constexpr double HIDDEN_MARGIN = 1e-4;

// The sides control point q lies beyond, one bit a side.
uint32_t beyond_of(const extra3d_point& q, const hidden_frame& f) {
  const double F = EXTRA3D_FOCAL, margin = HIDDEN_MARGIN;
  const double x = q.x, y = q.y, z = q.z;
  uint32_t b = 0;
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
    const double ax = std::fabs(x) * F, ay = std::fabs(y) * F, az = std::fabs(z) * (f.w + f.h + 2.0);
    if (z - 40.0 <= -margin * (std::fabs(z) + 1.0)) b |= 1;
    if (z >= 1.0) {
      // x on screen <= -1, >= W; y <= -1, >= H, each as a sign of a
      // linear form in the point.
      if (x * F + (f.hw + 1.0) * z <= -margin * (ax + az)) b |= 2;
      if (x * F + (f.hw - f.w) * z >= margin * (ax + az)) b |= 4;
      if ((f.hh + 1.0) * z - y * F <= -margin * (ay + az)) b |= 8;
      if (y * F - (f.hh - f.h) * z <= -margin * (ay + az)) b |= 16;
    }
  }
  return b;
}

// beyond_of for four points a step on AVX2 into beyond, of four points or
// more (the last step takes the last four, some of them again); returns the
// points done. The same products, sums and comparisons in double lane by
// lane.
__attribute__((target("avx2"))) int32_t beyond4_avx2(const extra3d_point* p, int32_t n, const hidden_frame& f,
                                                     uint32_t* beyond) {
  if (n < 4) return 0;
  const __m256d F = _mm256_set1_pd(EXTRA3D_FOCAL), margin = _mm256_set1_pd(HIDDEN_MARGIN);
  const __m256d neg_margin = _mm256_set1_pd(-HIDDEN_MARGIN), one = _mm256_set1_pd(1.0);
  const __m256d span = _mm256_set1_pd(f.w + f.h + 2.0), forty = _mm256_set1_pd(40.0);
  const __m256d left = _mm256_set1_pd(f.hw + 1.0), right = _mm256_set1_pd(f.hw - f.w);
  const __m256d top = _mm256_set1_pd(f.hh + 1.0), bottom = _mm256_set1_pd(f.hh - f.h);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m256d inf = _mm256_set1_pd(INFINITY);
  for (int32_t step = 0; step < n; step += 4) {
    const int32_t i = std::min(step, n - 4);
    const __m256d x = _mm256_setr_pd(p[i].x, p[i + 1].x, p[i + 2].x, p[i + 3].x);
    const __m256d y = _mm256_setr_pd(p[i].y, p[i + 1].y, p[i + 2].y, p[i + 3].y);
    const __m256d z = _mm256_setr_pd(p[i].z, p[i + 1].z, p[i + 2].z, p[i + 3].z);
    const __m256d fx = _mm256_and_pd(x, magnitude), fy = _mm256_and_pd(y, magnitude), fz = _mm256_and_pd(z, magnitude);
    const __m256d finite = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(fx, inf, _CMP_LT_OQ), _mm256_cmp_pd(fy, inf, _CMP_LT_OQ)),
                                         _mm256_cmp_pd(fz, inf, _CMP_LT_OQ));
    const __m256d ax = _mm256_mul_pd(fx, F), ay = _mm256_mul_pd(fy, F), az = _mm256_mul_pd(fz, span);
    const __m256d mx = _mm256_mul_pd(margin, _mm256_add_pd(ax, az)), nx = _mm256_mul_pd(neg_margin, _mm256_add_pd(ax, az));
    const __m256d ny = _mm256_mul_pd(neg_margin, _mm256_add_pd(ay, az));
    const __m256d xf = _mm256_mul_pd(x, F), yf = _mm256_mul_pd(y, F);
    const __m256d behind =
        _mm256_cmp_pd(_mm256_sub_pd(z, forty), _mm256_mul_pd(neg_margin, _mm256_add_pd(fz, one)), _CMP_LE_OQ);
    const __m256d sides[4] = {
        _mm256_cmp_pd(_mm256_add_pd(xf, _mm256_mul_pd(left, z)), nx, _CMP_LE_OQ),
        _mm256_cmp_pd(_mm256_add_pd(xf, _mm256_mul_pd(right, z)), mx, _CMP_GE_OQ),
        _mm256_cmp_pd(_mm256_sub_pd(_mm256_mul_pd(top, z), yf), ny, _CMP_LE_OQ),
        _mm256_cmp_pd(_mm256_sub_pd(yf, _mm256_mul_pd(bottom, z)), ny, _CMP_LE_OQ)};
    // Sides only in front of the viewer's plane; nothing of a point that
    // is not finite.
    __m256d side_bits = _mm256_setzero_pd();
    for (int32_t k = 0; k < 4; ++k)
      side_bits = _mm256_or_pd(side_bits, _mm256_and_pd(sides[k], _mm256_castsi256_pd(_mm256_set1_epi64x(2 << k))));
    const __m256d front = _mm256_cmp_pd(z, one, _CMP_GE_OQ);
    const __m256d bits = _mm256_or_pd(_mm256_and_pd(behind, _mm256_castsi256_pd(_mm256_set1_epi64x(1))),
                                      _mm256_and_pd(side_bits, front));
    const __m256i b = _mm256_castpd_si256(_mm256_and_pd(bits, finite));
    const __m128i packed = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(beyond + i), packed);
  }
  _mm256_zeroupper();
  return n;
}

// beyond_of for eight points a step on AVX-512, the last step masked to
// the points left; returns the points done. The same products, sums and
// comparisons in double lane by lane, the sums of products through the
// rounding forms, which are not fused with the products.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
LV_AVX512 int32_t beyond8_avx512(const extra3d_point* p, int32_t n, const hidden_frame& f, uint32_t* beyond) {
  constexpr int32_t R = _MM_FROUND_CUR_DIRECTION;
  const __m512d F = _mm512_set1_pd(EXTRA3D_FOCAL), margin = _mm512_set1_pd(HIDDEN_MARGIN);
  const __m512d neg_margin = _mm512_set1_pd(-HIDDEN_MARGIN), one = _mm512_set1_pd(1.0);
  const __m512d span = _mm512_set1_pd(f.w + f.h + 2.0), forty = _mm512_set1_pd(40.0);
  const __m512d left = _mm512_set1_pd(f.hw + 1.0), right = _mm512_set1_pd(f.hw - f.w);
  const __m512d top = _mm512_set1_pd(f.hh + 1.0), bottom = _mm512_set1_pd(f.hh - f.h);
  const __m512d inf = _mm512_set1_pd(INFINITY);
  // A coordinate's lanes among the 24 floats of eight points.
  const __m512i in_x = _mm512_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i in_y = _mm512_add_epi32(in_x, _mm512_set1_epi32(1)), in_z = _mm512_add_epi32(in_x, _mm512_set1_epi32(2));
  for (int32_t i = 0; i < n; i += 8) {
    const uint32_t floats = 0xFFFFFFu >> (3 * std::max(0, i + 8 - n));
    const float* at = &p[i].x;
    const __m512 m0 = _mm512_maskz_loadu_ps(__mmask16(floats), at);
    const __m512 m1 = _mm512_castps256_ps512(_mm256_maskz_loadu_ps(__mmask8(floats >> 16), at + 16));
    const __m512d x = _mm512_cvtps_pd(_mm512_castps512_ps256(_mm512_permutex2var_ps(m0, in_x, m1)));
    const __m512d y = _mm512_cvtps_pd(_mm512_castps512_ps256(_mm512_permutex2var_ps(m0, in_y, m1)));
    const __m512d z = _mm512_cvtps_pd(_mm512_castps512_ps256(_mm512_permutex2var_ps(m0, in_z, m1)));
    const __m512d fx = _mm512_abs_pd(x), fy = _mm512_abs_pd(y), fz = _mm512_abs_pd(z);
    const __mmask8 finite = _mm512_cmp_pd_mask(fx, inf, _CMP_LT_OQ) & _mm512_cmp_pd_mask(fy, inf, _CMP_LT_OQ) &
                            _mm512_cmp_pd_mask(fz, inf, _CMP_LT_OQ);
    const __m512d ax = _mm512_mul_pd(fx, F), ay = _mm512_mul_pd(fy, F), az = _mm512_mul_pd(fz, span);
    const __m512d axz = _mm512_add_round_pd(ax, az, R), ayz = _mm512_add_round_pd(ay, az, R);
    const __m512d mx = _mm512_mul_pd(margin, axz), nx = _mm512_mul_pd(neg_margin, axz);
    const __m512d ny = _mm512_mul_pd(neg_margin, ayz);
    const __m512d xf = _mm512_mul_pd(x, F), yf = _mm512_mul_pd(y, F);
    const __mmask8 behind =
        _mm512_cmp_pd_mask(_mm512_sub_pd(z, forty), _mm512_mul_pd(neg_margin, _mm512_add_pd(fz, one)), _CMP_LE_OQ);
    // Sides only in front of the viewer's plane; nothing of a point that
    // is not finite.
    const __mmask8 front = _mm512_cmp_pd_mask(z, one, _CMP_GE_OQ) & finite;
    const __mmask8 sides[4] = {
        _mm512_cmp_pd_mask(_mm512_add_round_pd(xf, _mm512_mul_pd(left, z), R), nx, _CMP_LE_OQ),
        _mm512_cmp_pd_mask(_mm512_add_round_pd(xf, _mm512_mul_pd(right, z), R), mx, _CMP_GE_OQ),
        _mm512_cmp_pd_mask(_mm512_sub_round_pd(_mm512_mul_pd(top, z), yf, R), ny, _CMP_LE_OQ),
        _mm512_cmp_pd_mask(_mm512_sub_round_pd(yf, _mm512_mul_pd(bottom, z), R), ny, _CMP_LE_OQ)};
    __m256i bits = _mm256_maskz_mov_epi32(behind & finite, _mm256_set1_epi32(1));
    for (int32_t k = 0; k < 4; ++k)
      bits = _mm256_mask_or_epi32(bits, sides[k] & front, bits, _mm256_set1_epi32(2 << k));
    _mm256_mask_storeu_epi32(beyond + i, __mmask8(0xFFu >> std::max(0, i + 8 - n)), bits);
  }
  _mm256_zeroupper();
  return n;
}
#pragma GCC diagnostic pop

}  // namespace

// Segments whose every line draws nothing: a segment is a quadratic curve
// inside the triangle of its three control points, and with all of them in
// front of the viewer the projection keeps it inside their projections'
// triangle. A segment is hidden when all three lie behind depth 40 (no
// line between its samples is drawn), or in front and beyond one side of
// the frame by a pixel (every sample's position then lies past that side).
// The tests run in double on the control points with a margin of 1e-4 of
// the magnitudes involved, far above the float rounding of the samples and
// their projection; a point that is not finite hides nothing.
uint32_t extra3d_hidden_segments(const extra3d_point* p, int32_t segments) {
  const hidden_frame f = hidden_frame_of();
  segments = std::clamp(segments, 0, (EXTRA3D_POINTS - 2) / 2);
  uint32_t beyond[EXTRA3D_POINTS];
  const int32_t points = 2 * segments + 1;
  int32_t i = 0;
  if (pix_kernels.path == PIX_PATH_AVX2)
    i = pix_kernels.wide ? beyond8_avx512(p, points, f, beyond) : beyond4_avx2(p, points, f, beyond);
  for (; i < points; ++i) beyond[i] = beyond_of(p[i], f);
  uint32_t hidden = 0;
  for (int32_t s = 0; s < segments; ++s)
    if (beyond[2 * s] & beyond[2 * s + 1] & beyond[2 * s + 2]) hidden |= 1u << s;
  return hidden;
}

float extra3d_walk_step(float depth) { return depth < 1000.0f ? 0.05f : depth < 5000.0f ? 0.1f : 0.2f; }

namespace {

// The sampling positions of a walk curve at one of extra3d_walk_step's
// steps, worked out when the program is built: t from 0, each the float sum
// of the one before and the step as the sampler forms them, below the most
// segments a curve has; first[s] is segment s's first position. Four
// entries past the last are read, never used. From entry CURVE_TAKEN + 8s
// on are the positions the sampler takes of segment s when it is hidden
// (skip_hidden): those less than 1.5 steps into it, then its last, taken[s]
// of them (0 when that is all of them), and zeros. w0, w1 and w2 are each
// entry's bezier weights within the segment of its floor.
constexpr int32_t CURVE_SEGMENTS = (EXTRA3D_POINTS - 2) / 2;
constexpr int32_t CURVE_POSITIONS = 640;
constexpr int32_t CURVE_TAKEN = CURVE_POSITIONS + 4;
constexpr int32_t CURVE_ENTRIES = CURVE_TAKEN + 8 * CURVE_SEGMENTS;
struct curve_positions {
  float step;
  int32_t count;
  int32_t first[CURVE_SEGMENTS + 1];
  int32_t taken[CURVE_SEGMENTS];
  float u[CURVE_ENTRIES];
  double w0[CURVE_ENTRIES], w2[CURVE_ENTRIES];
  float w1[CURVE_ENTRIES];
};
constexpr curve_positions positions_of(float step) {
  curve_positions c{};
  c.step = step;
  for (float u = 0.0f; u < float(CURVE_SEGMENTS) && c.count < CURVE_POSITIONS; u += step) c.u[c.count++] = u;
  for (int32_t s = 0, k = 0; s <= CURVE_SEGMENTS; ++s) {
    while (k < c.count && c.u[k] < float(s)) ++k;
    c.first[s] = k;
  }
  const float near_start = 1.5f * step;
  for (int32_t s = 0; s < CURVE_SEGMENTS; ++s) {
    const int32_t k = c.first[s], n = c.first[s + 1] - k;
    float* t = c.u + CURVE_TAKEN + 8 * s;
    // Two at most: the third lies two steps in.
    int32_t m = 0;
    while (m < n && m < 4 && c.u[k + m] - float(s) < near_start) t[m] = c.u[k + m], ++m;
    if (m < n) t[m] = c.u[k + n - 1], c.taken[s] = m + 1;
  }
  for (int32_t k = 0; k < CURVE_ENTRIES; ++k) {
    const bezier_weights w = weights_at(c.u[k] - float(int32_t(c.u[k])));
    c.w0[k] = w.w0, c.w1[k] = w.w1, c.w2[k] = w.w2;
  }
  return c;
}
constexpr curve_positions CURVE_STEPS[3] = {positions_of(0.05f), positions_of(0.1f), positions_of(0.2f)};
static_assert(CURVE_STEPS[0].count < CURVE_POSITIONS, "the positions above ended on their bound");

const curve_positions* positions_for(float step) {
  for (const curve_positions& c : CURVE_STEPS)
    if (c.step == step) return &c;
  return nullptr;
}

// The screen points of one curve's samples, a batch at a time, and the
// lines between them: entry 0 is the last point of the batch before.
struct curve_batch {
  static constexpr int32_t CAPACITY = 256;
  int32_t count = 0;
  int32_t xy[2 * (CAPACITY + 5)];
  float z[CAPACITY + 5];
  // Seven lines more: the AVX2 picking writes four lines at a time, the
  // AVX-512 one eight, up to seven past the last point's.
  int32_t ends[4 * (CAPACITY + 7)];
};

// Samples at positions u[0..n) of segment s (control points c[0..2]) into
// their screen points, x and y side by side in xy, z in z; run_points_avx2
// below gives the same points.
void segment_points(const extra3d_point* c, int32_t s, const float* u, int32_t n, int32_t* xy, float* z) {
  for (int32_t j = 0; j < n; ++j) {
    const extra3d_screen_point q = extra3d_project(bezier(c, weights_at(u[j] - float(s))));
    xy[2 * j] = q.x, xy[2 * j + 1] = q.y, z[j] = q.z;
  }
}

// Four samples' bezier weights in bezier's precisions, and one of their
// coordinates from the control points' a (double), b and e (double).
struct weights4 {
  __m256d w0, w2;
  __m128 w1;
};
__attribute__((target("avx2"), always_inline)) inline __m128 coordinate4(const weights4& w, __m256d a, __m128 b,
                                                                          __m256d e) {
  return _mm256_cvtpd_ps(
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w.w0, a), _mm256_cvtps_pd(_mm_mul_ps(w.w1, b))), _mm256_mul_pd(w.w2, e)));
}

// Up to four samples of one segment for the AVX2 form: the entry of the
// curve's positions the first is at (four are read), the segment, and the
// batch entry of the first. A segment of four samples or more is cut into
// runs of four, its last run ending on its last sample and taking some
// again, with the same points; a shorter one is one run, whose points past the segment's end
// are written and then overwritten by the runs after it.
struct sample_run {
  int32_t k;
  int32_t s;
  int32_t at;
};

// One run's coordinates in bezier's precisions, from the weights tabulated
// with its positions and the control points in float (p) and in double
// (pd, three a point).
__attribute__((target("avx2"), always_inline)) inline void run_coordinates(const sample_run& r,
                                                                            const curve_positions& c,
                                                                            const extra3d_point* p, const double* pd,
                                                                            __m128 v[3]) {
  const weights4 w{_mm256_loadu_pd(c.w0 + r.k), _mm256_loadu_pd(c.w2 + r.k), _mm_loadu_ps(c.w1 + r.k)};
  const double* a = pd + 6 * r.s;
  const float* b = &p[2 * r.s + 1].x;
  for (int32_t k = 0; k < 3; ++k)
    v[k] = coordinate4(w, _mm256_broadcast_sd(a + k), _mm_broadcast_ss(b + k), _mm256_broadcast_sd(a + 6 + k));
}

// The runs' points into the batch's xy and z, in bezier's and project4's
// precisions, two runs a step, one in each half of the registers, the
// first run's points stored before the second's. The curve's first
// `points` control points are read, and one float more.
__attribute__((target("avx2"))) void run_points_avx2(const curve_positions& c, const extra3d_point* p, int32_t points,
                                                     const sample_run* r, int32_t runs, int32_t* xy, float* z) {
  alignas(32) double pd[3 * EXTRA3D_POINTS + 4];
  const float* pf = &p[0].x;
  for (int32_t i = 0; i < 3 * points; i += 4) _mm256_store_pd(pd + i, _mm256_cvtps_pd(_mm_loadu_ps(pf + i)));
  const __m256 half_w = _mm256_set1_ps(float(gfx_frame_width >> 1)), half_h = _mm256_set1_ps(float(gfx_frame_height >> 1));
  const __m256 focal = _mm256_set1_ps(EXTRA3D_FOCAL), limit = _mm256_set1_ps(2147483648.0f);
  for (int32_t i = 0; i < runs; i += 2) {
    const sample_run& lo = r[i];
    const sample_run& hi = r[std::min(i + 1, runs - 1)];
    __m128 v_lo[3], v_hi[3];
    run_coordinates(lo, c, p, pd, v_lo);
    run_coordinates(hi, c, p, pd, v_hi);
    const __m256 x = _mm256_setr_m128(v_lo[0], v_hi[0]), y = _mm256_setr_m128(v_lo[1], v_hi[1]);
    const __m256 vz = _mm256_setr_m128(v_lo[2], v_hi[2]);
    const __m256 pz =
        _mm256_blendv_ps(vz, _mm256_set1_ps(0.00001f), _mm256_cmp_ps(vz, _mm256_set1_ps(PROJECT_NEAR_LIMIT), _CMP_LE_OQ));
    const __m256i qx =
        _mm256_castps_si256(project8_int(_mm256_add_ps(half_w, _mm256_div_ps(_mm256_mul_ps(x, focal), pz)), limit));
    const __m256i qy =
        _mm256_castps_si256(project8_int(_mm256_sub_ps(half_h, _mm256_div_ps(_mm256_mul_ps(y, focal), pz)), limit));
    const __m256i pairs_lo = _mm256_unpacklo_epi32(qx, qy), pairs_hi = _mm256_unpackhi_epi32(qx, qy);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xy + 2 * lo.at), _mm256_permute2x128_si256(pairs_lo, pairs_hi, 0x20));
    _mm_storeu_ps(z + lo.at, _mm256_castps256_ps128(pz));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xy + 2 * hi.at), _mm256_permute2x128_si256(pairs_lo, pairs_hi, 0x31));
    _mm_storeu_ps(z + hi.at, _mm256_extractf128_ps(pz, 1));
  }
  _mm256_zeroupper();
}

// run_points_avx2 on AVX-512: a pair of runs' doubles in one register a
// coordinate, and x and y of both side by side, divided at once; the
// weights are the ones tabulated with the positions. y is taken as
// half_h + (y x -F) / z, which is half_h - y x F / z to the bit (a sign
// flip is exact), NaN aside, which comes out 0 either way. The sums go
// through the rounding forms of add, which the compiler does not fuse
// with the products before them as the AVX-512 target lets it fuse plain
// ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
LV_AVX512 void run_points_avx512(const curve_positions& c, const extra3d_point* p, int32_t points, const sample_run* r,
                                 int32_t runs, int32_t* xy, float* z) {
  alignas(64) double pd[3 * EXTRA3D_POINTS + 8];
  const float* pf = &p[0].x;
  for (int32_t i = 0; i < 3 * points; i += 8) {
    const __mmask8 in = __mmask8(0xFF >> std::max(0, i + 8 - 3 * points));
    _mm512_store_pd(pd + i, _mm512_cvtps_pd(_mm256_maskz_loadu_ps(in, pf + i)));
  }
  constexpr int32_t R = _MM_FROUND_CUR_DIRECTION;
  const __m512 focal = _mm512_insertf32x8(_mm512_set1_ps(EXTRA3D_FOCAL), _mm256_set1_ps(-EXTRA3D_FOCAL), 1);
  const __m512 half = _mm512_insertf32x8(_mm512_set1_ps(float(gfx_frame_width >> 1)),
                                         _mm256_set1_ps(float(gfx_frame_height >> 1)), 1);
  const __m512 limit = _mm512_set1_ps(2147483648.0f);
  const __m512i pairs = _mm512_setr_epi32(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  for (int32_t i = 0; i < runs; i += 2) {
    const sample_run& lo = r[i];
    const sample_run& hi = r[std::min(i + 1, runs - 1)];
    // A run's positions in its segment have the segment's start as their
    // floor; the lanes past a short run's segment, weighted otherwise, are
    // overwritten by later runs or lie past the batch.
    const __m512d w0 = _mm512_mask_broadcast_f64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(c.w0 + lo.k)), 0xF0,
                                                   _mm256_loadu_pd(c.w0 + hi.k));
    const __m512d w2 = _mm512_mask_broadcast_f64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(c.w2 + lo.k)), 0xF0,
                                                   _mm256_loadu_pd(c.w2 + hi.k));
    const __m256 w1 = _mm256_mask_broadcast_f32x4(_mm256_castps128_ps256(_mm_loadu_ps(c.w1 + lo.k)), 0xF0,
                                                  _mm_loadu_ps(c.w1 + hi.k));
    const double *a_lo = pd + 6 * lo.s, *a_hi = pd + 6 * hi.s;
    const float *b_lo = &p[2 * lo.s + 1].x, *b_hi = &p[2 * hi.s + 1].x;
    __m256 v[3];
    for (int32_t k = 0; k < 3; ++k) {
      const __m512d a = _mm512_mask_broadcastsd_pd(_mm512_set1_pd(a_lo[k]), 0xF0, _mm_load_sd(a_hi + k));
      const __m512d e = _mm512_mask_broadcastsd_pd(_mm512_set1_pd(a_lo[6 + k]), 0xF0, _mm_load_sd(a_hi + 6 + k));
      const __m256 b = _mm256_mask_broadcastss_ps(_mm256_set1_ps(b_lo[k]), 0xF0, _mm_load_ss(b_hi + k));
      const __m512d sum = _mm512_add_round_pd(_mm512_mul_pd(w0, a), _mm512_cvtps_pd(_mm256_mul_ps(w1, b)), R);
      v[k] = _mm512_cvtpd_ps(_mm512_add_round_pd(sum, _mm512_mul_pd(w2, e), R));
    }
    const __m256 pz = _mm256_mask_mov_ps(
        v[2], _mm256_cmp_ps_mask(v[2], _mm256_set1_ps(PROJECT_NEAR_LIMIT), _CMP_LE_OQ), _mm256_set1_ps(0.00001f));
    const __m512 num = _mm512_mul_ps(_mm512_insertf32x8(_mm512_castps256_ps512(v[0]), v[1], 1), focal);
    const __m512 q = _mm512_add_ps(half, _mm512_div_ps(num, _mm512_insertf32x8(_mm512_castps256_ps512(pz), pz, 1)));
    // trunc_i32: past the range clamped, NaN 0.
    __m512i t = _mm512_cvttps_epi32(q);
    t = _mm512_mask_mov_epi32(t, _mm512_cmp_ps_mask(q, limit, _CMP_GE_OQ), _mm512_set1_epi32(INT32_MAX));
    t = _mm512_permutexvar_epi32(pairs, _mm512_maskz_mov_epi32(_mm512_cmp_ps_mask(q, q, _CMP_ORD_Q), t));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xy + 2 * lo.at), _mm512_castsi512_si256(t));
    _mm_storeu_ps(z + lo.at, _mm256_castps256_ps128(pz));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xy + 2 * hi.at), _mm512_extracti64x4_epi64(t, 1));
    _mm_storeu_ps(z + hi.at, _mm256_extractf128_ps(pz, 1));
  }
  _mm256_zeroupper();
}
#pragma GCC diagnostic pop

// The ends of the batch's lines from point i on, each from a point to the
// next, after the first `lines`; returns the count. A line is left out that
// draws nothing: within one position (once its first is skipped), with a
// point at depth 40 or nearer, or with both ends past one side of the frame,
// which the clipper refuses. Every pair is copied and the count moves on
// over the ones drawn: which are drawn is as good as random to a branch.
int32_t batch_lines(curve_batch* b, int32_t i, int32_t lines) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  for (; i <= b->count; ++i) {
    const int32_t x0 = b->xy[2 * i - 2], y0 = b->xy[2 * i - 1], x1 = b->xy[2 * i], y1 = b->xy[2 * i + 1];
    const bool off = (std::max(x0, x1) < 0) | (std::min(x0, x1) >= W) | (std::max(y0, y1) < 0) | (std::min(y0, y1) >= H);
    const bool moved = (x0 != x1) | (y0 != y1);
    const bool drawn = moved & !off & (b->z[i] > 40.0f) & (b->z[i - 1] > 40.0f);
    std::memcpy(b->ends + 4 * lines, b->xy + 2 * i - 2, 16);
    lines += drawn;
  }
  return lines;
}

// The lanes of four 64-bit elements whose bits are set in a mask, packed
// to the front, as pairs of 32-bit lane indices; the lanes behind them are
// written and not counted.
struct pack_table {
  alignas(32) int32_t lanes[16][8];
};
constexpr pack_table pack_table_of() {
  pack_table t{};
  for (int32_t m = 0; m < 16; ++m)
    for (int32_t e = 0, n = 0; e < 4; ++e)
      if ((m >> e) & 1) t.lanes[m][2 * n] = 2 * e, t.lanes[m][2 * n + 1] = 2 * e + 1, ++n;
  return t;
}
constexpr pack_table PACK = pack_table_of();

// The same four points a step on AVX2, over whole steps only: returns the
// count and leaves *i at the first point left. A step's drawn lines are
// packed to the front of four and all four written.
__attribute__((target("avx2"))) int32_t batch_lines_avx2(curve_batch* b, int32_t* i) {
  const __m128 depth = _mm_set1_ps(40.0f);
  // Each point's x and y lanes against the frame's last column and row.
  const __m256i last = _mm256_setr_epi32(gfx_frame_width - 1, gfx_frame_height - 1, gfx_frame_width - 1,
                                         gfx_frame_height - 1, gfx_frame_width - 1, gfx_frame_height - 1,
                                         gfx_frame_width - 1, gfx_frame_height - 1);
  const __m256i zero = _mm256_setzero_si256();
  int32_t lines = 0, k = 1;
  for (; k + 3 <= b->count; k += 4) {
    const __m256i to = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b->xy + 2 * k));
    const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b->xy + 2 * k - 2));
    const uint32_t still = uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(to, from))));
    const __m256i past = _mm256_or_si256(_mm256_cmpgt_epi32(zero, _mm256_max_epi32(to, from)),
                                         _mm256_cmpgt_epi32(_mm256_min_epi32(to, from), last));
    const uint32_t on = uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(past, zero))));
    const uint32_t deep = uint32_t(_mm_movemask_ps(
        _mm_and_ps(_mm_cmpgt_ps(_mm_loadu_ps(b->z + k), depth), _mm_cmpgt_ps(_mm_loadu_ps(b->z + k - 1), depth))));
    const uint32_t drawn = deep & on & ~still;
    const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(PACK.lanes[drawn]));
    const __m256i f = _mm256_permutevar8x32_epi32(from, lanes), t = _mm256_permutevar8x32_epi32(to, lanes);
    const __m256i lo = _mm256_unpacklo_epi64(f, t), hi = _mm256_unpackhi_epi64(f, t);
    __m256i* out = reinterpret_cast<__m256i*>(b->ends + 4 * lines);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
    lines += std::popcount(drawn);
  }
  *i = k;
  _mm256_zeroupper();
  return lines;
}

// The same eight points a step on AVX-512, the last step masked to the
// points left: returns the count and leaves *i past the last point. The
// first and the last points of the step's drawn lines are packed to the
// front, each on its own, and their ends written side by side, all eight.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
LV_AVX512 int32_t batch_lines_avx512(curve_batch* b, int32_t* i) {
  const __m256 depth = _mm256_set1_ps(40.0f);
  const __m512i last = _mm512_set1_epi64((int64_t(gfx_frame_height - 1) << 32) | uint32_t(gfx_frame_width - 1));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i first4 = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
  const __m512i last4 = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
  int32_t lines = 0, k = 1;
  for (; k <= b->count; k += 8) {
    const __mmask8 left = __mmask8(0xFFu >> std::max(0, k + 7 - b->count));
    const __m512i to = _mm512_maskz_loadu_epi64(left, b->xy + 2 * k);
    const __m512i from = _mm512_maskz_loadu_epi64(left, b->xy + 2 * k - 2);
    const __mmask16 past = _mm512_cmplt_epi32_mask(_mm512_max_epi32(to, from), zero) |
                           _mm512_cmpgt_epi32_mask(_mm512_min_epi32(to, from), last);
    const __m512i past_lanes = _mm512_movm_epi32(past);
    const __mmask8 deep = _mm256_mask_cmp_ps_mask(left, _mm256_maskz_loadu_ps(left, b->z + k), depth, _CMP_GT_OQ) &
                          _mm256_cmp_ps_mask(_mm256_maskz_loadu_ps(left, b->z + k - 1), depth, _CMP_GT_OQ);
    const __mmask8 drawn = _mm512_mask_testn_epi64_mask(deep & ~_mm512_cmpeq_epi64_mask(to, from), past_lanes,
                                                        past_lanes);
    const __m512i f = _mm512_maskz_compress_epi64(drawn, from), t = _mm512_maskz_compress_epi64(drawn, to);
    __m512i* out = reinterpret_cast<__m512i*>(b->ends + 4 * lines);
    _mm512_storeu_si512(out, _mm512_permutex2var_epi64(f, first4, t));
    _mm512_storeu_si512(out + 1, _mm512_permutex2var_epi64(f, last4, t));
    lines += std::popcount(uint32_t(drawn));
  }
  *i = k;
  _mm256_zeroupper();
  return lines;
}
#pragma GCC diagnostic pop

// The batch's lines in order, and its last point kept as the next batch's
// first.
void curve_batch_draw(uint32_t* dest, curve_batch* b, uint8_t a) {
  int32_t i = 1, lines = 0;
  if (pix_kernels.path == PIX_PATH_AVX2) lines = (pix_kernels.wide ? batch_lines_avx512 : batch_lines_avx2)(b, &i);
  lines = batch_lines(b, i, lines);
  gfx_lines_aa(dest, b->ends, lines, WHITE, a, 1);
  b->xy[0] = b->xy[2 * b->count], b->xy[1] = b->xy[2 * b->count + 1], b->z[0] = b->z[b->count];
  b->count = 0;
}

// A curve at a tabulated step: each segment's samples at once, of a hidden
// segment the ones the sampler takes. On AVX2 a batch's samples are taken
// as runs just before it is drawn.
void draw_curve_positions(uint32_t* dest, const extra3d_point* p, int32_t segments, const curve_positions& c,
                          uint8_t a) {
  const uint32_t hidden = extra3d_hidden_segments(p, segments);
  const bool avx2 = pix_kernels.path == PIX_PATH_AVX2;
  curve_batch b;
  b.xy[0] = b.xy[1] = 0, b.z[0] = -1.0f;
  sample_run runs[curve_batch::CAPACITY];
  int32_t run_count = 0;
  const auto draw = [&] {
    const auto points = pix_kernels.wide ? run_points_avx512 : run_points_avx2;
    if (run_count > 0) points(c, p, 2 * segments + 1, runs, run_count, b.xy, b.z);
    run_count = 0;
    curve_batch_draw(dest, &b, a);
  };
  for (int32_t s = 0; s < segments; ++s) {
    int32_t k = c.first[s];
    int32_t n = c.first[s + 1] - k;
    if (((hidden >> s) & 1) && c.taken[s] > 0) k = CURVE_TAKEN + 8 * s, n = c.taken[s];
    if (b.count + n > curve_batch::CAPACITY) draw();
    const int32_t at = b.count + 1;
    if (!avx2) {
      segment_points(p + 2 * s, s, c.u + k, n, b.xy + 2 * at, b.z + at);
    } else if (n > 0) {
      for (int32_t j = 0; j + 4 < n; j += 4) runs[run_count++] = {k + j, s, at + j};
      const int32_t last = std::max(0, n - 4);
      runs[run_count++] = {k + last, s, at + last};
    }
    b.count += n;
  }
  draw();
}

}  // namespace

void extra3d_draw_curve(uint32_t* dest, const extra3d_point* p, int32_t segments, float step, uint8_t a) {
  const curve_positions* c = positions_for(step);
  if (c && segments <= CURVE_SEGMENTS) {
    draw_curve_positions(dest, p, segments, *c, a);
    return;
  }
  const uint32_t hidden = extra3d_hidden_segments(p, segments);
  // The samples a batch at a time, then their lines, so the samples'
  // divisions overlap rather than wait on each line.
  extra3d_point curve[EXTRA3D_CURVE_BATCH + 1];
  extra3d_screen_point q[EXTRA3D_CURVE_BATCH + 1];
  int32_t ends[4 * EXTRA3D_CURVE_BATCH];
  q[0] = {0, 0, -1.0f};
  float t = 0.0f;
  const bool avx2 = pix_kernels.path == PIX_PATH_AVX2;
  while (t < float(segments)) {
    const int32_t count = avx2 ? extra3d_curve_samples_avx2(p, &t, step, segments, hidden, curve)
                               : extra3d_curve_samples(p, &t, step, segments, hidden, curve);
    if (count == 0) break;
    extra3d_project_all(curve, count, q + 1);
    int32_t lines = 0;
    for (int32_t i = 1; i <= count; ++i) {
      // A line within one position draws nothing once its first is skipped.
      const bool moved = q[i].x != q[i - 1].x || q[i].y != q[i - 1].y;
      if (moved && q[i].z > 40.0f && q[i - 1].z > 40.0f) {
        int32_t* e = ends + 4 * lines++;
        e[0] = q[i - 1].x, e[1] = q[i - 1].y, e[2] = q[i].x, e[3] = q[i].y;
      }
    }
    gfx_lines_aa(dest, ends, lines, WHITE, a, 1);
    q[0] = q[count];
  }
}

namespace {

void draw_walk(uint32_t* dest, const mesh_object* object, const int32_t* walk, int32_t count, int32_t alpha,
               const walk_fan& fan) {
  if (!object || !walk || count < 1) return;
  extra3d_point p[EXTRA3D_POINTS];
  float depth;
  const int32_t n = walk_points(p, object, walk, count, fan, &depth);
  const int32_t segments = (n - 2) >> 1;
  if (segments <= 0) return;
  extra3d_draw_curve(dest, p, segments, extra3d_walk_step(depth), uint8_t((alpha * 128) >> 8));
}

// The three walks of a face in the slot's table, each at its alpha.
void draw_face_walks(uint32_t* dest, int32_t thread, int32_t index, int32_t count, const int32_t* alphas,
                     float spread) {
  walk_fan fan;
  fan_of(&fan, spread, walk_point_limit(count));
  for (int32_t k = 0; k < 3; ++k)
    draw_walk(dest, extra3d.draw.object[thread], walk_of(thread, index, k), count, alphas[k], fan);
}

}  // namespace

void extra3d_draw_walk(uint32_t* dest, const mesh_object* object, const int32_t* walk, int32_t count,
                       int32_t alpha, float spread) {
  walk_fan fan;
  fan_of(&fan, spread, walk_point_limit(count));
  draw_walk(dest, object, walk, count, alpha, fan);
}

void extra3d_walks_prefetch(int32_t thread, int32_t index) {
  // A walk is 128 bytes: both halves are asked for.
  for (int32_t k = 0; k < 3; ++k)
    if (const int32_t* w = walk_of(thread, index, k)) __builtin_prefetch(w), __builtin_prefetch(w + 16);
}

void extra3d_walk_vertices_prefetch(int32_t thread, int32_t index) {
  const mesh_object* o = extra3d.draw.object[thread];
  if (!o) return;
  // First the normal, which the drawers test before anything else.
  __builtin_prefetch(o->faces[index].normal);
  for (int32_t k = 0; k < 3; ++k)
    if (const int32_t* w = walk_of(thread, index, k))
      for (int32_t i = 0; i < 16; ++i) __builtin_prefetch(&o->vertices[w[i]]);
}

void extra3d_face_tendrils(uint32_t* dest, int32_t thread, mesh_face* face) {
  const int32_t i = face->index;
  if (!in_window(i)) return;
  if (extra3d.draw.stamps && extra3d.draw.stamps[i] == 0) extra3d.draw.stamps[i] = rec_clock_load();
  const int32_t alphas[3] = {255, 255, 255};
  draw_face_walks(dest, thread, i, EXTRA3D_WALK, alphas, extra3d.draw.spread[thread]);
}

void extra3d_face_title_sweep(uint32_t* dest, int32_t thread, mesh_face* face) {
  if (!in_window(face->index & 255)) return;
  const int32_t a = std::max(0, trunc_i32(255.0f - 7.0f * std::fabs(face->a->cx - extra3d.draw.sweep_x)));
  const int32_t alphas[3] = {a, a, a};
  draw_face_walks(dest, thread, face->index, EXTRA3D_WALK, alphas, extra3d.draw.spread[thread]);
}

void extra3d_face_title_flicker(uint32_t* dest, int32_t thread, mesh_face* face) {
  // The remainder runs over 0..14: faces whose index ends in 15 never show.
  if ((face->index & 15) != (rec_clock_load() >> 6) % 15) return;
  extra3d_draw_walk(dest, extra3d.draw.object[thread], walk_of(thread, face->index, 0), EXTRA3D_WALK, 96,
                    extra3d.draw.spread[thread]);
}

void extra3d_face_lit_tendrils(uint32_t* dest, int32_t thread, mesh_face* face) {
  if (face->normal->cz < 0.0f) return;
  float rx, ry, rz;
  turned_normal(face, &rx, &ry, &rz);
  const float sp = float(face->index) / 50.0f + extra3d.draw.spread[thread];
  const int32_t alphas[3] = {trunc_i32(192.0f - 192.0f * rz), std::abs(trunc_i32(192.0f * rx)),
                             std::abs(trunc_i32(192.0f * ry))};
  draw_face_walks(dest, thread, face->index, 16, alphas, sp);
}

// ---- shared steps ------------------------------------------------------------------

namespace {

// The pieces of one subdivision, filled together in the order they come:
// their corners side by side, a row of CAPACITY values for the x of every
// piece's first corner, then one for their y, and so on.
struct piece_batch {
  static constexpr int32_t CAPACITY = 128;
  uint32_t* dest;
  int32_t thread;
  int32_t count = 0;
  int32_t corners[6 * CAPACITY];
  uint32_t colour[CAPACITY];

  void flush() {
    gfx_fill_triangles_at(dest, thread, corners, CAPACITY, colour, count);
    count = 0;
  }
};

// A corner of a piece with its screen position fitted once, when the corner
// is made, rather than once for every piece that has it.
struct piece_corner {
  float x, y;
  int32_t w;
  int32_t sx, sy;
};

piece_corner piece_corner_of(float x, float y, int32_t w) {
  const auto fit = [](float v) { return gfx_trunc_clamp(v, -R3D_SCREEN_LIMIT, R3D_SCREEN_LIMIT); };
  return {x, y, w, fit(x), fit(y)};
}

// One piece in the colour of its first corner.
inline void piece_add(piece_batch* b, const piece_corner& p0, const piece_corner& p1, const piece_corner& p2,
                      const uint8_t* base) {
  if (b->count == piece_batch::CAPACITY) b->flush();
  constexpr int32_t S = piece_batch::CAPACITY;
  int32_t* at = b->corners + b->count;
  at[0] = p0.sx, at[S] = p0.sy, at[2 * S] = p1.sx, at[3 * S] = p1.sy, at[4 * S] = p2.sx, at[5 * S] = p2.sy;
  uint8_t rgb[3];
  for (int32_t k = 0; k < 3; ++k) rgb[k] = uint8_t((base[k] * p0.w) >> 8);
  b->colour[b->count++] = gfx_rgb_value(rgb);
}

void subdivide(piece_batch* b, const piece_corner& p0, const piece_corner& p1, const piece_corner& p2,
               const uint8_t* base, int32_t d, int32_t max) {
  d += 1;
  if (d >= 8 || d >= max) {
    piece_add(b, p0, p1, p2, base);
    return;
  }
  // Halves that are pieces themselves are added here, without a call.
  const bool pieces = d + 1 >= 8 || d + 1 >= max;
  const auto half = [=](const piece_corner& q0, const piece_corner& q1, const piece_corner& q2) {
    if (pieces)
      piece_add(b, q0, q1, q2, base);
    else
      subdivide(b, q0, q1, q2, base, d, max);
  };
  const auto split = [](const piece_corner& a, const piece_corner& b) {
    return piece_corner_of((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.w + b.w) / 2);
  };
  switch (d % 3) {
    case 1: {
      const piece_corner m = split(p0, p2);
      half(p0, p1, m);
      half(m, p1, p2);
      break;
    }
    case 2: {
      const piece_corner m = split(p1, p2);
      half(p0, p1, m);
      half(p0, m, p2);
      break;
    }
    default: {
      const piece_corner m = split(p0, p1);
      half(p0, m, p2);
      half(m, p1, p2);
      break;
    }
  }
}

// The pieces of a subdivision of at most seven splits on AVX2, a level at
// a time: every triangle of a level splits the same edge, so the level's
// triangles, their corners' x, y and w side by side, are split eight at a
// time, each into its two halves in its place and the next, which keeps
// the pieces in the order the recursion adds them. A level's triangles are
// split from the last block of eight to the first, so the halves written
// never overrun triangles still to split. The pieces' positions, fitted as
// piece_corner_of fits them, and colours, as piece_add takes them, are the
// same.
struct piece_lanes {
  static constexpr int32_t LANES = piece_batch::CAPACITY + 16;
  alignas(64) float x[3][LANES];
  alignas(64) float y[3][LANES];
  alignas(64) int32_t w[3][LANES];
};

__attribute__((target("avx2"), always_inline)) inline void halves_store(float* out, __m256 a, __m256 b) {
  const __m256 lo = _mm256_unpacklo_ps(a, b), hi = _mm256_unpackhi_ps(a, b);
  _mm256_storeu_ps(out, _mm256_permute2f128_ps(lo, hi, 0x20));
  _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
}

// gfx_trunc_clamp of eight floats into the screen limits: NaN and below to
// the least, at or above the greatest to it.
__attribute__((target("avx2"), always_inline)) inline __m256i fit8(__m256 v) {
  const __m256 lo = _mm256_set1_ps(float(-R3D_SCREEN_LIMIT)), hi = _mm256_set1_ps(float(R3D_SCREEN_LIMIT));
  __m256i r = _mm256_cvttps_epi32(v);
  r = _mm256_blendv_epi8(r, _mm256_set1_epi32(-R3D_SCREEN_LIMIT), _mm256_castps_si256(_mm256_cmp_ps(v, lo, _CMP_NGE_UQ)));
  return _mm256_blendv_epi8(r, _mm256_set1_epi32(R3D_SCREEN_LIMIT), _mm256_castps_si256(_mm256_cmp_ps(v, hi, _CMP_GE_OQ)));
}

// One level of n triangles, each split on edge from-to into the halves
// (first) and (second), corner 3 standing for the midpoint.
template <int32_t from, int32_t to, int32_t f0, int32_t f1, int32_t f2, int32_t s0, int32_t s1, int32_t s2>
__attribute__((target("avx2"), always_inline)) inline void split_level(piece_lanes* t, int32_t n) {
  constexpr int32_t first[3] = {f0, f1, f2}, second[3] = {s0, s1, s2};
  const __m256 half = _mm256_set1_ps(0.5f);
  for (int32_t i = (n - 1) & ~7; i >= 0; i -= 8) {
    __m256 x[4], y[4];
    __m256i w[4];
    for (int32_t k = 0; k < 3; ++k) {
      x[k] = _mm256_load_ps(t->x[k] + i);
      y[k] = _mm256_load_ps(t->y[k] + i);
      w[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(t->w[k] + i));
    }
    x[3] = _mm256_mul_ps(_mm256_add_ps(x[from], x[to]), half);
    y[3] = _mm256_mul_ps(_mm256_add_ps(y[from], y[to]), half);
    // The sum halved toward zero, as int division does.
    const __m256i sum = _mm256_add_epi32(w[from], w[to]);
    w[3] = _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_srli_epi32(sum, 31)), 1);
    for (int32_t k = 0; k < 3; ++k) {
      halves_store(t->x[k] + 2 * i, x[first[k]], x[second[k]]);
      halves_store(t->y[k] + 2 * i, y[first[k]], y[second[k]]);
      halves_store(reinterpret_cast<float*>(t->w[k] + 2 * i), _mm256_castsi256_ps(w[first[k]]),
                   _mm256_castsi256_ps(w[second[k]]));
    }
  }
}

// Corner k of count (1 or 2) triangles, corners three a triangle, into the
// first lanes of t.
__attribute__((target("avx2"), always_inline)) inline void first_lanes(piece_lanes* t, const extra3d_corner* corners,
                                                                       int32_t count) {
  for (int32_t k = 0; k < 3; ++k) {
    const extra3d_corner& p = corners[k];
    const extra3d_corner q = count > 1 ? corners[3 + k] : extra3d_corner{};
    _mm256_store_ps(t->x[k], _mm256_setr_ps(p.x, q.x, 0, 0, 0, 0, 0, 0));
    _mm256_store_ps(t->y[k], _mm256_setr_ps(p.y, q.y, 0, 0, 0, 0, 0, 0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(t->w[k]), _mm256_setr_epi32(p.w, q.w, 0, 0, 0, 0, 0, 0));
  }
}

__attribute__((target("avx2"))) void subdivide_avx2(piece_batch* b, const extra3d_corner* corners, int32_t count,
                                                    const uint8_t* base, int32_t d, int32_t splits) {
  piece_lanes t;
  first_lanes(&t, corners, count);
  int32_t n = count;
  // subdivide's three cases.
  for (int32_t level = d + 1; level < d + 1 + splits; ++level, n *= 2) {
    switch (level % 3) {
      case 1: split_level<0, 2, 0, 1, 3, 3, 1, 2>(&t, n); break;
      case 2: split_level<1, 2, 0, 1, 3, 0, 3, 2>(&t, n); break;
      default: split_level<0, 1, 0, 3, 2, 3, 1, 2>(&t, n); break;
    }
  }
  // The pieces: each corner's fitted x and y into the batch's rows, and the
  // colour of its first corner. The batch starts empty and n is at most its
  // CAPACITY, so a step past the last piece stays within the rows.
  int32_t* at = b->corners + b->count;
  constexpr int32_t S = piece_batch::CAPACITY;
  const __m256i bases[3] = {_mm256_set1_epi32(base[0]), _mm256_set1_epi32(base[1]), _mm256_set1_epi32(base[2])};
  const __m256i byte = _mm256_set1_epi32(255);
  for (int32_t i = 0; i < n; i += 8) {
    for (int32_t k = 0; k < 3; ++k) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 2 * k * S + i), fit8(_mm256_load_ps(t.x[k] + i)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + (2 * k + 1) * S + i), fit8(_mm256_load_ps(t.y[k] + i)));
    }
    const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.w[0] + i));
    __m256i colour = _mm256_setzero_si256();
    for (int32_t k = 0; k < 3; ++k)
      colour = _mm256_or_si256(_mm256_slli_epi32(colour, 8),
                               _mm256_and_si256(_mm256_srai_epi32(_mm256_mullo_epi32(bases[k], w), 8), byte));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b->colour + b->count + i), colour);
  }
  b->count += n;
  _mm256_zeroupper();
}

// subdivide_avx2 on AVX-512, sixteen triangles a step; the same pieces,
// positions and colours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
LV_AVX512 inline void halves_store16(float* out, __m512 a, __m512 b) {
  const __m512i lo = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i hi = _mm512_add_epi32(lo, _mm512_set1_epi32(8));
  _mm512_storeu_ps(out, _mm512_permutex2var_ps(a, lo, b));
  _mm512_storeu_ps(out + 16, _mm512_permutex2var_ps(a, hi, b));
}

LV_AVX512 inline __m512i fit16(__m512 v) {
  const __m512 lo = _mm512_set1_ps(float(-R3D_SCREEN_LIMIT)), hi = _mm512_set1_ps(float(R3D_SCREEN_LIMIT));
  __m512i r = _mm512_cvttps_epi32(v);
  r = _mm512_mask_mov_epi32(r, _mm512_cmp_ps_mask(v, lo, _CMP_NGE_UQ), _mm512_set1_epi32(-R3D_SCREEN_LIMIT));
  return _mm512_mask_mov_epi32(r, _mm512_cmp_ps_mask(v, hi, _CMP_GE_OQ), _mm512_set1_epi32(R3D_SCREEN_LIMIT));
}

template <int32_t from, int32_t to, int32_t f0, int32_t f1, int32_t f2, int32_t s0, int32_t s1, int32_t s2>
LV_AVX512 inline void split_level16(piece_lanes* t, int32_t n) {
  constexpr int32_t first[3] = {f0, f1, f2}, second[3] = {s0, s1, s2};
  const __m512 half = _mm512_set1_ps(0.5f);
  for (int32_t i = (n - 1) & ~15; i >= 0; i -= 16) {
    __m512 x[4], y[4];
    __m512i w[4];
    for (int32_t k = 0; k < 3; ++k) {
      x[k] = _mm512_load_ps(t->x[k] + i);
      y[k] = _mm512_load_ps(t->y[k] + i);
      w[k] = _mm512_load_si512(t->w[k] + i);
    }
    x[3] = _mm512_mul_ps(_mm512_add_ps(x[from], x[to]), half);
    y[3] = _mm512_mul_ps(_mm512_add_ps(y[from], y[to]), half);
    const __m512i sum = _mm512_add_epi32(w[from], w[to]);
    w[3] = _mm512_srai_epi32(_mm512_add_epi32(sum, _mm512_srli_epi32(sum, 31)), 1);
    for (int32_t k = 0; k < 3; ++k) {
      halves_store16(t->x[k] + 2 * i, x[first[k]], x[second[k]]);
      halves_store16(t->y[k] + 2 * i, y[first[k]], y[second[k]]);
      halves_store16(reinterpret_cast<float*>(t->w[k] + 2 * i), _mm512_castsi512_ps(w[first[k]]),
                     _mm512_castsi512_ps(w[second[k]]));
    }
  }
}

LV_AVX512 void subdivide_avx512(piece_batch* b, const extra3d_corner* corners, int32_t count, const uint8_t* base,
                                int32_t d, int32_t splits) {
  piece_lanes t;
  // Sixteen lanes a step: the first eight as on AVX2, the rest zero.
  for (int32_t k = 0; k < 3; ++k) {
    _mm256_store_ps(t.x[k] + 8, _mm256_setzero_ps());
    _mm256_store_ps(t.y[k] + 8, _mm256_setzero_ps());
    _mm256_store_si256(reinterpret_cast<__m256i*>(t.w[k] + 8), _mm256_setzero_si256());
  }
  first_lanes(&t, corners, count);
  int32_t n = count;
  for (int32_t level = d + 1; level < d + 1 + splits; ++level, n *= 2) {
    switch (level % 3) {
      case 1: split_level16<0, 2, 0, 1, 3, 3, 1, 2>(&t, n); break;
      case 2: split_level16<1, 2, 0, 1, 3, 0, 3, 2>(&t, n); break;
      default: split_level16<0, 1, 0, 3, 2, 3, 1, 2>(&t, n); break;
    }
  }
  int32_t* at = b->corners + b->count;
  constexpr int32_t S = piece_batch::CAPACITY;
  const __m512i byte = _mm512_set1_epi32(255);
  for (int32_t i = 0; i < n; i += 16) {
    for (int32_t k = 0; k < 3; ++k) {
      _mm512_storeu_si512(at + 2 * k * S + i, fit16(_mm512_load_ps(t.x[k] + i)));
      _mm512_storeu_si512(at + (2 * k + 1) * S + i, fit16(_mm512_load_ps(t.y[k] + i)));
    }
    const __m512i w = _mm512_load_si512(t.w[0] + i);
    __m512i colour = _mm512_setzero_si512();
    for (int32_t k = 0; k < 3; ++k)
      colour = _mm512_or_si512(_mm512_slli_epi32(colour, 8),
                               _mm512_and_si512(_mm512_srai_epi32(_mm512_mullo_epi32(_mm512_set1_epi32(base[k]), w), 8), byte));
    _mm512_storeu_si512(b->colour + b->count + i, colour);
  }
  b->count += n;
  _mm256_zeroupper();
}
#pragma GCC diagnostic pop

// The pieces of count (1 or 2) triangles of corners, three a triangle, each
// split as extra3d_tri_subdivide splits it, in turn, filled in one run where
// they fit one batch.
void tri_subdivide(uint32_t* dest, int32_t thread, const extra3d_corner* corners, int32_t count, const uint8_t* base,
                   int32_t d, int32_t max) {
  piece_batch b;
  b.dest = dest;
  b.thread = thread;
  // The levels split: d + 1 on while below 8 and max.
  const int64_t splits = std::max<int64_t>(0, int64_t(std::min(8, max)) - 1 - d);
  if (pix_kernels.path == PIX_PATH_AVX2 && splits <= 7 && int64_t(count) << splits <= piece_batch::CAPACITY) {
    (pix_kernels.wide ? subdivide_avx512 : subdivide_avx2)(&b, corners, count, base, d, int32_t(splits));
  } else {
    for (const extra3d_corner* p = corners; p < corners + 3 * count; p += 3)
      subdivide(&b, piece_corner_of(p[0].x, p[0].y, p[0].w), piece_corner_of(p[1].x, p[1].y, p[1].w),
                piece_corner_of(p[2].x, p[2].y, p[2].w), base, d, max);
  }
  b.flush();
}

}  // namespace

void extra3d_tri_subdivide(uint32_t* dest, int32_t thread, extra3d_corner p0, extra3d_corner p1, extra3d_corner p2,
                           const uint8_t* base, int32_t d, int32_t max) {
  const extra3d_corner corners[3] = {p0, p1, p2};
  tri_subdivide(dest, thread, corners, 1, base, d, max);
}

void extra3d_contour(uint32_t* dest, extra3d_point a, extra3d_point b, extra3d_point c, int32_t alpha) {
  const extra3d_point q[9] = {a, b, mid(b, c), c, mid(c, a), a, mid(a, b), b, mid(b, c)};
  // Every point first, then the lines, so the points' divisions overlap.
  extra3d_point curve[std::size(CONTOUR.segment)];
  for (int32_t i = 0; i < CONTOUR.count; ++i) curve[i] = bezier(&q[2 * CONTOUR.segment[i]], CONTOUR.weights[i]);
  extra3d_screen_point p[std::size(CONTOUR.segment)];
  extra3d_project_all(curve, CONTOUR.count, p);
  // A line within one position draws nothing once its first is skipped.
  int32_t ends[4 * std::size(CONTOUR.segment)];
  int32_t lines = 0;
  for (int32_t i = 1; i < CONTOUR.count; ++i)
    if (p[i].x != p[i - 1].x || p[i].y != p[i - 1].y) {
      int32_t* e = ends + 4 * lines++;
      e[0] = p[i - 1].x, e[1] = p[i - 1].y, e[2] = p[i].x, e[3] = p[i].y;
    }
  gfx_lines_aa(dest, ends, lines, WHITE, uint8_t(alpha), 1);
}

// ---- face drawers --------------------------------------------------------------------

void extra3d_face_streaks(uint32_t* dest, int32_t, mesh_face* face) {
  if (face->index % 4 != 0) return;
  const float sweep = extra3d.draw.sweep_depth;
  if ((face->a->cz + face->b->cz + face->c->cz) / 3.0f - 31.0f > sweep) return;
  const int64_t cx = (int64_t(face->a->sx) + face->b->sx + face->c->sx) / 3;
  const int64_t cy = (int64_t(face->a->sy) + face->b->sy + face->c->sy) / 3;
  const int64_t length = int64_t(trunc_i32(30.0f * sweep)) - std::abs(cy - (gfx_frame_height >> 1)) + 300;
  const int64_t end = cx > gfx_frame_width / 2 ? cx + length : cx - length;
  const auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -R3D_SCREEN_LIMIT, R3D_SCREEN_LIMIT)); };
  const int32_t x0 = fit(cx), y0 = fit(cy), x1 = fit(end);
  gfx_line_aa(dest, x0, y0, x1, y0 + 1, WHITE, 255, 0);
  gfx_line_aa(dest, x0, y0 + 2, x1, y0 + 1, WHITE, 255, 0);
}

void extra3d_face_reveal(uint32_t* dest, int32_t thread, mesh_face* face) {
  const int32_t grey = extra3d_grey_level(face->normal->cx);
  const float d = (face->a->cz + face->b->cz + face->c->cz) / 3.0f - 31.0f;
  const float sweep = extra3d.draw.sweep_depth;
  if (d > sweep) return;
  const int32_t levels = trunc_i32(8.0f * std::min(sweep - d, 1.0f));
  if (levels <= 1) {
    fill_grey(dest, thread, face, grey >> 3);
    return;
  }
  subdivide_face(dest, thread, face, 32, 128, 143, 255, grey, levels);
}

void extra3d_face_lit(uint32_t* dest, int32_t thread, mesh_face* face) {
  if (face->normal->cz < 0.0f) return;
  float rx, ry, rz;
  turned_normal(face, &rx, &ry, &rz);
  const float sx = extra3d.draw.sweep_x;
  const int32_t va = std::max(0, trunc_i32(255.0f - 5.0f * std::fabs(face->a->cx - sx)));
  const int32_t vb = std::min(255, trunc_i32(5.0f * std::fabs(face->b->cx - sx)));
  const int32_t vc = std::max(0, trunc_i32(255.0f - 5.0f * std::fabs(face->c->cy - sx)));
  subdivide_face(dest, thread, face, va, vb, (va + vc) / 2, vc, extra3d_grey_level(rz), 8);
}

void extra3d_face_dispmap(uint32_t* dest, int32_t thread, mesh_face* face) {
  if (face->normal->cx > 0.0f) return;
  const int64_t v = std::abs(int64_t(trunc_i32(face->normal->cx * 255.0f))) ^ 255;
  const int64_t k = 255 * ((v * 255) >> 8);
  const uint8_t rgb[3] = {uint8_t(k >> 8), uint8_t(k >> 7), uint8_t(k >> 6)};
  gfx_fill_triangle(dest, thread, face, rgb);
}

void extra3d_face_mask(uint32_t* dest, int32_t thread, mesh_face* face) { fill_grey(dest, thread, face, 0); }

void extra3d_face_contour(uint32_t* dest, int32_t, mesh_face* face) {
  const int32_t alpha = contour_alpha(face->normal->cz);
  if (alpha < 0) return;
  extra3d_contour(dest, camera_of(face->a), camera_of(face->b), camera_of(face->c), alpha);
}

void extra3d_face_peel(uint32_t* dest, int32_t, mesh_face* face) {
  mesh_vertex* n = face->normal;
  // The normal is turned away from the view axis for the rest of the frame.
  if (face->a->cx < 0.0f && n->cx > 0.0f) n->cx = -n->cx;
  if (face->a->cx > 0.0f) n->cx = std::fabs(n->cx);
  if (face->a->cy < 0.0f && n->cy > 0.0f) n->cy = -n->cy;
  if (face->a->cy > 0.0f) n->cy = std::fabs(n->cy);
  extra3d_point p[3] = {camera_of(face->a), camera_of(face->b), camera_of(face->c)};
  const int32_t stamp = extra3d.draw.stamps ? extra3d.draw.stamps[face->index] : 0;
  if (stamp != 0) {
    const float f = flown(stamp);
    if (f > 50.0f) return;
    for (extra3d_point& q : p) q = {q.x + n->cx * f, q.y + n->cy * f, q.z + n->cz * f};
    if (extra3d.draw.shrink) {
      const extra3d_point g{(p[0].x + p[1].x + p[2].x) / 3.0f, (p[0].y + p[1].y + p[2].y) / 3.0f,
                            (p[0].z + p[1].z + p[2].z) / 3.0f};
      const float k = float(std::sin(f * HALF_PI / 50.0));
      for (extra3d_point& q : p) q = {q.x + (g.x - q.x) * k, q.y + (g.y - q.y) * k, q.z + (g.z - q.z) * k};
    }
  }
  const int32_t alpha = contour_alpha(n->cz);
  if (alpha >= 0) extra3d_contour(dest, p[0], p[1], p[2], alpha);
}

void extra3d_face_peel_back(uint32_t* dest, int32_t thread, mesh_face* face) {
  if (face->normal->cz < 0.0f) return;
  extra3d_face_peel(dest, thread, face);
}

void extra3d_face_arrows(uint32_t* dest, int32_t, mesh_face* face) {
  const mesh_vertex* n = face->normal;
  if (n->cz < 0.0f || (face->index & 1) || !extra3d.draw.stamps) return;
  const int32_t stamp = extra3d.draw.stamps[face->index];
  if (stamp == 0) return;
  const float f = flown(stamp);
  if (f > 100.0f) return;
  const extra3d_point g{(face->a->cx + face->b->cx + face->c->cx) / 3.0f,
                        (face->a->cy + face->b->cy + face->c->cy) / 3.0f,
                        (face->a->cz + face->b->cz + face->c->cz) / 3.0f};
  const float f2 = f / float(((face->index >> 6) & 5) + 2);
  const extra3d_point tip{g.x - n->cx * f2, g.y - n->cy * f2, g.z - n->cz * f2};
  extra3d_point r1{0, 0, g.z}, r2{0, 0, g.z};
  gfx_rotate2d(&r1.x, &r1.y, g.x, g.y, tip.x, tip.y, 0.03f);
  gfx_rotate2d(&r2.x, &r2.y, g.x, g.y, tip.x, tip.y, -0.03f);
  const extra3d_screen_point t = extra3d_project(tip), s1 = extra3d_project(r1), s2 = extra3d_project(r2);
  const uint8_t alpha = uint8_t(trunc_i32(2.0f * g.z) & 255);
  gfx_line_aa(dest, s1.x, s1.y, t.x, t.y, WHITE, alpha, 0);
  gfx_line_aa(dest, s2.x, s2.y, t.x, t.y, WHITE, alpha, 0);
}
