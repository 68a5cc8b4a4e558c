// Effects that move pixels and change no colour: flips, mirrors, the
// smooth mirror, the two zooms, the wrap-around shift and the lens/twirl
// window.
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/decks/input_state.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/shift.h"
#include "posteffects/kernels/zoom.h"
#include "posteffects/posteffects.h"
#include "posteffects/script.h"

namespace {

using ps = posteffect_settings;

// ---- pixel runs reversed ----------------------------------------------------------

// n pixels turned end for end in place.
void reverse_scalar(uint32_t* p, int64_t n) { std::reverse(p, p + n); }
void reverse_sse2(uint32_t* p, int64_t n) {
  int64_t i = 0, j = n - 4;
  for (; i + 4 <= j; i += 4, j -= 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_shuffle_epi32(b, 0x1B));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j), _mm_shuffle_epi32(a, 0x1B));
  }
  std::reverse(p + i, p + j + 4);
}
void pixels_reverse(uint32_t* p, int64_t n) {
  if (pix_kernels.path == PIX_PATH_SCALAR)
    reverse_scalar(p, n);
  else
    reverse_sse2(p, n);
}

// dst[i] = src[n - 1 - i]; the runs do not overlap.
void reversed_copy_scalar(uint32_t* dst, const uint32_t* src, int64_t n) { std::reverse_copy(src, src + n, dst); }
void reversed_copy_sse2(uint32_t* dst, const uint32_t* src, int64_t n) {
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 4 - i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi32(a, 0x1B));
  }
  for (; i < n; ++i) dst[i] = src[n - 1 - i];
}
void pixels_reversed_copy(uint32_t* dst, const uint32_t* src, int64_t n) {
  if (pix_kernels.path == PIX_PATH_SCALAR)
    reversed_copy_scalar(dst, src, n);
  else
    reversed_copy_sse2(dst, src, n);
}

uint32_t* row_of(uint32_t* f, int64_t y) { return f + y * gfx_frame_width; }

// ---- flip and mirror ----------------------------------------------------------------

void flip_hor(uint32_t* f) {
  for (int64_t y = 0; y < gfx_frame_height; ++y) pixels_reverse(row_of(f, y), gfx_frame_width);
}
void flip_ver(uint32_t* f) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t y = 0; y < h / 2; ++y) std::swap_ranges(row_of(f, y), row_of(f, y) + w, row_of(f, h - 1 - y));
}
void mirror_hor(uint32_t* f) {
  const int64_t w = gfx_frame_width;
  for (int64_t y = 0; y < gfx_frame_height; ++y) {
    uint32_t* r = row_of(f, y);
    pixels_reversed_copy(r + w - w / 2, r, w / 2);
  }
}
void mirror_ver(uint32_t* f) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t y = 0; y < h / 2; ++y) std::memcpy(row_of(f, h - 1 - y), row_of(f, y), size_t(w) * 4);
}

// One switch with its fade state: save, work, blend back.
void faded(source_call* call, uint8_t on, uint8_t state, void (*work)(uint32_t*)) {
  uint32_t* save = *pfx_deck_aux_frame(call->slot);
  pfx_fade_save(call, state, save);
  if (on) work(*call->frame);
  pfx_fade_blend(call, state, save);
}

// ---- mirror smooth ------------------------------------------------------------------

constexpr int32_t BAND = 256;

// The three colour bytes of a and b weighted 127 - j and j through the
// product table; the fourth byte of a stays.
uint32_t band_blend(uint32_t a, uint32_t b, int32_t j) {
  const uint8_t* own = gfx_mul_table + (127 - j) * 256;
  const uint8_t* other = gfx_mul_table + j * 256;
  uint32_t out = a & 0xFF000000u;
  for (int k = 0; k < 24; k += 8)
    out |= uint32_t(uint8_t(own[a >> k & 0xFF] + other[b >> k & 0xFF])) << k;
  return out;
}

void smooth_hor(uint32_t* f) {
  const int64_t w = gfx_frame_width;
  if (w < BAND) return;  // no room for the band
  const int64_t x0 = (w - BAND) / 2;
  for (int64_t y = 0; y < gfx_frame_height; ++y) {
    uint32_t* r = row_of(f, y);
    // In place and in this order: past the middle the partners are pixels
    // this loop has blended already. The first partner of a band as wide as
    // the row lies one past it; its weight is 0, so the last pixel stands in.
    for (int64_t k = 0; k < BAND; ++k) r[x0 + k] = band_blend(r[x0 + k], r[std::min(w - x0 - k, w - 1)], int32_t(k / 2));
    pixels_reversed_copy(r + w - x0, r, x0);
  }
}

// Row a := blend(a, b) at weight j over the whole row, byte by byte.
void band_blend_row(uint32_t* a, const uint32_t* b, int64_t w, int32_t j) {
  const uint8_t* own = gfx_mul_table + (127 - j) * 256;
  const uint8_t* other = gfx_mul_table + j * 256;
  uint8_t* pa = reinterpret_cast<uint8_t*>(a);
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(b);
  for (int64_t x = 0; x < w * 4; x += 4) {
    pa[x] = uint8_t(own[pa[x]] + other[pb[x]]);
    pa[x + 1] = uint8_t(own[pa[x + 1]] + other[pb[x + 1]]);
    pa[x + 2] = uint8_t(own[pa[x + 2]] + other[pb[x + 2]]);
  }
}

void smooth_ver(uint32_t* f) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (h < BAND) return;
  const int64_t y0 = (h - BAND) / 2;
  const size_t row_bytes = size_t(w) * 4;
  for (int64_t i = 0; i < y0; ++i) std::memcpy(row_of(f, h - 1 - i), row_of(f, i), row_bytes);
  for (int64_t k = 0; k < BAND; ++k) {
    uint32_t* a = row_of(f, y0 + k);
    uint32_t* b = row_of(f, h - 1 - y0 - k);
    band_blend_row(a, b, w, int32_t(k / 2));
    if (a != b) std::memcpy(b, a, row_bytes);
  }
}

// ---- pointer -------------------------------------------------------------------------

bool pointer_of(const source_call* call, int32_t* x, int32_t* y) {
  if (!call->input) return false;
  *x = call->input->x;
  *y = call->input->y;
  return true;
}

int32_t clamp_into(int32_t v, int32_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

// Floored modulo: any value into 0..n - 1.
int32_t wrap_into(int32_t v, int32_t n) {
  const int32_t m = v % n;
  return m < 0 ? m + n : m;
}

// ---- lens and twirl -------------------------------------------------------------------

constexpr int32_t SIDE = PFX_DISTORT_SIDE;
constexpr int32_t HALF = SIDE / 2;

int32_t level_now(const int32_t& level) {
  return std::atomic_ref<const int32_t>(level).load(std::memory_order_relaxed);
}

// Frame rows and columns of the window about (px, py) that exist, and the
// window column of the first.
struct window_clip {
  int32_t fx0, fx1;  // frame columns [fx0, fx1)
  int32_t wx0;       // window column of fx0
};
window_clip clip_of(int32_t px) {
  const int32_t left = px - HALF;
  window_clip c;
  c.fx0 = std::max(left, 0);
  c.fx1 = std::min(px + HALF, gfx_frame_width);
  c.wx0 = c.fx0 - left;
  return c;
}

// Copies between the frame and a 440-pixel-wide window: to_window 1 frame
// to window, 0 back.
void window_copy(uint32_t* frame, uint32_t* window, int32_t px, int32_t py, bool to_window) {
  const window_clip c = clip_of(px);
  if (c.fx1 <= c.fx0) return;
  const size_t bytes = size_t(c.fx1 - c.fx0) * 4;
  for (int32_t wy = 0; wy < SIDE; ++wy) {
    const int32_t fy = py - HALF + wy;
    if (fy < 0 || fy >= gfx_frame_height) continue;
    uint32_t* f = row_of(frame, fy) + c.fx0;
    uint32_t* w = window + int64_t(wy) * SIDE + c.wx0;
    if (to_window)
      std::memcpy(w, f, bytes);
    else
      std::memcpy(f, w, bytes);
  }
}

}  // namespace

// ---- rows ------------------------------------------------------------------------------

void pfx_flip(source_call* call) {
  ps* s = pfx_settings_of(call);
  if (s->flip_hor && s->flip_ver && !s->flip_hor_fade && !s->flip_ver_fade) {
    // Both axes at once are a half turn: the frame end for end.
    pixels_reverse(*call->frame, int64_t(gfx_frame_width) * gfx_frame_height);
    return;
  }
  faded(call, s->flip_hor, s->flip_hor_fade, flip_hor);
  faded(call, s->flip_ver, s->flip_ver_fade, flip_ver);
}
uint8_t pfx_flip_is_on(const ps* s) { return s->flip_hor || s->flip_ver; }

void pfx_mirror(source_call* call) {
  ps* s = pfx_settings_of(call);
  faded(call, s->mirror_hor, s->mirror_hor_fade, mirror_hor);
  faded(call, s->mirror_ver, s->mirror_ver_fade, mirror_ver);
}
uint8_t pfx_mirror_is_on(const ps* s) { return s->mirror_hor || s->mirror_ver; }

void pfx_mirror_smooth(source_call* call) {
  ps* s = pfx_settings_of(call);
  if (!gfx_mul_table) return;
  faded(call, s->mirror_hor_cross, s->mirror_hor_cross_fade, smooth_hor);
  faded(call, s->mirror_ver_cross, s->mirror_ver_cross_fade, smooth_ver);
}
uint8_t pfx_mirror_smooth_is_on(const ps* s) { return s->mirror_hor_cross || s->mirror_ver_cross; }

void pfx_zoom2x(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (w < 1 || h < 1) return;
  if (s->zoom2x_mouse) pointer_of(call, &s->zoom2x_pos_x, &s->zoom2x_pos_y);
  if (s->zoom2x_dir) {
    if (s->zoom2x_step < 8) ++s->zoom2x_step;
  } else if (s->zoom2x_step > 0) {
    --s->zoom2x_step;
  }
  const int64_t step = s->zoom2x_step;
  if (step == 0 || (step >= 8 && !s->zoom2x)) return;
  // The fixed point is held inside the frame, wherever the pointer or the
  // script put it.
  const int64_t hx = clamp_into(s->zoom2x_pos_x, int32_t(w)) / 2, hy = clamp_into(s->zoom2x_pos_y, int32_t(h)) / 2;
  uint32_t** work = pfx_deck_work(call->slot);
  if (!work) return;
  const uint32_t* src = *call->frame;
  uint32_t* dst = *work;
  if (step >= 8) {
    for (int64_t y = 0; y < h; ++y) {
      const uint32_t* r = src + (hy + y / 2) * w + hx;
      uint32_t* d = dst + y * w;
      for (int64_t x = 0; x < w; ++x) d[x] = r[x / 2];
    }
  } else {
    const int64_t x0 = step * hx / 8, x1 = w - step * (w / 2 - hx - 1) / 8;
    const int64_t y0 = step * hy / 8, y1 = h - step * (h / 2 - hy - 1) / 8;
    const int64_t dx = ((x1 << 16) - (x0 << 16)) / w, dy = ((y1 << 16) - (y0 << 16)) / h;
    for (int64_t y = 0; y < h; ++y) {
      const uint32_t* r = src + (((y0 << 16) + y * dy) >> 16) * w;
      uint32_t* d = dst + y * w;
      int64_t xx = x0 << 16;
      for (int64_t x = 0; x < w; ++x, xx += dx) d[x] = r[xx >> 16];
    }
  }
  pfx_frame_exchange(call, work);
}
uint8_t pfx_zoom2x_is_on(const ps* s) { return s->zoom2x || s->zoom2x_step; }

void pfx_zoom(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t deck = call->slot;
  const int32_t z = pfx_driven(call, &s->zoom_size, s->zoom_size_gen, 0, gfx_frame_width / 2);
  if (z == 0) return;
  uint32_t** work = pfx_deck_work(deck);
  if (!work) return;
  if (s->zoom_aa) {
    pfx_zoom_lanczos(*work, *call->frame, z, deck);
    pfx_frame_exchange(call, work);
    s->zoom_cache = -1;
    return;
  }
  if (!pfx.pfx_zoom_table[deck]) return;
  if (z != s->zoom_cache) {
    pfx_zoom_table_build(deck, z);  // keeps every source inside the frame, any size
    s->zoom_cache = z;
  }
  pix_remap(*call->frame, *work, pfx.pfx_zoom_table[deck]);
  pfx_frame_exchange(call, work);
}
uint8_t pfx_zoom_is_on(const ps* s) { return s->zoom && (s->zoom_size || s->zoom_size_gen); }

void pfx_shift(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (w < 1 || h < 1) return;
  s->pos_x = wrap_into(s->pos_x, w);
  s->pos_y = wrap_into(s->pos_y, h);
  int32_t x = s->pos_x, y = s->pos_y;
  pfx_gen_position(s, call->slot, s->pos_gen, &x, &y, 0, w - 1);
  x = wrap_into(x, w);
  y = wrap_into(y, h);
  uint32_t** work = pfx_deck_work(call->slot);
  if ((!x && !y) || !work) return;
  frame_shift(*work, *call->frame, x, y);
  pfx_frame_exchange(call, work);
}
uint8_t pfx_shift_is_on(const ps* s) { return s->pos_x || s->pos_y || s->pos_gen; }

void pfx_lens_twirl(source_call* call) {
  ps* s = pfx_settings_of(call);
  const int32_t deck = call->slot;
  // The window lives in the deck's work and aux frames.
  if (int64_t(gfx_frame_width) * gfx_frame_height < PFX_DISTORT_CELLS) return;
  int32_t px = 0, py = 0;
  if (!pointer_of(call, &px, &py) || !pfx_deck_work(deck) || !*pfx_deck_aux_frame(deck)) return;
  const bool twirl = s->lens_twirl_mode != 0;
  int32_t* map = twirl ? pfx.pfx_twirl_table[deck] : pfx.pfx_lens_table[deck];
  if (!map) return;
  // The strength is the module's, written by script lines of any deck; each
  // deck keeps the strength its own map was built for.
  const int32_t level = level_now(twirl ? pfx.twirl_level : pfx.lens_level);
  int32_t& built = twirl ? pfx.twirl_built[deck] : pfx.lens_built[deck];
  if (level != built) {
    built = level;
    const double k = twirl ? (1.0 - level * 0.0078125) * 4.0 : double(level) / 255.0 * 4.0;
    pfx_distort_table_build(map, twirl, k);
  }
  uint32_t* window = *pfx_deck_swap_frame(deck);
  uint32_t* out = *pfx_deck_aux_frame(deck);
  std::memset(window, 0, size_t(PFX_DISTORT_CELLS) * 4);
  window_copy(*call->frame, window, px, py, true);
  for (int32_t i = 0; i < PFX_DISTORT_CELLS; ++i) out[i] = window[map[i]];
  window_copy(*call->frame, out, px, py, false);
}
uint8_t pfx_lens_twirl_is_on(const ps* s) { return s->lens_twirl; }
