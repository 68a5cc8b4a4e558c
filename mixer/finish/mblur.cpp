// Motion-blur modes, the blur step and the blur selection.
#include "mixer/finish/mblur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/div127.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"
#include "mixer/modes/kblend.h"
#include "posteffects/kernels/blur.h"

// Blurs the main frame by a named mode, either by mixing it with a history picture or by a blur
// within the frame. mixer_blur_step works out the level, finds the mode's row and calls its
// function. The history modes blend the frame into mblur_buffer and then swap the two pointers, so
// the result becomes gfx_frame. mixer_blur_exchange swaps once more after a step that ran, which
// leaves the picture then in gfx_frame as the history for the next step.
mblur_state mblur;

// The row with the null function ends the search in mblur_index, so it must stay last.
const mblur_mode mblur_modes[MBLUR_MODE_ROWS + 1] = {
    {mblur_motion, "motion", 'Z'},         {mblur_lumasatur, "lumasatur", 'X'},
    {mblur_luma, "luma", 'C'},             {mblur_horizontal, "horizontal", 'V'},
    {mblur_vertical, "vertical", 'B'},     {mblur_gausian, "gausian", 'N'},
    {nullptr, "", 0},
};

namespace {

int64_t frame_pixels() { return int64_t(gfx_frame_width) * gfx_frame_height; }

// Only the pointers change places, so a pointer to either picture taken earlier refers to the
// other role afterwards.
void exchange() { swap_ptr(&gfx_frame, &mixer_bufs.mblur_buffer); }

bool buffers_ready() { return gfx_frame && mixer_bufs.mblur_buffer && gfx_mul_table; }

// Per pixel, with its row k: each colour byte of h becomes
// mul[127 - k][f] + mul[k][h]; h keeps its fourth byte.
template <class RowOf>
void blend_into_history(uint32_t* h, const uint32_t* f, int64_t n, RowOf row_of) {
  int64_t i = 0;
  if (mix_simd_ok()) {
    for (; i + 4 <= n; i += 4) {
      alignas(16) int32_t k[4];
      // The rows are taken before the store below, because row_of may depend on the history pixel
      // that the store overwrites.
      for (int j = 0; j < 4; ++j) k[j] = row_of(i + j, h[i + j]);
      __m128i klo, khi;
      kblend::spread(_mm_load_si128(reinterpret_cast<const __m128i*>(k)), &klo, &khi);
      const __m128i hv = kblend::load(h + i);
      const __m128i out = kblend::blend4(kblend::load(f + i), hv, klo, khi, true);
      const __m128i rgb = _mm_set1_epi32(int32_t(kblend::RGB));
      kblend::store(h + i, _mm_or_si128(_mm_and_si128(out, rgb), _mm_andnot_si128(rgb, hv)));
    }
  }
  for (; i < n; ++i) {
    const int k = row_of(i, h[i]);
    h[i] = (kblend::blend1(f[i], h[i], k, k, k, true) & kblend::RGB) | (h[i] & ~kblend::RGB);
  }
}

// The history's row by its own brightness: ((s / 3) x level) / 255.
struct luma_rows {
  uint8_t k[768];
  explicit luma_rows(int32_t level) {
    for (int s = 0; s < 768; ++s) k[s] = uint8_t(((s / 3) * level) / 255);
  }
};

}  // namespace

void mblur_motion(int32_t level) {
  if (!buffers_ready()) return;
  // The factor falls by 2 per level, from 253 at level 1 to 3 at level 126. At 127 the formula
  // would give 1, so that level is set to 0 outright.
  const int32_t f = level >= 127 ? 0 : 255 - 2 * level;
  pix_xfade(mixer_bufs.mblur_buffer, gfx_frame, f, int32_t(frame_pixels()));
  exchange();
}

void mblur_luma(int32_t level) {
  if (!buffers_ready()) return;
  const luma_rows rows(level);
  blend_into_history(mixer_bufs.mblur_buffer, gfx_frame, frame_pixels(),
                     [&rows](int64_t, uint32_t h) { return int(rows.k[kblend::sum3(h)]); });
  exchange();
}

// Adds the whole frame to the faded history instead of weighting both, so light builds up: a faded
// history byte of 200 plus a frame byte of 100 ends at 255.
void mblur_lumasatur(int32_t level) {
  if (!buffers_ready()) return;
  const luma_rows rows(level);
  uint32_t* h = mixer_bufs.mblur_buffer;
  const uint32_t* f = gfx_frame;
  const uint8_t* sat = mixer_bufs.sat_add_table;
  const int64_t n = frame_pixels();
  int64_t i = 0;
  // Each colour byte: sat_add[mul[k][h] + f]. The table is min(i, 255), so
  // the vector path adds with saturation.
  if (mix_simd_ok() && sat[300] == 255 && sat[200] == 200) {
    const __m128i z = _mm_setzero_si128(), rgb = _mm_set1_epi32(int32_t(kblend::RGB));
    for (; i + 4 <= n; i += 4) {
      const __m128i hv = kblend::load(h + i);
      alignas(16) int32_t k[4];
      for (int j = 0; j < 4; ++j) k[j] = rows.k[kblend::sum3(h[i + j])];
      __m128i klo, khi;
      kblend::spread(_mm_load_si128(reinterpret_cast<const __m128i*>(k)), &klo, &khi);
      const __m128i lo = gfx_div127_sse2(_mm_mullo_epi16(_mm_unpacklo_epi8(hv, z), klo));
      const __m128i hi = gfx_div127_sse2(_mm_mullo_epi16(_mm_unpackhi_epi8(hv, z), khi));
      const __m128i sum = _mm_adds_epu8(_mm_packus_epi16(lo, hi), kblend::load(f + i));
      kblend::store(h + i, _mm_or_si128(_mm_and_si128(sum, rgb), _mm_andnot_si128(rgb, hv)));
    }
  }
  for (; i < n; ++i) {
    const uint32_t hp = h[i], fp = f[i];
    const int k = rows.k[kblend::sum3(hp)];
    uint32_t out = hp & ~kblend::RGB;
    for (int c = 0; c < 3; ++c)
      out |= uint32_t(sat[kblend::mul(k, (hp >> (8 * c)) & 255) + ((fp >> (8 * c)) & 255)]) << (8 * c);
    h[i] = out;
  }
  exchange();
}

// These three modes are given the frame itself and neither read the history nor swap the pointers.
void mblur_horizontal(int32_t level) { blur_horizontal(&gfx_frame, uint8_t(level), 0); }
void mblur_vertical(int32_t level) { blur_vertical(&gfx_frame, uint8_t(level), 0); }
void mblur_gausian(int32_t level) { blur_gausian(&gfx_frame, uint8_t(level), 0); }

// Works like the luma mode, but the row comes from an 8-bit mask. It has no row in mblur_modes, so
// no mode name reaches it. The mask must match the frame's size because one index runs through
// both.
void mblur_motion_masked(int32_t level) {
  const picture& m = mixer_bufs.mblur_mask;
  if (!buffers_ready() || !m.pixels || m.type != PIC_8BIT || m.width != gfx_frame_width ||
      m.height != gfx_frame_height)
    return;
  uint8_t t[256];
  // Mask 0 gives row 0, which leaves the history no share; mask 128 at level 100 gives 50, and
  // mask 255 at level 127 gives 126.
  for (int v = 0; v < 256; ++v) t[v] = uint8_t((v * level) / 256);
  const uint8_t* mask = m.pixels;
  blend_into_history(mixer_bufs.mblur_buffer, gfx_frame, frame_pixels(),
                     [&t, mask](int64_t i, uint32_t) { return int(t[mask[i]]); });
  exchange();
}

const mblur_mode* mblur_find(const char* name) {
  const int32_t i = mblur_index(name);
  return i < 0 ? nullptr : &mblur_modes[i];
}

int32_t mblur_index(const char* name) {
  for (int32_t i = 0; mblur_modes[i].fn; ++i)
    if (!std::strcmp(mblur_modes[i].name, name)) return i;
  return -1;
}

// While the sequence plays, each call moves it on one step, so calling this twice in a frame would
// skip an entry. The position returns to 0 after entry 7.
const char* mblur_mode_name() {
  if (!mixer.blur_seq_play) return mixer.blur_mode;
  const int i = std::clamp(int(mixer.blur_seq_pos), 0, MIXER_HISTORY - 1);
  mixer.blur_seq_pos += 1.0f;
  if (mixer.blur_seq_pos >= 8.0f) mixer.blur_seq_pos -= 8.0f;
  return mixer.blur_history[i];
}

void blur_select(const char* name) {
  mixer_text_set(mixer.blur_mode, name);
  // The mask works as a wrap only while MIXER_HISTORY is a power of two. When the ring is full,
  // the oldest name is overwritten.
  const int i = mixer.blur_history_index & (MIXER_HISTORY - 1);
  mixer_text_set(mixer.blur_history[i], name);
  mixer.blur_history_index = (i + 1) & (MIXER_HISTORY - 1);
}

void mixer_blur_step(const char* mode) {
  int32_t level = mixer.blur;
  if (mixer.blur_gen) level += mixer.global_gen.out_x;
  level = std::clamp(level, 0, 127);
  mblur.ran = 0;
  if (level == 0) {
    // Marks the blur as stopped, so the next step with a level above 0 starts from a new history.
    mblur.mblur_running = 0;
    return;
  }
  if (const mblur_mode* row = mblur_find(mode)) {
    // On the first step after a stop the history is filled with the current frame, so that no old
    // picture shows through. The copy must come before the mode runs.
    if (!mblur.mblur_running && gfx_frame && mixer_bufs.mblur_buffer)
      std::memcpy(mixer_bufs.mblur_buffer, gfx_frame, size_t(frame_pixels()) * 4);
    row->fn(level);
  }
  mblur.mblur_running = 1;
  mblur.ran = 1;
}

void mixer_blur_exchange() {
  // `ran` is cleared by a step at level 0, so the pointers stay put when there was no blur.
  if (mblur.ran) exchange();
}

void mblur_reset() { mblur = mblur_state{}; }
