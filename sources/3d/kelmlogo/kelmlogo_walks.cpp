// The kelmlogo mesh walks and the routines drawn from them, the logo tiles
// and the nearest-particle search. None keeps state between calls.
#include <algorithm>
#include <cmath>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "sources/3d/kelmlogo/kelmlogo.h"
#include "sources/picture/frame.h"

namespace {

constexpr double TWO_PI = 6.283185306;

struct point3 {
  float x, y, z;
};

point3 camera_point(const mesh_object* o, int32_t index) {
  const mesh_vertex& v = o->vertices[index];
  return {v.cx, v.cy, v.cz};
}

void list_set(kelmlogo_points* l, int32_t i, const point3& p) {
  l->x[i] = p.x;
  l->y[i] = p.y;
  l->z[i] = p.z;
}
point3 list_at(const kelmlogo_points& l, int32_t i) { return {l.x[i], l.y[i], l.z[i]}; }

// Pieces of the curve over a list: one per two points after the first.
int32_t segments(const kelmlogo_points& l) { return std::max(0, (l.n - 3) / 2); }

// Nearer walks are walked in finer steps.
float curve_step(float mean) { return mean < 1000.0f ? 0.05f : mean < 5000.0f ? 0.1f : 0.2f; }

// Piece j runs from point 2j to 2j + 2 and bends towards 2j + 1, so neighbouring pieces share an
// end point: t = 2.25 takes points 4, 5 and 6 at f = 0.25. Keep t at or above 0 and below
// segments(l), or the indices leave the list.
point3 curve_at(const kelmlogo_points& l, float t) {
  const int32_t j = int32_t(t);
  const float f = t - std::floor(t);
  const int32_t a = 2 * j, b = a + 1, c = a + 2;
  return {gfx_bezier2(l.x[a], l.x[b], l.x[c], f), gfx_bezier2(l.y[a], l.y[b], l.y[c], f),
          gfx_bezier2(l.z[a], l.z[b], l.z[c], f)};
}

// Screen position at focal 4096, truncated.
void project(const point3& p, int32_t* sx, int32_t* sy) {
  // The projection works in place, so it gets copies.
  float x = p.x, y = p.y, z = p.z;
  gfx_project_point(&x, &y, &z, KELMLOGO_FOCAL);
  *sx = trunc_i32(x);
  *sy = trunc_i32(y);
}

// An angle of the tendril's sway: the integer sum turned into a float, then
// wide arithmetic.
double sway(int64_t clock, int32_t p, int32_t i, int32_t mult, int32_t period, int32_t spread) {
  // The remainder is taken in 64 bits before the sum narrows to float, which holds whole numbers
  // exactly only up to 2^24. With clock 11000, p 0, i 1, mult 1, period 5500 and spread 50 the sum
  // is 1 + 50 = 51.
  const int64_t sum = (clock + int64_t(mult) * p + int64_t(mult) * i) % period + 100 * int64_t(p) + int64_t(spread) * i;
  return double(float(sum)) * TWO_PI / period + 100.0 * p + double(spread) * i;
}

// Pixel k of the palette's first row; 0 outside it.
uint32_t palette_pixel(int32_t k) {
  const picture& p = kelmlogo.pic_palette;
  if (p.type != PIC_32BIT || !p.pixels || p.height < 1 || k < 0 || k >= p.width) return 0;
  return reinterpret_cast<const uint32_t*>(p.pixels)[k];
}

// The two edges, b and a, of the ribbon at one sample. Records are filled by position, so the
// member order matters.
struct ribbon_record {
  float bx, by, ax, ay, bz, az;
};

}  // namespace

// Counts indices, not bytes. For length 64, 10 faces give max(2 * 192, 3 * 64) = 384, while 3
// faces give 64 because the quarter rounds down to 0.
int64_t kelmlogo_walk_room(int32_t faces, int32_t length) {
  if (faces <= 0) return 0;
  // Room for every walk built, and never less than the load has always
  // given (a quarter of the faces times 768 bytes).
  const int64_t walks = (int64_t(faces) + 3) / 4;
  return std::max(int64_t(faces / 4) * 192, walks * std::max(length, 1));
}

// A smaller face or corner step than the load's 4 and 3 starts more walks than kelmlogo_walk_room
// counts.
int32_t kelmlogo_mesh_walks(int32_t* out, const mesh_object* object, int32_t face_step, int32_t corner_step,
                            int32_t length) {
  if (object->face_count <= 0) return 0;
  // Each walk starts with face 0 as its previous face.
  return r3d_walk(out, object, face_step, corner_step, length, 0, 0);
}

// Odd entries are walk vertices and even ones after the first are midpoints, which is what
// curve_at needs to join its pieces smoothly. A walk of 64 indices gives 1 + 2 * 62 = 125 points.
void kelmlogo_point_list(kelmlogo_points* l, const mesh_object* object, const int32_t* walk, int32_t length) {
  l->n = 0;
  l->mean = 0.0f;
  if (length < 1) return;
  list_set(l, l->n++, camera_point(object, walk[0]));
  // Each vertex brings two points; a list without room for both ends.
  for (int32_t i = 1; i < length - 1 && l->n <= KELMLOGO_POINTS - 2; ++i) {
    // A vertex flagged outside ends the list; the points gathered before it stay.
    if (object->vertices[walk[i]].outside) break;
    const point3 a = camera_point(object, walk[i]), b = camera_point(object, walk[i + 1]);
    list_set(l, l->n++, a);
    list_set(l, l->n++, {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f});
  }
  float sum = 0.0f;
  for (int32_t i = 0; i < l->n; ++i) sum += l->z[i];
  l->mean = sum / float(l->n + 1);
}

void kelmlogo_draw_tendril(uint32_t* frame, int32_t phase, const mesh_object* object, const int32_t* walk,
                           int32_t length, int32_t alpha) {
  kelmlogo_points l;
  kelmlogo_point_list(&l, object, walk, length);
  const int32_t half = (l.n + 1) / 2;
  const int64_t clock = rec_clock_load();
  const point3 p0 = list_at(l, 0);
  for (int32_t i = 0; i < l.n; ++i) {
    // A tent over the list: with 125 points d is 0 at the first, 63 at point 63 and 2 at the last.
    // It scales both the push and the sway, so the root stays fixed.
    const float d = float(half - std::abs(half - i));
    const float push = 1.0f + d / 100.0f;
    point3 p = {p0.x + (l.x[i] - p0.x) * push, p0.y + (l.y[i] - p0.y) * push, p0.z + (l.z[i] - p0.z) * push};
    const double a1 = sway(clock, phase, i, 1, 5500, 50);
    const double a2 = sway(clock, phase, i, 2, 6400, 500);
    const double a3 = sway(clock, phase, i, 3, 7300, 250);
    point3 r;
    gfx_rotate3d(&r.x, &r.y, &r.z, p.x, p.y, p.z, float(TWO_PI * std::sin(a1)), float(TWO_PI * std::sin(a2)),
                 float(TWO_PI * std::sin(a3)));
    // The sway angles reach a whole turn, but the point moves only this fraction towards its
    // rotated place, at most about 0.02.
    const float k = d / 3000.0f;
    list_set(&l, i, {p.x + (r.x - p.x) * k, p.y + (r.y - p.y) * k, p.z + (r.z - p.z) * k});
  }
  static constexpr uint8_t RGB[3] = {0, 64, 192};
  const uint8_t a = uint8_t(alpha * 128 / 256);
  const int32_t segs = segments(l);
  const float step = curve_step(l.mean);
  // A negative depth suppresses the line at the first sample, which has no predecessor. Later
  // samples store their position even when undrawn, so no line bridges a stretch at depth 40 or
  // nearer.
  float prev_depth = -1.0f;
  int32_t px = 0, py = 0;
  for (float t = 0.0f; t < float(segs); t += step) {
    const point3 c = curve_at(l, t);
    int32_t sx, sy;
    project(c, &sx, &sy);
    if (c.z > 40.0f && prev_depth > 40.0f) gfx_line_aa(frame, px, py, sx, sy, RGB, a, 1);
    prev_depth = c.z;
    px = sx, py = sy;
  }
}

// Samples the part of the curve inside a sliding window, twists each sample into two edges, then
// fills the strip between them. The window must not be 0, as the taper divides by half of it.
void kelmlogo_draw_ribbon(uint32_t* frame, int32_t colour, int32_t thread, const mesh_object* object,
                          const int32_t* walk, int32_t length, float spread, float position, float window) {
  kelmlogo_points l;
  kelmlogo_point_list(&l, object, walk, length);
  const point3 p0 = list_at(l, 0);
  float s = 1.0f;
  for (int32_t i = 0; i < l.n; ++i) {
    list_set(&l, i, {p0.x + (l.x[i] - p0.x) * s, p0.y + (l.y[i] - p0.y) * s, p0.z + (l.z[i] - p0.z) * s});
    // Integer division makes the growth stepwise: nothing through point 7, then 0.001 * spread per
    // point, then 0.007 * spread from point 16.
    s = float(s + (i / 8) * spread * 0.001 + (i / 16) * spread * 0.005);
  }
  const int32_t segs = segments(l);
  // With 61 pieces and a window of 10, position 0 covers 0 to 10, 0.5 covers 25.5 to 35.5 and 1
  // covers 51 to 61.
  const float w0 = (float(segs) - window) * position, w1 = w0 + window, centre = w0 + window / 2.0f;
  const float step = curve_step(l.mean);

  // Takes 196,608 bytes of the calling thread's stack.
  ribbon_record recs[KELMLOGO_RIBBON];
  int32_t count = 0;
  point3 o{};
  for (float t = 0.0f; t < float(segs); t += step) {
    if (!(w0 <= t && t <= w1)) continue;
    const point3 p = curve_at(l, t);
    if (count == 0) o = p;
    if (count == KELMLOGO_RIBBON) {
      log_line("off %d cnt", count);
      continue;
    }
    // The twist is 0.1 radians at the window's centre and 0 at its ends. Both edges turn about the
    // first sample o, in opposite directions.
    const float w = float((1.0 - std::fabs(t - centre) / (window / 2.0f)) * 0.1);
    point3 a, b;
    gfx_rotate3d_offset(&a.x, &a.y, &a.z, p.x, p.y, p.z, -o.x, -o.y, -o.z, 0.0f, w, 2.0f * w);
    gfx_rotate3d_offset(&b.x, &b.y, &b.z, p.x, p.y, p.z, -o.x, -o.y, -o.z, 0.0f, -w, -2.0f * w);
    recs[count++] = {b.x + o.x, b.y + o.y, a.x + o.x, a.y + o.y, b.z + o.z, a.z + o.z};
  }
  // The depth below reads two records, and the colour ramp divides by last.
  if (count < 2) return;

  const int32_t last = count - 1;
  int32_t limit = last;
  // From 1,200 to 2,700 ms the limit falls from last to 0: with last = 100 it is 50 at 1,950 ms.
  // The elapsed time is the one kelmlogo_render stored last, for whichever deck that was.
  if (kelmlogo.elapsed > 1200.0f) limit = trunc_i32(float(last) - (kelmlogo.elapsed - 1200.0f) * float(last) / 1500.0f);

  // The pixels' bytes in memory order (blue, green, red) are taken as red,
  // green and blue.
  const int32_t c = colour % 11;
  // Each colour is a run of nine palette pixels, of which the ends are used: colour 13 gives c =
  // 2, pixels 18 and 26.
  const uint32_t from = palette_pixel(9 * c), to = palette_pixel(9 * c + 8);
  int32_t start[3], span[3];
  for (int k = 0; k < 3; ++k) {
    start[k] = int32_t(from >> (8 * k) & 0xFF);
    span[k] = int32_t(to >> (8 * k) & 0xFF) - start[k];
  }
  // Half the mean depth of the first two records sets the whole ribbon's opacity: depth 400 gives
  // 200, and 510 or more gives 255.
  const float depth = (recs[0].bz + recs[0].az + recs[1].bz + recs[1].az) / 8.0f;
  const uint8_t alpha = uint8_t(trunc_i32(std::min(255.0f, depth)));

  mesh_vertex v[3]{};
  // The face points at v, so moving the corners reuses it for every triangle.
  const mesh_face face{&v[0], &v[1], &v[2], nullptr, 0.0f, {0, 0, 0}, 0, nullptr, 0, 0};
  auto corner = [&](int k, float x, float y, float z) { project({x, y, z}, &v[k].sx, &v[k].sy); };
  for (int32_t j = 0; j < last; ++j) {
    uint8_t rgb[3];
    // With span 200, last 100 and j 50 this adds 25500 >> 8 = 99. The product stays within 32 bits
    // even at KELMLOGO_RIBBON records.
    for (int k = 0; k < 3; ++k) rgb[k] = uint8_t(start[k] + ((span[k] * 255 * j / last) >> 8));
    const ribbon_record &r = recs[j], &n = recs[j + 1];
    auto fill = [&]() {
      // Pieces from limit on show the logo, so it spreads from the far end back to the start;
      // without a logo buffer they are not drawn.
      if (j < limit)
        gfx_fill_triangle_blend(frame, thread, &face, rgb, alpha);
      else if (kelmlogo.logo_frame)
        gfx_fill_triangle_mix(frame, thread, &face, kelmlogo.logo_frame, alpha);
    };
    corner(0, r.bx, r.by, r.bz);
    corner(1, n.bx, n.by, n.bz);
    corner(2, n.ax, n.ay, n.az);
    fill();
    // The second half of the quad is skipped for the first piece, where both edges meet at o and
    // it would have no area.
    if (j > 0) {
      corner(0, r.bx, r.by, r.bz);
      corner(1, r.ax, r.ay, r.az);
      corner(2, n.ax, n.ay, n.az);
      fill();
    }
  }
}

// Reseeding on every call gives each tile the same random numbers, so a rising level moves and
// fades the tiles steadily.
void kelmlogo_draw_tiles(uint32_t* frame, int32_t level) {
  constexpr int32_t COLS = 30, ROWS = 17, TILE = 64;
  crt_srand(0x1337);
  const int32_t lv = std::min(level, 768);
  int32_t threshold[COLS * ROWS];
  // At level 128 a draw of 200 gives 72 and a draw of 100 gives -28, which hides the tile. Level 0
  // hides all tiles; from 511 on all are at 255.
  for (int32_t& t : threshold) t = std::min(255, crt_rand() % 255 + lv - 256);
  // A blit reads 32-bit pixels: another picture gives no tiles.
  const bool drawable = kelmlogo.pic_logo.type == PIC_32BIT;
  for (int32_t r = 0; r < ROWS; ++r)
    for (int32_t c = 0; c < COLS; ++c) {
      // Drawn before the skip, so a hidden tile does not shift the numbers of those after it.
      const int32_t a = crt_rand(), b = crt_rand();
      const int32_t th = threshold[r * COLS + c];
      if (th < 0 || !drawable) continue;
      const int32_t inv = 255 - th;
      // The offset shrinks as the tile turns opaque: jx = 63 moves it 49 pixels at th = 55 and
      // none at 255.
      const int32_t jx = a % 128 - 64;
      const int32_t jy = int32_t(std::sin((b % 400 - 200) / 100.0) * 200.0);
      gfx_blit_alpha(frame, TILE * c + jx * inv / 255, TILE * r + jy * inv / 255, TILE, TILE, &kelmlogo.pic_logo,
                     TILE * c, TILE * r, 1, 0, th);
    }
}

// Scans all particles. One at or behind the viewer keeps the screen position of an earlier render,
// since kelmlogo_render projects only positive depths.
int32_t kelmlogo_nearest_particle(int32_t skip, float x, float y, int32_t min, int32_t max) {
  if (!kelmlogo.particles) return -1;
  float best = 9999999.0f;
  int32_t found = -1;
  for (int32_t i = 0; i < kelmlogo.disc_count; ++i) {
    if (i == skip) continue;
    const kelmlogo_particle& p = kelmlogo.particles[i];
    const float dx = p.sx - x, dy = p.sy - y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // On equal distances the lower index wins.
    if (d > float(min) && d < float(max) && d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}
