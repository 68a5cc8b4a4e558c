#pragma once
// The byte-wise kernel operations: each op holds its scalar twin `one` and
// its vector form `many` side by side. `many` is written once for 16-byte
// (SSE2) and 32-byte (AVX2) registers: every step works within 128-bit
// lanes, so both widths give the same bytes. The AVX2 forms are compiled in
// kernels_avx2.cpp only, which alone is built for AVX2; everything here has
// internal linkage so no AVX2 code can stand in for the SSE2 code.
#include <immintrin.h>

#include <cstdint>

namespace pixk {

// Arguments of a byte op: a factor or weight, and two colours.
struct byte_args {
  int32_t k;
  uint32_t lo, hi;
};

// The AVX2 runners: each does whole 32-byte steps of its op and returns the
// bytes it did.
using avx2_runner = int64_t (*)(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t bytes,
                                const byte_args& x);
#define PIXK_AVX2_RUNNERS(X) \
  X(fade) X(fade_twice) X(mix_add) X(add_fold) X(sub_fold_d) X(sub_fold_s) X(multiply_d) X(multiply_s) \
  X(adds) X(subs) X(mul8) X(scale) X(add_const) X(invert) X(gain) X(threshold_rgb) X(half_sum)
#define PIXK_DECLARE_RUNNER(name) \
  int64_t avx2_##name(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t bytes, const byte_args& x);
PIXK_AVX2_RUNNERS(PIXK_DECLARE_RUNNER)
#undef PIXK_DECLARE_RUNNER
// The masked fade over whole steps of eight pixels; returns the pixels done.
int64_t avx2_mask(uint8_t* d, const uint8_t* src, const uint8_t* mask, const uint8_t* lut, int64_t n);
// A masked fade's table that is a ramp of the mask byte m, as the map
// wipes build theirs: v = (m - r) mod 256, folded to 2 x min(v, 255 - v)
// where `fold`, plus `shift` held to 0 .. 255 (shift within +-255).
struct mask_ramp {
  int32_t r, shift;
  bool fold;
};
// Finds the ramp that gives every entry of lut; false when none does.
bool mask_ramp_find(const uint8_t* lut, mask_ramp* out);
// The masked fade by a ramp over whole steps of eight pixels (lut gives
// the same factors); returns the pixels done.
int64_t avx2_mask_ramp(uint8_t* d, const uint8_t* src, const uint8_t* mask, const uint8_t* lut,
                       const mask_ramp& t, int64_t n);
// The luma-keyed fade over whole steps of eight pixels; returns the pixels done.
int64_t avx2_lumakey(uint8_t* d, const uint32_t* src, const uint32_t* key, int64_t n);
// A key window (the 766 words a keyed fade reads) that is a clamped ramp
// over q = floor(s / 3) of the colour sum s: the factor, in both halves of
// the word, is floor(x x 255 / w) with x = q + c held to 0 .. w (w 1 .. 766).
// Every slot luma_table_build makes has this shape, so the factor can be
// worked out instead of fetched.
struct lumakey_ramp {
  int32_t c, w;
};
// Finds the ramp that gives every word of the window at key for the level;
// false when none does (the fade then reads the window).
bool lumakey_ramp_find(const uint32_t* key, int32_t level, lumakey_ramp* out);
// The keyed fade by a ramp over whole steps of eight pixels; returns the pixels done.
int64_t avx2_lumakey_ramp(uint8_t* d, const uint32_t* src, const lumakey_ramp& r, int64_t n);
// The per-pixel conversions over whole steps of eight pixels, each the same
// bytes as its SSE2 step; each returns the pixels done.
int64_t avx2_luma_to_alpha(uint32_t* buf, int64_t n);
int64_t avx2_grey(uint32_t* buf, int64_t n);
int64_t avx2_luma8(uint8_t* dst, const uint32_t* src, int64_t n);
int64_t avx2_saturation(uint32_t* buf, int32_t s, int64_t n);
int64_t avx2_threshold(uint32_t* buf, int32_t limit, uint32_t colour_lo, uint32_t colour_hi, int64_t n);
// One 8 x 8 glyph cell over the output frame's block (see
// pix_glyph_cell_backdrop), a row of eight pixels a step.
void avx2_glyph_cell_backdrop(const uint8_t* glyph, uint8_t* cell, int64_t pitch, const uint8_t* back,
                              int64_t back_pitch, uint32_t ink, uint32_t tint);
// One row of the displacement over whole steps of eight pixels; returns the
// pixels done. Needs w, h <= 32,767.
int64_t avx2_displace_row(uint32_t* out, const uint32_t* src, const uint32_t* map, int32_t y, int32_t w,
                          int32_t h, int32_t s);

namespace {

// ---- 16-byte and 32-byte register words ------------------------------------
// One list of word steps for both widths: MM is the intrinsic prefix (_mm or
// _mm256), SI the whole-register suffix (si128 or si256).
template <class V> V splat8(int v);
template <class V> V splat16(int v);
template <class V> V splat32(uint32_t v);
#define PIXK_WORD_STEPS(V, MM, SI)                                                                  \
  template <> inline V splat8<V>(int v) { return MM##_set1_epi8(char(v)); }                         \
  template <> inline V splat16<V>(int v) { return MM##_set1_epi16(int16_t(v)); }                    \
  template <> inline V splat32<V>(uint32_t v) { return MM##_set1_epi32(int32_t(v)); }               \
  inline V lo16(V v) { return MM##_unpacklo_epi8(v, MM##_setzero_##SI()); }                          \
  inline V hi16(V v) { return MM##_unpackhi_epi8(v, MM##_setzero_##SI()); }                          \
  inline V pack16(V lo, V hi) { return MM##_packus_epi16(lo, hi); }                                 \
  inline V add8(V a, V b) { return MM##_add_epi8(a, b); }                                           \
  inline V adds8(V a, V b) { return MM##_adds_epu8(a, b); }                                         \
  inline V subs8(V a, V b) { return MM##_subs_epu8(a, b); }                                         \
  inline V cmpeq8(V a, V b) { return MM##_cmpeq_epi8(a, b); }                                       \
  inline V add16(V a, V b) { return MM##_add_epi16(a, b); }                                         \
  inline V sub16(V a, V b) { return MM##_sub_epi16(a, b); }                                         \
  inline V mul16(V a, V b) { return MM##_mullo_epi16(a, b); }                                       \
  inline V min16(V a, V b) { return MM##_min_epi16(a, b); }                                         \
  inline V max16(V a, V b) { return MM##_max_epi16(a, b); }                                         \
  template <int N> V srl16(V a) { return MM##_srli_epi16(a, N); }                                   \
  inline V and_(V a, V b) { return MM##_and_##SI(a, b); }                                           \
  inline V xor_(V a, V b) { return MM##_xor_##SI(a, b); }                                           \
  inline V blend_(V mask, V yes, V no) { return MM##_or_##SI(MM##_and_##SI(mask, yes), MM##_andnot_##SI(mask, no)); }

PIXK_WORD_STEPS(__m128i, _mm, si128)
#ifdef __AVX2__
PIXK_WORD_STEPS(__m256i, _mm256, si256)
#endif
#undef PIXK_WORD_STEPS

// ---- the displacement's fetches ---------------------------------------------
// A displacement step's fetches in the rows below land about a row lower
// each, where the processor's prefetcher cannot guess them: the line eight
// rows under pixel `at` of src is asked for ahead of time. The address is
// formed from integers, so no pointer past the frame is made; a prefetch
// never faults.
constexpr int64_t DISPLACE_AHEAD_ROWS = 8;
inline void displace_prefetch(const uint32_t* src, int32_t at, int32_t w) {
  const uintptr_t ahead =
      reinterpret_cast<uintptr_t>(src) + (uintptr_t(uint32_t(at)) + uintptr_t(DISPLACE_AHEAD_ROWS * w)) * 4;
  __builtin_prefetch(reinterpret_cast<const void*>(ahead));
}

// ---- shared arithmetic ----------------------------------------------------
// The fade of every blend: a + floor((b - a) x f / 256), worked in 16-bit
// words (the product keeps its low 16 bits and is shifted as unsigned, the
// add wraps in the byte), so for f 0..256 it is exact and the paths agree on
// any f.
inline uint8_t fade_byte(int a, int b, int f) { return uint8_t(a + (((b - a) * int16_t(f)) >> 8)); }
template <class V> V fade_words(V a, V b, V f) { return srl16<8>(mul16(sub16(b, a), f)); }
// flo holds the factors of each lane's low eight bytes, fhi of its high eight.
template <class V> V fade_bytes(V a, V b, V flo, V fhi) {
  return add8(a, pack16(fade_words(lo16(a), lo16(b), flo), fade_words(hi16(a), hi16(b), fhi)));
}
// floor(b x g / 128) with the product kept to 16 bits, as the mix kernels do.
inline int mul7(int b, int g) { return ((b * int16_t(g)) & 0xFFFF) >> 7; }
template <class V> V mul7_words(V b, V g) { return srl16<7>(mul16(b, g)); }
// floor(a x b / 256) with the product kept to 16 bits.
inline int mul8(int a, int b) { return ((a * int16_t(b)) & 0xFFFF) >> 8; }
template <class V> V mul8_bytes(V a, V b) {
  return pack16(srl16<8>(mul16(lo16(a), lo16(b))), srl16<8>(mul16(hi16(a), hi16(b))));
}
// Each byte of a times the matching word of w (the same words in both halves).
template <class V> V mul8_words(V a, V w) { return pack16(srl16<8>(mul16(lo16(a), w)), srl16<8>(mul16(hi16(a), w))); }
inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// The ramp's factor of mask byte m.
inline int mask_ramp_factor(const mask_ramp& t, int m) {
  int v = (m - t.r) & 255;
  if (t.fold) v = 2 * (v < 255 - v ? v : 255 - v);
  return clamp255(v + t.shift);
}
// The ramp's factor of colour sum s (0..765).
inline int32_t lumakey_ramp_factor(const lumakey_ramp& r, int32_t s) {
  const int32_t x = s / 3 + r.c;
  return (x < 0 ? 0 : x > r.w ? r.w : x) * 255 / r.w;
}
// The vector form divides by w as (x x M) >> 20 with M = ceil(255 x 2^20 / w),
// the same quotient for every x in 0 .. w and w in 1 .. 766, and takes s / 3
// as the high word of s x 21,846 (the same for s up to 765); c is within
// +-511 and w within 1 .. 766, so q + c fits the 16-bit saturating steps.
inline uint32_t ramp_multiplier(int32_t w) { return ((255u << 20) + uint32_t(w) - 1) / uint32_t(w); }

// ---- the ops ----------------------------------------------------------------
// d + floor((s - d) x f / 256)
struct op_fade : byte_args {
  static constexpr avx2_runner avx2 = avx2_fade;
  int one(int d, int s, int) const { return fade_byte(d, s, k); }
  template <class V> V many(V d, V s) const { return fade_bytes(d, s, splat16<V>(k), splat16<V>(k)); }
};
// The fade above twice by the same factor, in one pass.
struct op_fade_twice : byte_args {
  static constexpr avx2_runner avx2 = avx2_fade_twice;
  int one(int d, int s, int) const { return fade_byte(fade_byte(d, s, k), s, k); }
  template <class V> V many(V d, V s) const {
    const V f = splat16<V>(k);
    return fade_bytes(fade_bytes(d, s, f, f), s, f, f);
  }
};
// min(255, a + floor(b x k / 128)): a is the whole side, b the weighted one.
struct op_mix_add : byte_args {
  static constexpr avx2_runner avx2 = avx2_mix_add;
  int one(int a, int b, int) const { return clamp255(a + mul7(b, k)); }
  template <class V> V many(V a, V b) const {
    const V gv = splat16<V>(k);
    return adds8(a, pack16(mul7_words(lo16(b), gv), mul7_words(hi16(b), gv)));
  }
};
// v = a + floor(b x k / 128); v above 255 folds to 511 - v.
struct op_add_fold : byte_args {
  static constexpr avx2_runner avx2 = avx2_add_fold;
  int one(int a, int b, int) const {
    const int v = a + mul7(b, k);
    return clamp255(v <= 255 ? v : 511 - v);
  }
  template <class V> V many(V a, V b) const {
    const V gv = splat16<V>(k), top = splat16<V>(511);
    auto fold = [&](V a16, V b16) {
      const V v = add16(a16, mul7_words(b16, gv));
      return min16(v, sub16(top, v));
    };
    return pack16(fold(lo16(a), lo16(b)), fold(hi16(a), hi16(b)));
  }
};
// v below 0 folds to -v - 1, which is ~v.
inline int fold_negative(int v) { return clamp255(v >= 0 ? v : -v - 1); }
template <class V> V fold_negative_words(V v) { return max16(v, xor_(v, splat16<V>(-1))); }
// d - floor(s x k / 128), folded
struct op_sub_fold_d : byte_args {
  static constexpr avx2_runner avx2 = avx2_sub_fold_d;
  int one(int d, int s, int) const { return fold_negative(d - mul7(s, k)); }
  template <class V> V many(V d, V s) const {
    const V gv = splat16<V>(k);
    auto words = [&](V d16, V s16) { return fold_negative_words(sub16(d16, mul7_words(s16, gv))); };
    return pack16(words(lo16(d), lo16(s)), words(hi16(d), hi16(s)));
  }
};
// floor(d x k / 128) - s, folded
struct op_sub_fold_s : byte_args {
  static constexpr avx2_runner avx2 = avx2_sub_fold_s;
  int one(int d, int s, int) const { return fold_negative(mul7(d, k) - s); }
  template <class V> V many(V d, V s) const {
    const V gv = splat16<V>(k);
    auto words = [&](V d16, V s16) { return fold_negative_words(sub16(mul7_words(d16, gv), s16)); };
    return pack16(words(lo16(d), lo16(s)), words(hi16(d), hi16(s)));
  }
};
// m = floor(d x s / 256); fade d towards m by k
struct op_multiply_d : byte_args {
  static constexpr avx2_runner avx2 = avx2_multiply_d;
  int one(int d, int s, int) const { return fade_byte(d, (d * s) >> 8, k); }
  template <class V> V many(V d, V s) const { return fade_bytes(d, mul8_bytes(d, s), splat16<V>(k), splat16<V>(k)); }
};
// m = floor(d x s / 256); fade m towards s by k
struct op_multiply_s : byte_args {
  static constexpr avx2_runner avx2 = avx2_multiply_s;
  int one(int d, int s, int) const { return fade_byte((d * s) >> 8, s, k); }
  template <class V> V many(V d, V s) const {
    const V m = mul8_bytes(d, s);
    return fade_bytes(m, s, splat16<V>(k), splat16<V>(k));
  }
};
// min(255, a + b)
struct op_adds : byte_args {
  static constexpr avx2_runner avx2 = avx2_adds;
  int one(int a, int b, int) const { return clamp255(a + b); }
  template <class V> V many(V a, V b) const { return adds8(a, b); }
};
// max(0, a - b)
struct op_subs : byte_args {
  static constexpr avx2_runner avx2 = avx2_subs;
  int one(int a, int b, int) const { return clamp255(a - b); }
  template <class V> V many(V a, V b) const { return subs8(a, b); }
};
// floor(a x b / 256)
struct op_mul8 : byte_args {
  static constexpr avx2_runner avx2 = avx2_mul8;
  int one(int a, int b, int) const { return mul8(a, b); }
  template <class V> V many(V a, V b) const { return mul8_bytes(a, b); }
};
// floor(a x k / 256); b is not read
struct op_scale : byte_args {
  static constexpr avx2_runner avx2 = avx2_scale;
  int one(int a, int, int) const { return mul8(a, k); }
  template <class V> V many(V a, V) const { return mul8_words(a, splat16<V>(k)); }
};
// min(255, a + the matching byte of lo)
struct op_add_const : byte_args {
  static constexpr avx2_runner avx2 = avx2_add_const;
  int one(int a, int, int lane) const { return clamp255(a + int((lo >> (8 * lane)) & 255)); }
  template <class V> V many(V a, V) const { return adds8(a, splat32<V>(lo)); }
};
// a faded towards its complement by k
struct op_invert : byte_args {
  static constexpr avx2_runner avx2 = avx2_invert;
  int one(int a, int, int) const { return fade_byte(a, 255 - a, k); }
  template <class V> V many(V a, V) const {
    return fade_bytes(a, xor_(a, splat8<V>(-1)), splat16<V>(k), splat16<V>(k));
  }
};
// floor(a x k / 256), k the matching byte of lo
struct op_gain : byte_args {
  static constexpr avx2_runner avx2 = avx2_gain;
  int one(int a, int, int lane) const { return (a * int((lo >> (8 * lane)) & 255)) >> 8; }
  template <class V> V many(V a, V) const { return mul8_words(a, lo16(splat32<V>(lo))); }
};
// the byte of hi when a > k, else that of lo
struct op_threshold_rgb : byte_args {
  static constexpr avx2_runner avx2 = avx2_threshold_rgb;
  int one(int a, int, int lane) const { return ((a > k ? hi : lo) >> (8 * lane)) & 255; }
  template <class V> V many(V a, V) const {
    const V at_most = cmpeq8(subs8(a, splat8<V>(k)), splat8<V>(0));
    return blend_(at_most, splat32<V>(lo), splat32<V>(hi));
  }
};
// floor(a / 2) + floor(b / 2)
struct op_half_sum : byte_args {
  static constexpr avx2_runner avx2 = avx2_half_sum;
  int one(int a, int b, int) const { return (a >> 1) + (b >> 1); }
  template <class V> V many(V a, V b) const {
    const V low7 = splat8<V>(0x7F);
    return add8(and_(srl16<1>(a), low7), and_(srl16<1>(b), low7));
  }
};

}  // namespace
}  // namespace pixk
