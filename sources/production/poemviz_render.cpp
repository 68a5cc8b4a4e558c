// The poemviz renderer: the selected banner's words turned and moved in
// space, projected about their own centre, and drawn inside the depth window
// as glyphs scaled and brightened by their depth, with lines within a
// sentence and circles.
//
// Every value a state line can set reaches the arithmetic here unclamped:
// products are taken in 64 bits and floating values are clamped before they
// become integers, which leaves every in-range result as it was.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/startup/clock.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/raster_ops.h"
#include "gfx/raster/resample.h"
#include "sources/picture/fields.h"
#include "sources/production/poemviz.h"

namespace {

// Projected points are kept within this many pixels of the origin: far
// outside any frame, and small enough that their differences and products
// stay exact.
constexpr int32_t POEMVIZ_COORD_MAX = 1 << 26;

int32_t coord(int64_t v) { return int32_t(std::clamp<int64_t>(v, -POEMVIZ_COORD_MAX, POEMVIZ_COORD_MAX)); }
int32_t coord(float v) { return gfx_trunc_clamp(v, -POEMVIZ_COORD_MAX, POEMVIZ_COORD_MAX); }
int32_t sat32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The wave of a value a over period p, the per-word phase i x mul added.
double wave_at(int64_t now, int64_t i, int32_t mul, int32_t period) { return periodic_sin(i * mul + now, period); }

// Base angle in 1/1024 turn, its wave in 1/1024 radian, and a full turn every
// add milliseconds (none for 0).
float poemviz_angle(int64_t now, int32_t base, int32_t period, int32_t amp, int32_t add) {
  const double spin = add ? 2 * 3.141592653 * double(now % add) / add : 0.0;
  return float(spin + (base * 6.283185306 + periodic_sin(now, period) * amp) * (1.0 / 1024));
}

float poemviz_offset(int64_t now, int32_t base, int32_t period, int32_t amp) {
  return float(double(float(base) / 10.0f) + periodic_sin(now, period) * amp);
}

// The centre of the projection for word i on one axis.
int32_t poemviz_centre(int64_t now, int64_t i, int32_t mid, int32_t freq, int32_t mul, int32_t amp) {
  return freq ? trunc_i32(mid + amp * wave_at(now, i, mul, freq)) : mid;
}

// First pass: every word turned, moved and projected; the extents of the
// rotated words go to the state.
void poemviz_transform(poemviz_state* st, const poemviz_word* words, poemviz_point* pts, int64_t now) {
  const double sax = std::sin(st->angle_x), cax = std::cos(st->angle_x);
  const double say = std::sin(st->angle_y), cay = std::cos(st->angle_y);
  const double saz = std::sin(st->angle_z), caz = std::cos(st->angle_z);
  st->z_min = float(st->hor_e);
  st->z_max = float(st->hor_s);
  st->x_min = st->y_min = 999999.0f;
  st->x_max = st->y_max = -999999.0f;
  int64_t i = 0;
  for (const poemviz_word* w = words; w; w = w->next, ++i) {
    poemviz_point& p = pts[i];
    const int32_t cx = poemviz_centre(now, i, st->mid_x, st->mid_x_freq, st->mid_x_fmul, st->mid_x_amp);
    const int32_t cy = poemviz_centre(now, i, st->mid_y, st->mid_y_freq, st->mid_y_fmul, st->mid_y_amp);
    st->focal = st->scale_time ? float(st->scale + st->scale_amp * wave_at(now, i, st->scale_fmul, st->scale_time))
                               : float(st->scale);
    const float x1 = float(w->x * cay - w->z * say);
    const float z1 = float(w->x * say + w->z * cay);
    const float y2 = float(w->y * cax + z1 * sax);
    const double z2 = z1 * cax - w->y * sax;
    const double x3 = x1 * caz + y2 * saz;
    const double y3 = y2 * caz - x1 * saz;
    p.rx = float(x3 + st->offset_x);
    p.ry = float(y3 + st->offset_y);
    p.rz = float(z2 + st->offset_z);
    if (p.rz == 0.0f) p.rz = 0.001f;
    p.sx = float(coord(float(cx) + st->focal * p.rx / p.rz));
    p.sy = float(coord(float(cy) - st->focal * p.ry / p.rz));
    if (p.rz >= float(st->hor_s) && p.rz <= float(st->hor_e)) {
      st->z_min = std::min(st->z_min, p.rz);
      st->z_max = std::max(st->z_max, p.rz);
    }
    st->x_min = std::min(st->x_min, p.rx);
    st->x_max = std::max(st->x_max, p.rx);
    st->y_min = std::min(st->y_min, p.ry);
    st->y_max = std::max(st->y_max, p.ry);
  }
}

// The brightness of a word at depth d of the range R.
int32_t poemviz_alpha(const poemviz_state* st, float d, float R, int32_t Rint, int64_t now, int64_t i) {
  const int64_t a = int64_t(trunc_i32(d)) * 255 / Rint;
  int64_t lo = (255 - a) * st->alfa_max / 255, hi = a * st->alfa_max / 255;
  if (st->alfa_inv) std::swap(lo, hi);
  if (!st->alfa_mid) {
    const int32_t h2 = st->alfa_amp / 2;
    const int64_t wob = st->alfa_freq ? trunc_i32(h2 + periodic_sin(now - i * st->alfa_fmul, st->alfa_freq) * h2) : 0;
    const __int128 swing = __int128(hi - lo) * wob;  // a wide product: both factors may be near 2^32
    return sat32(int64_t(std::clamp<__int128>(lo + (swing >> 8), INT64_MIN, INT64_MAX)));
  }
  const int32_t wob = st->alfa_freq ? trunc_i32(wave_at(now, i, st->alfa_fmul, st->alfa_freq) * st->alfa_amp) : 0;
  const int64_t peak = trunc_i32(std::sin(d * 3.141592653 / R) * 255.0 + wob);
  return int32_t(std::clamp<int64_t>(peak * st->alfa_max / 255, 0, 255));
}

// The word's colour: col1, or a point between col1 and col2.
void poemviz_colour(const poemviz_state* st, const poemviz_point& p, int32_t alpha, float xspan, float yspan,
                    uint8_t rgb[3]) {
  if (!st->col_grad) {
    std::copy(st->col1, st->col1 + 3, rgb);
    return;
  }
  int64_t t = alpha;  // any other type runs by brightness, as "zet"
  if (st->grad_type == 1) t = trunc_i32((p.rx - st->x_min) / xspan * 255.0);
  if (st->grad_type == 2) t = trunc_i32((p.ry - st->y_min) / yspan * 255.0);
  const uint8_t* c1 = st->grad_swap ? st->col2 : st->col1;
  const uint8_t* c2 = st->grad_swap ? st->col1 : st->col2;
  for (int k = 0; k < 3; ++k) rgb[k] = uint8_t(c1[k] + (((c2[k] - c1[k]) * t) >> 8));
}

// The line from the previous point (px, py) to (qx, qy), shortened at both
// ends by s/256 of its length (s > 0) or slid forward by -s/128 of it.
void poemviz_line(const poemviz_state* st, uint32_t* frame, int64_t px, int64_t py, int64_t qx, int64_t qy,
                  int32_t alpha) {
  const int64_t la = st->line_alfa_glob ? int64_t(st->line_alfa) * alpha / 255 : st->line_alfa;
  const int64_t s = st->line_scale;
  int64_t x1, y1, x2, y2;
  if (s > 0) {
    const int64_t ex = ((qx - px) * s) >> 8, ey = ((qy - py) * s) >> 8;
    x1 = px + ex, y1 = py + ey, x2 = qx - ex, y2 = qy - ey;
  } else {
    const int64_t ex = ((qx - px) * s) >> 7, ey = ((qy - py) * s) >> 7;
    x1 = px - ex, y1 = py - ey, x2 = qx - ex, y2 = qy - ey;
  }
  // A step below 1 draws the plain line: the dotted walk needs one.
  if (st->line_n < 1)
    gfx_line_aa(frame, coord(x1), coord(y1), coord(x2), coord(y2), st->col3, uint8_t(la), 0);
  else
    gfx_line_aa_dotted(frame, coord(x1), coord(y1), coord(x2), coord(y2), st->line_n, st->col3, uint8_t(la), 0);
}

void poemviz_circle(const poemviz_state* st, uint32_t* frame, const poemviz_point& p, float k, int32_t w,
                    int32_t alpha) {
  const int64_t ca = st->circ_alfa_glob ? int64_t(st->circ_alfa) * alpha / 255 : st->circ_alfa;
  const int32_t r = sat32(((int64_t(st->circ_scale) + 256) * (w >> 1)) >> 8);
  const int32_t cx = coord(p.sx), cy = coord(p.sy - 8 * k);
  if (st->circ_full)
    gfx_fill_circle(frame, cx, cy, r, st->col4, uint8_t(ca));
  else
    gfx_circle_aa(frame, cx, cy, r, st->col4, sat32(ca));
}

}  // namespace

void poemviz_render(poemviz_state* st, uint8_t slot, uint32_t* frame) {
  gfx_clear_frame(frame);
  if (st->banner < 0 || st->banner >= poemviz.poemviz_banner_count || slot >= POEMVIZ_SLOTS) return;
  const int64_t now = rec_clock_load();
  st->offset_x = poemviz_offset(now, st->pos_x, st->pos_xs, st->pos_xa);
  st->offset_y = poemviz_offset(now, st->pos_y, st->pos_ys, st->pos_ya);
  st->offset_z = poemviz_offset(now, st->pos_z, st->pos_zs, st->pos_za);
  st->angle_x = poemviz_angle(now, st->rot_x, st->rot_xs, st->rot_xa, st->rot_xadd);
  st->angle_y = poemviz_angle(now, st->rot_y, st->rot_ys, st->rot_ya, st->rot_yadd);
  st->angle_z = poemviz_angle(now, st->rot_z, st->rot_zs, st->rot_za, st->rot_zadd);
  const poemviz_word* words = poemviz.poemviz_banners[st->banner].words;
  if (!words) return;

  size_t count = 0;
  for (const poemviz_word* w = words; w; w = w->next) ++count;
  std::vector<poemviz_point>& pts = poemviz.points[slot];
  if (pts.size() < count) pts.resize(count);  // grows only with a longer banner
  poemviz_transform(st, words, pts.data(), now);

  float R = st->global_z ? float(int64_t(st->hor_e) - st->hor_s + 1) : st->z_max + 1 - st->z_min;
  if (R <= 0) R = 1;
  const int32_t Rint = std::max(1, trunc_i32(R));
  const float xspan = st->x_max + 1 - st->x_min, yspan = st->y_max + 1 - st->y_min;
  const picture& scratch = poemviz.poemviz_scratch[slot];

  bool has_prev = false;
  int64_t px = 0, py = 0;
  int64_t i = 0;
  for (const poemviz_word* w = words; w; w = w->next, ++i) {
    const poemviz_point& p = pts[size_t(i)];
    if (p.rz < float(st->hor_s) || p.rz > float(st->hor_e)) {
      has_prev = false;
      continue;
    }
    const float d = st->global_z ? p.rz - float(st->hor_s) : p.rz - st->z_min;
    const int32_t fs = std::clamp(poemviz_centre(now, i, st->font_scale, st->font_scale_freq, st->font_scale_fmul,
                                                 st->font_scale_amp),
                                  0, 512);
    const float k = std::max(0.25f, (3 - d / (0.5f * R)) * (1.0f / 256) * float(fs));
    int32_t gw = gfx_trunc_clamp(float(w->picture.width) * k, 0, INT32_MAX);
    int32_t gh = gfx_trunc_clamp(float(w->picture.height) * k, 0, INT32_MAX);
    if (gw > scratch.width) gw = scratch.width - 1;
    if (gh > scratch.height) gh = scratch.height - 1;
    // A size below 1 has nothing to scale (the resampler divides by it).
    const bool glyph = gw >= 1 && gh >= 1 && w->picture.pixels && scratch.pixels;
    if (glyph)
      gfx_resample_avg8(scratch.pixels, gw, gh, w->picture.pixels, w->picture.width, w->picture.height,
                        w->picture.width);
    const int32_t alpha = poemviz_alpha(st, d, R, Rint, now, i);
    uint8_t rgb[3];
    poemviz_colour(st, p, alpha, xspan, yspan, rgb);
    const int64_t qx = int32_t(p.sx), qy = int32_t(p.sy);
    if (st->line && has_prev) poemviz_line(st, frame, px, py, qx, qy, alpha);
    has_prev = !w->sentence_end;
    px = qx, py = qy;
    if (st->circ) poemviz_circle(st, frame, p, k, gw, alpha);
    if (st->alfa_max && glyph) {
      const picture scaled{PIC_8BIT, gw, gh, scratch.pixels, nullptr, nullptr, 0};
      gfx_blit8_add(frame, coord(p.sx - float(gw >> 1)), coord(p.sy - float(gh >> 1)), -1, -1, &scaled, 0, 0, alpha,
                    rgb);
    }
  }
}
