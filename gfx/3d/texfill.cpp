#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/3d/render.h"
#include "gfx/3d/texfill_simd.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

namespace {

// Interpolants of an edge or a corner: screen x, and u, v and 1/z, the
// first two divided by z.
struct tex_val {
  double x, u, v, w;
};

tex_val operator+(tex_val a, const tex_val& b) { return {a.x + b.x, a.u + b.u, a.v + b.v, a.w + b.w}; }
tex_val operator-(tex_val a, const tex_val& b) { return {a.x - b.x, a.u - b.u, a.v - b.v, a.w - b.w}; }
tex_val operator*(tex_val a, double k) { return {a.x * k, a.u * k, a.v * k, a.w * k}; }

// The slot's row table for this texture: row i for i < h, the last row
// beyond. The table depends only on the pixels and the size, so it is kept
// while the slot keeps drawing the same texture.
uint32_t* const* texture_rows(r3d_thread* t, const picture* tex) {
  const int32_t w = tex->width, h = tex->height;
  if (t->texture_rows && t->rows_pixels == tex->pixels && t->rows_width == w && t->rows_height == h)
    return t->texture_rows;
  const int32_t room = std::max(R3D_TEXTURE_ROWS, h);
  if (room > t->texture_row_room) {
    auto* rows = static_cast<uint32_t**>(std::realloc(t->texture_rows, size_t(room) * sizeof(uint32_t*)));
    if (!rows) return nullptr;
    t->texture_rows = rows;
    t->texture_row_room = room;
  }
  uint32_t* px = reinterpret_cast<uint32_t*>(tex->pixels);
  for (int32_t i = 0; i < t->texture_row_room; ++i) t->texture_rows[i] = px + size_t(std::min(i, h - 1)) * size_t(w);
  t->rows_pixels = tex->pixels;
  t->rows_width = w;
  t->rows_height = h;
  return t->texture_rows;
}

// The texels a span may read: columns c0..c1 and rows r0..r1 (inside the
// texture).
struct tex_window {
  int32_t c0, c1, r0, r1;
};

// trunc(t) held to lo..hi (0 <= lo <= hi); NaN goes to lo.
inline int32_t texel(double t, int32_t lo, int32_t hi) {
  if (!(t >= double(lo))) return lo;
  if (t >= double(hi)) return hi;
  return int32_t(t);
}

// Texels lo..hi along one axis between the corners' coordinates a, b, c,
// inside 0..max: what the triangle covers, so that a pixel its edge rules
// draw just outside it takes the nearest of those texels.
void window_axis(double a, double b, double c, int32_t max, int32_t* lo, int32_t* hi) {
  auto held = [max](double t) { return !(t >= 0.0) ? 0 : (t >= double(max) ? max : int32_t(t)); };
  *lo = held(std::min({a, b, c}));
  *hi = std::max(*lo, held(std::max({a, b, c})));
}

// U, V and W are planes over a triangle's screen: their values at one
// point and their steps one pixel across and one row down. Each pixel reads
// them at its centre, so no step added up along the edges or the span, nor
// the cut at the frame's top, moves its texel.
struct tex_plane {
  double x0, y0;
  tex_val at, dx, dy;  // x fields unused
};

// The plane through the three corners; false when they lie on one line.
bool plane_of(const tex_val c[3], const int32_t y[3], tex_plane* p) {
  const double ax = c[1].x - c[0].x, ay = double(y[1]) - y[0];
  const double bx = c[2].x - c[0].x, by = double(y[2]) - y[0];
  const double area = ax * by - bx * ay;
  if (!(area != 0.0) || !std::isfinite(area)) return false;
  const tex_val da = c[1] - c[0], db = c[2] - c[0];
  p->x0 = c[0].x;
  p->y0 = y[0];
  p->at = c[0];
  p->dx = (da * by - db * ay) * (1.0 / area);
  p->dy = (db * ax - da * bx) * (1.0 / area);
  return true;
}

// Pixels x..stop-1 of a row from the values at pixel x and their steps;
// with `after`, the values at stop go there (u, v, w).
void span_pixels(uint32_t* dst, uint32_t* const* rows, int32_t x, int32_t stop, double u, double v, double w,
                 double du, double dv, double dw, const tex_window& t, double* after) {
  if (w == 1.0 && dw == 0.0) {
    // Every depth 1 (flat pictures, the kaleidoscope): dividing by 1 changes
    // nothing, so the span saves both divisions with the same texels.
    const tex_window k = t;  // held in registers: dst may alias a reference
    if (pix_kernels.path == PIX_PATH_AVX2) x = tex_span_flat_avx2(dst, rows, x, stop, &u, &v, du, dv, k.c0, k.c1, k.r0, k.r1);
    for (; x < stop; ++x) {
      dst[x] = rows[texel(v, k.r0, k.r1)][texel(u, k.c0, k.c1)];
      u += du;
      v += dv;
    }
  } else {
    if (pix_kernels.path == PIX_PATH_AVX2) {
      tex_walk walk{u, v, w, du, dv, dw};
      x = tex_span_avx2(dst, rows, x, stop, &walk, t.c0, t.c1, t.r0, t.r1);
      u = walk.u, v = walk.v, w = walk.w;
    }
    // Both quotients of a pixel in one division: each lane is rounded as the
    // lone division would be.
    for (; x < stop; ++x) {
      const __m128d q = _mm_div_pd(_mm_set_pd(v, u), _mm_set1_pd(w));
      dst[x] = rows[texel(_mm_cvtsd_f64(_mm_unpackhi_pd(q, q)), t.r0, t.r1)][texel(_mm_cvtsd_f64(q), t.c0, t.c1)];
      u += du;
      v += dv;
      w += dw;
    }
  }
  if (after) after[0] = u, after[1] = v, after[2] = w;
}

// The first of the row's coverage bytes x..stop-1 that is not `mark` (taken
// false) or is (taken true); stop when there is none. Sixteen bytes at a
// time, the last sixteen of the row's first `stop` read once more for the
// rest.
inline __attribute__((always_inline)) int32_t first_byte(const uint8_t* covered, int32_t x, int32_t stop, bool taken,
                                                         uint8_t mark) {
  const __m128i marks = _mm_set1_epi8(char(mark));
  const int32_t flip = taken ? 0 : 0xFFFF;
  auto found = [&](int32_t at) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(covered + at));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(b, marks)) ^ flip;
  };
  for (; x + 16 <= stop; x += 16)
    if (const int32_t m = found(x)) return x + __builtin_ctz(uint32_t(m));
  if (x >= stop) return stop;
  if (stop >= 16) {
    const int32_t m = found(stop - 16) >> (x - (stop - 16));
    return m ? x + __builtin_ctz(uint32_t(m)) : stop;
  }
  while (x < stop && (covered[x] == mark) != taken) ++x;
  return x;
}

// covered[from..to-1] = mark, from the row's coverage bytes. The runs are
// mostly a few pixels long, so one that fits a 16-byte write inside the row
// is set with the bytes after it written back as they were (a row's bytes
// are only its drawing thread's).
inline void mark_run(uint8_t* covered, int32_t from, int32_t to, uint8_t mark) {
  const int32_t n = to - from;
  if (n <= 16 && from + 16 <= gfx_frame_width) {
    auto* p = reinterpret_cast<__m128i*>(covered + from);
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i in = _mm_cmplt_epi8(lanes, _mm_set1_epi8(char(n)));
    const __m128i was = _mm_loadu_si128(p);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(in, _mm_set1_epi8(char(mark))), _mm_andnot_si128(in, was)));
    return;
  }
  std::memset(covered + from, mark, size_t(n));
}

// span_pixels over the pixels of x..stop-1 that the row's coverage bytes
// leave free, the first of them at `free`, marking them. The values step
// over a covered pixel as over a drawn one, so a drawn pixel has the texel
// of the whole span; past the last free pixel they need not step.
void span_pixels_free(uint32_t* dst, uint32_t* const* rows, uint8_t* covered, uint8_t mark, int32_t x,
                      int32_t free, int32_t stop, double u, double v, double w, double du, double dv, double dw,
                      const tex_window& t) {
  for (; free < stop; free = first_byte(covered, x, stop, false, mark)) {
    for (; x < free; ++x) {
      u += du;
      v += dv;
      w += dw;
    }
    x = first_byte(covered, free, stop, true, mark);
    double after[3];
    span_pixels(dst, rows, free, x, u, v, w, du, dv, dw, t, after);
    u = after[0], v = after[1], w = after[2];
    mark_run(covered, free, x, mark);
  }
}

// The span from l to r (l.x < r.x) of frame row `row`, which starts at dst:
// the pixels from trunc(l.x) to trunc(l.x) + trunc(len), len = r.x - l.x + 1.
// Their texels come from the plane when there is one, else from the ends'
// values stepped by their difference over len from l.x. With the row's
// coverage bytes, only the pixels they leave free.
// Where the span from l to r (l.x < r.x) lies in its row: its length and
// first pixel as numbers, and its pixels inside the frame, x..stop-1.
struct span_cut {
  double len, first;
  int32_t x, stop;
};

// False for a span with no pixel in the frame row.
bool cut_span(const tex_val& l, const tex_val& r, span_cut* c) {
  const int32_t fw = gfx_frame_width;
  if (!(r.x - l.x > 0.0) || !(r.x > 0.0) || !(l.x < fw)) return false;
  c->len = (1.0 - l.x) + r.x;
  c->first = std::trunc(l.x);
  const double end = std::min(c->first + std::trunc(c->len), double(fw));
  c->x = c->first < 0.0 ? 0 : int32_t(c->first);
  c->stop = end > 0.0 ? int32_t(end) : 0;
  return true;
}

// The values of a plane at the centre of pixel x of a row, with its steps
// one pixel across.
tex_walk plane_walk(const tex_plane& plane, int32_t x, int32_t row) {
  const double cx = x + 0.5 - plane.x0, cy = row + 0.5 - plane.y0;
  const tex_val p = plane.at + plane.dx * cx + plane.dy * cy;
  return {p.u, p.v, p.w, plane.dx.u, plane.dx.v, plane.dx.w};
}

void span(uint32_t* dst, uint8_t* covered, uint8_t mark, uint32_t* const* rows, const tex_val& l, const tex_val& r,
          int32_t row, const tex_plane* plane, uint8_t flag, const tex_window& t) {
  span_cut c;
  if (!cut_span(l, r, &c) || flag) return;
  const double len = c.len, first = c.first;
  const int32_t x = c.x, stop = c.stop;
  // A span with no free pixel draws nothing and needs no values.
  const int32_t free = covered ? first_byte(covered, x, stop, false, mark) : x;
  if (free >= stop) return;
  auto pixels = [&](double u, double v, double w, double du, double dv, double dw) {
    if (covered)
      span_pixels_free(dst, rows, covered, mark, x, free, stop, u, v, w, du, dv, dw, t);
    else
      span_pixels(dst, rows, x, stop, u, v, w, du, dv, dw, t, nullptr);
  };
  if (plane) {
    const tex_walk p = plane_walk(*plane, x, row);
    pixels(p.u, p.v, p.w, p.du, p.dv, p.dw);
    return;
  }
  const double du = (r.u - l.u) / len, dv = (r.v - l.v) / len, dw = (r.w - l.w) / len;
  double u = l.u, v = l.v, w = l.w;
  if (first < 0.0) {
    u -= du * l.x;
    v -= dv * l.x;
    w -= dw * l.x;
  }
  pixels(u, v, w, du, dv, dw);
}

// Rows y..stop-1 of one section between the interpolants a and b, each
// advanced by its gradient before the row is drawn; rows above the frame
// are passed over in one step. Only rows band_first..band_end-1 are drawn,
// less those whose byte of skip (from band_first) is set when skip is not
// null:
// the rows of the frame above the band are stepped one by one as when they
// are drawn, so a band's pixels are those of the whole triangle. covered,
// when not null, holds a coverage byte for each frame pixel (mark: taken).
void section(uint32_t* frame, uint8_t* covered, uint8_t mark, uint32_t* const* rows, const tex_plane* plane, tex_val* a,
             const tex_val& ga, tex_val* b, const tex_val& gb, int32_t y, int32_t stop, uint8_t flag,
             const tex_window& t, int32_t band_first, int32_t band_end, const uint8_t* skip) {
  const int32_t fh = std::min(gfx_frame_height, band_end);
  int64_t r = y;
  if (r < 0) {
    const int64_t k = std::min<int64_t>(stop, 0) - r;
    if (k > 0) {
      *a = *a + ga * double(k);
      *b = *b + gb * double(k);
      r += k;
    }
  }
  // A plane's perspective spans on the AVX2 path are drawn two rows at a
  // time, so that one row's division and additions fill the other's waits;
  // each pixel is worked out as span draws it.
  const bool paired = plane && !covered && !flag && plane->dx.w != 0.0 && pix_kernels.path == PIX_PATH_AVX2;
  // With a plane only the ends' x are read, in this section and the next.
  const bool ends_x = plane != nullptr;
  struct held_span {
    uint32_t* dst;
    int32_t x, stop;
    tex_walk walk;
  } held{};
  bool holding = false;
  for (; r < stop && r < fh; ++r) {
    if (ends_x) {
      a->x += ga.x;
      b->x += gb.x;
    } else {
      *a = *a + ga;
      *b = *b + gb;
    }
    if (r < band_first || (skip && skip[r - band_first])) continue;
    uint32_t* dst = frame + r * gfx_frame_width;
    const tex_val& left = a->x < b->x ? *a : *b;
    const tex_val& right = a->x < b->x ? *b : *a;
    if (paired) {
      span_cut c;
      if (!cut_span(left, right, &c) || c.x >= c.stop) continue;
      tex_walk walk = plane_walk(*plane, c.x, int32_t(r));
      if (!holding) {
        held = {dst, c.x, c.stop, walk};
        holding = true;
        continue;
      }
      tex_span_pair_avx2(held.dst, held.x, held.stop, &held.walk, dst, c.x, c.stop, &walk, rows, t.c0, t.c1, t.r0,
                         t.r1);
      holding = false;
      continue;
    }
    span(dst, covered ? covered + r * gfx_frame_width : nullptr, mark, rows, left, right, int32_t(r), plane, flag, t);
  }
  if (holding) tex_span_avx2(held.dst, rows, held.x, held.stop, &held.walk, t.c0, t.c1, t.r0, t.r1);
}

tex_val gradient(const tex_val& s, int32_t ys, const tex_val& e, int32_t ye) {
  const int64_t dy = int64_t(ye) - ys;
  if (dy < 1) return {0.0, 0.0, 0.0, 0.0};
  return (e - s) * (1.0 / double(dy));
}

}  // namespace

void r3d_tex_span(uint32_t* frame, uint32_t* const* rows, double x1, double x2, double u1, double u2,
                  double v1, double v2, double w1, double w2, int32_t row_offset, uint8_t flag,
                  int32_t tex_w, int32_t tex_h) {
  tex_val a{x1, u1, v1, w1}, b{x2, u2, v2, w2};
  if (x1 > x2) std::swap(a, b);
  span(frame + row_offset, nullptr, 0, rows, a, b, 0, nullptr, flag, tex_window{0, tex_w - 1, 0, tex_h - 1});
}

void r3d_fill_triangle_tex(uint32_t* frame, int32_t slot, const mesh_face* face, uint8_t flag) {
  r3d_fill_triangle_tex_rows(frame, slot, face, flag, 0, gfx_frame_height);
}

namespace {

// Corners ordered from the top row down: their rows y, each with its
// values c.
template <class T>
void order_by_rows(int32_t y[3], T c[3]) {
  const auto order = [&](int p, int q) {
    if (y[p] > y[q]) {
      std::swap(y[p], y[q]);
      std::swap(c[p], c[q]);
    }
  };
  order(0, 1);
  order(1, 2);
  order(0, 1);
}

void fill_rows(uint32_t* frame, uint8_t* covered, uint8_t mark, int32_t slot, const mesh_face* face, uint8_t flag,
               int32_t first, int32_t end, const uint8_t* skip) {
  if (skip && first < 0) skip -= int64_t(first);  // indexed from row 0 on
  first = std::max(first, 0);
  if (first >= end) return;
  r3d_thread* t = r3d_slot(slot);
  const picture* tex = face->texture;
  if (!t || !tex || !tex->pixels || tex->width <= 0 || tex->height <= 0) return;
  uint32_t* const* rows = texture_rows(t, tex);
  if (!rows) return;
  const int32_t tw = tex->width, th = tex->height;
  const mesh_vertex* src[3] = {face->a, face->b, face->c};
  tex_val c[3];
  int32_t y[3];
  double cu[3], cv[3];
  for (int k = 0; k < 3; ++k) {
    const mesh_vertex* v = src[k];
    const double w = 1.0 / double(v->cz);
    cu[k] = double(v->u * float(tw - 1));
    cv[k] = double(v->v * float(th - 1));
    c[k] = {double(v->sx), cu[k] * w, cv[k] * w, w};
    y[k] = v->sy;
  }
  tex_window window;
  window_axis(cu[0], cu[1], cu[2], tw - 1, &window.c0, &window.c1);
  window_axis(cv[0], cv[1], cv[2], th - 1, &window.r0, &window.r1);
  order_by_rows(y, c);
  // Rows y[0]..y[2]-1 are drawn: a triangle wholly above or below the band
  // has none in it.
  if (y[2] <= first || y[0] >= std::min(gfx_frame_height, end)) return;
  const tex_val g02 = gradient(c[0], y[0], c[2], y[2]);
  const tex_val g01 = gradient(c[0], y[0], c[1], y[1]);
  const tex_val g12 = gradient(c[1], y[1], c[2], y[2]);
  tex_plane plane;
  const tex_plane* p = plane_of(c, y, &plane) ? &plane : nullptr;
  tex_val lng = c[0], shrt = c[0];
  section(frame, covered, mark, rows, p, &lng, g02, &shrt, g01, y[0], y[1], flag, window, first, end, skip);
  if (y[1] >= std::min(gfx_frame_height, end)) return;
  if (y[0] == y[1]) {
    lng = c[0];
    shrt = c[1];
  }
  section(frame, covered, mark, rows, p, &lng, g02, &shrt, g12, y[1], y[2], flag, window, first, end, skip);
}

}  // namespace

void r3d_fill_triangle_tex_rows(uint32_t* frame, int32_t slot, const mesh_face* face, uint8_t flag, int32_t first,
                                int32_t end) {
  fill_rows(frame, nullptr, 0, slot, face, flag, first, end, nullptr);
}

void r3d_fill_triangle_tex_free(uint32_t* frame, uint8_t* covered, int32_t slot, const mesh_face* face,
                                int32_t first, int32_t end, const uint8_t* skip, uint8_t mark) {
  fill_rows(frame, covered, mark, slot, face, 0, first, end, skip);
}

void r3d_triangle_moved_rows(const mesh_face* face, int32_t dx, int32_t first, int32_t end, uint8_t* same) {
  // The edges' columns as fill_rows steps them, at both places (p 0 and 1).
  first = std::max(first, 0);
  const int32_t fh = std::min(gfx_frame_height, end);
  if (first >= end) return;
  const mesh_vertex* src[3] = {face->a, face->b, face->c};
  double x[3][2];
  int32_t y[3];
  for (int k = 0; k < 3; ++k) {
    x[k][0] = double(src[k]->sx);
    x[k][1] = double(int64_t(src[k]->sx) + dx);
    y[k] = src[k]->sy;
  }
  order_by_rows(y, x);
  if (y[2] <= first || y[0] >= fh) return;
  // As gradient() works out an edge's x step.
  const auto grad = [&](int s, int e, int p) {
    const int64_t dy = int64_t(y[e]) - y[s];
    return dy < 1 ? 0.0 : (x[e][p] - x[s][p]) * (1.0 / double(dy));
  };
  const int32_t fw = gfx_frame_width;
  // One section's rows at both places: the same span moved by dx, wholly
  // inside the frame's columns, or none at either.
  const auto rows = [&](double* a, const double* ga, double* b, const double* gb, int32_t from, int32_t stop) {
    int64_t r = from;
    if (r < 0) {
      const int64_t k = std::min<int64_t>(stop, 0) - r;
      if (k > 0) {
        for (int p = 0; p < 2; ++p) a[p] = a[p] + ga[p] * double(k), b[p] = b[p] + gb[p] * double(k);
        r += k;
      }
    }
    for (; r < stop && r < fh; ++r) {
      span_cut c[2] = {};
      bool got[2], lefts[2];
      for (int p = 0; p < 2; ++p) {
        a[p] = a[p] + ga[p];
        b[p] = b[p] + gb[p];
        lefts[p] = a[p] < b[p];
        const tex_val l{lefts[p] ? a[p] : b[p], 0, 0, 0}, rt{lefts[p] ? b[p] : a[p], 0, 0, 0};
        got[p] = cut_span(l, rt, &c[p]);
      }
      if (r < first || (!got[0] && !got[1])) continue;
      bool ok = got[0] && got[1] && lefts[0] == lefts[1] && c[1].first == c[0].first + double(dx) &&
                std::trunc(c[1].len) == std::trunc(c[0].len);
      for (const span_cut& s : c) ok = ok && s.first >= 0.0 && s.first + std::trunc(s.len) <= double(fw);
      if (!ok) same[r - first] = 0;
    }
  };
  double g02[2], g01[2], g12[2], lng[2], shrt[2];
  for (int p = 0; p < 2; ++p) {
    g02[p] = grad(0, 2, p);
    g01[p] = grad(0, 1, p);
    g12[p] = grad(1, 2, p);
    lng[p] = shrt[p] = x[0][p];
  }
  rows(lng, g02, shrt, g01, y[0], y[1]);
  if (y[1] >= fh) return;
  if (y[0] == y[1])
    for (int p = 0; p < 2; ++p) lng[p] = x[0][p], shrt[p] = x[1][p];
  rows(lng, g02, shrt, g12, y[1], y[2]);
}

void gfx_picture_rotated(uint32_t* frame, int32_t slot, int32_t cx, int32_t cy, float scale, float angle,
                         picture* pic) {
  const int32_t hw = pic->width / 2, hh = pic->height / 2;
  const float k = scale;
  const double x0 = std::trunc(float(-hw) * k), x1 = std::trunc(float(pic->width - hw) * k);
  const double y0 = std::trunc(float(-hh) * k), y1 = std::trunc(float(pic->height - hh) * k);
  const double s = std::sin(double(angle)), c = std::cos(double(angle));
  auto screen = [](int64_t centre, double offset) {
    const double v = double(centre) + std::trunc(offset);
    if (!(v >= -R3D_SCREEN_LIMIT)) return -R3D_SCREEN_LIMIT;
    return v >= R3D_SCREEN_LIMIT ? R3D_SCREEN_LIMIT : int32_t(v);
  };
  mesh_vertex v[4] = {};
  const double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  const float us[4] = {0.0f, 0.99f, 0.0f, 0.99f}, vs[4] = {0.01f, 0.01f, 0.99f, 0.99f};
  for (int i = 0; i < 4; ++i) {
    v[i].sx = screen(cx, xs[i] * c - ys[i] * s);
    v[i].sy = screen(cy, xs[i] * s + ys[i] * c);
    v[i].u = us[i];
    v[i].v = vs[i];
    v[i].cz = 1.0f;
  }
  mesh_face f{};
  f.texture = pic;
  f.a = &v[0];
  f.b = &v[1];
  f.c = &v[2];
  r3d_fill_triangle_tex(frame, slot, &f, 0);
  f.a = &v[1];
  f.b = &v[2];
  f.c = &v[3];
  r3d_fill_triangle_tex(frame, slot, &f, 0);
}
