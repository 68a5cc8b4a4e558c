// Vertical 3D: one pass per column with a running fill cursor, or per strip
// of columns a filing of every source row under the row it reaches plus one
// walk down; heights come from byte tables on the stack indexed by the raw
// channel sum (or the same arithmetic in registers).
#include "posteffects/kernels/vertical3d.h"

#include <emmintrin.h>

#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"

namespace {

struct v3d_tables {
  uint8_t luma[768];
  uint8_t chan[256];
};

void v3d_tables_build(v3d_tables* t, int s) {
  for (int i = 0; i < 768; ++i) t->luma[i] = uint8_t(((i / 3) * s) / 255);
  for (int i = 0; i < 256; ++i) t->chan[i] = uint8_t((i * s) / 255);
}

inline int sum_of(uint32_t p) { return int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255); }

// The streak kernel walks the columns in strips of this many pixels.
constexpr int STRIP_PIXELS = 32;

// Column walks fetch the rows this far ahead: rows lie a page or more apart,
// past the reach of the hardware's own prefetch.
constexpr int64_t AHEAD_ROWS = 12;

// The deck's swap frame, or null when the call cannot run.
uint32_t* v3d_begin(uint32_t** frame, uint8_t deck, uint8_t size, bool clear) {
  uint32_t** s = slot_frame(FRAME_ROLE_WORK, deck);
  if (!size || !frame || !*frame || !s || !*s) return nullptr;
  if (clear) std::memset(*s, 0, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
  return *s;
}

void v3d_end(uint32_t** frame, uint8_t deck) { swap_ptr(frame, slot_frame(FRAME_ROLE_WORK, deck)); }

// One weighted step of a streak on each colour byte, wrapping:
// mul[127 - c][p] + mul[c][q]; fourth byte 0.
inline uint32_t alfa_mix(const uint8_t* mt, uint32_t p, uint32_t q, int c) {
  const uint8_t* a = mt + (127 - c) * 256;
  const uint8_t* b = mt + c * 256;
  uint32_t v = 0;
  for (int ch = 0; ch < 3; ++ch) v |= uint32_t(uint8_t(a[p >> (8 * ch) & 255] + b[q >> (8 * ch) & 255])) << (8 * ch);
  return v;
}

// Every streak drawn in order, each step onto what is already there (the
// frame cleared first). Used when product row 0 is not all zero.
void alfa_streaks(const uint32_t* f, uint32_t* d, const uint8_t* mt, const v3d_tables& t, int64_t w, int64_t h) {
  std::memset(d, 0, size_t(w) * size_t(h) * 4);
  for (int64_t x = 0; x < w; ++x)
    for (int64_t r = 0; r < h; ++r) {
      const uint32_t p = f[(h - 1 - r) * w + x];
      const int n = t.luma[sum_of(p)] + 1, step = 127 / n;
      for (int k = 0; k <= n && r - k >= 0; ++k) d[(r - k) * w + x] = alfa_mix(mt, p, d[(r - k) * w + x], k * step);
    }
}

// The same result destination pixel by destination pixel, for a product
// table whose row 0 is zero. A step of weight 0 then sets the pixel to
// mul[127][p] whatever was there: the first step of every streak (k = 0)
// and every step of a streak with n >= 128 (step 0). So row j of a column
// ends as the last such step that reaches it, from the row R, followed by
// the steps of the later streaks with n < 128 that still reach j; those
// start at most 127 rows below j. R never grows as j moves up, so a cursor
// per column finds it in amortised constant time. The columns go in strips
// so the rows the cursors visit stay in cache.
void alfa_last_plain(const uint32_t* f, uint32_t* d, const uint8_t* mt, const v3d_tables& t, int64_t w, int64_t h) {
  const uint8_t* full = mt + 127 * 256;
  for (int64_t x0 = 0; x0 < w; x0 += STRIP_PIXELS) {
    const int lanes = int(w - x0 < STRIP_PIXELS ? w - x0 : STRIP_PIXELS);
    // Row r of the upside-down picture is source row h - 1 - r.
    const uint32_t* top = f + (h - 1) * w + x0;
    auto at = [&](int64_t r, int i) { return top[-r * w + i]; };
    int fading = 0;  // the longest streak below 128 in the strip
    for (int64_t r = 0; r < h; ++r)
      for (int i = 0; i < lanes; ++i) {
        const int n = t.luma[sum_of(at(r, i))] + 1;
        if (n < 128 && n > fading) fading = n;
      }
    int64_t from[STRIP_PIXELS];
    for (int i = 0; i < lanes; ++i) from[i] = h - 1;
    for (int64_t j = h - 1; j >= 0; --j) {
      const int64_t last = j + fading < h - 1 ? j + fading : h - 1;
      for (int i = 0; i < lanes; ++i) {
        int64_t r = from[i];
        uint32_t p = at(r, i);
        for (; r > j; p = at(--r, i)) {
          const int n = t.luma[sum_of(p)] + 1;
          if (n >= 128 && r - n <= j) break;
        }
        from[i] = r;
        uint32_t q = uint32_t(full[p & 255]) | uint32_t(full[p >> 8 & 255]) << 8 | uint32_t(full[p >> 16 & 255]) << 16;
        for (int64_t s = r + 1; s <= last; ++s) {
          const uint32_t ps = at(s, i);
          const int n = t.luma[sum_of(ps)] + 1, k = int(s - j);
          if (k <= n) q = alfa_mix(mt, ps, q, k * (127 / n));
        }
        d[j * w + x0 + i] = q;
      }
    }
  }
}

// The channel columns one at a time with the fill cursor, from column x0 on.
void line_rgb_columns(const uint8_t* f, uint8_t* o, const v3d_tables& t, int64_t w, int64_t h, int64_t x0) {
  for (int64_t x = x0; x < w; ++x)
    for (int ch = 0; ch < 3; ++ch) {
      int64_t c = h - 1;
      for (int64_t y = h - 1; y >= 0 && c >= 0; --y) {
        const uint8_t v = f[4 * (y * w + x) + ch];
        const int64_t top = y - t.chan[v];
        for (; c >= top && c >= 0; --c) o[4 * (c * w + x) + ch] = v;
      }
    }
}

// Frames up to this tall take the four-pixel strips of line_rgb_quads.
constexpr int64_t RGB_STRIP_ROWS = 2048;

// One row of a strip's table: per byte lane the highest source row whose
// column reaches this row first, as a distance down, and its value.
struct alignas(16) rgb_reach {
  uint8_t dist[16];
  uint8_t value[16];
};

// Row c of a channel column is the value of the lowest source row y whose
// top max(y - height, 0) is at or above c: the cursor passes c while it
// draws that row. Each source row is filed under its top row (lower rows
// later, so the lowest stays); going down, the reach of the rows above
// shrinks by one a row and the filed row takes over when it reaches at
// least as far. That walk is the same for every byte lane, so four pixels
// of a row go through it together in one register; row 0 always files
// source row 0 itself. The fourth bytes of the swap frame are kept.
void line_rgb_quads(const uint8_t* f, uint8_t* o, const v3d_tables& t, int64_t w, int64_t h, int64_t x_end) {
  rgb_reach reach[RGB_STRIP_ROWS];
  const __m128i one = _mm_set1_epi8(1), fourth = _mm_set1_epi32(int(0xFF000000u));
  for (int64_t x0 = 0; x0 < x_end; x0 += 4) {
    for (int64_t y = 0; y < h; ++y) std::memset(reach[y].dist, 0, 16);
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* src = f + 4 * (y * w + x0);
      if (y + AHEAD_ROWS < h) _mm_prefetch(reinterpret_cast<const char*>(src + 4 * AHEAD_ROWS * w), _MM_HINT_T0);
      for (int lane = 0; lane < 16; ++lane) {
        if ((lane & 3) == 3) continue;
        const uint8_t v = src[lane];
        int64_t top = y - t.chan[v];
        top = top < 0 ? 0 : top;
        reach[top].dist[lane] = uint8_t(y - top);
        reach[top].value[lane] = v;
      }
    }
    __m128i r = _mm_setzero_si128(), val = _mm_setzero_si128();
    for (int64_t c = 0; c < h; ++c) {
      const __m128i dist = _mm_load_si128(reinterpret_cast<const __m128i*>(reach[c].dist));
      const __m128i fresh = _mm_load_si128(reinterpret_cast<const __m128i*>(reach[c].value));
      const __m128i take = _mm_cmpeq_epi8(_mm_max_epu8(dist, r), dist);
      r = _mm_or_si128(_mm_and_si128(take, dist), _mm_andnot_si128(take, _mm_subs_epu8(r, one)));
      val = _mm_or_si128(_mm_and_si128(take, fresh), _mm_andnot_si128(take, val));
      __m128i* dst = reinterpret_cast<__m128i*>(o + 4 * (c * w + x0));
      if (c + AHEAD_ROWS < h) _mm_prefetch(reinterpret_cast<const char*>(dst) + 4 * AHEAD_ROWS * w, _MM_HINT_T0);
      const __m128i old = _mm_loadu_si128(dst);
      _mm_storeu_si128(dst, _mm_or_si128(_mm_and_si128(old, fourth), _mm_andnot_si128(fourth, val)));
    }
  }
}

// Frames up to this tall take alfa_filed and its strip tables.
constexpr int64_t ALFA_STRIP_ROWS = 2048;
constexpr int ALFA_LANES = 16;

// The filing of alfa_filed for one strip of `lanes` columns from `top` (row
// r of the upside-down picture at top - r * w): each pixel's streak height
// n - 1 into `height`, its row r into `filed` under its top row (or under r
// when n < 128; lower rows later, so the lowest stays), every row of
// `filed` first set to -1. Returns the longest streak below 128.
int alfa_file_rows_plain(const uint32_t* top, int64_t w, int64_t h, int lanes, const v3d_tables& t,
                         uint8_t (*height)[ALFA_LANES], int16_t (*filed)[ALFA_LANES]) {
  int fading = 0;
  for (int64_t r = 0; r < h; ++r) {
    for (int i = 0; i < lanes; ++i) filed[r][i] = -1;
    for (int i = 0; i < lanes; ++i) {
      const int n = t.luma[sum_of(top[-r * w + i])] + 1;
      height[r][i] = uint8_t(n - 1);
      const int plain = (127 - n) >> 31;  // all ones when n >= 128
      int64_t b = r - (n & plain);
      b &= ~(b >> 63);
      filed[b][i] = int16_t(r);
      const int fade = n & ~plain;
      fading = fade > fading ? fade : fading;
    }
  }
  return fading;
}

// Heights of eight pixels from two registers of four, in 16-bit lanes:
// ((B + G + R) / 3 x size) / 255, the divisions by multiply and shift
// (exact over 0..765 and 0..65025).
inline __m128i alfa_heights8(__m128i a, __m128i b, __m128i size) {
  const __m128i low = _mm_set1_epi32(255);
  auto sum = [&](__m128i x) {
    return _mm_add_epi32(_mm_add_epi32(_mm_and_si128(x, low), _mm_and_si128(_mm_srli_epi32(x, 8), low)),
                         _mm_and_si128(_mm_srli_epi32(x, 16), low));
  };
  const __m128i third = _mm_srli_epi16(_mm_mulhi_epu16(_mm_packs_epi32(sum(a), sum(b)), _mm_set1_epi16(-21845)), 1);
  const __m128i x = _mm_mullo_epi16(third, size);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// alfa_file_rows_plain for a whole strip, sixteen heights at a time.
int alfa_file_rows(const uint32_t* top, int64_t w, int64_t h, int size, uint8_t (*height)[ALFA_LANES],
                   int16_t (*filed)[ALFA_LANES]) {
  const __m128i sz = _mm_set1_epi16(int16_t(size)), one = _mm_set1_epi16(1), minus = _mm_set1_epi16(-1);
  const __m128i long_ = _mm_set1_epi16(127), zero = _mm_setzero_si128();
  __m128i fading = zero;
  alignas(16) int16_t at[ALFA_LANES];
  for (int64_t r = 0; r < h; ++r) {
    const uint32_t* row = top - r * w;
    if (r + AHEAD_ROWS < h) {
      _mm_prefetch(reinterpret_cast<const char*>(row - AHEAD_ROWS * w), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(row - AHEAD_ROWS * w + ALFA_LANES - 1), _MM_HINT_T0);
    }
    const __m128i* px = reinterpret_cast<const __m128i*>(row);
    const __m128i rr = _mm_set1_epi16(int16_t(r));
    __m128i hs[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i hgt = alfa_heights8(_mm_loadu_si128(px + 2 * half), _mm_loadu_si128(px + 2 * half + 1), sz);
      const __m128i n = _mm_add_epi16(hgt, one);
      const __m128i plain = _mm_cmpgt_epi16(n, long_);
      const __m128i b = _mm_max_epi16(_mm_sub_epi16(rr, _mm_and_si128(n, plain)), zero);
      fading = _mm_max_epi16(fading, _mm_andnot_si128(plain, n));
      _mm_store_si128(reinterpret_cast<__m128i*>(at + 8 * half), b);
      _mm_store_si128(reinterpret_cast<__m128i*>(filed[r] + 8 * half), minus);
      hs[half] = hgt;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(height[r]), _mm_packus_epi16(hs[0], hs[1]));
    for (int i = 0; i < ALFA_LANES; ++i) filed[at[i]][i] = int16_t(r);
  }
  alignas(16) int16_t f[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(f), fading);
  int most = 0;
  for (int16_t v : f) most = v > most ? v : most;
  return most;
}

// alfa_last_plain with the cursor replaced by a filing: row R of the last
// weight-0 step that reaches row j is the largest r filed under a row at or
// above j, where a streak of n >= 128 from r is filed under its top
// max(r - n, 0) and any other under r itself (its own first step). So the
// rows go down once, keeping the largest r seen per lane, with no search.
void alfa_filed(const uint32_t* f, uint32_t* d, const uint8_t* mt, const v3d_tables& t, int size, int64_t w, int64_t h) {
  alignas(16) uint8_t height[ALFA_STRIP_ROWS][ALFA_LANES];
  alignas(16) int16_t filed[ALFA_STRIP_ROWS][ALFA_LANES];
  const uint8_t* full = mt + 127 * 256;
  for (int64_t x0 = 0; x0 < w; x0 += ALFA_LANES) {
    const int lanes = int(w - x0 < ALFA_LANES ? w - x0 : ALFA_LANES);
    const uint32_t* top = f + (h - 1) * w + x0;
    auto at = [&](int64_t r, int i) { return top[-r * w + i]; };
    const int fading = lanes == ALFA_LANES ? alfa_file_rows(top, w, h, size, height, filed)
                                           : alfa_file_rows_plain(top, w, h, lanes, t, height, filed);
    int16_t run[ALFA_LANES];
    for (int i = 0; i < lanes; ++i) run[i] = -1;
    for (int64_t j = 0; j < h; ++j) {
      if (j + AHEAD_ROWS < h) {
        _mm_prefetch(reinterpret_cast<const char*>(d + (j + AHEAD_ROWS) * w + x0), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(d + (j + AHEAD_ROWS) * w + x0 + lanes - 1), _MM_HINT_T0);
      }
      const int64_t last = j + fading < h - 1 ? j + fading : h - 1;
      for (int i = 0; i < lanes; ++i) {
        const int16_t r = run[i] > filed[j][i] ? run[i] : filed[j][i];
        run[i] = r;
        const uint32_t p = at(r, i);
        uint32_t q = uint32_t(full[p & 255]) | uint32_t(full[p >> 8 & 255]) << 8 | uint32_t(full[p >> 16 & 255]) << 16;
        for (int64_t s = r + 1; s <= last; ++s) {
          const int n = height[s][i] + 1, k = int(s - j);
          if (k <= n) q = alfa_mix(mt, at(s, i), q, k * (127 / n));
        }
        d[j * w + x0 + i] = q;
      }
    }
  }
}

}  // namespace

void vertical3d_line_luma(uint32_t** frame, uint8_t deck, uint8_t size) {
  uint32_t* d = v3d_begin(frame, deck, size, false);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t x = 0; x < w; ++x) {
    int64_t c = h - 1;
    for (int64_t y = h - 1; y >= 0 && c >= 0; --y) {
      const uint32_t p = f[y * w + x];
      const int64_t top = y - t.luma[sum_of(p)];
      for (; c >= top && c >= 0; --c) d[c * w + x] = p;
    }
  }
  v3d_end(frame, deck);
}

void vertical3d_line_rgb(uint32_t** frame, uint8_t deck, uint8_t size) {
  uint32_t* d = v3d_begin(frame, deck, size, false);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint8_t* f = reinterpret_cast<const uint8_t*>(*frame);
  uint8_t* o = reinterpret_cast<uint8_t*>(d);
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  const int64_t quads = h <= RGB_STRIP_ROWS ? w / 4 * 4 : 0;
  line_rgb_quads(f, o, t, w, h, quads);
  line_rgb_columns(f, o, t, w, h, quads);
  v3d_end(frame, deck);
}

void vertical3d_wire_luma(uint32_t** frame, uint8_t deck, uint8_t size) {
  uint32_t* d = v3d_begin(frame, deck, size, true);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t x = 0; x < w; ++x)
    for (int64_t y = 0; y < h; y += 4) {
      const uint32_t p = f[y * w + x];
      const int64_t top = y - t.luma[sum_of(p)] - 1;
      if (top >= 0) d[top * w + x] = p;
    }
  v3d_end(frame, deck);
}

void vertical3d_wire_rgb(uint32_t** frame, uint8_t deck, uint8_t size) {
  uint32_t* d = v3d_begin(frame, deck, size, true);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint8_t* f = reinterpret_cast<const uint8_t*>(*frame);
  uint8_t* o = reinterpret_cast<uint8_t*>(d);
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t x = 0; x < w; ++x)
    for (int64_t y = 0; y < h; y += 4)
      for (int ch = 0; ch < 3; ++ch) {
        const uint8_t v = f[4 * (y * w + x) + ch];
        const int64_t top = y - t.chan[v] - 1;
        if (top >= 0) o[4 * (top * w + x) + ch] = v;
      }
  v3d_end(frame, deck);
}

void vertical3d_alfa_luma(uint32_t** frame, uint8_t deck, uint8_t size) {
  if (!gfx_mul_table) return;
  uint32_t* d = v3d_begin(frame, deck, size, false);
  if (!d) return;
  v3d_tables t;
  v3d_tables_build(&t, size);
  const uint8_t* mt = gfx_mul_table;
  bool row0_zero = true;
  for (int v = 0; v < 256; ++v) row0_zero = row0_zero && mt[v] == 0;
  if (row0_zero && gfx_frame_height <= ALFA_STRIP_ROWS)
    alfa_filed(*frame, d, mt, t, size, gfx_frame_width, gfx_frame_height);
  else if (row0_zero)
    alfa_last_plain(*frame, d, mt, t, gfx_frame_width, gfx_frame_height);
  else
    alfa_streaks(*frame, d, mt, t, gfx_frame_width, gfx_frame_height);
  v3d_end(frame, deck);
}
