// Lines and the line clipper.
//
// Every line routine clips with gfx_clip_line and then walks the same
// scheme: the major axis steps by one pixel, the minor coordinate is carried
// in 16.16 fixed point from the start without rounding offset, positions
// 0..n both ends included (every step-th for the dotted forms). Only the
// clipper uses floating point.
#include "gfx/raster/line.h"

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/raster_ops.h"

int32_t gfx_row_offset[GFX_MAX_ROWS];

namespace {

// The 3D system's module block, released at shut-down.
struct static_state {
  void* block = nullptr;
};
static_state g_static;

int region_code(int32_t x, int32_t y, int32_t W, int32_t H) {
  return (x < 0 ? 8 : 0) + (x >= W ? 4 : 0) + (y < 0 ? 1 : 0) + (y >= H ? 2 : 0);
}

// Moves one endpoint onto the edges its code names, in the order right,
// left, top, bottom, each step from the point's current coordinates. The
// results are clamped in floating point before conversion, which leaves
// every in-range result as plain truncation gives it.
void clip_point(int32_t* x, int32_t* y, int code, float dx, float dy, int32_t W, int32_t H) {
  if (code & 4) {
    const float t = float(int64_t(W) - 1 - *x) / dx;
    *x = W - 1;
    *y = gfx_trunc_clamp(t * dy + float(*y), 0, H - 1);
  }
  if (code & 8) {
    const float t = float(-int64_t(*x)) / dx;
    *x = 0;
    *y = gfx_trunc_clamp(t * dy + float(*y), 0, H - 1);
  }
  if (code & 1) {
    const float t = float(-int64_t(*y)) / dy;
    *y = 0;
    *x = gfx_trunc_clamp(t * dx + float(*x), 0, W - 1);
  }
  if (code & 2) {
    const float t = float(int64_t(H) - 1 - *y) / dy;
    *y = H - 1;
    *x = gfx_trunc_clamp(t * dx + float(*x), 0, W - 1);
  }
}

// A clipped line ready to walk: positions k = first, first + step, ... <= n;
// position k lies at major start + k with minor (minor0 + k * slope) >> 16.
struct line_walk {
  bool xmajor;
  int32_t major0;
  int32_t n;
  int64_t minor0;
  int64_t slope;
};

// Clips and orders a line; false when nothing is visible. aa keeps the
// endpoints within W - 2 and H - 2 so the second pixel of a pair exists.
// Inline: the 3D sources draw many lines of a few pixels each, where the
// set-up is most of the cost.
inline __attribute__((always_inline)) bool line_setup(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool aa,
                                                      line_walk* lw) {
  // Ends inside the frame (an anti-aliased line's off its last row and
  // column) are ones the clipper and the clamps leave as they are.
  const int32_t xm = gfx_frame_width - (aa ? 2 : 1), ym = gfx_frame_height - (aa ? 2 : 1);
  if ((x1 | y1 | x2 | y2) < 0 || std::max(x1, x2) > xm || std::max(y1, y2) > ym) {
    // Both ends past one side of the frame: the clipper would refuse it.
    const int32_t W = gfx_frame_width, H = gfx_frame_height;
    if (std::max(x1, x2) < 0 || std::min(x1, x2) >= W || std::max(y1, y2) < 0 || std::min(y1, y2) >= H) return false;
    if (gfx_clip_line(&x1, &y1, &x2, &y2) < 0) return false;
    if (aa) {
      if (x1 > xm) x1 = xm;
      if (x2 > xm) x2 = xm;
      if (y1 > ym) y1 = ym;
      if (y2 > ym) y2 = ym;
    }
  }
  lw->xmajor = std::abs(x2 - x1) > std::abs(y2 - y1);
  int32_t a0, a1, b0, b1;  // major and minor coordinates of both ends
  if (lw->xmajor) {
    a0 = x1, a1 = x2, b0 = y1, b1 = y2;
  } else {
    a0 = y1, a1 = y2, b0 = x1, b1 = x2;
  }
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  lw->major0 = a0;
  lw->n = a1 - a0;
  lw->minor0 = int64_t(b0) << 16;
  // The rise fits 32 bits on frames narrower than 32,768 pixels, where the
  // 32-bit division gives the same quotient at a fraction of the cost.
  const int64_t rise = (int64_t(b1) << 16) - (int64_t(b0) << 16);
  if (lw->n <= 1)
    lw->slope = lw->n == 0 ? 0 : rise;
  else if (rise == int32_t(rise))
    lw->slope = int32_t(rise) / lw->n;
  else
    lw->slope = rise / lw->n;
  return true;
}

// Calls plot(x, y, fraction) for every drawn position from position k on.
template <typename Plot>
void line_walk_from(const line_walk& lw, int64_t step, int64_t k, Plot plot) {
  int64_t m = lw.minor0 + k * lw.slope;
  const int64_t dm = lw.slope * step;
  for (; k <= lw.n; k += step, m += dm) {
    const int32_t major = lw.major0 + int32_t(k);
    const int32_t minor = int32_t(m >> 16);
    const uint32_t frac = uint32_t(m) & 0xFFFF;
    if (lw.xmajor) {
      plot(major, minor, frac);
    } else {
      plot(minor, major, frac);
    }
  }
}

template <typename Plot>
void line_walk_each(const line_walk& lw, int64_t step, bool skip_first, Plot plot) {
  line_walk_from(lw, step, skip_first ? 1 : 0, plot);
}

void solid_line(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step,
                const uint8_t* rgb, bool use_row_table) {
  assert(step >= 1);
  line_walk lw;
  if (!line_setup(x1, y1, x2, y2, false, &lw)) return;
  const uint32_t colour = gfx_rgb_value(rgb);
  const int64_t W = gfx_frame_width;
  if (lw.xmajor && use_row_table) {
    line_walk_each(lw, step, false,
                   [&](int32_t x, int32_t y, uint32_t) { buf[gfx_row_offset[y] + x] = colour; });
  } else {
    line_walk_each(lw, step, false,
                   [&](int32_t x, int32_t y, uint32_t) { buf[y * W + x] = colour; });
  }
}

void blend_line(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step,
                const uint8_t* rgb, uint8_t alpha) {
  // alpha is a row of the multiplication table used as given (0..127).
  assert(alpha <= 127);
  line_walk lw;
  if (!line_setup(x1, y1, x2, y2, false, &lw)) return;
  const uint8_t* src_row = gfx_mul_row(alpha);
  const uint8_t* dst_row = gfx_mul_row(127 - alpha);
  const uint8_t pre[3] = {src_row[rgb[2]], src_row[rgb[1]], src_row[rgb[0]]};
  const int64_t W = gfx_frame_width;
  line_walk_each(lw, step, false, [&](int32_t x, int32_t y, uint32_t) {
    const int64_t at = lw.xmajor ? int64_t(gfx_row_offset[y]) + x : y * W + x;
    gfx_table_blend3_pre(reinterpret_cast<uint8_t*>(buf + at), pre, dst_row);
  });
}

// Blends bytes 0..2 of an anti-aliased pixel: byte = c * cw / 65536 + p * dw / 65536.
inline void aa_bytes(uint8_t* p, const uint8_t* bgr, uint32_t cw, uint32_t dw) {
  p[0] = uint8_t(((bgr[0] * cw) >> 16) + ((p[0] * dw) >> 16));
  p[1] = uint8_t(((bgr[1] * cw) >> 16) + ((p[1] * dw) >> 16));
  p[2] = uint8_t(((bgr[2] * cw) >> 16) + ((p[2] * dw) >> 16));
}

// Both pixels of a pair in the 16-bit lanes of one register: colour bytes
// b, g, r, 0 twice; each byte becomes (c * cw) >> 16 + (p * dw) >> 16 with
// cw = 65535 - dw, which is the high half of two unsigned 16-bit products.
inline __m128i aa_pair_colour(const uint8_t* rgb) {
  return _mm_setr_epi16(rgb[2], rgb[1], rgb[0], 0, rgb[2], rgb[1], rgb[0], 0);
}

// The weights of a position at fraction f of the way to the pair's second
// pixel: d1 in the first pixel's lanes, d2 in the second's.
inline __attribute__((always_inline)) __m128i aa_pair_keep(uint32_t inv, uint32_t f) {
  const uint32_t g = 65535u - f;
  const uint32_t d1 = f + ((inv * g) >> 8);
  const uint32_t d2 = g + ((inv * f) >> 8);
  const __m128i keep = _mm_unpacklo_epi16(_mm_cvtsi32_si128(int32_t(d1 | d2 << 16)), _mm_setzero_si128());
  return _mm_shufflelo_epi16(_mm_shufflehi_epi16(_mm_shuffle_epi32(keep, 0x50), 0), 0);
}

// One position: the pair p1, p2 blended by its weights.
inline __attribute__((always_inline)) void aa_pair_blend(uint32_t* p1, uint32_t* p2, __m128i colour, __m128i keep) {
  const __m128i ones = _mm_set1_epi32(-1);
  const __m128i fourth = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i take = _mm_andnot_si128(keep, ones);
  const __m128i was = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(*p1)), _mm_cvtsi32_si128(int32_t(*p2)));
  __m128i v = _mm_add_epi16(_mm_mulhi_epu16(colour, take), _mm_mulhi_epu16(_mm_unpacklo_epi8(was, zero), keep));
  v = _mm_or_si128(_mm_andnot_si128(fourth, _mm_packus_epi16(v, zero)), _mm_and_si128(was, fourth));
  *p1 = uint32_t(_mm_cvtsi128_si32(v));
  *p2 = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 1)));
}

// One position: the pair p1, p2 at fraction f of the way to p2.
inline __attribute__((always_inline)) void aa_pair(uint32_t* p1, uint32_t* p2, __m128i colour, uint32_t inv,
                                                   uint32_t f) {
  aa_pair_blend(p1, p2, colour, aa_pair_keep(inv, f));
}

// The colour and blend constants of the AVX2 step, set once for a line or
// a run of lines of one colour and alpha. Weights: the 16-bit lanes of one
// word per position hold f and g = ~f, so keep = (f, g) + mulhi(~(f, g),
// inv << 8) gives both pixels' d1 and d2.
struct aa_avx2_consts {
  __m256i colour, pick_lo, pick_hi, fourth, ones, spread, inv8;
};

__attribute__((target("avx2"), always_inline)) inline void aa_avx2_consts_set(aa_avx2_consts* c, const uint8_t* rgb,
                                                                             uint32_t inv) {
  c->colour = _mm256_setr_epi16(rgb[2], rgb[1], rgb[0], 0, rgb[2], rgb[1], rgb[0], 0, rgb[2], rgb[1], rgb[0], 0, rgb[2],
                                rgb[1], rgb[0], 0);
  // Word w of the keep words broadcast to a pixel's four lanes: pixels
  // unpacked low hold words 0, 1 | 4, 5, unpacked high words 2, 3 | 6, 7.
  c->pick_lo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11,
                                10, 11, 10, 11);
  c->pick_hi = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13, 12, 13, 12, 13, 14, 15,
                                14, 15, 14, 15, 14, 15);
  c->fourth = _mm256_set1_epi32(int32_t(0xFF000000u));
  c->ones = _mm256_set1_epi32(-1);
  // A position's fraction, the low word of its minor coordinate, in both words.
  c->spread = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9,
                               12, 13, 12, 13);
  c->inv8 = _mm256_set1_epi16(int16_t(inv << 8));
}

// The AVX2 walk carries the 16.16 minor coordinate in 32 bits, which holds
// every position of a frame narrower and lower than 32,768 pixels; wider or
// higher frames take the one-position form. A pixel's index in the frame
// then fits 31 bits as well.
bool aa_avx2_fits(int32_t W, int32_t H) { return W < 32768 && H < 32768; }

// Where the four positions of a step start: m holds their 16.16 minor
// coordinates, major their major coordinates, times the frame width W when
// the rows are the major axis. Rows: the minor coordinate's whole part, a
// positive 16-bit word, times the word W of W_high, whose low words are 0.
template <bool xmajor>
__attribute__((target("avx2"), always_inline)) inline __m128i aa_step_at(__m128i m, __m128i major, __m128i W_high) {
  return xmajor ? _mm_add_epi32(_mm_madd_epi16(m, W_high), major) : _mm_add_epi32(_mm_srai_epi32(m, 16), major);
}

// Four positions of one line: the pairs whose first pixels are at buf +
// at[j] (second pixel W below or one right), at 16.16 minor coordinates
// m[j] (in both halves of m). The positions of one line never share a
// pixel, so the step reads all eight pixels before writing any. A line's
// last step gives the lanes past its last position the first position's
// index and coordinate: they write that pair again with the bytes it has
// just been given, so the step takes no branch on how many positions are
// left.
template <bool xmajor>
__attribute__((target("avx2"), always_inline)) inline void aa_step_avx2(const aa_avx2_consts& c, uint32_t* buf,
                                                                       int32_t W, __m256i m, __m128i at) {
  uint32_t* const buf2 = buf + (xmajor ? W : 1);  // the pair's second pixels: below or right
  const uint64_t a01 = uint64_t(_mm_cvtsi128_si64(at)), a23 = uint64_t(_mm_extract_epi64(at, 1));
  const uint32_t p[4] = {uint32_t(a01), uint32_t(a01 >> 32), uint32_t(a23), uint32_t(a23 >> 32)};
  // The pixels are broadcast and blended into their lanes, which keeps
  // them off the shuffle units: a pair one above the other one pixel at a
  // time, a pair side by side in one 8-byte load.
  __m256i was;
  if (xmajor) {
    was = _mm256_castsi128_si256(_mm_cvtsi32_si128(int32_t(buf[p[0]])));
    was = _mm256_blend_epi32(was, _mm256_set1_epi32(int32_t(buf2[p[0]])), 0x02);
    was = _mm256_blend_epi32(was, _mm256_set1_epi32(int32_t(buf[p[1]])), 0x04);
    was = _mm256_blend_epi32(was, _mm256_set1_epi32(int32_t(buf2[p[1]])), 0x08);
    was = _mm256_blend_epi32(was, _mm256_set1_epi32(int32_t(buf[p[2]])), 0x10);
    was = _mm256_blend_epi32(was, _mm256_set1_epi32(int32_t(buf2[p[2]])), 0x20);
    was = _mm256_blend_epi32(was, _mm256_set1_epi32(int32_t(buf[p[3]])), 0x40);
    was = _mm256_blend_epi32(was, _mm256_set1_epi32(int32_t(buf2[p[3]])), 0x80);
  } else {
    was = _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(buf + p[0])));
    int64_t q;
    std::memcpy(&q, buf + p[1], 8);
    was = _mm256_blend_epi32(was, _mm256_set1_epi64x(q), 0x0C);
    std::memcpy(&q, buf + p[2], 8);
    was = _mm256_blend_epi32(was, _mm256_set1_epi64x(q), 0x30);
    std::memcpy(&q, buf + p[3], 8);
    was = _mm256_blend_epi32(was, _mm256_set1_epi64x(q), 0xC0);
  }
  const __m256i f = _mm256_shuffle_epi8(m, c.spread), g = _mm256_xor_si256(f, c.ones);
  const __m256i keep2 =
      _mm256_add_epi16(_mm256_blend_epi16(f, g, 0xAA), _mm256_mulhi_epu16(_mm256_blend_epi16(g, f, 0xAA), c.inv8));
  const __m256i keep_lo = _mm256_shuffle_epi8(keep2, c.pick_lo), keep_hi = _mm256_shuffle_epi8(keep2, c.pick_hi);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(c.colour, _mm256_xor_si256(keep_lo, c.ones)),
                                      _mm256_mulhi_epu16(_mm256_unpacklo_epi8(was, zero), keep_lo));
  const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(c.colour, _mm256_xor_si256(keep_hi, c.ones)),
                                      _mm256_mulhi_epu16(_mm256_unpackhi_epi8(was, zero), keep_hi));
  const __m256i out = _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), was, c.fourth);
  const __m128i out01 = _mm256_castsi256_si128(out), out23 = _mm256_extracti128_si256(out, 1);
  if (xmajor) {
    // Two pixels at a time over to the integer side, stored from there.
    const uint64_t s0 = uint64_t(_mm_cvtsi128_si64(out01)), s1 = uint64_t(_mm_extract_epi64(out01, 1));
    const uint64_t s2 = uint64_t(_mm_cvtsi128_si64(out23)), s3 = uint64_t(_mm_extract_epi64(out23, 1));
    buf[p[0]] = uint32_t(s0), buf2[p[0]] = uint32_t(s0 >> 32);
    buf[p[1]] = uint32_t(s1), buf2[p[1]] = uint32_t(s1 >> 32);
    buf[p[2]] = uint32_t(s2), buf2[p[2]] = uint32_t(s2 >> 32);
    buf[p[3]] = uint32_t(s3), buf2[p[3]] = uint32_t(s3 >> 32);
  } else {
    // A pair side by side: one 8-byte store.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(buf + p[0]), out01);
    _mm_storeh_pd(reinterpret_cast<double*>(buf + p[1]), _mm_castsi128_pd(out01));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(buf + p[2]), out23);
    _mm_storeh_pd(reinterpret_cast<double*>(buf + p[3]), _mm_castsi128_pd(out23));
  }
}

// The lanes of a line's last step with 0 to 3 positions left over: the
// lanes past the last take lane 0.
alignas(16) constexpr int32_t aa_last_lanes[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 2, 0}};

// A line's `steps` (1 or more) steps of four from minor coordinates m (in
// both halves) and major ones major on, dm and dmajor apart from one step
// to the next; the last takes its lanes by `last` (a row of
// aa_last_lanes), so a line whose last step is full and one whose last step
// is not take the same branches.
template <bool xmajor>
__attribute__((target("avx2"), always_inline)) inline void aa_steps_avx2(const aa_avx2_consts& c, uint32_t* buf,
                                                                        int32_t W, __m256i m, __m128i major,
                                                                        __m256i dm, __m128i dmajor, int32_t steps,
                                                                        int32_t last) {
  const __m128i Wv = _mm_set1_epi32(W << 16);
  for (; steps > 1; --steps) {
    aa_step_avx2<xmajor>(c, buf, W, m, aa_step_at<xmajor>(_mm256_castsi256_si128(m), major, Wv));
    m = _mm256_add_epi32(m, dm), major = _mm_add_epi32(major, dmajor);
  }
  const __m256i lanes =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(aa_last_lanes[last])));
  m = _mm256_castps_si256(_mm256_permutevar_ps(_mm256_castsi256_ps(m), lanes));
  major = _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(major), _mm256_castsi256_si128(lanes)));
  aa_step_avx2<xmajor>(c, buf, W, m, aa_step_at<xmajor>(_mm256_castsi256_si128(m), major, Wv));
}

// Four positions a step where the processor has AVX2, from position k on;
// returns the first position left to draw.
template <bool xmajor>
__attribute__((target("avx2"))) int64_t aa_line_avx2(uint32_t* buf, const line_walk& lw, int64_t step, int64_t k,
                                                     const uint8_t* rgb, uint32_t inv) {
  if (lw.n - k < 3 * step) return k;
  aa_avx2_consts c;
  aa_avx2_consts_set(&c, rgb, inv);
  const int32_t W = gfx_frame_width, full = int32_t((lw.n - k - 3 * step) / (4 * step) + 1);
  // Four steps of the minor coordinate may pass 32 bits; the positions'
  // own coordinates do not, so wrapping lanes give them exactly.
  const __m256i dm = _mm256_set1_epi32(int32_t(lw.slope * step));
  const __m128i s = _mm_set1_epi32(xmajor ? int32_t(step) : int32_t(step) * W);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  const __m256i m =
      _mm256_add_epi32(_mm256_set1_epi32(int32_t(lw.minor0 + k * lw.slope)), _mm256_mullo_epi32(dm, lane));
  const int32_t major = xmajor ? lw.major0 + int32_t(k) : (lw.major0 + int32_t(k)) * W;
  aa_steps_avx2<xmajor>(c, buf, W, m,
                        _mm_add_epi32(_mm_set1_epi32(major), _mm_mullo_epi32(s, _mm256_castsi256_si128(lane))),
                        _mm256_slli_epi32(dm, 2), _mm_slli_epi32(s, 2), full, 0);
  return k + 4 * step * full;
}

// Walks of a run of lines set up for the AVX2 drawing, one array a field,
// in 32 bits as the walk carries them (the rise, and so the slope, fits as
// well).
constexpr int32_t AA_WALK_BATCH = 64;

struct aa_walk_batch {
  alignas(32) int32_t xmajor[AA_WALK_BATCH];  // -1 or 0
  alignas(32) int32_t major0[AA_WALK_BATCH];
  alignas(32) int32_t n[AA_WALK_BATCH];
  alignas(32) int32_t minor0[AA_WALK_BATCH];
  alignas(32) int32_t slope[AA_WALK_BATCH];

  void put(int32_t i, const line_walk& lw) {
    xmajor[i] = -int32_t(lw.xmajor), major0[i] = lw.major0, n[i] = lw.n;
    minor0[i] = int32_t(lw.minor0), slope[i] = int32_t(lw.slope);
  }
  void move(int32_t to, int32_t from) {
    xmajor[to] = xmajor[from], major0[to] = major0[from], n[to] = n[from];
    minor0[to] = minor0[from], slope[to] = slope[from];
  }
};

// Sets up lines ends[0..7] as line_setup does for ends inside the frame, into
// walks at..at + 7, and asks for the pixels where they start. Returns a bit
// for every line with an end off the frame (or off its last row or column):
// its walk is left for line_setup, which clips it.
__attribute__((target("avx2"))) uint32_t aa_setup8_avx2(const int32_t* ends, uint32_t* buf, aa_walk_batch* b,
                                                        int32_t at) {
  const int32_t W = gfx_frame_width;
  const __m256i* e = reinterpret_cast<const __m256i*>(ends);
  // Two lines a register: x1, y1, x2, y2 of lines 0 to 7 after unpacking
  // come in the order 0, 2, 4, 6 | 1, 3, 5, 7, which the permute undoes.
  const __m256i e0 = _mm256_loadu_si256(e), e1 = _mm256_loadu_si256(e + 1);
  const __m256i e2 = _mm256_loadu_si256(e + 2), e3 = _mm256_loadu_si256(e + 3);
  const __m256i t0 = _mm256_unpacklo_epi32(e0, e1), t1 = _mm256_unpackhi_epi32(e0, e1);
  const __m256i t2 = _mm256_unpacklo_epi32(e2, e3), t3 = _mm256_unpackhi_epi32(e2, e3);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i x1 = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(t0, t2), order);
  const __m256i y1 = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(t0, t2), order);
  const __m256i x2 = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(t1, t3), order);
  const __m256i y2 = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(t1, t3), order);
  const __m256i off = _mm256_or_si256(
      _mm256_or_si256(_mm256_srai_epi32(_mm256_or_si256(_mm256_or_si256(x1, y1), _mm256_or_si256(x2, y2)), 31),
                      _mm256_cmpgt_epi32(_mm256_max_epi32(x1, x2), _mm256_set1_epi32(W - 2))),
      _mm256_cmpgt_epi32(_mm256_max_epi32(y1, y2), _mm256_set1_epi32(gfx_frame_height - 2)));
  const __m256i xmajor = _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(x2, x1)),
                                            _mm256_abs_epi32(_mm256_sub_epi32(y2, y1)));
  __m256i a0 = _mm256_blendv_epi8(y1, x1, xmajor), a1 = _mm256_blendv_epi8(y2, x2, xmajor);
  __m256i b0 = _mm256_blendv_epi8(x1, y1, xmajor), b1 = _mm256_blendv_epi8(x2, y2, xmajor);
  const __m256i swap = _mm256_cmpgt_epi32(a0, a1);
  const __m256i lo = _mm256_min_epi32(a0, a1), n = _mm256_sub_epi32(_mm256_max_epi32(a0, a1), lo);
  a0 = lo;
  const __m256i s0 = _mm256_blendv_epi8(b0, b1, swap);
  b1 = _mm256_blendv_epi8(b1, b0, swap);
  b0 = s0;
  // The quotient of two integers below 2^31 and 2^15 in double precision
  // truncates to the integer quotient: it never rounds up to the next
  // integer. A line of no positions has no rise and so a zero slope.
  const __m256i rise = _mm256_slli_epi32(_mm256_sub_epi32(b1, b0), 16);
  const __m256i by = _mm256_max_epi32(n, _mm256_set1_epi32(1));
  const __m128i slope_lo = _mm256_cvttpd_epi32(
      _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(rise)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(by))));
  const __m128i slope_hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(rise, 1)),
                                                             _mm256_cvtepi32_pd(_mm256_extracti128_si256(by, 1))));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b->xmajor + at), xmajor);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b->major0 + at), a0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b->n + at), n);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b->minor0 + at), _mm256_slli_epi32(b0, 16));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b->slope + at), _mm256_setr_m128i(slope_lo, slope_hi));
  // Where each line starts; the lines off the frame ask for the frame's
  // first pixel instead.
  const __m256i row = _mm256_blendv_epi8(a0, b0, xmajor), col = _mm256_blendv_epi8(b0, a0, xmajor);
  alignas(32) int32_t start[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(start),
                     _mm256_andnot_si256(off, _mm256_add_epi32(_mm256_mullo_epi32(row, _mm256_set1_epi32(W)), col)));
  for (int32_t j = 0; j < 8; ++j) {
    __builtin_prefetch(buf + start[j], 1);
    __builtin_prefetch(buf + start[j] + W, 1);
  }
  const uint32_t out = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(off)));
  _mm256_zeroupper();
  return out;
}

__attribute__((target("avx2"), always_inline)) inline __m256i aa_load8(const int32_t* a) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(a));
}
__attribute__((target("avx2"), always_inline)) inline void aa_store8(int32_t* a, __m256i v) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(a), v);
}

// Lines one after another, each as aa_line draws it with step 1, on AVX2,
// from their walks: the constants set once and a line's last one to three
// positions in one step that repeats its first lane. A line one position
// long with its first skipped blends its one pair alone. A first pass
// works out, eight lines at once, what each line's drawing starts from,
// into arrays of this function's own that no pixel store can touch.
__attribute__((target("avx2"))) void aa_walks_avx2(uint32_t* buf, const aa_walk_batch& b, int32_t count,
                                                   const uint8_t* rgb, uint32_t inv, int32_t first) {
  aa_avx2_consts c;
  aa_avx2_consts_set(&c, rgb, inv);
  const int32_t W = gfx_frame_width;
  alignas(32) int32_t m0[AA_WALK_BATCH], dm[AA_WALK_BATCH], major[AA_WALK_BATCH], at[AA_WALK_BATCH];
  alignas(32) int32_t kind[AA_WALK_BATCH], steps[AA_WALK_BATCH], left[AA_WALK_BATCH], reach[AA_WALK_BATCH];
  {
    const __m256i one = _mm256_set1_epi32(1), skip = _mm256_set1_epi32(-first), Wv = _mm256_set1_epi32(W);
    for (int32_t i = 0; i < count; i += 8) {
      const __m256i xm = aa_load8(b.xmajor + i), n = aa_load8(b.n + i), slope = aa_load8(b.slope + i);
      const __m256i m = _mm256_add_epi32(aa_load8(b.minor0 + i), _mm256_and_si256(slope, skip));
      const __m256i a = _mm256_sub_epi32(aa_load8(b.major0 + i), skip);
      const __m256i minor = _mm256_srai_epi32(m, 16);
      // Positions first..n: `steps` steps of four, the last with `left`
      // positions (0: four).
      const __m256i positions = _mm256_add_epi32(_mm256_add_epi32(n, skip), one);
      // Bit 1: xmajor; bit 0: no steps, as the line has one position with
      // the first skipped, or (bit 2 as well) none at all.
      const __m256i lone = _mm256_and_si256(_mm256_cmpeq_epi32(n, one), skip);
      const __m256i none = _mm256_cmpeq_epi32(positions, _mm256_setzero_si256());
      aa_store8(kind + i, _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(xm, _mm256_set1_epi32(2)),
                                                          _mm256_and_si256(lone, one)),
                                          _mm256_and_si256(none, _mm256_set1_epi32(5))));
      aa_store8(m0 + i, m), aa_store8(dm + i, slope);
      aa_store8(major + i, _mm256_blendv_epi8(_mm256_mullo_epi32(a, Wv), a, xm));
      // How far a step moves the first pixel along the major axis (read
      // from here, the compiler keeps it rather than building it per line).
      aa_store8(reach + i, _mm256_blendv_epi8(_mm256_slli_epi32(Wv, 2), _mm256_set1_epi32(4), xm));
      aa_store8(at + i, _mm256_add_epi32(_mm256_mullo_epi32(_mm256_blendv_epi8(a, minor, xm), Wv),
                                         _mm256_blendv_epi8(minor, a, xm)));
      aa_store8(steps + i, _mm256_srai_epi32(_mm256_add_epi32(positions, _mm256_set1_epi32(3)), 2));
      aa_store8(left + i, _mm256_and_si256(positions, _mm256_set1_epi32(3)));
    }
  }
  // The far end of a one-position line, where the minor coordinate is whole:
  // fraction 0, with the same blend as aa_pair_blend.
  const __m128i end_keep = aa_pair_keep(inv, 0), zero = _mm_setzero_si128();
  const __m128i end_colour =
      _mm_mulhi_epu16(_mm256_castsi256_si128(c.colour), _mm_andnot_si128(end_keep, _mm_set1_epi32(-1)));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  const __m128i lane = _mm256_castsi256_si128(lanes), lane_rows = _mm_mullo_epi32(lane, _mm_set1_epi32(W));
  for (int32_t i = 0; i < count; ++i) {
    if (kind[i] & 1) {
      if (kind[i] & 4) continue;
      uint32_t* const p1 = buf + uint32_t(at[i]);
      uint32_t* const p2 = p1 + (kind[i] & 2 ? W : 1);
      const __m128i was = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(*p1)), _mm_cvtsi32_si128(int32_t(*p2)));
      const __m128i v = _mm_add_epi16(end_colour, _mm_mulhi_epu16(_mm_unpacklo_epi8(was, zero), end_keep));
      const __m128i out = _mm_blendv_epi8(_mm_packus_epi16(v, zero), was, _mm256_castsi256_si128(c.fourth));
      *p1 = uint32_t(_mm_cvtsi128_si32(out));
      *p2 = uint32_t(_mm_extract_epi32(out, 1));
      continue;
    }
    const __m256i slope = _mm256_set1_epi32(dm[i]);
    const __m256i m = _mm256_add_epi32(_mm256_set1_epi32(m0[i]), _mm256_mullo_epi32(slope, lanes));
    const __m256i step_m = _mm256_slli_epi32(slope, 2);
    const __m128i a = _mm_set1_epi32(major[i]), step_a = _mm_set1_epi32(reach[i]);
    if (kind[i])
      aa_steps_avx2<true>(c, buf, W, m, _mm_add_epi32(a, lane), step_m, step_a, steps[i], left[i]);
    else
      aa_steps_avx2<false>(c, buf, W, m, _mm_add_epi32(a, lane_rows), step_m, step_a, steps[i], left[i]);
  }
  _mm256_zeroupper();
}

// Lines set up a batch at a time, eight at once where they lie inside the
// frame and through the clipper where not, and drawn by the AVX2 walk; the
// pixels where each line starts are asked for at its set-up, so they are on
// their way by the time it is drawn.
void aa_lines_avx2(uint32_t* buf, const int32_t* ends, int32_t count, const uint8_t* rgb, uint32_t inv,
                   int32_t first) {
  const int64_t W = gfx_frame_width;
  aa_walk_batch b;
  // One line through line_setup into walk m; false when it draws nothing.
  auto setup_one = [&](const int32_t* e, int32_t m) {
    line_walk lw;
    if (!line_setup(e[0], e[1], e[2], e[3], true, &lw)) return false;
    const int64_t minor = lw.minor0 >> 16;
    const uint32_t* at = buf + (lw.xmajor ? minor * W + lw.major0 : lw.major0 * W + minor);
    __builtin_prefetch(at, 1);
    __builtin_prefetch(at + W, 1);
    b.put(m, lw);
    return true;
  };
  for (int32_t i = 0; i < count;) {
    int32_t m = 0;
    while (i < count && m <= AA_WALK_BATCH - 8) {
      if (count - i < 8) {
        m += setup_one(ends, m);
        ++i, ends += 4;
        continue;
      }
      const uint32_t off = aa_setup8_avx2(ends, buf, &b, m);
      if (off == 0) {
        m += 8;
      } else {
        // Walks m.. are taken in order and written back no further on.
        const int32_t from = m;
        for (int32_t j = 0; j < 8; ++j) {
          if (off >> j & 1)
            m += setup_one(ends + 4 * j, m);
          else
            b.move(m++, from + j);
        }
      }
      i += 8, ends += 32;
    }
    aa_walks_avx2(buf, b, m, rgb, inv, first);
  }
}

void aa_line(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step,
             const uint8_t* rgb, uint8_t alpha, uint8_t skip_first) {
  assert(step >= 1);
  line_walk lw;
  if (!line_setup(x1, y1, x2, y2, true, &lw)) return;
  const uint32_t inv = 255u - alpha;
  int64_t k = skip_first ? 1 : 0;
  if (pix_kernels.path == PIX_PATH_AVX2 && lw.n - k >= 3 * int64_t(step) &&
      aa_avx2_fits(gfx_frame_width, gfx_frame_height))
    k = lw.xmajor ? aa_line_avx2<true>(buf, lw, step, k, rgb, inv) : aa_line_avx2<false>(buf, lw, step, k, rgb, inv);
  const int64_t W = gfx_frame_width;
  const int64_t second = lw.xmajor ? W : 1;  // the pair's second pixel: below or right
  const __m128i colour = aa_pair_colour(rgb);
  line_walk_from(lw, step, k, [&](int32_t x, int32_t y, uint32_t f) {
    uint32_t* p1 = buf + (y * W + x);
    aa_pair(p1, p1 + second, colour, inv, f);
  });
}

}  // namespace

int32_t gfx_clip_line(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  // The direction is taken once from the endpoints as given.
  const float dx = float(int64_t(*x2) - *x1);
  const float dy = float(int64_t(*y2) - *y1);
  const int c1 = region_code(*x1, *y1, W, H);
  const int c2 = region_code(*x2, *y2, W, H);
  if (!(c1 | c2)) return 0;
  if (c1 & c2) return -1;
  if (c1) clip_point(x1, y1, c1, dx, dy, W, H);
  if (c2) clip_point(x2, y2, c2, dx, dy, W, H);
  return 0;
}

void gfx_line(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
  solid_line(buf, x1, y1, x2, y2, 1, rgb, true);
}

void gfx_line_dotted(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step,
                     const uint8_t* rgb) {
  solid_line(buf, x1, y1, x2, y2, step, rgb, false);
}

void gfx_frame_line_step2(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
  solid_line(gfx_frame, x1, y1, x2, y2, 2, rgb, false);
}

void gfx_frame_line_step3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
  solid_line(gfx_frame, x1, y1, x2, y2, 3, rgb, false);
}

void gfx_line_blend(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const uint8_t* rgb, uint8_t alpha) {
  blend_line(buf, x1, y1, x2, y2, 1, rgb, alpha);
}

void gfx_frame_line_blend_step2(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                const uint8_t* rgb, uint8_t alpha) {
  blend_line(gfx_frame, x1, y1, x2, y2, 2, rgb, alpha);
}

void gfx_line_aa(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const uint8_t* rgb, uint8_t alpha, uint8_t skip_first) {
  aa_line(buf, x1, y1, x2, y2, 1, rgb, alpha, skip_first);
}

void gfx_lines_aa(uint32_t* buf, const int32_t* ends, int32_t count, const uint8_t* rgb, uint8_t alpha,
                  uint8_t skip_first) {
  if (pix_kernels.path == PIX_PATH_AVX2 && aa_avx2_fits(gfx_frame_width, gfx_frame_height)) {
    aa_lines_avx2(buf, ends, count, rgb, 255u - alpha, skip_first ? 1 : 0);
    return;
  }
  for (int32_t i = 0; i < count; ++i, ends += 4)
    aa_line(buf, ends[0], ends[1], ends[2], ends[3], 1, rgb, alpha, skip_first);
}

void gfx_line_aa2(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const uint8_t* rgb, uint8_t alpha) {
  aa_line(buf, x1, y1, x2, y2, 1, rgb, alpha, 0);
}

void gfx_line_aa_dotted(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t step, const uint8_t* rgb, uint8_t alpha, uint8_t skip_first) {
  aa_line(buf, x1, y1, x2, y2, step, rgb, alpha, skip_first);
}

void gfx_line_aa_dotted2(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t step, const uint8_t* rgb, uint8_t alpha) {
  aa_line(buf, x1, y1, x2, y2, step, rgb, alpha, 0);
}

void gfx_line_aa_fn(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    gfx_line_colour_fn fn, void* user, uint8_t user_byte, uint8_t skip_first) {
  line_walk lw;
  if (!line_setup(x1, y1, x2, y2, true, &lw)) return;
  const int64_t W = gfx_frame_width;
  const int64_t second = lw.xmajor ? W : 1;
  line_walk_each(lw, 1, skip_first != 0, [&](int32_t x, int32_t y, uint32_t f) {
    const int64_t at = y * W + x;
    const uint32_t colour = fn(int32_t(at * 4), x, y, user, user_byte);
    const uint8_t bgr[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    const uint32_t A = colour >> 24;
    const uint32_t inv = 255u - A;
    const uint32_t g = 65535u - f;
    const uint32_t d1 = f + ((inv * g) >> 8);
    const uint32_t d2 = g + ((inv * f) >> 8);
    const uint32_t c1 = g - ((inv * g + 255) >> 8);  // rounded up
    const uint32_t c2 = 65535u - d2;
    uint8_t* p1 = reinterpret_cast<uint8_t*>(buf + at);
    uint8_t* p2 = reinterpret_cast<uint8_t*>(buf + at + second);
    aa_bytes(p1, bgr, c1, d1);
    aa_bytes(p2, bgr, c2, d2);
    const uint32_t a1 = p1[3] + ((A * c1) >> 16), a2 = p2[3] + ((A * c2) >> 16);
    p1[3] = uint8_t(a1 > 255 ? 255 : a1);
    p2[3] = uint8_t(a2 > 255 ? 255 : a2);
  });
}

void gfx_row_table_init() {
  for (int32_t y = 0; y < GFX_MAX_ROWS; ++y) gfx_row_offset[y] = y * gfx_frame_width;
}

void gfx_static_init() { gfx_row_table_init(); }

void gfx_static_free() {
  std::free(g_static.block);
  g_static.block = nullptr;
}
