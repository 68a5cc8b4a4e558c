// Circle outlines and discs.
//
// Positions are formed in 64 bits so that centres and radii anywhere in the
// i32 range cannot overflow; a circle whose bounding box misses the drawing
// area returns before stepping (it would draw nothing anyway).
#include "gfx/raster/circle.h"

#include <cmath>
#include <limits>

#include "core/base/crt.h"
#include "gfx/picture.h"
#include "gfx/raster/line.h"
#include "gfx/raster/raster_ops.h"

namespace {

const bool k_all_eighths[8] = {true, true, true, true, true, true, true, true};

// True when the box cx - reach .. cx + reach, cy - reach .. cy + reach misses
// the area left..W-1, top..H-1.
bool box_misses(int64_t cx, int64_t cy, int64_t reach, int64_t left, int64_t top) {
  return cx + reach < left || cx - reach >= gfx_width() || cy + reach < top ||
         cy - reach >= gfx_height();
}

// Midpoint stepping: calls step(x, y) for x = 0, 1, ... while x <= y, from
// y = r (the first step always runs). Nothing for r < 0.
template <typename Step>
void midpoint(int32_t r, Step step) {
  if (r < 0) return;
  int64_t x = 0, y = r, d = 1 - int64_t(r), e = 3, f = 2 - 2 * int64_t(r);
  do {
    step(x, y);
    if (d >= 0) {
      d += f;
      f += 2;
      --y;
    }
    ++x;
    d += e;
    e += 2;
  } while (x <= y);
}

// One midpoint outline: plot(pixel) at each of the eight points of every
// step, in drawing order, for the points k with draw[k] set that lie in the
// clip window.
template <typename Plot>
void outline(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const bool* draw, Plot plot) {
  if (r < 0 || box_misses(cx, cy, r, gfx_clip_left, gfx_clip_top)) return;
  const int64_t W = gfx_width();
  midpoint(r, [&](int64_t x, int64_t y) {
    const int64_t px[8] = {cx + x, cx - x, cx - x, cx + x, cx + y, cx - y, cx - y, cx + y};
    const int64_t py[8] = {cy + y, cy + y, cy - y, cy - y, cy + x, cy + x, cy - x, cy - x};
    for (int k = 0; k < 8; ++k)
      if (draw[k] && gfx_in_clip(px[k], py[k])) plot(buf + (py[k] * W + px[k]));
  });
}

// Eight thresholds from the engine's generator, drawn first and always; an
// eighth k is drawn when density > threshold k.
void broken_eighths(int32_t density, bool* draw) {
  int32_t t[8];
  for (int k = 0; k < 8; ++k) t[k] = crt_rand() % 256;
  for (int k = 0; k < 8; ++k) draw[k] = density > t[k];
}

// Anti-aliased outline; eighth k (the k-th pixel pair of a step) is drawn
// when draw[k] is set.
void circle_aa(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
               int32_t alpha, const bool* draw) {
  const float rf = float(r);
  const double R2 = double(rf * rf);
  const int64_t n = int64_t(std::trunc(double(rf) * 0.7071067810822859));
  if (n + 1 < 0) return;
  // Every pixel lies within |r| + 1 of the centre on both axes.
  if (box_misses(cx, cy, std::abs(int64_t(r)) + 1, gfx_clip_left, gfx_clip_top)) return;
  const gfx_bgr c = gfx_bgr_of(rgb);
  const double alpha_d = double(float(alpha));
  const int64_t W = gfx_width();
  auto blend = [&](int64_t x, int64_t y, uint32_t w) {
    if (gfx_in_clip(x, y)) gfx_blend_pixel_bytes(reinterpret_cast<uint8_t*>(buf + (y * W + x)), c, w);
  };
  for (int64_t i = 0; i <= n + 1; ++i) {
    const float fi = float(i);
    const double under = R2 - double(fi * fi);
    if (under < 0) continue;
    const double s = std::sqrt(under);
    const double fl_d = std::trunc(s);
    const double frac = s - fl_d;
    const int64_t fl = int64_t(fl_d);
    const uint32_t wo = uint8_t(int64_t(alpha_d * frac));
    const uint32_t wi = uint8_t(int64_t((1.0 - frac) * alpha_d));
    // Pairs (inner, outer) of the eight eighths.
    const int64_t pts[8][4] = {
        {cx + fl, cy + i, cx + fl + 1, cy + i}, {cx - fl, cy + i, cx - fl - 1, cy + i},
        {cx - fl, cy - i, cx - fl - 1, cy - i}, {cx + fl, cy - i, cx + fl + 1, cy - i},
        {cx + i, cy + fl, cx + i, cy + fl + 1}, {cx - i, cy + fl, cx - i, cy + fl + 1},
        {cx - i, cy - fl, cx - i, cy - fl - 1}, {cx + i, cy - fl, cx + i, cy - fl - 1},
    };
    for (int k = 0; k < 8; ++k) {
      if (!draw[k]) continue;
      blend(pts[k][0], pts[k][1], wi);
      blend(pts[k][2], pts[k][3], wo);
    }
  }
}

// A 64-bit coordinate kept within i32 for the line routines; positions
// beyond i32 are far outside the frame either way, so the visible part of a
// horizontal span is the same.
int32_t to_i32(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

}  // namespace

void gfx_circle(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                uint8_t alpha) {
  const uint32_t keep = 255u - alpha;
  const uint8_t pre[3] = {uint8_t((rgb[2] * alpha) >> 8), uint8_t((rgb[1] * alpha) >> 8),
                          uint8_t((rgb[0] * alpha) >> 8)};
  outline(buf, cx, cy, r, k_all_eighths, [&](uint32_t* px) {
    uint8_t* p = reinterpret_cast<uint8_t*>(px);
    p[0] = uint8_t(((keep * p[0]) >> 8) + pre[0]);
    p[1] = uint8_t(((keep * p[1]) >> 8) + pre[1]);
    p[2] = uint8_t(((keep * p[2]) >> 8) + pre[2]);
  });
}

void gfx_circle_opaque(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb) {
  const uint32_t colour = gfx_rgb_value(rgb);
  outline(buf, cx, cy, r, k_all_eighths, [colour](uint32_t* px) { *px = colour; });
}

void gfx_circle_broken(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, int32_t density,
                       const uint8_t* rgb) {
  bool draw[8];
  broken_eighths(density, draw);
  const uint32_t colour = gfx_rgb_value(rgb);
  outline(buf, cx, cy, r, draw, [colour](uint32_t* px) { *px = colour; });
}

void gfx_circle_aa(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                   int32_t alpha) {
  circle_aa(buf, cx, cy, r, rgb, alpha, k_all_eighths);
}

void gfx_circle_aa_broken(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, int32_t density,
                          const uint8_t* rgb, int32_t alpha) {
  bool draw[8];
  broken_eighths(density, draw);
  circle_aa(buf, cx, cy, r, rgb, alpha, draw);
}

void gfx_fill_circle(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                     uint8_t alpha) {
  if (r < 0 || box_misses(cx, cy, r, 0, 0)) return;
  const int64_t X = cx, Y = cy;
  midpoint(r, [&](int64_t x, int64_t y) {
    gfx_line_aa(buf, to_i32(X - x), to_i32(Y + y), to_i32(X + x), to_i32(Y + y), rgb, alpha, 0);
    gfx_line_aa(buf, to_i32(X - x), to_i32(Y - y), to_i32(X + x), to_i32(Y - y), rgb, alpha, 0);
    gfx_line_aa(buf, to_i32(X - y), to_i32(Y + x), to_i32(X + y), to_i32(Y + x), rgb, alpha, 0);
    gfx_line_aa(buf, to_i32(X - y), to_i32(Y - x), to_i32(X + y), to_i32(Y - x), rgb, alpha, 0);
  });
}

void gfx_fill_circle_src(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint32_t* src,
                         uint8_t alpha) {
  if (r < 0 || box_misses(cx, cy, r, 0, 0)) return;
  const int64_t W = gfx_width(), H = gfx_height();
  const int32_t h = alpha / 2;
  const uint8_t* src_row = gfx_mul_row(h);
  const uint8_t* dst_row = gfx_mul_row(127 - h);
  auto span = [&](int64_t start, int64_t row, int64_t len) {
    if (start < 0) {
      len += start;
      start = 0;
      if (len < 0) len = 0;
    }
    if (start > W - 1) len = 0;
    if (start + len > W) len = W - start;
    if (row < 0 || row >= H || len <= 0) return;
    const int64_t at = row * W + start;
    uint8_t* p = reinterpret_cast<uint8_t*>(buf + at);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src + at);
    for (int64_t i = 0; i < len; ++i, p += 4, s += 4) {
      gfx_table_blend3(p, s, src_row, dst_row);
      p[3] = 255;
    }
  };
  const int64_t X = cx, Y = cy;
  midpoint(r, [&](int64_t x, int64_t y) {
    span(X - x, Y + y, 2 * x);
    span(X - x, Y - y, 2 * x);
    span(X - y, Y + x, 2 * y);
    span(X - y, Y - x, 2 * y);
  });
}
