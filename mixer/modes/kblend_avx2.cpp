// The AVX2 forms of the weighted blends: eight pixels a step, the same bytes
// as the SSE2 path and the scalar twins. Built with -mavx2; called only on
// the AVX2 path. Each returns the number of pixels it did (a multiple of 8);
// the caller finishes the rest.
#include <immintrin.h>

#include "mixer/modes/kblend_avx2.h"

#include "gfx/raster/div127.h"

namespace {

// Eight pixels; klo weighs pixels 0, 1, 4, 5 and khi pixels 2, 3, 6, 7 (the
// lane order of the 256-bit unpacks), one 16-bit lane per byte.
__m256i blend8(__m256i a, __m256i b, __m256i klo, __m256i khi, bool with_b) {
  const __m256i z = _mm256_setzero_si256(), c127 = _mm256_set1_epi16(127);
  // Weights must lie in 0..127: 127 - k then stays non-negative and the largest product, 255 x 127
  // = 32385, fits a 16-bit lane.
  __m256i lo = gfx_div127_avx2(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, z), _mm256_sub_epi16(c127, klo)));
  __m256i hi = gfx_div127_avx2(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, z), _mm256_sub_epi16(c127, khi)));
  if (with_b) {
    // The two weights sum to 127, so the floored quotients add up to at most 255 and need no
    // clamp.
    lo = _mm256_add_epi16(lo, gfx_div127_avx2(_mm256_mullo_epi16(_mm256_unpacklo_epi8(b, z), klo)));
    hi = _mm256_add_epi16(hi, gfx_div127_avx2(_mm256_mullo_epi16(_mm256_unpackhi_epi8(b, z), khi)));
  }
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  // The pack works within each 128-bit half, as the unpacks did, so the pixels come back in their
  // first order.
  return _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb), _mm256_andnot_si256(rgb, a));
}

// Weights of eight pixels, one 32-bit lane each, spread over the byte lanes.
void spread(__m256i k32, __m256i* klo, __m256i* khi) {
  // Packing stays within each 128-bit half, giving k0..k3 twice and then k4..k7 twice; that is why
  // klo ends up with pixels 0, 1, 4, 5.
  const __m256i k16 = _mm256_packs_epi32(k32, k32);
  const __m256i kk = _mm256_unpacklo_epi16(k16, k16);
  *klo = _mm256_unpacklo_epi32(kk, kk);
  *khi = _mm256_unpackhi_epi32(kk, kk);
}

__m256i load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

}  // namespace

int32_t alfa_blend_avx2(uint32_t* a, const uint32_t* b, int32_t level, int32_t count) {
  const __m256i lv = _mm256_set1_epi32(level);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i bv = load(b + i);
    __m256i klo, khi;
    // The weight is B's alpha x level >> 9: alpha 128 at level 255 gives 32640 >> 9 = 63, and
    // alpha 255 gives 127. The 16-bit multiply keeps only the low half, so the product must stay
    // below 65536.
    spread(_mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(bv, 24), lv), 9), &klo, &khi);
    store(a + i, blend8(load(a + i), bv, klo, khi, true));
  }
  return i;
}

int32_t rows1_blend_avx2(uint32_t* a, const uint32_t* b, const uint64_t k[256], int32_t count, bool with_b) {
  // Puts the blue, green and red weights in 16-bit lanes 0, 1 and 2. A table entry above 127 would
  // break blend8's range; the alpha lane stays 0.
  const auto w = [k](uint32_t p) {
    return static_cast<long long>(k[p & 255] | k[(p >> 8) & 255] << 16 | k[(p >> 16) & 255] << 32);
  };
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint32_t* p = b + i;
    // Arguments run from the highest lane down, so pixels 0 and 1 land in the low half and 4 and 5
    // in the high one.
    const __m256i klo = _mm256_set_epi64x(w(p[5]), w(p[4]), w(p[1]), w(p[0]));
    const __m256i khi = _mm256_set_epi64x(w(p[7]), w(p[6]), w(p[3]), w(p[2]));
    store(a + i, blend8(load(a + i), load(b + i), klo, khi, with_b));
  }
  return i;
}

namespace {

__m256i sum3(__m256i p) {
  const __m256i m = _mm256_set1_epi32(255);
  return _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(p, m), _mm256_and_si256(_mm256_srli_epi32(p, 8), m)),
                          _mm256_and_si256(_mm256_srli_epi32(p, 16), m));
}

}  // namespace

int32_t shade_avx2(uint32_t* dst, const uint32_t* src, const uint32_t* rows, int32_t count) {
  const int* base = reinterpret_cast<const int*>(rows);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i klo, khi;
    // The brightness sum indexes rows directly, so the table needs 766 entries (0..765), each with
    // its weight from bit 8 up. Weight 0 keeps dst, 127 turns its colour black.
    spread(_mm256_srli_epi32(_mm256_i32gather_epi32(base, sum3(load(src + i)), 4), 8), &klo, &khi);
    store(dst + i, blend8(load(dst + i), _mm256_setzero_si256(), klo, khi, false));
  }
  return i;
}

// Here last is inclusive and the result is the next index to do, not a count: from 641 to 660 it
// returns 657. The row above and below and the pixels on either side must be readable.
int64_t outline_cut_luma_avx2(uint32_t* dst, const uint32_t* src, int32_t w, int64_t from, int64_t last, int32_t t,
                              uint32_t colour) {
  const __m256i tv = _mm256_set1_epi32(t), cv = _mm256_set1_epi32(static_cast<int32_t>(colour));
  const auto keyed = [tv](__m256i p) { return _mm256_cmpgt_epi32(sum3(p), tv); };
  int64_t i = from;
  for (; i + 7 <= last; i += 8) {
    const __m256i c = load(src + i);
    const __m256i m = _mm256_or_si256(_mm256_or_si256(keyed(load(src + i - 1)), keyed(load(src + i + 1))),
                                      _mm256_or_si256(keyed(load(src + i - w)), keyed(load(src + i + w))));
    // A keyed pixel is copied from src, even where a neighbour is keyed too; otherwise a keyed
    // neighbour gives the outline colour, and the rest keep dst.
    store(dst + i, _mm256_blendv_epi8(_mm256_blendv_epi8(load(dst + i), cv, m), c, keyed(c)));
  }
  return i;
}

int64_t outline_luma_avx2(uint32_t* dst, const uint32_t* src, int32_t w, int64_t from, int64_t last, int32_t t,
                          uint32_t colour, bool above) {
  const __m256i tv = _mm256_set1_epi32(t), cv = _mm256_set1_epi32(static_cast<int32_t>(colour));
  const auto keyed = [above, tv](const uint32_t* p) {
    const __m256i s = sum3(load(p));
    // Both comparisons are strict, so a sum equal to t is keyed in neither direction.
    return above ? _mm256_cmpgt_epi32(s, tv) : _mm256_cmpgt_epi32(tv, s);
  };
  int64_t i = from;
  for (; i + 7 <= last; i += 8) {
    // The pixel itself is not tested, so the inside of a keyed area takes the colour as well.
    const __m256i m = _mm256_or_si256(_mm256_or_si256(keyed(src + i - 1), keyed(src + i + 1)),
                                      _mm256_or_si256(keyed(src + i - w), keyed(src + i + w)));
    store(dst + i, _mm256_blendv_epi8(load(dst + i), cv, m));
  }
  return i;
}
