// Fader-map wipe modes.
#include "mixer/modes/mapwipe.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "core/decks/slots.h"
#include "gfx/raster/kernels.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/mode_frames.h"

uint8_t fader_map_lut[MIXER_FADERS][256];

namespace {

using namespace mode_frames;

// The grey map of fader_map, kept within the list; a missing map or one that
// is not a frame-sized 8-bit picture wipes as an all-zero map (written into
// the scratch frame).
const uint8_t* selected_map() {
  if (fadermap_count > 0) {
    const picture& p = fadermaps[std::clamp(mixer.fader_map, 0, fadermap_count - 1)].map;
    if (p.pixels && p.type == PIC_8BIT && p.width == gfx_frame_width && p.height == gfx_frame_height)
      return p.pixels;
  }
  uint32_t** tmp = tmp_frame_var();
  if (!tmp) return nullptr;
  std::memset(*tmp, 0, size_t(gfx_frame_width) * gfx_frame_height);
  return reinterpret_cast<const uint8_t*>(*tmp);
}

// The brightness of a deck frame in the scratch frame.
const uint8_t* luma_map(const uint32_t* deck) {
  uint32_t** tmp = tmp_frame_var();
  if (!tmp || !deck) return nullptr;
  uint8_t* m = reinterpret_cast<uint8_t*>(*tmp);
  pix_luma8(m, deck);
  return m;
}

// The right deck rendered now into its deck frame, flagged so that no
// provider renders it again this frame. With render workers the deck is
// already there (and flagged) unless mapalfarot found it so.
const uint32_t* right_deck_now(bool take_rendered) {
  if (!(take_rendered && mixer.deck_rendered[2])) {
    render_deck(2, &deck_frames[2]);
    mixer.deck_rendered[2] = 1;
  }
  return deck_frames[2];
}

// The factor ramp shifted by the level: 2L - 255 below 128, 2L - 256 from
// 128, clamped.
void shift_by_level(uint8_t* lut, int32_t level) {
  const int s = level < 128 ? 2 * level - 255 : 2 * level - 256;
  for (int v = 0; v < 256; ++v) lut[v] = uint8_t(std::clamp(lut[v] + s, 0, 255));
}

void soft_wipe(mix_args* args, bool rot) {
  uint8_t* lut = fader_map_lut[args->fader % MIXER_FADERS];
  const int rp = mixer.fader_rotate_pos & 255;
  if (rot) {
    for (int j = 0; j < 128; ++j) lut[(rp + j) & 255] = lut[(rp + 255 - j) & 255] = uint8_t(2 * j);
  } else {
    for (int j = 0; j < 256; ++j) lut[(rp + j) & 255] = uint8_t(j);
  }
  shift_by_level(lut, args->level);
  uint32_t *a, *b;
  if (!mix_inputs(args->level, &a, &b)) return;
  const uint8_t* m = mixer.fader_map_3rd ? luma_map(right_deck_now(rot)) : selected_map();
  if (m && a && b) pix_xfade_mask(a, b, m, lut);
}

// a[i] = b[i] where on[m[i]] is 1: four pixels a step through a select
// mask, beside the scalar twin. Neither branches on the map.
void copy_where_on(uint32_t* a, const uint32_t* b, const uint8_t* m, const uint8_t* on, int64_t n) {
  int64_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR)
    for (; i + 4 <= n; i += 4) {
      const __m128i k = _mm_set_epi32(-on[m[i + 3]], -on[m[i + 2]], -on[m[i + 1]], -on[m[i]]);
      const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), _mm_or_si128(_mm_and_si128(k, bv), _mm_andnot_si128(k, av)));
    }
  for (; i < n; ++i) {
    const uint32_t k = 0u - on[m[i]];
    a[i] = (a[i] & ~k) | (b[i] & k);
  }
}

}  // namespace

void mix_map(uint8_t msg, mix_args* args) {
  if (msg == MIX_ACTIVATE) args->param[0] = '\0';
  if (msg != MIX_RENDER) return;
  uint8_t* on = fader_map_lut[args->fader % MIXER_FADERS];
  const int rp = mixer.fader_rotate_pos & 255;
  std::memset(on, 0, 256);
  for (int j = 0; j <= std::min(args->level, 255); ++j) on[(rp + 255 - j) & 255] = 1;
  uint32_t *a, *b;
  if (!mix_inputs(args->level, &a, &b)) return;
  // The right deck's picture of the frame before: its current one is not
  // rendered yet when fader 1 runs.
  const uint8_t* m = mixer.fader_map_3rd ? luma_map(deck_frames_prev[2]) : selected_map();
  if (!m || !a || !b) return;
  if (mixer.fader_outline) outline_pass(a, [m, on](int64_t i) { return on[m[i]] != 0; }, outline_word());
  copy_where_on(a, b, m, on, int64_t(gfx_frame_width) * gfx_frame_height);
}

void mix_mapalfa(uint8_t msg, mix_args* args) {
  if (msg == MIX_ACTIVATE) args->param[0] = '\0';
  if (msg == MIX_RENDER) soft_wipe(args, false);
}

void mix_mapalfarot(uint8_t msg, mix_args* args) {
  if (msg == MIX_ACTIVATE) args->param[0] = '\0';
  if (msg == MIX_RENDER) soft_wipe(args, true);
}
