#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/3d/render.h"
#include "gfx/picture.h"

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

// trunc(t) held to 0..max; NaN goes to 0.
inline int32_t texel(double t, int32_t max) {
  if (!(t >= 0.0)) return 0;
  if (t >= double(max)) return max;
  return int32_t(t);
}

// The span from l to r (l.x < r.x) of the row starting at row_offset.
void span(uint32_t* frame, uint32_t* const* rows, const tex_val& l, const tex_val& r, int32_t row_offset,
          uint8_t flag, int32_t tex_w, int32_t tex_h) {
  const int32_t fw = gfx_frame_width;
  if (!(r.x - l.x > 0.0) || !(r.x > 0.0) || !(l.x < fw)) return;
  const double len = (1.0 - l.x) + r.x;
  const double du = (r.u - l.u) / len, dv = (r.v - l.v) / len, dw = (r.w - l.w) / len;
  double u = l.u, v = l.v, w = l.w;
  const double first = std::trunc(l.x);
  const double end = std::min(first + std::trunc(len), double(fw));
  int32_t x = 0;
  if (first < 0.0) {
    u -= du * l.x;
    v -= dv * l.x;
    w -= dw * l.x;
  } else {
    x = int32_t(first);
  }
  if (flag) return;
  const int32_t stop = end > 0.0 ? int32_t(end) : 0;
  uint32_t* dst = frame + row_offset;
  const int32_t cmax = tex_w - 1, rmax = tex_h - 1;
  if (w == 1.0 && dw == 0.0) {
    // Every depth 1 (flat pictures, the kaleidoscope): dividing by 1 changes
    // nothing, so the span saves both divisions with the same texels.
    for (; x < stop; ++x) {
      dst[x] = rows[texel(v, rmax)][texel(u, cmax)];
      u += du;
      v += dv;
    }
    return;
  }
  for (; x < stop; ++x) {
    dst[x] = rows[texel(v / w, rmax)][texel(u / w, cmax)];
    u += du;
    v += dv;
    w += dw;
  }
}

// Rows y..stop-1 of one section between the interpolants a and b, each
// advanced by its gradient before the row is drawn; rows above the frame
// are passed over in one step.
void section(uint32_t* frame, uint32_t* const* rows, tex_val* a, const tex_val& ga, tex_val* b,
             const tex_val& gb, int32_t y, int32_t stop, uint8_t flag, int32_t tex_w, int32_t tex_h) {
  const int32_t fh = gfx_frame_height;
  int64_t r = y;
  if (r < 0) {
    const int64_t k = std::min<int64_t>(stop, 0) - r;
    if (k > 0) {
      *a = *a + ga * double(k);
      *b = *b + gb * double(k);
      r += k;
    }
  }
  for (; r < stop && r < fh; ++r) {
    *a = *a + ga;
    *b = *b + gb;
    if (r < 0) continue;
    const int32_t offset = int32_t(r) * gfx_frame_width;
    if (a->x < b->x)
      span(frame, rows, *a, *b, offset, flag, tex_w, tex_h);
    else
      span(frame, rows, *b, *a, offset, flag, tex_w, tex_h);
  }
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
  span(frame, rows, a, b, row_offset, flag, tex_w, tex_h);
}

void r3d_fill_triangle_tex(uint32_t* frame, int32_t slot, const mesh_face* face, uint8_t flag) {
  r3d_thread* t = r3d_slot(slot);
  const picture* tex = face->texture;
  if (!t || !tex || !tex->pixels || tex->width <= 0 || tex->height <= 0) return;
  uint32_t* const* rows = texture_rows(t, tex);
  if (!rows) return;
  const int32_t tw = tex->width, th = tex->height;
  const mesh_vertex* src[3] = {face->a, face->b, face->c};
  tex_val c[3];
  int32_t y[3];
  for (int k = 0; k < 3; ++k) {
    const mesh_vertex* v = src[k];
    const double w = 1.0 / double(v->cz);
    c[k] = {double(v->sx), double(v->u * float(tw - 1)) * w, double(v->v * float(th - 1)) * w, w};
    y[k] = v->sy;
  }
  auto order = [&](int p, int q) {
    if (y[p] > y[q]) {
      std::swap(y[p], y[q]);
      std::swap(c[p], c[q]);
    }
  };
  order(0, 1);
  order(1, 2);
  order(0, 1);
  const tex_val g02 = gradient(c[0], y[0], c[2], y[2]);
  const tex_val g01 = gradient(c[0], y[0], c[1], y[1]);
  const tex_val g12 = gradient(c[1], y[1], c[2], y[2]);
  tex_val lng = c[0], shrt = c[0];
  section(frame, rows, &lng, g02, &shrt, g01, y[0], y[1], flag, tw, th);
  if (y[1] >= gfx_frame_height) return;
  if (y[0] == y[1]) {
    lng = c[0];
    shrt = c[1];
  }
  section(frame, rows, &lng, g02, &shrt, g12, y[1], y[2], flag, tw, th);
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
