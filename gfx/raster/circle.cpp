// Circle outlines and discs.
//
// Positions are formed in 64 bits so that centres and radii anywhere in the
// i32 range cannot overflow; a circle whose bounding box misses the drawing
// area returns before stepping (it would draw nothing anyway).
#include "gfx/raster/circle.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/crt.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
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

// The blend of gfx_circle on one pixel: each colour byte p becomes
// (keep * p >> 8) + pre, the fourth byte kept. Blue and red are multiplied
// in one product, their 16-bit fields far enough apart not to meet, and no
// sum carries since keep * 255 / 256 + (255 - keep) * 255 / 256 < 255.
struct outline_blend {
  uint32_t keep;  // 255 - alpha
  uint32_t pre;   // (colour byte * alpha) >> 8, as 0x00RRGGBB
};

inline uint32_t outline_blend_pixel(uint32_t p, const outline_blend& b) {
  const uint32_t rb = (((p & 0x00FF00FFu) * b.keep) >> 8) & 0x00FF00FFu;
  const uint32_t g = (((p & 0x0000FF00u) * b.keep) >> 8) & 0x0000FF00u;
  return (p & 0xFF000000u) + rb + g + b.pre;
}

// Eight pixels blended as outline_blend_pixel does, in 16-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i outline_blend8(__m256i v, __m256i keep, __m256i pre) {
  const __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(v, _mm256_set1_epi32(0x00FF00FF)), keep), 8);
  const __m256i g = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF)), keep);
  const __m256i kept = _mm256_and_si256(v, _mm256_set1_epi32(int32_t(0xFF000000u)));
  return _mm256_add_epi32(_mm256_or_si256(_mm256_or_si256(kept, rb), _mm256_and_si256(g, _mm256_set1_epi32(0xFF00))),
                          pre);
}

// Pixels l..r (eight or more) of a row blended, eight a step with a last
// step that overlaps the one before: the overlapped pixels are loaded
// before any is stored, so each is blended once.
__attribute__((target("avx2"))) void outline_span_avx2(uint32_t* row, int64_t l, int64_t r, const outline_blend& b) {
  uint32_t* p = row + l;
  const int64_t n = r - l + 1;
  const __m256i keep = _mm256_set1_epi16(short(b.keep)), pre = _mm256_set1_epi32(int32_t(b.pre));
  uint32_t* const end = p + n - 8;
  const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(end));
  for (; p < end; p += 8) {
    auto* q = reinterpret_cast<__m256i*>(p);
    _mm256_storeu_si256(q, outline_blend8(_mm256_loadu_si256(q), keep, pre));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(end), outline_blend8(tail, keep, pre));
}

// gfx_circle's outline a run at a time: the steps of the walk that share
// a y make one row's run in each of the eighths that step along x, the
// others give a pixel per step. Every pixel is blended as often as the
// walk reaches it, all with the same blend, so the bytes are those of the
// pixel-by-pixel outline; runs and pixels are clipped a whole at a time, and
// a circle inside the clip window takes no test per pixel.
void outline_runs(uint32_t* buf, int64_t cx, int64_t cy, int32_t r, const outline_blend& b) {
  const int64_t W = gfx_width(), H = gfx_height(), L = gfx_clip_left, T = gfx_clip_top;
  const bool inside = cx - r >= L && cx + r < W && cy - r >= T && cy + r < H;
  // Columns cx + x0 .. cx + x1 and cx - x1 .. cx - x0 of rows cy + y and cy - y.
  auto runs = [&](int64_t x0, int64_t x1, int64_t y) {
    for (const int64_t row : {cy + y, cy - y}) {
      if (row < T || row >= H) continue;
      uint32_t* line = buf + row * W;
      for (const int64_t left : {cx + x0, cx - x1}) {
        const int64_t l = std::max(left, L), rr = std::min(left + (x1 - x0), W - 1);
        if (rr - l >= 7)
          outline_span_avx2(line, l, rr, b);
        else
          for (int64_t x = l; x <= rr; ++x) line[x] = outline_blend_pixel(line[x], b);
      }
    }
  };
  auto pixel = [&](int64_t x, int64_t y) {
    if (inside || gfx_in_clip(x, y)) buf[y * W + x] = outline_blend_pixel(buf[y * W + x], b);
  };
  int64_t run_x = 0, run_y = r, last_x = 0;
  midpoint(r, [&](int64_t x, int64_t y) {
    if (y != run_y) {
      runs(run_x, x - 1, run_y);
      run_x = x, run_y = y;
    }
    last_x = x;
    pixel(cx + y, cy + x);
    pixel(cx - y, cy + x);
    pixel(cx - y, cy - x);
    pixel(cx + y, cy - x);
  });
  runs(run_x, last_x, run_y);
}

// Eight thresholds from the engine's generator, drawn first and always; an
// eighth k is drawn when density > threshold k.
void broken_eighths(int32_t density, bool* draw) {
  int32_t t[8];
  for (int k = 0; k < 8; ++k) t[k] = crt_rand() % 256;
  for (int k = 0; k < 8; ++k) draw[k] = density > t[k];
}

// One weight of an anti-aliased outline: gfx_blend_pixel_bytes in 16-bit
// lanes, the colour's share taken once; the fourth byte is multiplied by 256
// and shifted back, which keeps it.
struct aa_weight {
  __m128i keep, add;
};

aa_weight aa_weight_of(gfx_bgr c, uint32_t w) {
  const auto k = short(255 - w);
  return {_mm_setr_epi16(k, k, k, 256, 0, 0, 0, 0),
          _mm_setr_epi16(short((c.b * w) >> 8), short((c.g * w) >> 8), short((c.r * w) >> 8), 0, 0, 0, 0, 0)};
}

inline void aa_blend(uint32_t* p, const aa_weight& a) {
  __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(*p)), _mm_setzero_si128());
  v = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(v, a.keep), 8), a.add);
  *p = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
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
  const int64_t reach = std::abs(int64_t(r)) + 1;
  if (box_misses(cx, cy, reach, gfx_clip_left, gfx_clip_top)) return;
  const gfx_bgr c = gfx_bgr_of(rgb);
  const double alpha_d = double(float(alpha));
  const int64_t W = gfx_width();
  // A circle wholly inside the clip window needs no test per pixel.
  const bool inside = gfx_in_clip(int64_t(cx) - reach, int64_t(cy) - reach) &&
                      gfx_in_clip(int64_t(cx) + reach, int64_t(cy) + reach);
  auto blend = [&](int64_t x, int64_t y, const aa_weight& w) {
    if (inside || gfx_in_clip(x, y)) aa_blend(buf + (y * W + x), w);
  };
  for (int64_t i = 0; i <= n + 1; ++i) {
    const float fi = float(i);
    const double under = R2 - double(fi * fi);
    if (under < 0) continue;
    const double s = std::sqrt(under);
    const double fl_d = std::trunc(s);
    const double frac = s - fl_d;
    const int64_t fl = int64_t(fl_d);
    const aa_weight wo = aa_weight_of(c, uint8_t(int64_t(alpha_d * frac)));
    const aa_weight wi = aa_weight_of(c, uint8_t(int64_t((1.0 - frac) * alpha_d)));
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

// The weights of one disc's anti-aliased lines. Every line of a disc lies
// on one row, so the line walk's fraction is 0 at every position: each pixel
// of the line keeps d1 / 65536 of itself and takes the colour's share, and
// its pair pixel (below, or right of a single point) keeps 65535 / 65536,
// which takes one from every non-zero byte.
struct disc_paint {
  uint8_t bgr[3];
  uint32_t d1;
  __m128i keep;  // d1 in the colour lanes, 0 in the fourth byte's
  __m128i add;   // the colour's share per byte
};

disc_paint disc_paint_of(const uint8_t* rgb, uint8_t alpha) {
  disc_paint d{};
  d.bgr[0] = rgb[2], d.bgr[1] = rgb[1], d.bgr[2] = rgb[0];
  d.d1 = ((255u - alpha) * 65535u) >> 8;
  const uint32_t cw = 65535u - d.d1;
  const auto share = [&](int i) { return short((d.bgr[i] * cw) >> 16); };
  const auto k = short(uint16_t(d.d1));
  d.keep = _mm_setr_epi16(k, k, k, 0, k, k, k, 0);
  d.add = _mm_setr_epi16(share(0), share(1), share(2), 0, share(0), share(1), share(2), 0);
  return d;
}

// Four pixels under the line: the colour bytes blended, the fourth byte kept.
inline __m128i disc_blend4(__m128i p, const disc_paint& d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_and_si128(p, _mm_set1_epi32(int32_t(0xFF000000u)));
  __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
  // The high half of the unsigned 16-bit product is (p * d1) >> 16.
  lo = _mm_add_epi16(_mm_mulhi_epu16(lo, d.keep), d.add);
  hi = _mm_add_epi16(_mm_mulhi_epu16(hi, d.keep), d.add);
  return _mm_or_si128(_mm_packus_epi16(lo, hi), alpha);
}

inline void disc_blend1(uint8_t* p, const disc_paint& d) {
  const uint32_t cw = 65535u - d.d1;
  for (int i = 0; i < 3; ++i) p[i] = uint8_t(((d.bgr[i] * cw) >> 16) + ((p[i] * d.d1) >> 16));
}

inline void pair_fade1(uint8_t* p) {
  for (int i = 0; i < 3; ++i) p[i] = uint8_t((p[i] * 65535u) >> 16);
}

// gfx_line_aa from (x1, y) to (x2, y), pixel for pixel: the clipper keeps
// the row and cuts the ends to the frame, then both ends and the row are
// held one short of the right and bottom edges so that the pair pixel
// exists.
void disc_line(uint32_t* buf, int64_t x1, int64_t x2, int64_t y, const disc_paint& d) {
  const int64_t W = gfx_frame_width, H = gfx_frame_height;
  if (y < 0 || y >= H || W < 2 || H < 2) return;
  int64_t lo = std::min(x1, x2), hi = std::max(x1, x2);
  if (hi < 0 || lo >= W) return;
  lo = std::clamp<int64_t>(lo, 0, W - 2);
  hi = std::min(hi, W - 2);
  y = std::min(y, H - 2);
  uint32_t* row = buf + y * W;
  if (lo == hi) {
    disc_blend1(reinterpret_cast<uint8_t*>(row + lo), d);
    pair_fade1(reinterpret_cast<uint8_t*>(row + lo + 1));
    return;
  }
  uint32_t* under = row + W;
  const __m128i one = _mm_set1_epi32(0x00010101);
  int64_t x = lo;
  for (; x + 4 <= hi + 1; x += 4) {
    auto* p = reinterpret_cast<__m128i*>(row + x);
    auto* q = reinterpret_cast<__m128i*>(under + x);
    _mm_storeu_si128(p, disc_blend4(_mm_loadu_si128(p), d));
    _mm_storeu_si128(q, _mm_subs_epu8(_mm_loadu_si128(q), one));
  }
  if (x > hi) return;
  if (x + 4 <= W) {
    // The last one to three pixels in one step: the lanes past the line
    // are written back as they were.
    const __m128i keep = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(int32_t(hi + 1 - x)));
    auto* p = reinterpret_cast<__m128i*>(row + x);
    auto* q = reinterpret_cast<__m128i*>(under + x);
    const __m128i pv = _mm_loadu_si128(p), qv = _mm_loadu_si128(q);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(keep, disc_blend4(pv, d)), _mm_andnot_si128(keep, pv)));
    _mm_storeu_si128(q, _mm_subs_epu8(qv, _mm_and_si128(keep, one)));
    return;
  }
  for (; x <= hi; ++x) {
    disc_blend1(reinterpret_cast<uint8_t*>(row + x), d);
    pair_fade1(reinterpret_cast<uint8_t*>(under + x));
  }
}

}  // namespace

void gfx_circle(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                uint8_t alpha) {
  const uint32_t keep = 255u - alpha;
  if (pix_kernels.path == PIX_PATH_AVX2) {
    if (r < 0 || box_misses(cx, cy, r, gfx_clip_left, gfx_clip_top)) return;
    const uint32_t pre = (uint32_t(rgb[0] * alpha) >> 8) << 16 | (uint32_t(rgb[1] * alpha) >> 8) << 8 |
                         (uint32_t(rgb[2] * alpha) >> 8);
    outline_runs(buf, cx, cy, r, {keep, pre});
    return;
  }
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
  const disc_paint d = disc_paint_of(rgb, alpha);
  midpoint(r, [&](int64_t x, int64_t y) {
    disc_line(buf, X - x, X + x, Y + y, d);
    disc_line(buf, X - x, X + x, Y - y, d);
    disc_line(buf, X - y, X + y, Y + x, d);
    disc_line(buf, X - y, X + y, Y - x, d);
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
