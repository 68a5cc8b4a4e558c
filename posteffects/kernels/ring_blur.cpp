// Ring blurs and the adaptive pixelation.
#include "posteffects/kernels/ring_blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "core/base/alloc.h"
#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

ring_blur_state ring_blur;

void ring_blur_reset() {
  for (int s = 0; s < FRAME_ROLE_SLOTS; ++s) {
    std::free(ring_blur.eighths[s]);
    ring_blur.eighths[s] = nullptr;
    ring_blur.eighths_cap[s] = 0;
  }
}

namespace {

// Each byte over 8: a ring mean adds eight of these and never carries.
inline uint32_t eighth(uint32_t p) { return (p >> 3) & 0x1F1F1F1Fu; }

// Where the ring samples come from: the deck's eighths copy, or the frame
// itself (divided on the fly) when the copy could not be had.
struct eighths_src {
  const uint32_t* e;
  uint32_t at(int64_t i) const { return e[i]; }
};
struct frame_src {
  const uint32_t* f;
  uint32_t at(int64_t i) const { return eighth(f[i]); }
};

// The eight sample offsets of the ring at distance d around (x, y). An
// Inner ring is known to reach no edge, so none of its offsets collapses.
template <bool Inner>
struct ring {
  int64_t o[8];
  ring(int32_t x, int32_t y, int32_t d, int32_t w, int32_t h) {
    const int64_t dw = int64_t(d) * w;
    const int64_t l = Inner || x >= d ? d : 0, r = Inner || x + int64_t(d) < w ? d : 0;
    const int64_t u = Inner || y >= d ? dw : 0, v = Inner || y + int64_t(d) < h ? dw : 0;
    const int64_t c = int64_t(y) * w + x;
    o[0] = c - l, o[1] = c + r, o[2] = c - u, o[3] = c - l - u;
    o[4] = c + r - u, o[5] = c - l + v, o[6] = c + v, o[7] = c + r + v;
  }
  // Ring mean of the colour bytes under `mask`, all bytes at once.
  template <class Src>
  uint32_t mean(Src s, uint32_t mask) const {
    uint32_t m = 0;
    for (int64_t i : o) m += s.at(i);
    return m & mask;
  }
};

// Fills e with the eighths of the n pixels of f.
void eighths_fill(uint32_t* e, const uint32_t* f, int64_t n) {
  int64_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    const __m128i m = _mm_set1_epi8(0x1F);
    for (; i + 4 <= n; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(e + i),
                       _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i)), 3), m));
  }
  for (; i < n; ++i) e[i] = eighth(f[i]);
}

// The deck's eighths copy of f (n pixels), grown as needed; null when the
// heap refuses.
const uint32_t* eighths_of(int deck, const uint32_t* f, int64_t n) {
  uint32_t*& e = ring_blur.eighths[deck];
  if (ring_blur.eighths_cap[deck] < n) {
    std::free(e);
    e = static_cast<uint32_t*>(heap_calloc(size_t(n) * 4));
    ring_blur.eighths_cap[deck] = e ? n : 0;
  }
  if (e) eighths_fill(e, f, n);
  return e;
}

// Calls px(x, inner) over columns edge .. w - edge - 1 of row y, inner being
// std::true_type where no ring of distance <= reach meets an edge.
template <class Px>
inline void ring_row(int32_t y, int32_t w, int32_t h, int32_t edge, int32_t reach, Px&& px) {
  int32_t a = std::max(edge, reach), b = w - a;
  if (y < reach || y >= h - reach || a >= b) a = b = edge;
  int32_t x = edge;
  for (; x < a; ++x) px(x, std::false_type{});
  for (; x < b; ++x) px(x, std::true_type{});
  for (; x < w - edge; ++x) px(x, std::false_type{});
}

// Runs row(f, src, d, y, w, h) over the rows from `edge` in, with src the
// deck's eighths copy (or the frame), d the deck's swap frame; then
// exchanges the two.
template <class Row>
void ring_run(uint32_t** frame, int deck, int32_t edge, Row row) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, deck);
  if (!frame || !*frame || !swap || !*swap) return;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const uint32_t* f = *frame;
  uint32_t* d = *swap;
  auto rows = [&](auto src) {
    for (int32_t y = edge; y < h - edge; ++y) row(f, src, d, y, w, h);
  };
  if (const uint32_t* e = eighths_of(deck, f, int64_t(w) * h))
    rows(eighths_src{e});
  else
    rows(frame_src{f});
  swap_ptr(frame, swap);
}

inline int32_t byte_of(uint32_t p, int c) { return int32_t((p >> (8 * c)) & 255); }

// size x k / div, negative results taken as 0 (a negative size would send
// rings outside the frame).
inline int32_t ring_distance(int32_t size, int32_t k, int32_t div) {
  return int32_t(std::max<int64_t>(0, int64_t(size) * k / div));
}

}  // namespace

void luma_blur_apply(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  int32_t table[768];
  for (int32_t s = 0; s < 768; ++s) table[s] = ring_distance(size, mode ? s : 767 - s, 767);
  const int32_t reach = *std::max_element(table, table + 768);
  ring_run(frame, deck, 0, [&](const uint32_t* f, auto src, uint32_t* d, int32_t y, int32_t w, int32_t h) {
    const uint32_t* fr = f + int64_t(y) * w;
    uint32_t* dr = d + int64_t(y) * w;
    ring_row(y, w, h, 0, reach, [&](int32_t x, auto inner) {
      const uint32_t p = fr[x];
      const int32_t r = table[byte_of(p, 0) + byte_of(p, 1) + byte_of(p, 2)];
      dr[x] = (dr[x] & 0xFF000000u) | ring<decltype(inner)::value>(x, y, r, w, h).mean(src, 0x00FFFFFFu);
    });
  });
}

void luma_blur_rgb(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  int32_t table[256];
  for (int32_t c = 0; c < 256; ++c) table[c] = ring_distance(size, mode ? c : 255 - c, 255);
  const int32_t reach = *std::max_element(table, table + 256);
  ring_run(frame, deck, 0, [&](const uint32_t* f, auto src, uint32_t* d, int32_t y, int32_t w, int32_t h) {
    const uint32_t* fr = f + int64_t(y) * w;
    uint32_t* dr = d + int64_t(y) * w;
    ring_row(y, w, h, 0, reach, [&](int32_t x, auto inner) {
      constexpr bool in = decltype(inner)::value;
      const uint32_t p = fr[x];
      dr[x] = (dr[x] & 0xFF000000u) | ring<in>(x, y, table[byte_of(p, 0)], w, h).mean(src, 0xFFu) |
              ring<in>(x, y, table[byte_of(p, 1)], w, h).mean(src, 0xFF00u) |
              ring<in>(x, y, table[byte_of(p, 2)], w, h).mean(src, 0xFF0000u);
    });
  });
}

void emboss_blur_kernel(uint32_t** frame, int deck, int32_t size) {
  int32_t half[511];  // index g + 255: half the magnitude
  for (int32_t g = -255; g <= 255; ++g) half[g + 255] = ring_distance(size, g >= 0 ? g : -g - 1, 255) / 2;
  const int32_t reach = 2 * *std::max_element(half, half + 511);
  ring_run(frame, deck, 1, [&](const uint32_t* f, auto src, uint32_t* d, int32_t y, int32_t w, int32_t h) {
    const uint32_t* fr = f + int64_t(y) * w;
    uint32_t* dr = d + int64_t(y) * w;
    ring_row(y, w, h, 1, reach, [&](int32_t x, auto inner) {
      const uint32_t lf = fr[x - 1], rt = fr[x + 1], up = fr[x - w], dn = fr[x + w];
      uint32_t out = dr[x] & 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        const int32_t r = half[byte_of(lf, c) - byte_of(rt, c) + 255] + half[byte_of(up, c) - byte_of(dn, c) + 255];
        out |= ring<decltype(inner)::value>(x, y, r, w, h).mean(src, 255u << (8 * c));
      }
      dr[x] = out;
    });
  });
}

namespace {

// The quad-tree pixelation bottom-up: a block's range and sum come from its
// four quarters plus the odd column and row they leave, so every byte is read
// once. The quarters decide (and fill) first; a block that then fills
// overwrites them, which is what a top-down walk would have done without
// visiting them, and a block that splits keeps what they did. A block that
// keeps its bytes is two pixels wide and has no quarters.
//
// A lane form L gives the element type T, the statistics S of a block, and
// add (elements of one row into S), merge and act (decide and fill).
template <class L>
typename L::S pixelate_node(const L& l, typename L::T* blk, int32_t bw, int32_t bh) {
  typename L::S s = l.empty();
  if (bw < 1 || bh < 1) return s;
  const int64_t pitch = l.pitch;
  if (bw <= 2) {
    for (int32_t y = 0; y < bh; ++y) l.add(s, blk + y * pitch, bw);
  } else {
    const int32_t qw = bw / 2, qh = bh / 2;
    if (qh >= 1) {
      l.merge(s, pixelate_node(l, blk, qw, qh));
      l.merge(s, pixelate_node(l, blk + qw * l.step, qw, qh));
      l.merge(s, pixelate_node(l, blk + qh * pitch, qw, qh));
      l.merge(s, pixelate_node(l, blk + qh * pitch + qw * l.step, qw, qh));
    }
    if (bw > 2 * qw)
      for (int32_t y = 0; y < 2 * qh; ++y) l.add(s, blk + y * pitch + 2 * qw * l.step, bw - 2 * qw);
    for (int32_t y = 2 * qh; y < bh; ++y) l.add(s, blk + y * pitch, bw);
  }
  l.act(blk, bw, bh, s);
  return s;
}

// Whether a channel of range `range` fills its bw-wide block with the mean.
inline bool pixelate_fills(int32_t range, int32_t bw, int32_t size) {
  return !(range > size && bw > 2) && !(bw == 2 && range > 64);
}

// One channel byte every 4 bytes (pixelate_block).
struct pixelate_byte_lane {
  using T = uint8_t;
  struct S {
    int32_t lo, hi;
    int64_t sum;
  };
  int64_t pitch;
  int32_t size;
  static constexpr int64_t step = 4;
  S empty() const { return {255, 0, 0}; }
  void add(S& s, const uint8_t* row, int32_t n) const {
    for (int32_t x = 0; x < n; ++x) {
      const int32_t v = row[4 * x];
      s.lo = std::min(s.lo, v), s.hi = std::max(s.hi, v), s.sum += v;
    }
  }
  void merge(S& s, const S& t) const { s.lo = std::min(s.lo, t.lo), s.hi = std::max(s.hi, t.hi), s.sum += t.sum; }
  void act(uint8_t* blk, int32_t bw, int32_t bh, const S& s) const {
    if (!pixelate_fills(s.hi - s.lo, bw, size)) return;
    const uint8_t mean = uint8_t(s.sum / (int64_t(bw) * bh));
    for (int32_t y = 0; y < bh; ++y)
      for (int32_t x = 0; x < bw; ++x) blk[y * pitch + 4 * x] = mean;
  }
};

// The mean pixel and byte mask of the channels of a block that fill.
struct pixelate_fill {
  uint32_t mask, mean;
};
inline pixelate_fill pixelate_fill_of(const int32_t* lo, const int32_t* hi, const uint64_t* sum, int32_t bw,
                                      int32_t bh, int32_t size) {
  pixelate_fill f{0, 0};
  for (int c = 0; c < 3; ++c)
    if (pixelate_fills(hi[c] - lo[c], bw, size)) {
      f.mask |= 255u << (8 * c);
      f.mean |= uint32_t(sum[c] / (uint64_t(bw) * uint64_t(bh))) << (8 * c);
    }
  return f;
}

// The three colour channels of whole pixels, scalar.
struct pixelate_pixel_lane {
  using T = uint32_t;
  struct S {
    int32_t lo[3], hi[3];
    uint64_t sum[3];
  };
  int64_t pitch;
  int32_t size;
  static constexpr int64_t step = 1;
  S empty() const { return {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}}; }
  void add(S& s, const uint32_t* row, int32_t n) const {
    for (int32_t x = 0; x < n; ++x)
      for (int c = 0; c < 3; ++c) {
        const int32_t v = int32_t((row[x] >> (8 * c)) & 255);
        s.lo[c] = std::min(s.lo[c], v), s.hi[c] = std::max(s.hi[c], v), s.sum[c] += uint64_t(v);
      }
  }
  void merge(S& s, const S& t) const {
    for (int c = 0; c < 3; ++c) s.lo[c] = std::min(s.lo[c], t.lo[c]), s.hi[c] = std::max(s.hi[c], t.hi[c]), s.sum[c] += t.sum[c];
  }
  void act(uint32_t* blk, int32_t bw, int32_t bh, const S& s) const {
    const pixelate_fill f = pixelate_fill_of(s.lo, s.hi, s.sum, bw, bh, size);
    if (!f.mask) return;
    for (int32_t y = 0; y < bh; ++y)
      for (int32_t x = 0; x < bw; ++x) blk[y * pitch + x] = (blk[y * pitch + x] & ~f.mask) | f.mean;
  }
};

// The same with SSE2: lowest and highest bytes in the low four bytes of lo
// and hi, the four byte sums as 32-bit lanes (a frame under 2^24 pixels
// keeps every block sum below 2^32).
struct pixelate_sse2_lane {
  using T = uint32_t;
  struct S {
    __m128i lo, hi, sum;
  };
  int64_t pitch;
  int32_t size;
  static constexpr int64_t step = 1;
  S empty() const { return {_mm_set1_epi8(-1), _mm_setzero_si128(), _mm_setzero_si128()}; }
  void add(S& s, const uint32_t* row, int32_t n) const {
    const __m128i z = _mm_setzero_si128();
    for (int32_t x = 0; x < n; ++x) {
      const __m128i v = _mm_cvtsi32_si128(int32_t(row[x]));
      s.lo = _mm_min_epu8(s.lo, v), s.hi = _mm_max_epu8(s.hi, v);
      s.sum = _mm_add_epi32(s.sum, _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, z), z));
    }
  }
  void merge(S& s, const S& t) const {
    s.lo = _mm_min_epu8(s.lo, t.lo), s.hi = _mm_max_epu8(s.hi, t.hi), s.sum = _mm_add_epi32(s.sum, t.sum);
  }
  void act(uint32_t* blk, int32_t bw, int32_t bh, const S& s) const {
    const uint32_t lo = uint32_t(_mm_cvtsi128_si32(s.lo)), hi = uint32_t(_mm_cvtsi128_si32(s.hi));
    alignas(16) uint32_t sum32[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sum32), s.sum);
    const int32_t l3[3] = {int32_t(lo & 255), int32_t((lo >> 8) & 255), int32_t((lo >> 16) & 255)};
    const int32_t h3[3] = {int32_t(hi & 255), int32_t((hi >> 8) & 255), int32_t((hi >> 16) & 255)};
    const uint64_t s3[3] = {sum32[0], sum32[1], sum32[2]};
    const pixelate_fill f = pixelate_fill_of(l3, h3, s3, bw, bh, size);
    if (!f.mask) return;
    const __m128i keep = _mm_set1_epi32(int32_t(~f.mask)), mean = _mm_set1_epi32(int32_t(f.mean));
    for (int32_t y = 0; y < bh; ++y) {
      uint32_t* row = blk + y * pitch;
      int32_t x = 0;
      for (; x + 4 <= bw; x += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), keep), mean));
      }
      for (; x < bw; ++x) row[x] = (row[x] & ~f.mask) | f.mean;
    }
  }
};

}  // namespace

void pixelate_block(uint8_t* block, int32_t bw, int32_t bh, int32_t size) {
  if (!block) return;
  pixelate_node(pixelate_byte_lane{int64_t(gfx_frame_width) * 4, size}, block, bw, bh);
}

void pixelate_interpol_kernel(uint32_t* pixels, int32_t size) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height, bw = w / 4, bh = h / 4;
  if (!pixels) return;
  const bool sse2 = pix_kernels.path != PIX_PATH_SCALAR && int64_t(w) * h < (int64_t(1) << 24);
  for (int32_t gy = 0; gy < 4; ++gy)
    for (int32_t gx = 0; gx < 4; ++gx) {
      uint32_t* blk = pixels + int64_t(gy) * bh * w + int64_t(gx) * bw;
      if (sse2)
        pixelate_node(pixelate_sse2_lane{w, size}, blk, bw, bh);
      else
        pixelate_node(pixelate_pixel_lane{w, size}, blk, bw, bh);
    }
}

void frame_interpolate_halves() {
  uint32_t* f = gfx_frame;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!f) return;
  auto halves = [](uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu); };
  for (int32_t y = 0; y < h / 2 * 2; y += 2) {
    uint32_t* row = f + int64_t(y) * w;
    for (int32_t k = 0; k <= w / 2 - 2; ++k) row[2 * k + 1] = (row[2 * k + 1] & 0xFF000000u) | halves(row[2 * k], row[2 * k + 2]);
  }
  for (int32_t j = 0; j <= h / 2 - 2; ++j) {
    uint32_t* row = f + int64_t(2 * j + 1) * w;
    for (int32_t x = 0; x < w; ++x) row[x] = (row[x] & 0xFF000000u) | halves(row[x - w], row[x + w]);
  }
}
