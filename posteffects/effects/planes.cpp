// Effects that redraw the frame as a surface or a turned or repeated copy of
// itself: the 3D plane, stretch, kaleidoscope, quarter turn, hologram, tile
// seams and copper edge bars.
#include "posteffects/effects/planes.h"

#include <algorithm>
#include <cstring>

#include "core/time/gen.h"
#include "gfx/3d/mesh.h"
#include "gfx/3d/render.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/kernels_simd.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/resample.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/projected.h"
#include "posteffects/kernels/tone.h"
#include "posteffects/posteffects.h"

namespace {

// The frame moves to the deck's work frame, which becomes the texture; the
// new frame starts black when `clear` is set.
picture frame_to_texture(source_call* call, bool clear) {
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  // After the exchange *work holds the entering picture and *call->frame the former work buffer,
  // so the texture must take its pixels from *work here, not earlier. Without a clear, the new
  // frame still shows whatever the work buffer held. The texture only borrows the buffer and is
  // valid until the next exchange.
  pfx_frame_exchange(call, work);
  if (clear) gfx_clear_frame(*call->frame);
  picture t{};
  t.type = PIC_32BIT;
  t.width = gfx_frame_width;
  t.height = gfx_frame_height;
  t.pixels = reinterpret_cast<uint8_t*>(*work);
  return t;
}

// A single driven value whose touchpad answer counts at once and is never
// stored.
int32_t driven_now(const posteffect_settings* s, int32_t deck, int32_t value, uint8_t gen, int32_t min, int32_t max) {
  // The touchpad writes into the local copy of value, which is why the settings block stays
  // unchanged. gen counts from one; 0 or a number above PFX_GENS returns the value as it came.
  if (touchpad_map(deck, &value, gen, min, max)) return value;
  if (gen >= 1 && gen <= PFX_GENS) return param_add_wrap(value, &s->gen[gen - 1], min, max, 0);
  return value;
}

// Columns outside the central square go black.
void clear_bars(uint32_t* frame, int32_t m) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = frame + int64_t(y) * w;
    // Needs w >= h and m = (w - h) / 2: a negative count would turn into a huge size_t. An odd
    // difference gives the right bar the spare column: w = 11, h = 8 clears 1 column on the left
    // and 2 on the right.
    std::memset(row, 0, size_t(m) * 4);
    std::memset(row + m + h, 0, size_t(w - m - h) * 4);
  }
}

// Must stay a multiple of four, so that no four-by-four block crosses a tile border.
constexpr int32_t TURN_TILE = 64;

}  // namespace

// dst and src must be separate buffers, since source pixels are still read after the first writes.
// A frame narrower than high returns with dst untouched.
void rotate_90_square(uint32_t* dst, const uint32_t* src, uint8_t dir) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (w < h || h < 1) return;
  const int32_t m = (w - h) / 2;
  clear_bars(dst, m);
  // dst(m + j, i) takes src(m + i, h - 1 - j) (right), or dst(m + h - 1 - j,
  // h - 1 - i) does (left).
  auto one = [&](int32_t i, int32_t j) {
    // With i = j = 0 this reads the square's bottom-left pixel. It lands top-left for dir 0, a
    // clockwise turn, and bottom-right otherwise, a counter-clockwise one.
    const uint32_t v = src[int64_t(h - 1 - j) * w + m + i];
    if (dir == 0)
      dst[int64_t(i) * w + m + j] = v;
    else
      dst[int64_t(h - 1 - i) * w + m + h - 1 - j] = v;
  };
  // Without SSE2 this is 0, and the closing loop turns the whole square by itself.
  const int32_t whole = pixk::use_sse2() ? h & ~3 : 0;
  // Four-by-four blocks turned in registers, walked in tiles so both sides
  // stay in cache; the rows and columns past the last whole block one by one.
  for (int32_t i0 = 0; i0 < whole; i0 += TURN_TILE)
    for (int32_t j0 = 0; j0 < whole; j0 += TURN_TILE)
      for (int32_t j = j0; j < std::min(j0 + TURN_TILE, whole); j += 4)
        for (int32_t i = i0; i < std::min(i0 + TURN_TILE, whole); i += 4) {
          __m128i r[4];
          // r[k] is four pixels of the source row k above the first. The unpacks transpose the
          // block, so source columns become registers: lane 1 of r[2] ends in lane 2 of c[1].
          for (int k = 0; k < 4; ++k) r[k] = pixk::load(src + int64_t(h - 1 - j - k) * w + m + i);
          const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
          const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
          // c[k] holds src(m + i + k, h - 1 - j - 0..3).
          const __m128i c[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                                _mm_unpackhi_epi64(t2, t3)};
          for (int k = 0; k < 4; ++k) {
            // In the left turn growing j runs from right to left, so the store starts at the
            // block's lowest column, m + h - 4 - j, with its lanes reversed.
            if (dir == 0)
              pixk::store(dst + int64_t(i + k) * w + m + j, c[k]);
            else
              pixk::store(dst + int64_t(h - 1 - i - k) * w + m + h - 4 - j,
                          _mm_shuffle_epi32(c[k], _MM_SHUFFLE(0, 1, 2, 3)));
          }
        }
  // With h = 10 and blocks up to 8, j = 0..7 adds i = 8 and 9 (16 pixels) and j = 8, 9 takes full
  // lines (20), which completes the 100 beside the 64 already turned.
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = j < whole ? whole : 0; i < h; ++i) one(i, j);
}

void hologram_square(uint32_t* frame) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (w < h || h < 1) return;
  const int32_t n = h, m = (w - h) >> 1;
  auto px = [&](int32_t x, int32_t y) -> uint32_t& { return frame[int64_t(y) * w + m + x]; };
  // Works in place, ring by ring from the outside: the top side of each ring is copied onto its
  // right, bottom and left sides. A ring writes only its own pixels, so inner rings are still
  // unread originals. The top-left pixel reaches all four corners, because i = 0 overwrites the
  // top-right one before the last i reads it. An odd n leaves the centre pixel as it was.
  for (int32_t r = 0; r < n / 2; ++r)
    for (int32_t i = 0; i < n - 2 * r; ++i) {
      const uint32_t s = px(r + i, r);
      px(n - 1 - r, r + i) = s;
      px(n - 1 - r - i, n - 1 - r) = s;
      px(r, n - 1 - r - i) = s;
    }
  clear_bars(frame, m);
}

void copper_bars(uint32_t* frame, uint8_t type, int32_t level, uint8_t shade) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  // The mode handed to the ramps: 0 for all bars without shade, else 1 for left and top and 2 for
  // right and bottom.
  const int32_t near = shade ? 1 : 0, far = 2 * near;
  auto left = [&](int32_t n) {
    // The ramp's colour comes from the first pixel beyond the bar, so n must stay below w for
    // row[n] to be inside the row.
    if (n < 1 || n >= w) return;
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* row = frame + int64_t(y) * w;
      pix_ramp(row, row[n], n, near);
    }
  };
  auto right = [&](int32_t n) {
    if (n < 1 || n >= w) return;
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* row = frame + int64_t(y) * w;
      pix_ramp(row + w - n, row[w - n - 1], n, far);
    }
  };
  auto top = [&](int32_t n) {
    if (n >= 1 && n < h) pix_rows_ramp(frame, frame + int64_t(n) * w, n, near);
  };
  auto bottom = [&](int32_t n) {
    if (n >= 1 && n < h) pix_rows_ramp(frame + int64_t(h - n) * w, frame + int64_t(h - n - 1) * w, n, far);
  };
  // The - 1 keeps a source line outside the bar even at level 255. With w = 1920, level 128 gives
  // 963 columns across and 481 for a half bar; at 255 two half bars of 959 leave the two centre
  // columns as their sources.
  const int32_t across = (w - 1) * level / 255, down = (h - 1) * level / 255;
  const int32_t half_across = ((w >> 1) - 1) * level / 255, half_down = ((h >> 1) - 1) * level / 255;
  switch (type) {
    case 0: left(across); break;
    case 1: right(across); break;
    case 2: top(down); break;
    case 3: bottom(down); break;
    case 4:  // "all": the side bars and the top and bottom bars together
      // The order shows: top and bottom take their source rows after the side bars have changed
      // them, so the corners continue the side ramps.
      left(half_across), right(half_across), top(half_down), bottom(half_down);
      break;
    case 5: left(half_across), right(half_across); break;
    case 6: top(half_down), bottom(half_down); break;
    default: break;
  }
}

void pfx_3dplane(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  picture texture = frame_to_texture(call, true);
  int32_t angle[3] = {s->_3dplane_angle_x, s->_3dplane_angle_y, s->_3dplane_angle_z};
  const uint8_t c = s->_3dplane_angle_control;
  // At most one axis is driven, the one the control names; a control of 3 or more leaves all three
  // at their stored angles.
  if (s->_3dplane_angle_gen && c < 3) angle[c] = driven_now(s, call->slot, angle[c], s->_3dplane_angle_gen, 0, 511);
  float rad[3];
  // The divisor is 512 / pi, so 256 means no turn, 0 is -pi/2 and 511 just under pi/2.
  for (int i = 0; i < 3; ++i) rad[i] = float((angle[i] - 256) / 162.9746617566972);
  // A stored scale of 64 becomes 1.0, and each position step counts for 5.
  plane3d_kernel(*call->frame, call->slot, &texture, rad[0], rad[1], rad[2], float(s->_3dplane_scale) * 0.015625f,
                 s->_3dplane_pos_x * 5, s->_3dplane_pos_y * 5);
}
uint8_t pfx_3dplane_is_on(const posteffect_settings* s) { return s->_3dplane; }

void pfx_stretch(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  // 128 is the neutral level: d runs from -128 to 127, and its sign decides between stretching and
  // shrinking.
  const int32_t d = pfx_driven(call, &s->stretch_level, s->stretch_level_gen, 0, 255) - 128;
  picture texture = frame_to_texture(call, true);
  const int32_t w1 = gfx_frame_width - 1, h1 = gfx_frame_height - 1;
  // Top-left, top-right, bottom-left, bottom-right.
  mesh_vertex v[4] = {};
  const int32_t corner[4][2] = {{0, 0}, {w1, 0}, {0, h1}, {w1, h1}};
  for (int i = 0; i < 4; ++i) {
    v[i].sx = corner[i][0];
    v[i].sy = corner[i][1];
    // Bit 0 of the corner index is the column and bit 1 the row, which gives the texture
    // coordinates 0 or 1 directly.
    v[i].u = float(i & 1);
    v[i].v = float(i >> 1);
    v[i].cz = v[i].z = 1.0f;
  }
  // Types 0 and 1 move opposite sides apart, 2 and 3 shear the picture. At level 255 type 0 spans
  // x from -127 to w1 + 127, so corners may lie outside the frame. At level 0 the sides move
  // inward and the cleared black shows beside them.
  switch (s->stretch_type) {
    case 0: v[0].sx -= d, v[2].sx -= d, v[1].sx += d, v[3].sx += d; break;
    case 1: v[0].sy -= d, v[1].sy -= d, v[2].sy += d, v[3].sy += d; break;
    case 2: v[0].sx -= d, v[1].sx -= d, v[2].sx += d, v[3].sx += d; break;
    case 3: v[1].sy -= d, v[3].sy -= d, v[0].sy += d, v[2].sy += d; break;
    default: break;
  }
  mesh_face face{};
  face.texture = &texture;
  face.a = &v[0], face.b = &v[1], face.c = &v[2];
  r3d_fill_triangle_tex(*call->frame, call->slot, &face, 0);
  // The second half shares the diagonal from top-right to bottom-left and keeps the first one's
  // winding.
  face.a = &v[1], face.b = &v[3], face.c = &v[2];
  r3d_fill_triangle_tex(*call->frame, call->slot, &face, 0);
}
uint8_t pfx_stretch_is_on(const posteffect_settings* s) {
  return s->stretch && (s->stretch_level != 128 || s->stretch_level_gen);
}

void pfx_kaleido(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t size = pfx_driven(call, &s->kaleido_size, s->kaleido_size_gen, 32, gfx_frame_height);
  // Must come before the exchange, so that an unknown type leaves the frame as it is.
  if (s->kaleido_type > 1) return;
  picture texture = frame_to_texture(call, false);
  (s->kaleido_type == 0 ? kaleido_v1 : kaleido_v2)(*call->frame, call->slot, &texture, size, s->kaleido_pos_x,
                                                    s->kaleido_pos_y, s->kaleido_rot);
}
uint8_t pfx_kaleido_is_on(const posteffect_settings* s) { return s->kaleido; }

void pfx_rotate_90(source_call* call) {
  const posteffect_settings* s = pfx_settings_of(call);
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  // rotate_90_square would leave the work frame unwritten here, and the exchange below would then
  // show its old content.
  if (w < h) return;  // the square would not fit
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  rotate_90_square(*work, *call->frame, s->rotate_90_dir);
  if (!s->rotate_90_stretch) {
    pfx_frame_exchange(call, work);
    return;
  }
  // Fill: the turned square's centred band of the frame's aspect, stretched
  // over the frame.
  const int32_t band = int32_t(int64_t(h) * h / w);
  if (band < 1) return;
  const int32_t m = (w - h) / 2, top = (h - band) / 2;
  gfx_resample_bilinear_rgb(*call->frame, w, h, *work + int64_t(top) * w + m, h, band, w, 0);
}
uint8_t pfx_rotate_90_is_on(const posteffect_settings* s) { return s->rotate_90; }

void pfx_hologram(source_call* call) { hologram_square(*call->frame); }
uint8_t pfx_hologram_is_on(const posteffect_settings* s) { return s->hologram; }

void pfx_tile(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t n = pfx_driven(call, &s->tile_size, s->tile_size_gen, 0, 255);
  if (n) tile_seam_blend(*call->frame, n);
}
uint8_t pfx_tile_is_on(const posteffect_settings* s) { return s->tile && (s->tile_size || s->tile_size_gen); }

void pfx_copper(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t level = pfx_driven(call, &s->copper_level, s->copper_level_gen, 0, 255);
  if (level) copper_bars(*call->frame, s->copper_type, level, s->copper_shade);
}
// A stored level of 0 still counts as on when a generator is set, since the driven level can
// differ from the stored one.
uint8_t pfx_copper_is_on(const posteffect_settings* s) {
  return s->copper && (s->copper_level || s->copper_level_gen);
}
