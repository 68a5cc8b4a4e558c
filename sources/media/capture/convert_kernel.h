#pragma once
// The vector YUV conversion, written once over a vector type: v128 (SSE2,
// eight pixels a step) in convert.cpp and v256 (AVX2, sixteen) in
// convert_avx2.cpp, built with -mavx2.
//
// Each table entry is a product c x (byte - offset) and a channel is
// (luma + chroma terms) >> 16, clamped. With every factor split as
// c = 65536 x hi + lo (lo within -32768..32767) the sum's shift is
// sum(hi x a) + (sum(lo x a) >> 16) exactly, and both sums are pmaddwd
// products of 16-bit words: the channels come out bit for bit as the tables
// give them, the clamp is packus.
//   luma 76309 = 65536 + 10773         blue_cb 132201 = 2 x 65536 + 1129
//   red_cr 104597 = 2 x 65536 - 26475   -green_cb -25675 = -25675
//   -green_cr -53279 = -65536 + 12257
// Every operation stays within 128-bit lanes; only the final store puts
// the 256-bit lanes' pixels in order.
#include <cstdint>
#include <cstring>

template <class V>
struct yuv_kernel {
  using T = typename V::T;
  struct words {
    T yu;  // y0 u y1 u ... (offsets taken off), four pixels a lane
    T yv;
  };

  // Blue, green and red as 32-bit lanes.
  static void channels(const words& w, T* b, T* g, T* r) {
    *b = V::add32(V::madd(w.yu, V::pairs(1, 2)), V::srai16(V::madd(w.yu, V::pairs(10773, 1129))));
    *r = V::add32(V::madd(w.yv, V::pairs(1, 2)), V::srai16(V::madd(w.yv, V::pairs(10773, -26475))));
    const T lo = V::add32(V::madd(w.yu, V::pairs(10773, -25675)), V::madd(w.yv, V::pairs(0, 12257)));
    *g = V::add32(V::madd(w.yv, V::pairs(1, -1)), V::srai16(lo));
  }

  // The pixels of a and c (each four a lane), clamped, into d with byte 3 kept.
  static void store(uint8_t* d, const words& a, const words& c) {
    T b0, g0, r0, b1, g1, r1;
    channels(a, &b0, &g0, &r0);
    channels(c, &b1, &g1, &r1);
    const T zero = V::zero();
    const T bg = V::packus16(V::packs32(b0, b1), V::packs32(g0, g1));
    const T rr = V::packus16(V::packs32(r0, r1), zero);
    const T bgw = V::unpacklo8(bg, V::srli8bytes(bg));
    const T rw = V::unpacklo8(rr, zero);
    V::store_keep(d, V::unpacklo16(bgw, rw), V::unpackhi16(bgw, rw));
  }

  // One step of packed pixels: the words of its two halves.
  template <bool UYVY>
  static void packed_words(const uint8_t* s, words* a, words* c) {
    const T zero = V::zero();
    const T bytes = V::load(s);
    const T off = UYVY ? V::pairs(128, 16) : V::pairs(16, 128);
    const T lo = V::sub16(V::unpacklo8(bytes, zero), off);
    const T hi = V::sub16(V::unpackhi8(bytes, zero), off);
    // Y0 U Y1 V gives Y0 U Y1 U and Y0 V Y1 V; U Y0 V Y1 gives them too.
    constexpr int YU = UYVY ? (0 << 6 | 3 << 4 | 0 << 2 | 1) : (1 << 6 | 2 << 4 | 1 << 2 | 0);
    constexpr int YV = UYVY ? (2 << 6 | 3 << 4 | 2 << 2 | 1) : (3 << 6 | 2 << 4 | 3 << 2 | 0);
    a->yu = V::template shuffle16<YU>(lo);
    a->yv = V::template shuffle16<YV>(lo);
    c->yu = V::template shuffle16<YU>(hi);
    c->yv = V::template shuffle16<YV>(hi);
  }

  // Returns the pairs of the row done: all but the last PX / 2 - 1 at most.
  template <bool UYVY>
  static int32_t packed_row(const uint8_t* s, uint8_t* d, int32_t pairs) {
    int32_t i = 0;
    for (; i + V::PX / 2 <= pairs; i += V::PX / 2, s += 2 * V::PX, d += 4 * V::PX) {
      words a, c;
      packed_words<UYVY>(s, &a, &c);
      store(d, a, c);
    }
    return i;
  }

  // Both luma rows of a block row; returns the chroma samples done.
  static int32_t planar_rows(const uint8_t* up, const uint8_t* down, const uint8_t* us, const uint8_t* vs,
                             uint8_t* du, uint8_t* dd, int32_t half) {
    int32_t i = 0;
    for (; i + V::PX / 2 <= half; i += V::PX / 2) {
      words a, c;
      const T uw = V::sub16(V::widen_doubled(us + i), V::set16(128));
      const T vw = V::sub16(V::widen_doubled(vs + i), V::set16(128));
      for (int row = 0; row < 2; ++row) {
        const T yw = V::sub16(V::widen(row ? down + 2 * i : up + 2 * i), V::set16(16));
        a.yu = V::unpacklo16(yw, uw);
        a.yv = V::unpacklo16(yw, vw);
        c.yu = V::unpackhi16(yw, uw);
        c.yv = V::unpackhi16(yw, vw);
        store((row ? dd : du) + 8 * i, a, c);
      }
    }
    return i;
  }
};
