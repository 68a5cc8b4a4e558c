// The luma key table, the luma operations shared with the post effects and
// the maker-logo source, and the four luma key modes.
#include "mixer/modes/luma.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "mixer/modes/kblend.h"
#include "mixer/modes/kblend_avx2.h"
#include "mixer/modes/mode_frames.h"

using kblend::load;
using kblend::store;
using kblend::sum3;

void luma_table_build(int32_t slot, int32_t key_level) {
  // Levels outside the callers' range would move the blocks past the slot.
  const int32_t k = std::clamp(key_level, -255, 255);
  uint32_t* rows = luma_key_table.key_rows[slot];
  uint32_t* rows1 = luma_key_table.key_rows1[slot];
  uint32_t* factors = luma_key_table.key_factors[slot];
  auto set = [&](int32_t e, uint32_t row, uint32_t f) {
    if (e < 0 || e >= LUMA_KEY_ENTRIES) return;
    rows1[e] = row * 256;
    for (int w = 0; w < 3; ++w) {
      rows[3 * e + w] = row * 256;
      factors[3 * e + w] = f * 0x00010001u;
    }
  };
  for (int32_t e = 0; e <= k + 255; ++e) set(e, 0, 0);
  for (int32_t e = 512 - k; e < LUMA_KEY_ENTRIES; ++e) set(e, 127, 255);
  if (k < 128) {
    const int32_t w = 256 - 2 * k;
    for (int32_t i = 0; i < w; ++i) set(256 + k + i, i * 127 / w, i * 255 / w);
  }
}

namespace {

// s above (Above) or below the threshold.
template <bool Above>
bool keyed(int s, int t) {
  return Above ? s > t : s < t;
}
template <bool Above>
__m128i keyed(__m128i s, __m128i t) {
  return Above ? _mm_cmpgt_epi32(s, t) : _mm_cmplt_epi32(s, t);
}
__m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Copies the src pixels whose brightness is keyed against t into dst.
// Pixels i..n-1 of the frame only.
template <bool Above>
void copy_luma(uint32_t* dst, const uint32_t* src, int t, int64_t i = 0, int64_t n = INT64_MAX) {
  n = std::min<int64_t>(n, mode_frames::frame_pixels());
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    const __m128i tv = _mm_set1_epi32(t);
    for (; i + 4 <= n; i += 4) {
      const __m128i s = load(src + i);
      store(dst + i, select(keyed<Above>(sum3(s), tv), s, load(dst + i)));
    }
  }
  for (; i < n; ++i)
    if (keyed<Above>(sum3(src[i]), t)) dst[i] = src[i];
}

// Paints colour where a neighbour's brightness is keyed against t, over the
// pixels from w + 1 to (h - 1) x w - 2 that lie in first..end-1.
template <bool Above>
void outline_luma(uint32_t* dst, const uint32_t* src, int t, uint32_t colour, int64_t first = 0,
                  int64_t end = INT64_MAX) {
  const int32_t w = gfx_frame_width;
  const int64_t last = std::min(static_cast<int64_t>(gfx_frame_height - 1) * w - 2, end - 1);
  int64_t i = std::max<int64_t>(w + 1, first);
  if (pix_kernels.path == PIX_PATH_AVX2) i = outline_luma_avx2(dst, src, w, i, last, t, colour, Above);
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    const __m128i tv = _mm_set1_epi32(t), cv = _mm_set1_epi32(static_cast<int32_t>(colour));
    for (; i + 3 <= last; i += 4) {
      const __m128i m = _mm_or_si128(
          _mm_or_si128(keyed<Above>(sum3(load(src + i - 1)), tv), keyed<Above>(sum3(load(src + i + 1)), tv)),
          _mm_or_si128(keyed<Above>(sum3(load(src + i - w)), tv), keyed<Above>(sum3(load(src + i + w)), tv)));
      store(dst + i, select(m, cv, load(dst + i)));
    }
  }
  for (; i <= last; ++i)
    if (keyed<Above>(sum3(src[i - 1]), t) || keyed<Above>(sum3(src[i + 1]), t) ||
        keyed<Above>(sum3(src[i - w]), t) || keyed<Above>(sum3(src[i + w]), t))
      dst[i] = colour;
}

// Byte masks of the colour bytes keyed against t (0..255 per byte).
template <bool Above>
__m128i keyed_bytes(__m128i v, int t) {
  if (Above ? t >= 255 : t <= 0) return _mm_setzero_si128();
  const __m128i bound = _mm_set1_epi8(static_cast<char>(Above ? t + 1 : t - 1));
  const __m128i m = _mm_cmpeq_epi8(Above ? _mm_max_epu8(v, bound) : _mm_min_epu8(v, bound), v);
  return _mm_and_si128(m, _mm_set1_epi32(static_cast<int32_t>(kblend::RGB)));
}
// One pixel: per colour byte, take `yes` where v's byte is keyed, else `no`.
template <bool Above>
uint32_t keyed_pick(uint32_t v, int t, uint32_t yes, uint32_t no) {
  uint32_t out = no;
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = 255u << (8 * c);
    if (keyed<Above>(static_cast<int>((v & m) >> (8 * c)), t)) out = (out & ~m) | (yes & m);
  }
  return out;
}

template <bool Above>
void copy_rgb(uint32_t* dst, const uint32_t* src, int t) {
  const int32_t n = mode_frames::frame_pixels();
  int32_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR)
    for (; i + 4 <= n; i += 4) {
      const __m128i s = load(src + i);
      store(dst + i, select(keyed_bytes<Above>(s, t), s, load(dst + i)));
    }
  for (; i < n; ++i) dst[i] = keyed_pick<Above>(src[i], t, src[i], dst[i]);
}

// Per colour byte: the outline colour where that byte of one of the four
// neighbours is keyed against t.
template <bool Above>
void outline_rgb(uint32_t* dst, const uint32_t* src, int t, uint32_t colour) {
  const int32_t w = gfx_frame_width;
  const int64_t last = static_cast<int64_t>(gfx_frame_height - 1) * w - 2;
  int64_t i = w + 1;
  auto pick = [](uint32_t x, uint32_t y) {  // bytewise max (Above) or min
    uint32_t r = 0;
    for (int c = 0; c < 4; ++c) {
      const uint32_t xb = (x >> (8 * c)) & 255, yb = (y >> (8 * c)) & 255;
      r |= (Above ? std::max(xb, yb) : std::min(xb, yb)) << (8 * c);
    }
    return r;
  };
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    const __m128i cv = _mm_set1_epi32(static_cast<int32_t>(colour));
    auto pick4 = [](__m128i x, __m128i y) { return Above ? _mm_max_epu8(x, y) : _mm_min_epu8(x, y); };
    for (; i + 3 <= last; i += 4) {
      const __m128i nb = pick4(pick4(load(src + i - 1), load(src + i + 1)), pick4(load(src + i - w), load(src + i + w)));
      store(dst + i, select(keyed_bytes<Above>(nb, t), cv, load(dst + i)));
    }
  }
  for (; i <= last; ++i) {
    const uint32_t nb = pick(pick(src[i - 1], src[i + 1]), pick(src[i - w], src[i + w]));
    dst[i] = keyed_pick<Above>(nb, t, colour, dst[i]);
  }
}

// a's colour bytes weighted by k = slot's key_rows1 entry 2 x level + b's
// byte; with_b adds b's bytes by the complementary weight (lumakey), without
// it the bytes only darken (lumashade).
void rows1_blend(int32_t slot, uint32_t* a, const uint32_t* b, int32_t level, bool with_b) {
  // The weight of each channel value, once per call; as 64-bit words the
  // three weights of a pixel land in the 16-bit lanes blend4 takes.
  uint64_t k[256];
  const uint32_t* rows1 = luma_key_table.key_rows1[slot] + 2 * level;
  for (int c = 0; c < 256; ++c) k[c] = rows1[c] >> 8;
  const auto weights = [&k](uint32_t p) {
    return static_cast<long long>(k[p & 255] | k[(p >> 8) & 255] << 16 | k[(p >> 16) & 255] << 32);
  };
  const int32_t n = mode_frames::frame_pixels();
  int32_t i = 0;
  if (mix_simd_ok()) {
    if (pix_kernels.path == PIX_PATH_AVX2) i = rows1_blend_avx2(a, b, k, n, with_b);
    for (; i + 4 <= n; i += 4) {
      const __m128i klo = _mm_set_epi64x(weights(b[i + 1]), weights(b[i]));
      const __m128i khi = _mm_set_epi64x(weights(b[i + 3]), weights(b[i + 2]));
      store(a + i, kblend::blend4(load(a + i), load(b + i), klo, khi, with_b));
    }
  }
  for (; i < n; ++i) {
    const uint32_t p = b[i];
    a[i] = kblend::blend1(a[i], p, int(k[p & 255]), int(k[(p >> 8) & 255]), int(k[(p >> 16) & 255]), with_b);
  }
}

uint32_t outline_colour() {
  const uint8_t* rgb = mixer.fader_outline_rgb;
  return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

// The key-level keys, giving 0, 16, ..., 112 and 127.
constexpr char level_key_row[] = "ASDFGHJKL";

// Messages 1 and 3 of the luma modes. level_keys: A, S, D, F, G, H, J, K, L
// set the key level (lumakey and lumashade).
void luma_messages(uint8_t msg, mix_args* args, bool level_keys) {
  if (msg == MIX_ACTIVATE) std::strcpy(args->param, "luma");
  if (msg != MIX_INPUT) return;
  const char key = mix_key(args);
  if (!key) return;
  const char* at = level_keys ? std::strchr(level_key_row, key) : nullptr;
  if (at) {
    const int32_t n = static_cast<int32_t>(at - level_key_row);
    mixer.fader_key_level = n < 8 ? n * 16 : 127;
  } else if (key == 'X') {
    std::strcpy(args->param, "rgb");
  } else if (key == 'Z') {
    std::strcpy(args->param, "luma");
  }
}

bool is(const char* p, const char* text) { return !std::strcmp(p, text); }
int32_t fader_slot(const mix_args* args) { return 4 + args->fader; }

}  // namespace

void lumacut_copy(uint32_t* dst, const uint32_t* src, int32_t level) {
  copy_luma<true>(dst, src, 765 - 3 * level);
}
void lumacutinv_copy(uint32_t* dst, const uint32_t* src, int32_t level) {
  copy_luma<false>(dst, src, 765 - 3 * level);
}
void luma_outline(uint32_t* dst, const uint32_t* src, int32_t level, uint32_t colour) {
  outline_luma<true>(dst, src, 765 - 3 * level, colour);
}
void luma_outline_cut_rows(uint32_t* dst, const uint32_t* src, int32_t level, uint32_t colour, int32_t first,
                           int32_t end) {
  const int64_t w = gfx_frame_width;
  const int64_t from = std::max(first, 0) * w, to = std::min(int64_t(end) * w, int64_t(mode_frames::frame_pixels()));
  if (from >= to) return;
  const int t = 765 - 3 * level;
  // Each pixel's outline and cut read only src, so the AVX2 form takes both
  // in one walk over the pixels that have all four neighbours; the pixels
  // ahead of them only take the cut, and those after it both steps in turn.
  int64_t rest = from;
  if (pix_kernels.path == PIX_PATH_AVX2) {
    const int64_t start = std::max<int64_t>(w + 1, from);
    const int64_t last = std::min(static_cast<int64_t>(gfx_frame_height - 1) * w - 2, to - 1);
    if (start <= last) {
      copy_luma<true>(dst, src, t, from, start);
      rest = outline_cut_luma_avx2(dst, src, int32_t(w), start, last, t, colour);
    }
  }
  outline_luma<true>(dst, src, t, colour, rest, to);
  copy_luma<true>(dst, src, t, rest, to);
}

void lumashade_apply(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t level) {
  const uint32_t* rows = luma_key_table.key_rows[slot] + 6 * level;
  const int32_t n = mode_frames::frame_pixels();
  int32_t i = 0;
  if (mix_simd_ok()) {
    if (pix_kernels.path == PIX_PATH_AVX2) i = shade_avx2(dst, src, rows, n);
    const auto k = [rows](uint32_t p) { return static_cast<int32_t>(rows[sum3(p)] >> 8); };
    for (; i + 4 <= n; i += 4) {
      __m128i klo, khi;
      kblend::spread(_mm_set_epi32(k(src[i + 3]), k(src[i + 2]), k(src[i + 1]), k(src[i])), &klo, &khi);
      store(dst + i, kblend::blend4(load(dst + i), _mm_setzero_si128(), klo, khi, false));
    }
  }
  for (; i < n; ++i) {
    const int k = static_cast<int>(rows[sum3(src[i])] >> 8);
    dst[i] = kblend::blend1(dst[i], 0, k, k, k, false);
  }
}

void mix_lumakey(uint8_t msg, mix_args* args) {
  luma_messages(msg, args, true);
  if (msg != MIX_RENDER) return;
  const int32_t slot = fader_slot(args), level = args->level;
  uint32_t *a, *b;
  if (is(args->param, "luma") || !args->param[0]) {
    if (mix_inputs(level, &a, &b)) {
      luma_table_build(slot, mixer.fader_key_level);
      pix_xfade_lumakey(slot, a, b, level, mode_frames::frame_pixels());
    }
  }
  if (is(args->param, "rgb") && mix_inputs(level, &a, &b)) {
    luma_table_build(slot, mixer.fader_key_level);
    rows1_blend(slot, a, b, level, true);
  }
}

void mix_lumashade(uint8_t msg, mix_args* args) {
  luma_messages(msg, args, true);
  if (msg != MIX_RENDER) return;
  const int32_t slot = fader_slot(args), level = args->level;
  const char* p = args->param;
  uint32_t *a, *b;
  if (mixer.fader_mix == 0 || is(p, "luma") || !p[0]) {
    if (mix_inputs(level, &a, &b)) {
      luma_table_build(slot, mixer.fader_key_level);
      lumashade_apply(slot, a, b, level);
    }
  }
  if ((mixer.fader_mix == 1 || is(p, "rgb")) && mix_inputs(level, &a, &b)) {
    luma_table_build(slot, mixer.fader_key_level);
    rows1_blend(slot, a, b, level, false);
  }
}

void mix_lumacut(uint8_t msg, mix_args* args) {
  luma_messages(msg, args, false);
  if (msg != MIX_RENDER) return;
  const int32_t level = args->level;
  const char* p = args->param;
  uint32_t *a, *b;
  if (mixer.fader_mix == 0 || is(p, "luma") || is(p, "lumacut") || !p[0]) {
    if (mix_inputs(level, &a, &b)) {
      if (mixer.fader_outline) outline_luma<true>(a, b, 765 - 3 * level, outline_colour());
      copy_luma<true>(a, b, 765 - 3 * level);
    }
  }
  if ((mixer.fader_mix == 1 || is(p, "rgb")) && mix_inputs(level, &a, &b)) {
    if (mixer.fader_outline) outline_rgb<true>(a, b, 255 - level, outline_colour());
    copy_rgb<true>(a, b, 255 - level);
  }
}

void mix_lumacutinv(uint8_t msg, mix_args* args) {
  luma_messages(msg, args, false);
  if (msg != MIX_RENDER) return;
  const int32_t level = args->level;
  const char* p = args->param;
  uint32_t *a, *b;
  if (mixer.fader_mix == 0 || is(p, "luma") || !p[0]) {
    if (mix_inputs(level, &a, &b)) {
      if (mixer.fader_outline) outline_luma<false>(a, b, 3 * level, outline_colour());
      copy_luma<false>(a, b, 3 * level);
    }
  }
  if ((mixer.fader_mix == 1 || is(p, "rgb")) && mix_inputs(level, &a, &b)) {
    if (mixer.fader_outline) outline_rgb<false>(a, b, level, outline_colour());
    copy_rgb<false>(a, b, level);
  }
}
