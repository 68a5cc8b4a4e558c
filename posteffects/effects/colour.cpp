// Colour effects that keep every pixel in its place: grey, negative, modulo,
// hue, threshold, posterize, ordered dither and channel levels. Threshold
// and dither blend in and out during a combo fade.
#include "core/base/crt.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/kernels_simd.h"
#include "posteffects/effects.h"
#include "posteffects/effects/colour.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/modulo.h"
#include "posteffects/kernels/tone.h"
#include "posteffects/posteffects.h"

namespace {

using pixk::colour_sum4;
using pixk::load;
using pixk::store;
using pixk::use_sse2;

// 0x00RRGGBB from three i32 channel values.
uint32_t rgb(int32_t r, int32_t g, int32_t b) {
  // The masks keep an out-of-range channel from spilling into its neighbour; the value wraps
  // instead of clamping, so 256 becomes 0 and -1 becomes 255.
  return uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}
uint32_t high_colour(const posteffect_settings* s) { return rgb(s->high_color_r, s->high_color_g, s->high_color_b); }
uint32_t low_colour(const posteffect_settings* s) { return rgb(s->low_color_r, s->low_color_g, s->low_color_b); }

constexpr int32_t PIXELS_ALL = -1;

}  // namespace

// Ordered dither matrices, values 0..255.
const uint8_t dither_matrix_4a[16] = {0, 192, 48, 240, 128, 64, 176, 112, 32, 224, 16, 208, 160, 96, 144, 80};
const uint8_t dither_matrix_4b[16] = {16, 80, 144, 32, 128, 192, 208, 96, 64, 240, 224, 160, 0, 176, 112, 48};
const uint8_t dither_matrix_8[64] = {
    255, 235, 214, 197, 191, 197, 214, 235, 235, 203, 171, 146, 137, 146, 171, 203,  //
    214, 171, 128, 94,  82,  94,  128, 171, 197, 146, 94,  52,  33,  52,  94,  146,  //
    191, 137, 82,  33,  0,   33,  82,  137, 197, 146, 94,  52,  33,  52,  94,  146,  //
    214, 171, 128, 94,  82,  94,  128, 171, 235, 203, 171, 146, 137, 146, 171, 203,
};
const uint8_t dither_matrix_16[256] = {
    255, 244, 228, 219, 210, 202, 195, 191, 189, 191, 195, 202, 210, 219, 228, 244,  //
    244, 227, 215, 203, 191, 180, 172, 167, 165, 166, 172, 180, 190, 203, 215, 228,  //
    229, 215, 200, 185, 170, 157, 146, 139, 137, 140, 147, 157, 170, 184, 200, 216,  //
    219, 203, 185, 166, 148, 133, 121, 114, 110, 113, 121, 133, 149, 167, 184, 203,  //
    210, 191, 171, 149, 128, 111, 96,  87,  83,  86,  95,  110, 128, 149, 170, 191,  //
    201, 179, 157, 133, 110, 89,  73,  61,  57,  61,  72,  90,  111, 132, 157, 180,  //
    195, 171, 146, 121, 95,  73,  53,  39,  34,  39,  53,  73,  95,  121, 146, 172,  //
    191, 167, 140, 113, 86,  61,  39,  21,  15,  22,  39,  62,  87,  113, 140, 166,  //
    189, 165, 137, 111, 84,  57,  34,  14,  0,   14,  34,  57,  84,  110, 138, 165,  //
    190, 166, 140, 114, 87,  62,  39,  22,  14,  22,  39,  61,  87,  113, 140, 167,  //
    194, 171, 147, 121, 95,  73,  53,  39,  34,  39,  53,  72,  95,  121, 147, 171,  //
    202, 180, 157, 133, 110, 89,  72,  62,  58,  61,  72,  90,  111, 133, 157, 180,  //
    210, 191, 170, 148, 128, 111, 95,  87,  84,  86,  95,  110, 128, 148, 170, 190,  //
    219, 202, 184, 166, 148, 133, 122, 113, 111, 113, 122, 133, 148, 166, 184, 203,  //
    228, 215, 200, 184, 171, 157, 146, 140, 138, 140, 146, 157, 171, 184, 200, 215,  //
    244, 227, 216, 203, 190, 180, 172, 166, 164, 167, 171, 180, 191, 203, 215, 227,
};

// Fills only the cells its type uses: 16, 64 or 256 bytes. The rest of m is left as it was, which
// is enough because dither_frame reads no cell beyond its k x k square.
void dither_matrix_fill(uint8_t* m, uint8_t type) {
  const uint8_t* const fixed[] = {dither_matrix_4a, dither_matrix_4b, dither_matrix_8, dither_matrix_16};
  const int sizes[] = {16, 16, 64, 256};
  if (type < 4) {
    for (int i = 0; i < sizes[type]; ++i) m[i] = fixed[type][i];
    return;
  }
  // Values 1..255 on random free cells; one cell keeps 0.
  for (int i = 0; i < 256; ++i) m[i] = 0;
  for (int v = 1; v < 256; ++v) {
    int cell;
    // Draws again until it hits a free cell. This ends because even the last value, 255, still
    // finds two free cells, and the one left over keeps 0.
    do cell = crt_rand() % 256;
    while (m[cell]);
    m[cell] = uint8_t(v);
  }
}

// Works in place, one row at a time: the limits of the row are computed once, then compared with
// the channel sums. Low and high replace the whole pixel, fourth byte included.
void dither_frame(uint32_t* frame, const uint8_t* m, uint8_t type, int32_t level, uint32_t low, uint32_t high) {
  // Matrix side k; types 0 and 1 are indexed down the columns.
  const int k = type < 2 ? 4 : type == 2 ? 8 : 16;
  // The 4 x 4 matrices are stored the other way round from the larger ones. At x = 1, y = 2, type
  // 0 reads cell 4 * 1 + 2 = 6, while type 2 reads cell 8 * 2 + 1 = 17.
  const bool by_column = type < 2;
  // A pixel is high when grey = (r + g + b) / 3 exceeds m', that is when
  // r + g + b > 3 m' + 2: thresholds of one matrix row, repeated to 16.
  int32_t row_limit[16];
  const __m128i lo = _mm_set1_epi32(int32_t(low)), hi = _mm_set1_epi32(int32_t(high));
  const int32_t w = gfx_frame_width;
  for (int32_t y = 0; y < gfx_frame_height; ++y) {
    // The sides 4, 8 and 16 all divide 16, so 16 limits hold whole periods and x & 15 finds the
    // right one for any column.
    for (int x = 0; x < 16; ++x) {
      const int cell = by_column ? k * (x % k) + y % k : k * (y % k) + x % k;
      // Level 0 keeps the cell and level 128 turns each cell into 128, a plain threshold. A cell
      // of 192 at level 64 becomes 128 + 64 * 64 / 128 = 160, so the limit is 482. At level 0 a
      // cell of 255 gives 767, above the largest sum of 765, so even white turns low there.
      const int32_t mc = 128 + (int32_t(m[cell]) - 128) * (128 - level) / 128;
      row_limit[x] = 3 * mc + 2;
    }
    uint32_t* p = frame + int64_t(y) * w;
    int32_t x = 0;
    if (use_sse2())
      for (; x + 4 <= w; x += 4) {
        // x moves in steps of 4, so x & 15 is 0, 4, 8 or 12 and the load of four limits ends
        // inside row_limit.
        const __m128i limit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row_limit + (x & 15)));
        const __m128i on = _mm_cmpgt_epi32(colour_sum4(load(p + x)), limit);
        // The comparison gives all ones or all zeros per pixel, which selects high or low without
        // a branch.
        store(p + x, _mm_or_si128(_mm_and_si128(on, hi), _mm_andnot_si128(on, lo)));
      }
    // Finishes the last w % 4 pixels, or the whole row without SSE2, by the same comparison, so
    // both paths agree.
    for (; x < w; ++x) {
      const uint32_t c = p[x];
      const int32_t sum = int32_t(c & 255) + int32_t(c >> 8 & 255) + int32_t(c >> 16 & 255);
      p[x] = sum > row_limit[x & 15] ? high : low;
    }
  }
}

void posterize_frame(uint32_t* frame, int32_t n) {
  // The early return also keeps 0 out of the divisions below, and n = 1 out of the SSE2 path,
  // where 65536 / n + 1 would not fit in 16 bits.
  if (n <= 1) return;  // bands of one value: every byte stays
  uint8_t table[256];
  // With n = 100 the byte 250 becomes 100 * (250 / 100) = 200, and with n = 255 only the byte 255
  // stays above 0.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(n * (i / n));
  const int64_t count = int64_t(gfx_frame_width) * gfx_frame_height;
  int64_t i = 0;
  if (use_sse2()) {
    // i div n as a high product with 65536 / n + 1, exact for bytes and n >= 2.
    const __m128i m = _mm_set1_epi16(int16_t(uint16_t(65536 / n + 1))), nn = _mm_set1_epi16(int16_t(n));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF), zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
      const __m128i p = load(frame + i);
      // With n = 100 the multiplier is 656: 250 * 656 = 164000, whose high word is 2, and 2 * 100
      // = 200 as in the table. The products never exceed 255, so the saturating pack below changes
      // nothing.
      const __m128i a = _mm_mullo_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(p, zero), m), nn);
      const __m128i b = _mm_mullo_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(p, zero), m), nn);
      const __m128i q = _mm_packus_epi16(a, b);
      // Takes the fourth byte from the unprocessed pixel, as the scalar loop does.
      store(frame + i, _mm_or_si128(_mm_and_si128(q, colour), _mm_andnot_si128(colour, p)));
    }
  }
  for (; i < count; ++i) {
    const uint32_t c = frame[i];
    frame[i] = (c & 0xFF000000u) | uint32_t(table[c >> 16 & 255]) << 16 | uint32_t(table[c >> 8 & 255]) << 8 |
               table[c & 255];
  }
}

void pfx_gray(source_call* call) { pix_grey(*call->frame); }
uint8_t pfx_gray_is_on(const posteffect_settings* s) { return s->gray; }

void pfx_nega(source_call* call) { frame_negate(*call->frame); }
uint8_t pfx_nega_is_on(const posteffect_settings* s) { return s->nega; }

void pfx_modulo(source_call* call) { modulo_kernel(*call->frame, pfx_settings_of(call)->modulo_type); }
uint8_t pfx_modulo_is_on(const posteffect_settings* s) { return s->modulo; }

void pfx_hue(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t level = pfx_driven(call, &s->hue_level, s->hue_level_gen, 0, 383);
  // Level 0 leaves the frame untouched.
  if (level) hue_rotate(*call->frame, level, PIXELS_ALL);
}
uint8_t pfx_hue_is_on(const posteffect_settings* s) { return s->hue && (s->hue_level || s->hue_level_gen); }

// The kernels overwrite the frame in place, so the entering picture goes to the deck's swap frame
// first and the fade blends against it afterwards. Save and blend must get the same fade state and
// buffer. There is no early exit at level 0, because the two colours would still replace the
// picture.
void pfx_threshold(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t t = pfx_driven(call, &s->trashhold_level, s->trashhold_level_gen, 0, 255);
  uint32_t* save = *pfx_deck_swap_frame(call->slot);
  pfx_fade_save(call, s->trashhold_fade, save);
  if (s->trashhold_mix == 0)
    pix_threshold(*call->frame, t, low_colour(s), high_colour(s));
  else
    pix_threshold_rgb(*call->frame, t, low_colour(s), high_colour(s));
  pfx_fade_blend(call, s->trashhold_fade, save);
}
uint8_t pfx_threshold_is_on(const posteffect_settings* s) { return s->trashhold; }

void pfx_posterize(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t n = pfx_driven(call, &s->posterize_level, s->posterize_level_gen, 0, 255);
  if (n) posterize_frame(*call->frame, n);
}
uint8_t pfx_posterize_is_on(const posteffect_settings* s) {
  return s->posterize && (s->posterize_level || s->posterize_level_gen);
}

void pfx_dither(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  uint32_t* save = *pfx_deck_swap_frame(call->slot);
  pfx_fade_save(call, s->dither_fade, save);
  // The upper bound matters to dither_frame: above 128 the factor 128 - level would turn negative
  // and reverse the order of the cells.
  const int32_t level = pfx_driven(call, &s->dither_level, s->dither_level_gen, 0, 128);
  // An unknown type skips only the drawing, so fade save and blend still run as a pair. Type 4
  // gets a new random matrix on each call, so its pattern changes from one call to the next.
  if (s->dither_type <= 4) {
    uint8_t m[256];
    dither_matrix_fill(m, s->dither_type);
    dither_frame(*call->frame, m, s->dither_type, level, low_colour(s), high_colour(s));
  }
  pfx_fade_blend(call, s->dither_fade, save);
}
uint8_t pfx_dither_is_on(const posteffect_settings* s) { return s->dither; }

void pfx_levels(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t r = pfx_driven(call, &s->red_level, s->red_level_gen, 0, 255);
  const int32_t g = pfx_driven(call, &s->green_level, s->green_level_gen, 0, 255);
  const int32_t b = pfx_driven(call, &s->blue_level, s->blue_level_gen, 0, 255);
  // 255 in a channel means no change, so three full channels need no pass over the frame. A driven
  // level can arrive here even when the is-on test passed.
  if (r == 255 && g == 255 && b == 255) return;
  pix_scale_channels(*call->frame, 0xFF000000u | rgb(r, g, b));
}
// This effect has no switch of its own: it counts as on as soon as one stored level is below 255
// or one level has a generator.
uint8_t pfx_levels_is_on(const posteffect_settings* s) {
  return s->red_level < 255 || s->green_level < 255 || s->blue_level < 255 || s->red_level_gen ||
         s->green_level_gen || s->blue_level_gen;
}
