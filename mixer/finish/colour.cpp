// The colour step: the tables and the per-pixel mapping.
#include "mixer/finish/colour.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "mixer/finish/colour_avx2.h"
#include "mixer/mixer.h"

// Turns the mixer's colour controls into lookup tables and maps the mixed frame through them into
// the output frame. mixer_colour_step rebuilds the tables first, then colour_tables_apply takes
// the grey path, a plain copy of the colour bytes, or the full lookup. colour_lut holds the byte
// values and lut_words the same values shifted into place; the copy is chosen from the first and
// the lookup reads the second, so both must be rebuilt together.
colour_step_state colour_step;

namespace {

// The sum is not limited here; each caller brings it into its own range.
int32_t with_gen(int32_t value, int32_t gen) { return gen ? value + mixer.global_gen.out_x : value; }

// The hue index with its generator: a sum below 0 gets 255 added, a sum
// above 255 255 taken off, then kept within 0..255.
int32_t wheel_index() {
  // For example 270 becomes 15 and -10 becomes 245, while -300 is still below 0 after the addition
  // and is held at 0.
  int32_t h = with_gen(mixer.colorize_color, mixer.colorize_color_gen);
  if (h < 0) h = std::max(0, h + 255);
  if (h > 255) h = std::min(255, h - 255);
  return h;
}

// Every pixel keeps the destination's fourth byte: the identity tables only
// need that merge, which the vector path does four pixels a step.
bool identity_tables() {
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v)
      if (colour_step.colour_lut[c][v] != v) return false;
  return true;
}

void copy_colour_bytes(uint32_t* dst, const uint32_t* src, int64_t n) {
  int64_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                       _mm_or_si128(_mm_and_si128(s, rgb), _mm_andnot_si128(rgb, d)));
    }
  }
  // Finishes the up to three pixels left by the vector loop, or does the whole frame on the scalar
  // path.
  for (; i < n; ++i) dst[i] = (src[i] & 0x00FFFFFFu) | (dst[i] & 0xFF000000u);
}

}  // namespace

void colour_tables_build() {
  const int32_t C = std::clamp(with_gen(mixer.contrast, mixer.contrast_gen), 0, 127);
  const int32_t B = std::clamp(with_gen(mixer.brightness, mixer.brightness_gen), 0, 127);
  const int32_t Z = std::clamp(with_gen(mixer.colorize, mixer.colorize_gen), 0, 127);
  uint8_t(&lut)[3][256] = colour_step.colour_lut;
  const uint8_t* wheel = colour_wheel[wheel_index()];
  // Colorize: blue, green, red towards the wheel colour's B, G, R.
  for (int c = 0; c < 3; ++c) {
    // The wheel stores R, G, B and the tables run blue, green, red, hence the reversed index.
    const int k = wheel[2 - c];
    // Z moves v towards v * k / 255: with v 200 and k 128 the target is 100, so Z 64 gives 150 and
    // Z 127 gives 100.
    for (int v = 0; v < 256; ++v) lut[c][v] = uint8_t(v + ((v * k / 255 - v) * Z) / 127);
  }
  // Brightness, then the contrast black point stretched over it.
  uint8_t bt[256], ct[256];
  tone_table_build(bt, B);
  // C is at most 127, so the divisor is at least 128. With C 55, inputs below 55 go black, 155
  // reads bt[127] and 255 still reads bt[255].
  for (int k = 0; k < 256; ++k) ct[k] = k < C ? 0 : bt[((k - C) * 255) / (255 - C)];
  for (auto& t : lut)
    for (uint8_t& e : t) e = ct[e];
  // The grey table is indexed by b + g + r, so three neighbouring sums share one value. It is
  // filled before the clear and the key band below, which therefore do not affect grey output.
  for (int i = 0; i < 256; ++i) std::memset(mixer_bufs.gray_lut + 3 * i, ct[lut[0][i]], 3);
  // Clearing comes before the key band, so the band is drawn over black.
  if (mixer.key_level_clear) std::memset(lut, 0, sizeof lut);
  if (mixer.key_down < mixer.key_up) {
    const int lo = mixer.key_down & 255, hi = mixer.key_up & 255;
    const uint8_t* key = colour_wheel[mixer.key_color & 255];
    for (int c = 0; c < 3; ++c) {
      const int K = key[2 - c];
      for (int v = lo; v <= hi; ++v) lut[c][v] = uint8_t(K);
      for (int d = 1; d <= 15; ++d) {
        // The key colour fades out over 15 entries on both sides, from 16/17 to 2/17. With K 255
        // over black, the nearest entry becomes 240 and the farthest 30. The limits keep entries 0
        // and 255 out of the fade.
        const int w = 17 - d;
        if (lo - d >= 1) lut[c][lo - d] = uint8_t(lut[c][lo - d] + ((K - lut[c][lo - d]) * w) / 17);
        if (hi + d <= 254) lut[c][hi + d] = uint8_t(lut[c][hi + d] + ((K - lut[c][hi + d]) * w) / 17);
      }
    }
  }
  // This must follow the last change to lut, since the pixel loops read only these words.
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) colour_step.lut_words[c][v] = uint32_t(lut[c][v]) << (8 * c);
}

void colour_tables_apply(uint32_t* dst, const uint32_t* src, bool gray) {
  const int64_t n = int64_t(gfx_frame_width) * gfx_frame_height;
  if (gray) {
    const uint8_t* g = mixer_bufs.gray_lut;
    for (int64_t i = 0; i < n; ++i) {
      const uint32_t p = src[i];
      dst[i] = uint32_t(g[(p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)]) * 0x010101u;
    }
    return;
  }
  if (identity_tables()) {
    copy_colour_bytes(dst, src, n);
    return;
  }
  const uint32_t(&t)[3][256] = colour_step.lut_words;
  // The AVX2 path does whole groups of eight and returns how many pixels it did; the scalar loop
  // takes the rest, or all of them on other paths.
  const int64_t from = pix_kernels.path == PIX_PATH_AVX2 ? colour_map_avx2(dst, src, t, n) : 0;
  for (int64_t i = from; i < n; ++i) {
    const uint32_t p = src[i];
    dst[i] = t[0][p & 255] | t[1][(p >> 8) & 255] | t[2][(p >> 16) & 255] | (dst[i] & 0xFF000000u);
  }
}

void mixer_colour_step() {
  colour_tables_build();
  if (gfx_frame && gfx_frame2) colour_tables_apply(gfx_frame2, gfx_frame, mixer.gray != 0);
}

void colour_step_reset() { std::memset(&colour_step, 0, sizeof colour_step); }
