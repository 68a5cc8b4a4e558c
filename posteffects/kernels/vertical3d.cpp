// Vertical 3D: one pass per column with a running fill cursor; heights come
// from byte tables on the stack indexed by the raw channel sum.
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
      const __m128i old = _mm_loadu_si128(dst);
      _mm_storeu_si128(dst, _mm_or_si128(_mm_and_si128(old, fourth), _mm_andnot_si128(fourth, val)));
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
  if (row0_zero)
    alfa_last_plain(*frame, d, mt, t, gfx_frame_width, gfx_frame_height);
  else
    alfa_streaks(*frame, d, mt, t, gfx_frame_width, gfx_frame_height);
  v3d_end(frame, deck);
}
