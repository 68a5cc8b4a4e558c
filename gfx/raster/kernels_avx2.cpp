// The 32-byte forms of the byte-wise kernel ops. Only this file is built for
// AVX2; the kernels call it only when the processor has AVX2.
#include <immintrin.h>

#include <cstring>

#include "gfx/raster/kernels_ops.h"

namespace pixk {

namespace {

template <class Op>
int64_t run_many(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t bytes, const byte_args& x) {
  const Op op{x};
  int64_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), op.many(va, vb));
  }
  return i;
}

}  // namespace

#define PIXK_DEFINE_RUNNER(name)                                                                   \
  int64_t avx2_##name(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t bytes, const byte_args& x) { \
    return run_many<op_##name>(d, a, b, bytes, x);                                                 \
  }
PIXK_AVX2_RUNNERS(PIXK_DEFINE_RUNNER)
#undef PIXK_DEFINE_RUNNER

namespace {

// a faded towards b with one factor a 16-bit word for both its bytes, the
// fade_bytes arithmetic without unpacking: the low bytes of the words in
// place, the high ones shifted down, each product's second byte kept.
__m256i fade_by_words(__m256i a, __m256i b, __m256i f) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  const __m256i pl = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_and_si256(b, low), _mm256_and_si256(a, low)), f);
  const __m256i ph = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(b, 8), _mm256_srli_epi16(a, 8)), f);
  return _mm256_add_epi8(a, _mm256_or_si256(_mm256_srli_epi16(pl, 8), _mm256_andnot_si256(low, ph)));
}

// The table in sixteen 16-byte pieces for lut_bytes, each in both halves.
struct lut_pieces {
  __m256i p[16];
};
void lut_split(const uint8_t* lut, lut_pieces* t) {
  for (int c = 0; c < 16; c++)
    t->p[c] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lut + 16 * c)));
}

// lut[m] for 32 mask bytes m: entry m & 15 of every piece, then a tree of
// byte blends picks the piece by bits 4, 5, 6 and 7 of m (each shifted to
// the top of its byte, which is all a blend reads).
__m256i lut_bytes(const lut_pieces& t, __m256i m) {
  const __m256i j = _mm256_and_si256(m, _mm256_set1_epi8(15));
  __m256i r[16];
  for (int c = 0; c < 16; c++) r[c] = _mm256_shuffle_epi8(t.p[c], j);
  const __m256i bit[4] = {_mm256_slli_epi16(m, 3), _mm256_slli_epi16(m, 2), _mm256_add_epi8(m, m), m};
  for (int level = 0, width = 8; level < 4; level++, width /= 2)
    for (int c = 0; c < width; c++) r[c] = _mm256_blendv_epi8(r[2 * c], r[2 * c + 1], bit[level]);
  return r[0];
}

// The generic table: a lookup through the sixteen pieces.
struct lut_lookup {
  lut_pieces pieces;
  explicit lut_lookup(const uint8_t* lut) { lut_split(lut, &pieces); }
  __m256i operator()(__m256i m) const { return lut_bytes(pieces, m); }
};

// A table that is a ramp (mask_ramp): a subtraction, the fold and one
// saturating step. Fold and the sign of the shift are fixed per walk.
template <bool Fold, bool Up>
struct ramp_lookup {
  __m256i r, shift;
  explicit ramp_lookup(const mask_ramp& t)
      : r(_mm256_set1_epi8(char(t.r))), shift(_mm256_set1_epi8(char(Up ? t.shift : -t.shift))) {}
  __m256i operator()(__m256i m) const {
    __m256i v = _mm256_sub_epi8(m, r);
    if (Fold) {
      v = _mm256_min_epu8(v, _mm256_xor_si256(v, _mm256_set1_epi8(-1)));
      v = _mm256_add_epi8(v, v);
    }
    return Up ? _mm256_adds_epu8(v, shift) : _mm256_subs_epu8(v, shift);
  }
};

// The eight pixels at d faded to s by the factor words f.
void fade_words8(uint8_t* d, const uint8_t* s, __m256i f) {
  __m256i* out = reinterpret_cast<__m256i*>(d);
  _mm256_storeu_si256(out, fade_by_words(_mm256_loadu_si256(out), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), f));
}

// The same by eight factor bytes (the low eight of `factors`).
void fade8(uint8_t* d, const uint8_t* s, __m128i factors) {
  constexpr char Z = char(0x80);
  const __m256i spread = _mm256_setr_epi8(0, Z, 0, Z, 1, Z, 1, Z, 2, Z, 2, Z, 3, Z, 3, Z,  //
                                          4, Z, 4, Z, 5, Z, 5, Z, 6, Z, 6, Z, 7, Z, 7, Z);
  fade_words8(d, s, _mm256_shuffle_epi8(_mm256_broadcastq_epi64(factors), spread));
}

// The masked fade, 32 pixels a step. The mask's 4-byte groups are first
// put in the order 0, 2, 4, 6 | 1, 3, 5, 7, so that widening the factors
// in each 128-bit half gives eight pixels' words at a time in pixel order.
template <class Lookup>
int64_t mask_steps(uint8_t* d, const uint8_t* src, const uint8_t* mask, const uint8_t* lut, int64_t n,
                   const Lookup& lookup) {
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7), zero = _mm256_setzero_si256();
  int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
    const __m256i f = lookup(_mm256_permutevar8x32_epi32(m, order));
    const __m256i lo = _mm256_unpacklo_epi8(f, zero), hi = _mm256_unpackhi_epi8(f, zero);
    fade_words8(d + i * 4, src + i * 4, _mm256_unpacklo_epi16(lo, lo));
    fade_words8(d + i * 4 + 32, src + i * 4 + 32, _mm256_unpackhi_epi16(lo, lo));
    fade_words8(d + i * 4 + 64, src + i * 4 + 64, _mm256_unpacklo_epi16(hi, hi));
    fade_words8(d + i * 4 + 96, src + i * 4 + 96, _mm256_unpackhi_epi16(hi, hi));
  }
  for (; i + 8 <= n; i += 8) {
    uint64_t m;
    std::memcpy(&m, mask + i, 8);
    uint64_t f = 0;
    for (int k = 0; k < 8; k++) f |= uint64_t(lut[(m >> (8 * k)) & 255]) << (8 * k);
    fade8(d + i * 4, src + i * 4, _mm_cvtsi64_si128(int64_t(f)));
  }
  return i;
}

}  // namespace

int64_t avx2_mask(uint8_t* d, const uint8_t* src, const uint8_t* mask, const uint8_t* lut, int64_t n) {
  return mask_steps(d, src, mask, lut, n, lut_lookup(lut));
}

int64_t avx2_mask_ramp(uint8_t* d, const uint8_t* src, const uint8_t* mask, const uint8_t* lut,
                       const mask_ramp& t, int64_t n) {
  const bool up = t.shift >= 0;
  if (t.fold)
    return up ? mask_steps(d, src, mask, lut, n, ramp_lookup<true, true>(t))
              : mask_steps(d, src, mask, lut, n, ramp_lookup<true, false>(t));
  return up ? mask_steps(d, src, mask, lut, n, ramp_lookup<false, true>(t))
            : mask_steps(d, src, mask, lut, n, ramp_lookup<false, false>(t));
}

int64_t avx2_lumakey(uint8_t* d, const uint32_t* src, const uint32_t* key, int64_t n) {
  const __m256i byte = _mm256_set1_epi32(255);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_and_si256(s, byte), _mm256_and_si256(_mm256_srli_epi32(s, 8), byte)),
        _mm256_and_si256(_mm256_srli_epi32(s, 16), byte));
    const __m256i e = _mm256_i32gather_epi32(reinterpret_cast<const int*>(key), sum, 4);
    __m256i* out = reinterpret_cast<__m256i*>(d + i * 4);
    // Within each 128-bit lane: pixels 0, 1 take the low words, 2, 3 the high.
    _mm256_storeu_si256(out, fade_bytes(_mm256_loadu_si256(out), s, _mm256_unpacklo_epi32(e, e),
                                        _mm256_unpackhi_epi32(e, e)));
  }
  return i;
}

namespace {

// The ramp's fade; Up: c is positive, so q + c needs no floor at 0.
template <bool Up>
int64_t lumakey_ramp_steps(uint8_t* d, const uint32_t* src, const lumakey_ramp& r, int64_t n) {
  // B + G + R in 32-bit lanes, each times 21,846 (byte pairs with weights
  // 1, 1 and 1, 0, then word pairs): its high word is the sum / 3.
  const __m256i sum_weights = _mm256_set1_epi32(0x00010101), third = _mm256_set1_epi16(21846);
  // q + c held to 0 .. w in the low words (the high words stay 0).
  const __m256i cv = _mm256_set1_epi32(Up ? r.c : -r.c), wv = _mm256_set1_epi32(r.w);
  const __m256i mv = _mm256_set1_epi32(int32_t(ramp_multiplier(r.w)));
  // Each pixel's factor into both words of its lane.
  constexpr char Z = char(0x80);
  const __m256i spread = _mm256_setr_epi8(0, Z, 0, Z, 4, Z, 4, Z, 8, Z, 8, Z, 12, Z, 12, Z,  //
                                          0, Z, 0, Z, 4, Z, 4, Z, 8, Z, 8, Z, 12, Z, 12, Z);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i q = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(s, sum_weights), third), 16);
    const __m256i x = _mm256_min_epu16(Up ? _mm256_adds_epu16(q, cv) : _mm256_subs_epu16(q, cv), wv);
    const __m256i f = _mm256_srli_epi32(_mm256_mullo_epi32(x, mv), 20);
    fade_words8(d + i * 4, reinterpret_cast<const uint8_t*>(src + i), _mm256_shuffle_epi8(f, spread));
  }
  return i;
}

}  // namespace

int64_t avx2_lumakey_ramp(uint8_t* d, const uint32_t* src, const lumakey_ramp& r, int64_t n) {
  return r.c > 0 ? lumakey_ramp_steps<true>(d, src, r, n) : lumakey_ramp_steps<false>(d, src, r, n);
}

namespace {

__m256i load8(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void store8(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// The SSE2 luma4 in both 128-bit halves: eight pixels in, eight 32-bit
// lumas out, in order (every step stays within its half).
__m256i luma_of8(__m256i p) {
  const __m256i z = _mm256_setzero_si256();
  const __m256i w = _mm256_setr_epi16(28, 151, 76, 0, 28, 151, 76, 0, 28, 151, 76, 0, 28, 151, 76, 0);
  const __m256i lo = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(p, z), w), 8);
  const __m256i hi = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi8(p, z), w), 8);
  return _mm256_madd_epi16(_mm256_packs_epi32(lo, hi), _mm256_set1_epi16(1));
}

}  // namespace

int64_t avx2_luma_to_alpha(uint32_t* buf, int64_t n) {
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = load8(buf + i);
    store8(buf + i, _mm256_or_si256(_mm256_and_si256(p, rgb), _mm256_slli_epi32(luma_of8(p), 24)));
  }
  return i;
}

int64_t avx2_grey(uint32_t* buf, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i l = luma_of8(load8(buf + i));
    const __m256i l2 = _mm256_or_si256(l, _mm256_slli_epi32(l, 8));
    store8(buf + i, _mm256_or_si256(l2, _mm256_slli_epi32(l2, 16)));
  }
  return i;
}

int64_t avx2_luma8(uint8_t* dst, const uint32_t* src, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i l = luma_of8(load8(src + i));
    const __m256i w = _mm256_packs_epi32(l, l);
    const __m256i b = _mm256_packus_epi16(w, w);  // each half's four bytes first
    const uint32_t lo = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(b)));
    const uint32_t hi = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(b, 1)));
    const uint64_t both = uint64_t(lo) | uint64_t(hi) << 32;
    std::memcpy(dst + i, &both, 8);
  }
  return i;
}

void avx2_glyph_cell_backdrop(const uint8_t* glyph, uint8_t* cell, int64_t pitch, const uint8_t* back,
                              int64_t back_pitch, uint32_t ink, uint32_t tint) {
  const __m256i bit = _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01);
  const __m256i quarter = _mm256_set1_epi32(0x003F3F3F), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
  const __m256i iv = _mm256_set1_epi32(int32_t(ink)), tv = _mm256_set1_epi32(int32_t(tint));
  for (int row = 0; row < 8; row++) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(back + row * back_pitch));
    const __m256i under = _mm256_add_epi32(
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(p, 2), quarter), _mm256_and_si256(p, alpha)), tv);
    const __m256i set = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(glyph[row]), bit), bit);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cell + row * pitch), _mm256_blendv_epi8(under, iv, set));
  }
}

int64_t avx2_saturation(uint32_t* buf, int32_t s, int64_t n) {
  const __m256i sv = _mm256_set1_epi16(int16_t(s)), z = _mm256_setzero_si256();
  auto words = [sv](__m256i c, __m256i l) {
    return _mm256_add_epi16(l, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(c, l), sv), 6));
  };
  // Each pixel's luma (the low byte of its lane) into all four of its
  // words, for the first and the second two pixels of each half.
  const __m256i first = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1,
                                         0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
  const __m256i second = _mm256_add_epi8(first, _mm256_set1_epi16(8));
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = load8(buf + i);
    const __m256i l = luma_of8(p);
    const __m256i llo = _mm256_shuffle_epi8(l, first), lhi = _mm256_shuffle_epi8(l, second);
    store8(buf + i, _mm256_packus_epi16(words(_mm256_unpacklo_epi8(p, z), llo), words(_mm256_unpackhi_epi8(p, z), lhi)));
  }
  return i;
}

int64_t avx2_threshold(uint32_t* buf, int32_t limit, uint32_t colour_lo, uint32_t colour_hi, int64_t n) {
  const __m256i byte = _mm256_set1_epi32(255), lv = _mm256_set1_epi32(limit);
  const __m256i lo = _mm256_set1_epi32(int32_t(colour_lo)), hi = _mm256_set1_epi32(int32_t(colour_hi));
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = load8(buf + i);
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_and_si256(p, byte), _mm256_and_si256(_mm256_srli_epi32(p, 8), byte)),
        _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
    store8(buf + i, _mm256_blendv_epi8(lo, hi, _mm256_cmpgt_epi32(sum, lv)));
  }
  return i;
}

int64_t avx2_displace_row(uint32_t* out, const uint32_t* src, const uint32_t* map, int32_t y, int32_t w,
                          int32_t h, int32_t s) {
  const __m256i byte = _mm256_set1_epi32(255), sv = _mm256_set1_epi32(s);
  const __m256i xmax = _mm256_set1_epi32(w - 1), ymax = _mm256_set1_epi32(h - 1);
  const __m256i wv = _mm256_set1_epi32(w), yv = _mm256_set1_epi32(y);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const uint32_t* row = src + int64_t(y) * w;
  int64_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + x));
    const __m256i b = _mm256_and_si256(m, byte), g = _mm256_and_si256(_mm256_srli_epi32(m, 8), byte);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(m, 16), byte);
    // The products keep their low 16 bits: the high words multiply zeros.
    const __m256i dx = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(b, g), sv), 9);
    const __m256i dy = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(g, r), sv), 9);
    // A step that moves no pixel is a plain copy of the source row.
    const __m256i moved = _mm256_or_si256(dx, dy);
    if (_mm256_testz_si256(moved, moved)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)));
      continue;
    }
    const __m256i xs = _mm256_min_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(x)), steps), dx), xmax);
    const __m256i ys = _mm256_min_epi32(_mm256_add_epi32(yv, dy), ymax);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(ys, wv), xs);
    // Eight plain loads: the processor's gather is slower than they are.
    alignas(32) int32_t at8[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at8), at);
    displace_prefetch(src, at8[4], w);
    uint32_t* o = out + x;
    for (int k = 0; k < 8; k++) o[k] = src[at8[k]];
  }
  return x;
}

}  // namespace pixk
