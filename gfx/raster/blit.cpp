// Blits and alpha blits of pictures into frame-sized 32-bit buffers.
//
// Every routine goes through blit_clip, then walks the clipped rectangle row
// by row with its own row kernel. The small lookup tables that depend on the
// call's arguments are built on the stack per call (or replaced by the
// arithmetic that gives the same bytes), so nothing here needs start-up;
// the one thing kept is whether gfx_mul_table's rows are the arithmetic
// ones, which the table is only read to find out.
#include "gfx/raster/blit.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cassert>
#include <cstring>

#include "gfx/raster/div127.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/raster_ops.h"
#include "gfx/tables.h"

namespace {

// The clipped rectangle: h rows of w pixels, destination and source row
// starts advancing by their own row lengths.
struct blit_span {
  uint32_t* dst;
  const uint8_t* src;   // first source pixel (bytes; 4 per pixel for 32-bit pictures)
  int32_t w, h;
  int32_t dst_stride;   // pixels per destination row
  int32_t src_stride;   // pixels per source row
};

// Clips a blit against the frame (left and top edges at left, top) and the
// picture. Arithmetic runs in 64 bits so that positions near the i32 limits
// cannot overflow; for all other values the steps are the plain i32 ones.
bool blit_clip(uint32_t* buf, int64_t x, int64_t y, int64_t w, int64_t h, const picture* pic,
               int64_t sx, int64_t sy, int32_t left, int32_t top, int bytes_per_pixel,
               blit_span* out) {
  const int64_t W = gfx_width(), H = gfx_height();
  const int64_t PW = pic->width, PH = pic->height;
  if (w == -1) w = PW;
  if (h == -1) h = PH;
  if (x + w < left || x >= W || y + h < top || y >= H || w <= 0 || h <= 0) return false;
  if (x < left) {
    w = x + w - left;
    sx += left - x;
    x = left;
  }
  if (y < top) {
    h = y + h - top;
    sy += top - y;
    y = top;
  }
  if (sx + w > PW) w = PW - sx;
  if (sy + h > PH) h = PH - sy;
  if (sx > PW || sy > PH || w <= 0 || h <= 0) return false;
  if (x + w > W) w = W - x;
  if (y + h > H) h = H - y;
  if (w <= 0 || h <= 0) return false;
  // Callers pass source positions of 0 or more; they are not clipped below 0.
  assert(sx >= 0 && sy >= 0);
  out->dst = buf + (y * W + x);
  out->src = pic->pixels + (sy * PW + sx) * bytes_per_pixel;
  out->w = int32_t(w);
  out->h = int32_t(h);
  out->dst_stride = int32_t(W);
  out->src_stride = int32_t(PW);
  return true;
}

// Runs row(dst_row, src_row, w) over the clipped rectangle.
template <typename Row>
void blit_rows(const blit_span& sp, int bytes_per_pixel, Row row) {
  uint32_t* d = sp.dst;
  const uint8_t* s = sp.src;
  const int64_t src_step = int64_t(sp.src_stride) * bytes_per_pixel;
  for (int32_t j = 0; j < sp.h; ++j) {
    row(d, s, sp.w);
    d += sp.dst_stride;
    s += src_step;
  }
}

template <typename Row>
void blit32(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
            int32_t sx, int32_t sy, Row row) {
  blit_span sp;
  if (blit_clip(buf, x, y, w, h, pic, sx, sy, 0, 0, 4, &sp)) blit_rows(sp, 4, row);
}

template <typename Row>
void blit8(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
           int32_t sx, int32_t sy, Row row) {
  blit_span sp;
  if (blit_clip(buf, x, y, w, h, pic, sx, sy, 0, 0, 1, &sp)) blit_rows(sp, 1, row);
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Opaque row copy with the result of a pixel-by-pixel copy from left to
// right, also when the source lies inside the destination buffer.
void copy_row(uint32_t* d, const uint8_t* s, int32_t n) {
  const uint8_t* db = reinterpret_cast<const uint8_t*>(d);
  const size_t bytes = size_t(n) * 4;
  if (db > s && db < s + bytes) {
    // Destination starts inside the source row: a forward copy repeats the
    // pixels it has already written.
    for (int32_t i = 0; i < n; ++i) d[i] = load32(s + 4 * size_t(i));
    return;
  }
  std::memmove(d, s, bytes);
}

inline uint8_t sat(uint32_t v) { return v > 255 ? 255 : uint8_t(v); }

// Saturating add of the source's colour bytes; the destination alpha byte stays.
void add_row_scalar(uint32_t* d, const uint8_t* s, int32_t from, int32_t n) {
  for (int32_t i = from; i < n; ++i) {
    uint8_t* p = reinterpret_cast<uint8_t*>(d + i);
    const uint8_t* q = s + 4 * size_t(i);
    p[0] = sat(uint32_t(p[0]) + q[0]);
    p[1] = sat(uint32_t(p[1]) + q[1]);
    p[2] = sat(uint32_t(p[2]) + q[2]);
  }
}

// Eight pixels a step where the processor has AVX2; returns the pixels done.
__attribute__((target("avx2"))) int32_t add_row_avx2(uint32_t* d, const uint8_t* s, int32_t n) {
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * size_t(i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_adds_epu8(dv, _mm256_and_si256(sv, colour)));
  }
  return i;
}

void add_row_sse2(uint32_t* d, const uint8_t* s, int32_t n) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  // A source row that overlaps the destination row keeps the four-pixel
  // steps, whose results it was written against.
  const uint8_t* db = reinterpret_cast<const uint8_t*>(d);
  const bool apart = s + 4 * size_t(n) <= db || db + 4 * size_t(n) <= s;
  int32_t i = apart && pix_kernels.path == PIX_PATH_AVX2 ? add_row_avx2(d, s, n) : 0;
  for (; i + 4 <= n; i += 4) {
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * size_t(i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(dv, _mm_and_si128(sv, colour)));
  }
  add_row_scalar(d, s, i, n);
}

// Scaled saturating add: each colour byte gets (s * k) >> 8 added.
void add_scaled_row_scalar(uint32_t* d, const uint8_t* s, int32_t from, int32_t n, uint32_t k) {
  for (int32_t i = from; i < n; ++i) {
    uint8_t* p = reinterpret_cast<uint8_t*>(d + i);
    const uint8_t* q = s + 4 * size_t(i);
    p[0] = sat(p[0] + ((q[0] * k) >> 8));
    p[1] = sat(p[1] + ((q[1] * k) >> 8));
    p[2] = sat(p[2] + ((q[2] * k) >> 8));
  }
}

void add_scaled_row_sse2(uint32_t* d, const uint8_t* s, int32_t n, uint32_t k) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i kv = _mm_set1_epi16(int16_t(k));
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * size_t(i)));
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), kv), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), kv), 8);
    __m128i sc = _mm_and_si128(_mm_packus_epi16(lo, hi), colour);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(dv, sc));
  }
  add_scaled_row_scalar(d, s, i, n, k);
}

}  // namespace

void gfx_blit(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
              int32_t sx, int32_t sy) {
  blit32(buf, x, y, w, h, pic, sx, sy, copy_row);
}

void gfx_blit_add(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                  int32_t sx, int32_t sy) {
  blit32(buf, x, y, w, h, pic, sx, sy, add_row_sse2);
}

void gfx_blit_add_scaled(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                         const picture* pic, int32_t sx, int32_t sy, int32_t k) {
  const uint32_t kk = uint32_t(k) & 0xFF;
  blit32(buf, x, y, w, h, pic, sx, sy,
         [kk](uint32_t* d, const uint8_t* s, int32_t n) { add_scaled_row_sse2(d, s, n, kk); });
}

void gfx_blit_multiply(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                       const picture* pic, int32_t sx, int32_t sy) {
  const uint8_t* t = gfx_mul_table;
  blit32(buf, x, y, w, h, pic, sx, sy, [t](uint32_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* p = reinterpret_cast<uint8_t*>(d + i);
      const uint8_t* q = s + 4 * size_t(i);
      p[0] = t[(q[0] << 8) | p[0]];
      p[1] = t[(q[1] << 8) | p[1]];
      p[2] = t[(q[2] << 8) | p[2]];
    }
  });
}

void gfx_blit_add_fold(int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                       int32_t sx, int32_t sy) {
  blit32(gfx_frame, x, y, w, h, pic, sx, sy, [](uint32_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* p = reinterpret_cast<uint8_t*>(d + i);
      const uint8_t* q = s + 4 * size_t(i);
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = uint32_t(p[c]) + q[c];
        p[c] = uint8_t(v > 255 ? 511 - v : v);
      }
    }
  });
}

void gfx_blit_key(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                  int32_t sx, int32_t sy, int32_t key) {
  const uint32_t skip = uint32_t(key) | 0xFF000000u;
  blit32(buf, x, y, w, h, pic, sx, sy, [skip](uint32_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t v = load32(s + 4 * size_t(i));
      if (v != skip) d[i] = v;
    }
  });
}

void gfx_blit8(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
               int32_t sx, int32_t sy) {
  blit8(buf, x, y, w, h, pic, sx, sy, [](uint32_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = uint32_t(s[i]) * 0x010101u;
  });
}

void gfx_blit8_add(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                   int32_t sx, int32_t sy, int32_t k, const uint8_t* rgb) {
  // Per source value v the amount added to blue, green and red: the scale
  // table (v * k) >> 8, through the colour tables (i * C) / 255 when a
  // colour is given. Both are cheap enough as arithmetic (the division is by
  // a constant), which spares glyph-sized blits building tables.
  const uint32_t kk = uint32_t(k) & 0xFF;
  const uint32_t cb = rgb ? rgb[2] : 255, cg = rgb ? rgb[1] : 255, cr = rgb ? rgb[0] : 255;
  blit8(buf, x, y, w, h, pic, sx, sy, [=](uint32_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* p = reinterpret_cast<uint8_t*>(d + i);
      const uint32_t v = (s[i] * kk) >> 8;
      p[0] = sat(p[0] + v * cb / 255);
      p[1] = sat(p[1] + v * cg / 255);
      p[2] = sat(p[2] + v * cr / 255);
    }
  });
}

void gfx_blit8_alpha(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                     const picture* pic, int32_t sx, int32_t sy, int32_t alpha) {
  // Values outside 0..255 would name rows outside the blend rows.
  assert(alpha >= 0 && alpha <= 255);
  if (alpha == 255) {
    gfx_blit8(buf, x, y, w, h, pic, sx, sy);
    return;
  }
  const int32_t a = alpha >> 1;
  const uint8_t* src_row = gfx_mul_row(a);
  const uint8_t* dst_row = gfx_mul_row(127 - a);
  blit8(buf, x, y, w, h, pic, sx, sy, [=](uint32_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* p = reinterpret_cast<uint8_t*>(d + i);
      const uint8_t sv = src_row[s[i]];
      p[0] = uint8_t(dst_row[p[0]] + sv);
      p[1] = uint8_t(dst_row[p[1]] + sv);
      p[2] = uint8_t(dst_row[p[2]] + sv);
    }
  });
}

void gfx_blit8_tint(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                    int32_t sx, int32_t sy, const uint8_t* rgb) {
  uint32_t tint[256];
  for (uint32_t i = 0; i < 256; ++i)
    tint[i] = ((i * rgb[0] / 255) << 16) | ((i * rgb[1] / 255) << 8) | (i * rgb[2] / 255);
  blit8(buf, x, y, w, h, pic, sx, sy, [&tint](uint32_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = tint[s[i]];
  });
}

void gfx_blit8_key(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                   int32_t sx, int32_t sy, int32_t key) {
  const uint8_t k = uint8_t(key);
  blit8(buf, x, y, w, h, pic, sx, sy, [k](uint32_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      if (s[i] != k) d[i] = uint32_t(s[i]) * 0x010101u;
  });
}

// ---------------------------------------------------------------------------
// Alpha blits

namespace {

// How the blend weight and the blended source values are found per pixel.
enum alpha_path {
  AP_OPACITY,      // fixed weight from the opacity, source as is
  AP_TINT,         // fixed weight 127, tinted source
  AP_ALPHA,        // weight alpha >> 1, source as is
  AP_ALPHA_OP,     // weight (alpha * op) >> 9, source as is
  AP_ALPHA_TINT,   // weight alpha >> 1, tinted source
};

alpha_path pick_path(uint8_t use_alpha, int32_t tint, uint32_t op) {
  if (!use_alpha) return tint ? AP_TINT : AP_OPACITY;
  if (tint) return AP_ALPHA_TINT;
  return op == 255 ? AP_ALPHA : AP_ALPHA_OP;
}

// One row of an alpha blit. accum: the untinted source-alpha paths also add
// (alpha * op) >> 8 to the destination alpha byte, saturating at 255. Both
// pixels are read whole, bytes b, g, r, a from the low end (rows of 32-bit
// pictures start on 4-byte boundaries), and the bytes written one by one,
// which keeps the loop as fast as all-byte access; a race-checking build
// checks five accesses a pixel instead of ten.
using pixel_bytes = uint32_t __attribute__((may_alias));

template <alpha_path P, bool Accum>
void alpha_row(uint32_t* d, const uint8_t* s, int32_t n, uint32_t tint, uint32_t op,
               int32_t fixed_a) {
  const uint8_t* t = gfx_mul_table;
  const uint32_t tb = tint & 0xFF, tg = (tint >> 8) & 0xFF, tr = (tint >> 16) & 0xFF;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t sp = *reinterpret_cast<const pixel_bytes*>(s + 4 * size_t(i));
    const uint32_t dp = d[i];
    uint8_t* p = reinterpret_cast<uint8_t*>(d + i);
    const uint32_t alpha = sp >> 24;
    int32_t a;
    if constexpr (P == AP_OPACITY || P == AP_TINT) {
      a = fixed_a;
    } else if constexpr (P == AP_ALPHA_OP) {
      a = int32_t((alpha * op) >> 9);
    } else {
      a = int32_t(alpha >> 1);
    }
    uint32_t vb = sp & 0xFF, vg = (sp >> 8) & 0xFF, vr = (sp >> 16) & 0xFF;
    if constexpr (P == AP_TINT || P == AP_ALPHA_TINT) {
      vb = (vb * tb) >> 8;
      vg = (vg * tg) >> 8;
      vr = (vr * tr) >> 8;
    }
    const uint8_t* sr = t + (a << 8);
    const uint8_t* dr = t + ((127 - a) << 8);
    p[0] = uint8_t(sr[vb] + dr[dp & 0xFF]);
    p[1] = uint8_t(sr[vg] + dr[(dp >> 8) & 0xFF]);
    p[2] = uint8_t(sr[vr] + dr[(dp >> 16) & 0xFF]);
    if constexpr (Accum && (P == AP_ALPHA || P == AP_ALPHA_OP)) {
      p[3] = sat((dp >> 24) + ((alpha * op) >> 8));
    }
  }
}


// gfx_blit_alpha's row on linear rows, eight pixels a step on processors
// with AVX2 (the 256-bit unpacks and packs work within 128-bit lanes, so the
// pixels come out in order), the row's last pixels under a lane mask. The
// table row is its scalar twin: it does every row on other processors or
// tables.
#define LV_AVX2 __attribute__((target("avx2")))

template <alpha_path P>
LV_AVX2 inline __m256i linear_blend2_avx2(__m256i s16, __m256i d16, __m256i tintv, __m256i opv,
                                          __m256i fixed) {
  __m256i a;
  if constexpr (P == AP_OPACITY || P == AP_TINT) {
    a = fixed;
  } else {
    const __m256i al = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    a = P == AP_ALPHA_OP ? _mm256_srli_epi16(_mm256_mullo_epi16(al, opv), 9) : _mm256_srli_epi16(al, 1);
  }
  if constexpr (P == AP_TINT || P == AP_ALPHA_TINT) s16 = _mm256_srli_epi16(_mm256_mullo_epi16(s16, tintv), 8);
  const __m256i lo = gfx_div127_avx2(_mm256_mullo_epi16(s16, a));
  const __m256i hi = gfx_div127_avx2(_mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(127), a)));
  return _mm256_add_epi16(lo, hi);
}

template <alpha_path P>
LV_AVX2 void alpha_row_linear_avx2(uint32_t* d, const uint8_t* s, int32_t n, uint32_t tint,
                                   uint32_t op, int32_t fixed_a) {
  const __m256i zero = _mm256_setzero_si256();
  const int16_t tb = int16_t(tint & 0xFF), tg = int16_t((tint >> 8) & 0xFF), tr = int16_t((tint >> 16) & 0xFF);
  const __m256i tintv = _mm256_setr_epi16(tb, tg, tr, 0, tb, tg, tr, 0, tb, tg, tr, 0, tb, tg, tr, 0);
  const __m256i opv = _mm256_set1_epi16(int16_t(op));
  const __m256i fixed = _mm256_set1_epi16(int16_t(fixed_a));
  const __m256i alpha_byte = _mm256_set1_epi32(int32_t(0xFF000000u));
  auto blend8 = [&](__m256i sv, __m256i dv) LV_AVX2 {
    const __m256i lo = linear_blend2_avx2<P>(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), tintv, opv, fixed);
    const __m256i hi = linear_blend2_avx2<P>(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), tintv, opv, fixed);
    return _mm256_or_si256(_mm256_andnot_si256(alpha_byte, _mm256_packus_epi16(lo, hi)), _mm256_and_si256(alpha_byte, dv));
  };
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * size_t(i)));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), blend8(sv, dv));
  }
  if (i < n) {
    // The last one to seven pixels under a lane mask: lanes past the row
    // are neither read nor written.
    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int* dp = reinterpret_cast<int*>(d + i);
    const __m256i sv = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + 4 * size_t(i)), lanes);
    _mm256_maskstore_epi32(dp, lanes, blend8(sv, _mm256_maskload_epi32(dp, lanes)));
  }
}

template <bool Accum>
void alpha_blit(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h, const picture* pic,
                int32_t sx, int32_t sy, uint8_t use_alpha, int32_t tint, int32_t opacity) {
  if (!pic->pixels) return;
  blit_span sp;
  if (!blit_clip(buf, x, y, w, h, pic, sx, sy, gfx_clip_left, gfx_clip_top, 4, &sp)) return;
  const uint32_t op = uint32_t(opacity) & 0xFF;
  if (Accum && !use_alpha) {
    blit_rows(sp, 4, copy_row);
    return;
  }
  const uint32_t tn = uint32_t(tint);
  const alpha_path path = pick_path(use_alpha, tint, op);
  const int32_t fixed_a = path == AP_TINT ? 127 : int32_t((op * 255) >> 9);
  auto run = [&](auto row) {
    blit_rows(sp, 4, [&](uint32_t* d, const uint8_t* s, int32_t n) { row(d, s, n, tn, op, fixed_a); });
  };
  const bool linear = !Accum && gfx_mul_table_linear();
  const bool fast = linear && __builtin_cpu_supports("avx2");
#define LV_ALPHA_PATH(p) \
  case p: fast ? run(alpha_row_linear_avx2<p>) : run(alpha_row<p, Accum>); break
  switch (path) {
    LV_ALPHA_PATH(AP_OPACITY);
    LV_ALPHA_PATH(AP_TINT);
    LV_ALPHA_PATH(AP_ALPHA);
    LV_ALPHA_PATH(AP_ALPHA_OP);
    LV_ALPHA_PATH(AP_ALPHA_TINT);
  }
#undef LV_ALPHA_PATH
}

// One row of gfx_blit_alpha_band on the table: the keyed pixels of a piece
// of the row are built on the stack and blended by gfx_blit_alpha's row.
void band_row(uint32_t* d, const uint32_t* s, const uint8_t* key, int32_t n, uint8_t lo, uint8_t hi) {
  constexpr int32_t PIECE = 256;
  uint32_t keyed[PIECE];
  for (int32_t i = 0; i < n; i += PIECE) {
    const int32_t m = n - i < PIECE ? n - i : PIECE;
    for (int32_t k = 0; k < m; ++k) {
      const uint8_t v = key[i + k];
      keyed[k] = v >= lo && v <= hi ? s[i + k] | 0xFF000000u : 0u;
    }
    alpha_row<AP_ALPHA, false>(d + i, reinterpret_cast<const uint8_t*>(keyed), m, 0, 255, 0);
  }
}

// The same row on linear rows: a keyed pixel (weight 127) gives the
// source's colour bytes, a clear one (weight 0) leaves the destination, so
// the blend is a choice of bytes, eight pixels a step. Returns the pixels
// done; band_row does the rest.
LV_AVX2 int32_t band_row_linear_avx2(uint32_t* d, const uint32_t* s, const uint8_t* key, int32_t n, uint8_t lo,
                                     uint8_t hi) {
  const __m128i lov = _mm_set1_epi8(char(lo)), hiv = _mm_set1_epi8(char(hi));
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(key + i));
    const __m128i in = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(k, lov), k), _mm_cmpeq_epi8(_mm_min_epu8(k, hiv), k));
    const __m256i take = _mm256_and_si256(_mm256_cvtepi8_epi32(in), colour);
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(dv, sv, take));
  }
  return i;
}

}  // namespace

void gfx_blit_alpha_band(uint32_t* buf, int32_t x, int32_t y, const picture* pic, const uint8_t* key, uint8_t lo,
                         uint8_t hi) {
  if (!pic->pixels) return;
  blit_span sp;
  if (!blit_clip(buf, x, y, -1, -1, pic, 0, 0, gfx_clip_left, gfx_clip_top, 4, &sp)) return;
  const bool fast = pix_kernels.path == PIX_PATH_AVX2 && gfx_mul_table_linear();
  const size_t first = size_t(sp.src - pic->pixels) / 4;
  uint32_t* d = sp.dst;
  const uint32_t* s = reinterpret_cast<const uint32_t*>(pic->pixels) + first;
  const uint8_t* k = key + first;
  for (int32_t j = 0; j < sp.h; ++j) {
    const int32_t done = fast ? band_row_linear_avx2(d, s, k, sp.w, lo, hi) : 0;
    band_row(d + done, s + done, k + done, sp.w - done, lo, hi);
    d += sp.dst_stride;
    s += sp.src_stride;
    k += sp.src_stride;
  }
}

void gfx_blit_alpha(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                    const picture* pic, int32_t sx, int32_t sy, uint8_t use_alpha, int32_t tint,
                    int32_t opacity) {
  alpha_blit<false>(buf, x, y, w, h, pic, sx, sy, use_alpha, tint, opacity);
}

void gfx_blit_alpha_accum(uint32_t* buf, int32_t x, int32_t y, int32_t w, int32_t h,
                          const picture* pic, int32_t sx, int32_t sy, uint8_t use_alpha,
                          int32_t tint, int32_t opacity) {
  alpha_blit<true>(buf, x, y, w, h, pic, sx, sy, use_alpha, tint, opacity);
}
