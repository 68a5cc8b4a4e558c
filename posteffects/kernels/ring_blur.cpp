// Ring blurs and the adaptive pixelation.
#include "posteffects/kernels/ring_blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <type_traits>

#include "core/base/alloc.h"
#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "posteffects/kernels/ring_blur_simd.h"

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
// itself (divided on the fly) when the copy could not be had. Rows are
// `pitch` pixels apart.
struct eighths_src {
  const uint32_t* e;
  int64_t pitch;
  uint32_t at(int64_t i) const { return e[i]; }
};
struct frame_src {
  const uint32_t* f;
  int64_t pitch;
  uint32_t at(int64_t i) const { return eighth(f[i]); }
};

// The eight sample offsets of the ring at distance d around (x, y); an
// offset towards a near edge collapses to 0.
struct ring {
  int64_t o[8];
  ring(int32_t x, int32_t y, int32_t d, int32_t w, int32_t h, int64_t pitch) {
    const int64_t dw = d * pitch;
    const int64_t l = x >= d ? d : 0, r = x + int64_t(d) < w ? d : 0;
    const int64_t u = y >= d ? dw : 0, v = y + int64_t(d) < h ? dw : 0;
    const int64_t c = y * pitch + x;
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

// Row pitch of the eighths copy: a whole number of cache lines, odd, so
// that the rows a ring reaches fall into different cache sets (a frame
// pitch of 5,120 bytes maps every fourth row onto the same ones).
inline int64_t eighths_pitch(int32_t w) {
  const int64_t lines = (int64_t(w) + 15) / 16;
  return 16 * (lines | 1);
}

// Fills e (rows `pitch` apart) with the eighths of the w x h pixels of f.
void eighths_fill(uint32_t* e, int64_t pitch, const uint32_t* f, int32_t w, int32_t h) {
  const bool sse2 = pix_kernels.path != PIX_PATH_SCALAR;
  const __m128i m = _mm_set1_epi8(0x1F);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* er = e + y * pitch;
    const uint32_t* fr = f + int64_t(y) * w;
    int32_t x = 0;
    if (sse2)
      for (; x + 4 <= w; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(er + x),
                         _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fr + x)), 3), m));
    for (; x < w; ++x) er[x] = eighth(fr[x]);
  }
}

// The deck's eighths copy grown to n pixels; null when the heap refuses.
uint32_t* eighths_room(int deck, int64_t n) {
  uint32_t*& e = ring_blur.eighths[deck];
  if (ring_blur.eighths_cap[deck] < n) {
    std::free(e);
    e = static_cast<uint32_t*>(heap_calloc(size_t(n) * 4));
    ring_blur.eighths_cap[deck] = e ? n : 0;
  }
  return e;
}

// Sum of the eight samples of a ring at distance d (dp = d x pitch) around
// c that reaches no edge; Src divides them when they come from the frame.
template <class Src = eighths_src>
inline uint32_t ring_sum(const uint32_t* c, int64_t d, int64_t dp) {
  const Src s{c, 0};
  return s.at(-dp - d) + s.at(-dp) + s.at(-dp + d) + s.at(-d) + s.at(d) + s.at(dp - d) + s.at(dp) + s.at(dp + d);
}

constexpr int32_t RING_CHUNK = 64;  // pixels whose ring distances a kernel may work out at once

// A ring blur's frames: the source f, the deck's swap frame d it writes and
// the eighths copy e of f (null without it).
struct ring_frames {
  uint32_t** frame;
  uint32_t** swap;
  const uint32_t* f;
  uint32_t* d;
  uint32_t* e;
  int64_t pitch;
};

// The frames of a blur of *frame for the deck; false when one is missing.
bool ring_begin(ring_frames* r, uint32_t** frame, int deck) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, deck);
  if (!frame || !*frame || !swap || !*swap) return false;
  r->frame = frame;
  r->swap = swap;
  r->f = *frame;
  r->d = *swap;
  r->pitch = eighths_pitch(gfx_frame_width);
  r->e = eighths_room(deck, r->pitch * gfx_frame_height);
  return true;
}

// Rows first..end-1 of the eighths copy.
void ring_fill(const ring_frames& r, int32_t first, int32_t end) {
  first = std::max(first, 0);
  end = std::min(end, gfx_frame_height);
  if (!r.e || first >= end) return;
  eighths_fill(r.e + first * r.pitch, r.pitch, r.f + int64_t(first) * gfx_frame_width, gfx_frame_width, end - first);
}

// Runs the kernel over rows and columns `edge` .. size - edge - 1 into the
// deck's swap frame (keeping its fourth bytes); only rows first..end-1 of
// them, which read the eighths copy of every row (filled before).
// k.distances(r, f, i, w) gives the ring distances of channels
// 0..Rings-1 of pixel f[i] (Rings 1: one ring for all three colour bytes).
// A kernel may also give prepare(f, i, n, w), working out those of n pixels
// from f[i] at once, and prepared(r, j), the distances of the j-th of them;
// and row(d, f, e, pitch, x, n, y, w, h), writing the first of the n pixels
// from x of row y (edges included) and returning how many it wrote.
// Rings that reach no edge are summed inline from the eighths copy, others
// collapse. Direct: the rings take their samples from f itself, divided as
// they are read, with the same sums (the eighths copy is not read).
// Only columns xs.first..xs.end-1 are written; with xs.row set, a single
// row's pixels go there (its column x at xs.row[x]) instead of into d.
struct ring_span {
  int32_t first = 0, end = INT32_MAX;
  uint32_t* row = nullptr;
};
template <int Rings, class K, bool Direct = false>
void ring_rows(const ring_frames& rf, int32_t edge, int32_t reach, K& k, int32_t first, int32_t end,
               const ring_span& xs = {}) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const uint32_t* f = rf.f;
  const int64_t pitch = Direct ? w : rf.pitch;
  const uint32_t* e = Direct ? rf.f : rf.e;
  using Src = std::conditional_t<Direct, frame_src, eighths_src>;
  const uint32_t mask[3] = {Rings == 1 ? 0x00FFFFFFu : 0xFFu, 0xFF00u, 0xFF0000u};
  // The row being written, indexed by column.
  uint32_t* d = nullptr;
  auto inner = [&](int32_t x, const uint32_t* c, const int32_t* r) {
    uint32_t out = d[x] & 0xFF000000u;
    for (int k = 0; k < Rings; ++k) out |= ring_sum<Src>(c, r[k], r[k] * pitch) & mask[k];
    d[x] = out;
  };
  auto collapsing = [&](auto src, int32_t x, int32_t y, const int32_t* r) {
    uint32_t out = d[x] & 0xFF000000u;
    for (int k = 0; k < Rings; ++k) out |= ring(x, y, r[k], w, h, src.pitch).mean(src, mask[k]);
    d[x] = out;
  };
  // Near the edges each pixel checks its own rings.
  auto edge_at = [&](int32_t x, int32_t y) {
    const int64_t i = int64_t(y) * w + x;
    int32_t r[Rings];
    k.distances(r, f, i, w);
    const int32_t far = *std::max_element(r, r + Rings);
    if (!e)
      collapsing(frame_src{f, w}, x, y, r);
    else if (x < far || x + int64_t(far) >= w || y < far || y + int64_t(far) >= h)
      collapsing(Src{e, pitch}, x, y, r);
    else
      inner(x, e + y * pitch + x, r);
  };
  const int32_t lo = std::max(edge, xs.first), hi = std::min(w - edge, xs.end);
  for (int32_t y = std::max(edge, first); y < std::min(h - edge, end); ++y) {
    int32_t a = std::max(edge, reach), b = w - a;
    if (!e || y < reach || y >= h - reach || a >= b) a = b = edge;
    a = std::clamp(a, lo, std::max(lo, hi));
    b = std::clamp(b, a, std::max(lo, hi));
    int32_t x = lo;
    const int64_t row = int64_t(y) * w;
    const uint32_t* erow = e + y * pitch;
    d = xs.row ? xs.row : rf.d + row;
    if constexpr (requires { k.row(d, f, erow, pitch, x, w, y, w, h, Direct); })
      if (e && x < hi) {
        x += k.row(d, f + row, erow, pitch, x, hi - x, y, w, h, Direct);
        a = std::max(a, x);
        b = std::max(b, x);
      }
    for (; x < a; ++x) edge_at(x, y);
    for (; x < b; x += RING_CHUNK) {
      const int32_t n = std::min(RING_CHUNK, b - x);
      if constexpr (requires { k.prepare(f, row, n, w); }) k.prepare(f, row + x, n, w);
      for (int32_t j = 0; j < n; ++j) {
        int32_t r[Rings];
        if constexpr (requires { k.prepared(r, j); })
          k.prepared(r, j);
        else
          k.distances(r, f, row + x + j, w);
        inner(x + j, erow + x + j, r);
      }
    }
    x = b;
    for (; x < hi; ++x) edge_at(x, y);
  }
}

// The whole blur: the eighths, every row, then the deck's swap frame and
// *frame exchanged.
template <int Rings, class K>
void ring_run(uint32_t** frame, int deck, int32_t edge, int32_t reach, K& k) {
  ring_frames rf;
  if (!ring_begin(&rf, frame, deck)) return;
  ring_fill(rf, 0, gfx_frame_height);
  ring_rows<Rings>(rf, edge, reach, k, 0, gfx_frame_height);
  swap_ptr(frame, rf.swap);
}

inline int32_t byte_of(uint32_t p, int c) { return int32_t((p >> (8 * c)) & 255); }

// size x k / div, negative results taken as 0 (a negative size would send
// rings outside the frame).
inline int32_t ring_distance(int32_t size, int32_t k, int32_t div) {
  return int32_t(std::max<int64_t>(0, int64_t(size) * k / div));
}

// Ring distances by brightness (luma blur) or by channel value (rgb).
template <int N>
struct ring_table {
  int32_t dist[N];
  int32_t reach;
  ring_table(int32_t size, int32_t mode) {
    for (int32_t v = 0; v < N; ++v) dist[v] = ring_distance(size, mode ? v : N - 1 - v, N - 1);
    reach = *std::max_element(dist, dist + N);
  }
};

// The luma blur's kernel over the job's distances by brightness.
struct luma_ring_kernel {
  const luma_blur_rings& t;
  void distances(int32_t* r, const uint32_t* f, int64_t i, int32_t) const {
    const uint32_t p = f[i];
    r[0] = t.dist[byte_of(p, 0) + byte_of(p, 1) + byte_of(p, 2)];
  }
  int32_t row(uint32_t* d, const uint32_t* f, const uint32_t* e, int64_t pitch, int32_t x, int32_t n, int32_t y,
              int32_t w, int32_t h, bool direct) const {
    return t.avx2 ? ring_luma_row_avx2(d, f, e, pitch, t.dist, x, n, y, w, h, direct) : 0;
  }
};

ring_frames frames_of(const luma_blur_job& job) {
  return {job.frame, job.swap, job.src, job.dst, job.eighths, job.pitch};
}

}  // namespace

uint32_t* ring_blur_reserve(int deck, size_t* bytes) {
  const int64_t n = eighths_pitch(gfx_frame_width) * gfx_frame_height;
  uint32_t* e = deck >= 0 && deck < FRAME_ROLE_SLOTS && n > 0 ? eighths_room(deck, n) : nullptr;
  *bytes = e ? size_t(n) * 4 : 0;
  return e;
}

bool luma_blur_begin(luma_blur_job* job, uint32_t** frame, int deck, int32_t mode, int32_t size) {
  const ring_table<768> t(size, mode);
  std::copy(t.dist, t.dist + 768, job->rings.dist);
  job->rings.reach = t.reach;
  // The vector form keeps its offsets in 32 bits.
  const int64_t far = int64_t(t.reach) * (eighths_pitch(gfx_frame_width) + 1);
  job->rings.avx2 =
      pix_kernels.path == PIX_PATH_AVX2 && far + gfx_frame_width + gfx_frame_height < (int64_t(1) << 30);
  ring_frames rf;
  if (!ring_begin(&rf, frame, deck)) return false;
  job->frame = rf.frame;
  job->swap = rf.swap;
  job->src = rf.f;
  job->dst = rf.d;
  job->eighths = rf.e;
  job->pitch = rf.pitch;
  return true;
}

void luma_blur_eighths(const luma_blur_job& job, int32_t first, int32_t end) { ring_fill(frames_of(job), first, end); }

void luma_blur_rows(const luma_blur_job& job, int32_t first, int32_t end) {
  luma_ring_kernel k{job.rings};
  ring_rows<1>(frames_of(job), 0, job.rings.reach, k, first, end);
}

void luma_blur_span_direct(const luma_blur_job& job, int32_t y, int32_t x0, int32_t x1, uint32_t* out) {
  luma_ring_kernel k{job.rings};
  ring_rows<1, luma_ring_kernel, true>(frames_of(job), 0, job.rings.reach, k, y, y + 1, ring_span{x0, x1, out});
}

void luma_blur_end(const luma_blur_job& job) { swap_ptr(job.frame, job.swap); }

void luma_blur_apply(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  luma_blur_job job;
  if (!luma_blur_begin(&job, frame, deck, mode, size)) return;
  luma_blur_eighths(job, 0, gfx_frame_height);
  luma_blur_rows(job, 0, gfx_frame_height);
  luma_blur_end(job);
}

void luma_blur_rgb(uint32_t** frame, int deck, int32_t mode, int32_t size) {
  struct {
    ring_table<256> t;
    void distances(int32_t* r, const uint32_t* f, int64_t i, int32_t) const {
      const uint32_t p = f[i];
      for (int c = 0; c < 3; ++c) r[c] = t.dist[byte_of(p, c)];
    }
  } k{ring_table<256>(size, mode)};
  ring_run<3>(frame, deck, 0, k.t.reach, k);
}

namespace {

// The emboss blur's ring distance per channel: half of size x m / 255 for
// the magnitude m of each of the horizontal and vertical differences (a
// difference of -k counts as k - 1).
struct emboss_rings {
  int32_t half[511];  // index difference + 255
  int32_t size;
  bool sse2;
  uint16_t dist[RING_CHUNK * 4];  // prepared, four lanes a pixel

  explicit emboss_rings(int32_t s) : size(s) {
    for (int32_t g = -255; g <= 255; ++g) half[g + 255] = ring_distance(size, g >= 0 ? g : -g - 1, 255) / 2;
    sse2 = pix_kernels.path != PIX_PATH_SCALAR && size >= 0 && size <= 255;
  }
  int32_t at(const uint32_t* f, int64_t i, int32_t w, int c) const {
    return half[byte_of(f[i - 1], c) - byte_of(f[i + 1], c) + 255] +
           half[byte_of(f[i - w], c) - byte_of(f[i + w], c) + 255];
  }
  void distances(int32_t* r, const uint32_t* f, int64_t i, int32_t w) const {
    for (int c = 0; c < 3; ++c) r[c] = at(f, i, w, c);
  }
  // With a size of at most 255 the whole table is arithmetic on 16-bit
  // lanes: m x size fits, and floor(x / 510) is x x 0x8081 >> 24 for every
  // 16-bit x.
  void prepare(const uint32_t* f, int64_t i, int32_t n, int32_t w) {
    int32_t j = 0;
    if (sse2) {
      const __m128i z = _mm_setzero_si128(), sz = _mm_set1_epi16(int16_t(size));
      const __m128i magic = _mm_set1_epi16(int16_t(0x8081));
      auto halfd = [&](__m128i a, __m128i b) {
        const __m128i g = _mm_sub_epi16(a, b), m = _mm_xor_si128(g, _mm_srai_epi16(g, 15));
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(m, sz), magic), 8);
      };
      for (; j + 4 <= n; j += 4) {
        const uint32_t* p = f + i + j;
        const __m128i lf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
        const __m128i rt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - w));
        const __m128i dn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + w));
        const __m128i lo = _mm_add_epi16(halfd(_mm_unpacklo_epi8(lf, z), _mm_unpacklo_epi8(rt, z)),
                                         halfd(_mm_unpacklo_epi8(up, z), _mm_unpacklo_epi8(dn, z)));
        const __m128i hi = _mm_add_epi16(halfd(_mm_unpackhi_epi8(lf, z), _mm_unpackhi_epi8(rt, z)),
                                         halfd(_mm_unpackhi_epi8(up, z), _mm_unpackhi_epi8(dn, z)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dist + 4 * j), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dist + 4 * j + 8), hi);
      }
    }
    for (; j < n; ++j)
      for (int c = 0; c < 3; ++c) dist[4 * j + c] = uint16_t(at(f, i + j, w, c));
  }
  void prepared(int32_t* r, int32_t j) const {
    for (int c = 0; c < 3; ++c) r[c] = dist[4 * j + c];
  }
};

}  // namespace

void emboss_blur_kernel(uint32_t** frame, int deck, int32_t size) {
  emboss_rings k(size);
  ring_run<3>(frame, deck, 1, 2 * *std::max_element(k.half, k.half + 511), k);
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
// add (elements of one row into S), merge and act (decide and fill), and
// may give pair, the whole work of a 2 x 1 block.
template <class L>
typename L::S pixelate_node(const L& l, typename L::T* blk, int32_t bw, int32_t bh);

// A block at most two pixels wide: no quarters.
template <class L>
[[gnu::always_inline]] inline typename L::S pixelate_leaf(const L& l, typename L::T* blk, int32_t bw, int32_t bh) {
  if constexpr (requires { l.pair(blk); })
    if (bw == 2 && bh == 1) return l.pair(blk);
  typename L::S s = l.empty();
  for (int32_t y = 0; y < bh; ++y) l.add(s, blk + y * l.pitch, bw);
  if (bw * bh > 1) l.act(blk, bw, bh, s);  // a single pixel is its own mean
  return s;
}

template <class L>
typename L::S pixelate_node(const L& l, typename L::T* blk, int32_t bw, int32_t bh) {
  if (bw < 1 || bh < 1) return l.empty();
  if (bw <= 2) return pixelate_leaf(l, blk, bw, bh);
  typename L::S s = l.empty();
  const int64_t pitch = l.pitch;
  const int32_t qw = bw / 2, qh = bh / 2;
  typename L::T* const q[4] = {blk, blk + qw * l.step, blk + qh * pitch, blk + qh * pitch + qw * l.step};
  if (qh == 1 && qw == 1) {  // single-pixel quarters change nothing: one scan
    for (int32_t y = 0; y < bh; ++y) l.add(s, blk + y * pitch, bw);
    l.act(blk, bw, bh, s);
    return s;
  }
  if (qh >= 1 && qw <= 2)
    for (typename L::T* b : q) l.merge(s, pixelate_leaf(l, b, qw, qh));
  else if (qh >= 1)
    for (typename L::T* b : q) l.merge(s, pixelate_node(l, b, qw, qh));
  if (bw > 2 * qw)
    for (int32_t y = 0; y < 2 * qh; ++y) l.add(s, blk + y * pitch + 2 * qw * l.step, bw - 2 * qw);
  for (int32_t y = 2 * qh; y < bh; ++y) l.add(s, blk + y * pitch, bw);
  l.act(blk, bw, bh, s);
  return s;
}

// Whether a channel of range `range` fills its bw-wide block with the mean.
inline bool pixelate_fills(int32_t range, int32_t bw, int32_t size) {
  return !(range > size && bw > 2) && !(bw == 2 && range > 64);
}

// floor(sum / area) for sum <= 255 x area. Small areas (the many smallest
// blocks) multiply by ceil(2^32 / area), exact while 2^32 >= 256 x area^2;
// others divide in doubles: the correctly rounded quotient moves by under
// 2^-45, and a quotient that is not whole lies at least 1 / area below the
// next whole number. Either way it beats a 64-bit division.
struct pixelate_magic_table {
  uint64_t m[65];
  constexpr pixelate_magic_table() : m() {
    for (uint64_t a = 1; a <= 64; ++a) m[a] = ((uint64_t(1) << 32) + a - 1) / a;
  }
};
constexpr pixelate_magic_table PIXELATE_MAGIC;

inline int64_t pixelate_mean(uint64_t sum, int64_t area) {
  if (area <= 64) return int64_t((sum * PIXELATE_MAGIC.m[area]) >> 32);
  return int64_t(double(sum) / double(area));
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
    const uint8_t mean = uint8_t(pixelate_mean(uint64_t(s.sum), int64_t(bw) * bh));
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
      f.mean |= uint32_t(pixelate_mean(sum[c], int64_t(bw) * bh)) << (8 * c);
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
  // A block of two pixels side by side (the smallest blocks of most frame
  // sizes), all in registers: the mean of two is their floor average.
  S pair(uint32_t* blk) const {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blk)), z = _mm_setzero_si128();
    const __m128i u = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 0, 1));  // the two pixels exchanged
    const __m128i lo = _mm_min_epu8(v, u), hi = _mm_max_epu8(v, u);
    const __m128i fill = _mm_and_si128(_mm_cmpeq_epi8(_mm_subs_epu8(_mm_subs_epu8(hi, lo), _mm_set1_epi8(64)), z),
                                       _mm_set1_epi32(0x00FFFFFF));
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(v, u), _mm_and_si128(_mm_xor_si128(v, u), _mm_set1_epi8(1)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(blk), _mm_xor_si128(v, _mm_and_si128(_mm_xor_si128(v, mean), fill)));
    const __m128i w = _mm_unpacklo_epi8(v, z);
    return {lo, hi, _mm_unpacklo_epi16(_mm_add_epi16(w, _mm_srli_si128(w, 8)), z)};
  }
  // The fill test on all bytes at once (random frames make it a coin toss
  // per channel, too costly as branches): bytes of range r fill when
  // r <= 64 in a two-pixel-wide block, always in a one-pixel-wide one and
  // when r <= size in a wider one.
  void act(uint32_t* blk, int32_t bw, int32_t bh, const S& s) const {
    const __m128i range = _mm_subs_epu8(s.hi, s.lo), z = _mm_setzero_si128();
    __m128i fill;
    if (bw == 2)
      fill = _mm_cmpeq_epi8(_mm_subs_epu8(range, _mm_set1_epi8(64)), z);
    else if (bw == 1 || size >= 255)
      fill = _mm_set1_epi8(-1);
    else if (size < 0)
      fill = z;
    else
      fill = _mm_cmpeq_epi8(_mm_subs_epu8(range, _mm_set1_epi8(char(size))), z);
    pixelate_fill f{uint32_t(_mm_cvtsi128_si32(fill)) & 0x00FFFFFFu, 0};
    alignas(16) uint32_t sum[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sum), s.sum);
    const int64_t area = int64_t(bw) * bh;
    for (int c = 0; c < 3; ++c) f.mean |= uint32_t(pixelate_mean(sum[c], area)) << (8 * c);
    f.mean &= f.mask;
    if (!f.mask && bw > 2) return;  // wider blocks mostly split or mostly fill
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
