// Effects that rearrange pixels or filter them: block permutations, block
// swaps, row sorting, the median and the sharpen filter.
#include "posteffects/effects/rearrange.h"

#include <cstring>

#include "gfx/raster/kernels_simd.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/block_swap.h"
#include "posteffects/kernels/frame_misc.h"
#include "posteffects/kernels/median.h"
#include "posteffects/posteffects.h"

namespace {

using pixk::load;
using pixk::store;
using pixk::use_sse2;

// The fixed permutations: output position i (row-major) takes input
// position perm[i]; k is the block side.
struct raster_row {
  int32_t k;
  // The first k * k entries count; a 2 x 2 row sets four and leaves the other twelve zero.
  int32_t perm[16];
};
// The index is the raster type, so the order of the rows is fixed. In row 0 output 0, the top
// left, takes input 3, the bottom right, while outputs 1 and 2 take themselves.
const raster_row raster_types[] = {
    {2, {3, 1, 2, 0}},                                           // (0, 0) and (1, 1) exchanged
    {2, {2, 3, 0, 1}},                                           // rows exchanged
    {2, {1, 0, 3, 2}},                                           // columns exchanged
    {4, {5, 4, 7, 6, 1, 0, 3, 2, 13, 12, 15, 14, 9, 8, 11, 10}},  // quarters turned
    {4, {10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4, 5}},  // quarters exchanged diagonally
    {4, {2, 14, 0, 11, 12, 10, 9, 8, 7, 6, 5, 3, 4, 15, 1, 13}},  // the fixed scramble
};
// These numbers go on where raster_types ends; raster_frame indexes the table with any type below
// the first, so a new fixed row has to move both.
constexpr uint8_t RASTER_RANDOM_4 = 6, RASTER_RANDOM_8 = 7;

// The right strip and bottom band that no whole block covers.
void copy_outside_blocks(uint32_t* dst, const uint32_t* src, int32_t k) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  // Rounded down to whole blocks: a width of 642 with k = 4 gives 640, leaving a strip two pixels
  // wide.
  const int64_t wide = w / k * k, tall = h / k * k;
  if (wide < w)
    for (int64_t y = 0; y < tall; ++y) std::memcpy(dst + y * w + wide, src + y * w + wide, size_t(w - wide) * 4);
  // The band runs over the full width, so it also covers the corner below the strip, which the
  // loop above leaves out.
  if (tall < h) std::memcpy(dst + tall * w, src + tall * w, size_t((h - tall) * w) * 4);
}

// 5 c - (l + r + u + d) per byte of four pixels, saturated; bytes 3 from c.
inline __m128i sharpen4(__m128i c, __m128i l, __m128i r, __m128i u, __m128i d) {
  const __m128i z = _mm_setzero_si128();
  auto lo = [&](__m128i v) { return _mm_unpacklo_epi8(v, z); };
  auto hi = [&](__m128i v) { return _mm_unpackhi_epi8(v, z); };
  // Works in 16-bit lanes, where the result lies between -1020 (0 - 4 * 255) and 1275 (5 * 255),
  // so nothing overflows before the pack.
  auto half = [&](auto unpack) {
    const __m128i cc = unpack(c);
    const __m128i five = _mm_add_epi16(_mm_slli_epi16(cc, 2), cc);
    const __m128i around = _mm_add_epi16(_mm_add_epi16(unpack(l), unpack(r)), _mm_add_epi16(unpack(u), unpack(d)));
    return _mm_sub_epi16(five, around);
  };
  // The pack reads the lanes as signed and clamps them to 0..255, the same clamp sharpen1 does by
  // hand.
  const __m128i out = _mm_packus_epi16(half(lo), half(hi));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  return _mm_or_si128(_mm_and_si128(out, colour), _mm_andnot_si128(colour, c));
}

// Scalar counterpart of sharpen4 for the pixels left over from groups of four. It reads all four
// neighbours, so p must not lie on the frame's border.
inline uint32_t sharpen1(const uint32_t* p, int64_t w) {
  uint32_t out = p[0] & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    auto b = [&](uint32_t v) { return int32_t(v >> shift & 255); };
    // Centre 100 with neighbours 90, 110, 80 and 100 gives 500 - 380 = 120; centre 200 among four
    // 100s gives 600, clamped to 255.
    int32_t v = 5 * b(p[0]) - b(p[-1]) - b(p[1]) - b(p[-w]) - b(p[w]);
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    out |= uint32_t(v) << shift;
  }
  return out;
}

}  // namespace

void raster_frame(uint32_t* dst, const uint32_t* src, uint8_t type) {
  // Room for the largest block, 8 x 8.
  int32_t random[64];
  const int32_t* perm = nullptr;
  int32_t k = 0;
  if (type < RASTER_RANDOM_4) {
    perm = raster_types[type].perm;
    k = raster_types[type].k;
  } else if (type == RASTER_RANDOM_4 || type == RASTER_RANDOM_8) {
    k = type == RASTER_RANDOM_4 ? 4 : 8;
    raster_random_perm(random, k);
    perm = random;
  } else {
    // dst is filled for an unknown type too, because pfx_raster exchanges the buffers whatever the
    // type; otherwise old work pixels would become the frame.
    std::memcpy(dst, src, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
    return;
  }
  raster_permute(dst, src, perm, k);
  copy_outside_blocks(dst, src, k);
}

// dst must be a buffer apart from src: each pixel needs the unsharpened row above it, which an
// in-place pass would already have changed.
void sharpen_frame(uint32_t* dst, const uint32_t* src) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (w < 1 || h < 1) return;
  std::memcpy(dst, src, size_t(w) * 4);
  // A frame of one row has been copied by the line before.
  if (h > 1) std::memcpy(dst + (h - 1) * w, src + (h - 1) * w, size_t(w) * 4);
  for (int64_t y = 1; y < h - 1; ++y) {
    const uint32_t* in = src + y * w;
    uint32_t* out = dst + y * w;
    out[0] = in[0];
    out[w - 1] = in[w - 1];
    int64_t x = 1;
    // The bound keeps the load at x + 1 inside the row. With w = 12 the groups start at 1 and 5,
    // and the scalar loop takes columns 9 and 10.
    if (use_sse2())
      for (; x + 4 <= w - 1; x += 4)
        store(out + x, sharpen4(load(in + x), load(in + x - 1), load(in + x + 1), load(in + x - w), load(in + x + w)));
    for (; x < w - 1; ++x) out[x] = sharpen1(in + x, w);
  }
}

void pfx_raster(source_call* call) {
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  raster_frame(*work, *call->frame, pfx_settings_of(call)->raster_type);
  pfx_frame_exchange(call, work);
}
uint8_t pfx_raster_is_on(const posteffect_settings* s) { return s->raster; }

void pfx_median(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t r = pfx_driven(call, &s->median_level, s->median_level_gen, 0, 127);
  // Tests the driven value, so a base of 0 with a generator can still filter. Returning before the
  // exchange leaves the frame as it is.
  if (!r) return;
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  median_kernel(*work, *call->frame, r, s->median_type);
  pfx_frame_exchange(call, work);
}
uint8_t pfx_median_is_on(const posteffect_settings* s) { return s->median; }

void pfx_block_swap(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  // The ranges bind generator results; with no generator the stored size and amount reach the
  // kernel unclamped.
  const int32_t size = pfx_driven(call, &s->block_swap_size, s->block_swap_size_gen, 16, 512);
  const int32_t amount = pfx_driven(call, &s->block_swap_rand, s->block_swap_rand_gen, 0, 512);
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  block_swap_kernel(*work, *call->frame, *pfx_deck_aux_frame(call->slot), s->block_swap_type, size, 0, amount,
                    s->block_swap_rand_type, s->block_swap_rand_seed);
  pfx_frame_exchange(call, work);
}
uint8_t pfx_block_swap_is_on(const posteffect_settings* s) { return s->block_swap; }

// Sorts within the frame's own buffer, so there is no work frame to exchange.
void pfx_pixel_sort(source_call* call) { pixel_sort_kernel(*call->frame, pfx_settings_of(call)->pixel_sort_type); }
uint8_t pfx_pixel_sort_is_on(const posteffect_settings* s) { return s->pixel_sort; }

void pfx_sharpen(source_call* call) {
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  sharpen_frame(*work, *call->frame);
  pfx_frame_exchange(call, work);
}
uint8_t pfx_sharpen_is_on(const posteffect_settings* s) { return s->sharpen; }
