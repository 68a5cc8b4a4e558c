// Effects that displace the colour channels against each other (rgb split,
// histogram distortion, anaglyph) or change the tone per pixel (gamma,
// saturation, CRT masks).
#include "posteffects/effects/tone.h"

#include <algorithm>
#include <cmath>

#include "core/time/gen.h"
#include "gfx/raster/histogram.h"
#include "gfx/raster/kernels.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/modulo.h"
#include "posteffects/kernels/shift.h"
#include "posteffects/posteffects.h"

namespace {

// The % operator keeps the sign of v, so negative remainders are lifted by n: -3 with n = 10 gives
// 7. n must be positive.
int32_t floor_mod(int64_t v, int32_t n) {
  const int64_t r = v % n;
  return int32_t(r < 0 ? r + n : r);
}

// c is the byte within the pixel: 0 blue, 1 green, 2 red. The next pixel's byte of that channel is
// four bytes further on.
uint8_t* channel_row(uint32_t* frame, int64_t y, int c) {
  return reinterpret_cast<uint8_t*>(frame + y * gfx_frame_width) + c;
}

// One channel's offset moved toward the next channel's as the level grows:
// t 0..127 from a toward b, 128..255 from b toward c, 256..383 from c toward a.
int32_t rotate_offset(int32_t t, int32_t a, int32_t b, int32_t c) {
  // With a = 10 and b = 50, t = 64 gives 10 + 2560 / 127 = 30 and t = 127 gives 50. The next third
  // starts at b again, so t = 128 also gives 50.
  if (t < 128) return a + (b - a) * t / 127;
  if (t < 256) return b + (c - b) * (t - 128) / 127;
  return c + (a - c) * (t - 256) / 127;
}

// Three channels of 256 bins; pfx_histo_dist finds channel c's bins at c * 256.
constexpr int HISTOGRAM_BINS = 768;

}  // namespace

// Level 64 gives g = 0.5 and exponent 2, so byte 128 becomes 64. Level 0 gives g = 0 and an
// infinite exponent, which sends every byte but 255 to 0.
void gamma_table_build(uint8_t* table, int32_t level) {
  float g = float(level - 128) / 128.0f + 1.0f;
  // Above 128 the distance counts twice, so the brightening half reaches further: level 192 gives
  // g = 2, not 1.5.
  if (level > 128) g += float(level - 128) / 128.0f;
  const double e = 1.0 / double(g);
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::trunc(std::pow(i / 255.0, e) * 255.0));
}

void frame_through_table(uint32_t* frame, const uint8_t* table) {
  const int64_t n = int64_t(gfx_frame_width) * gfx_frame_height;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t c = frame[i];
    frame[i] = (c & 0xFF000000u) | uint32_t(table[c >> 16 & 255]) << 16 | uint32_t(table[c >> 8 & 255]) << 8 |
               table[c & 255];
  }
}

void crt_frame(uint32_t* frame, uint8_t type) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height, n = w * h;
  constexpr uint32_t red = 0x00FF0000u, green = 0x0000FF00u, blue = 0x000000FFu;
  switch (type) {
    case 0: {
      // Blue, green, red in memory order, the fourth byte kept.
      int64_t i = 0;
      // The groups run on across row ends, so the stripes shift from row to row unless the width
      // is a multiple of three: at width 640, row 1 starts with green. Up to two pixels at the
      // very end of the frame stay unmasked.
      for (; i + 3 <= n; i += 3) {
        frame[i] &= blue | 0xFF000000u;
        frame[i + 1] &= green | 0xFF000000u;
        frame[i + 2] &= red | 0xFF000000u;
      }
      break;
    }
    case 1:
      for (int64_t y = 0; y < h; ++y) {
        // The masks have no fourth byte, so types 1 and 2 clear it, unlike type 0.
        const uint32_t mask = y % 3 == 0 ? red : y % 3 == 1 ? green : blue;
        uint32_t* row = frame + y * w;
        for (int64_t x = 0; x < w; ++x) row[x] &= mask;
      }
      break;
    case 2:
      for (int64_t y = 0; y < h; ++y) {
        uint32_t* row = frame + y * w;
        int64_t x = 0;
        // The groups start anew in every row, which keeps the stripes vertical at any width.
        for (; x + 3 <= w; x += 3) {
          row[x] &= red;
          row[x + 1] &= green;
          row[x + 2] &= blue;
        }
        // At most two columns are left, so two masks are enough: at width 8, columns 6 and 7
        // become red and green.
        const uint32_t tail[2] = {red, green};
        for (int64_t k = 0; x < w; ++x, ++k) row[x] &= tail[k];
      }
      break;
    default:
      break;
  }
}

void rgb_split_frame(uint32_t* dst, const uint32_t* src, const int32_t (*offset)[2]) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (w < 1 || h < 1) return;
  int32_t dx[3], dy[3];
  for (int c = 0; c < 3; ++c) {
    // Brings the offset into 0..w - 1, so one conditional + w is enough later; -5 at width 640
    // becomes 635.
    dx[c] = floor_mod(offset[c][0], w);
    dy[c] = floor_mod(offset[c][1], h);
  }
  // Pixel x of channel c comes from x - dx[c], or from x - dx[c] + w left of
  // column dx[c]: between the three columns each channel reads at a fixed
  // distance, so a row goes in at most four straight runs.
  int32_t cut[5] = {0, dx[0], dx[1], dx[2], w};
  // The outer cuts 0 and w stay in place, and the reduced offsets lie between them. With w = 10
  // and offsets 7, 2 and 2 the cuts are 0, 2, 2, 7, 10.
  std::sort(cut + 1, cut + 4);
  for (int32_t y = 0; y < h; ++y) {
    // Rows are read at y + dy while columns are read at x - dx, so a positive y offset moves the
    // channel toward lower row numbers.
    const uint32_t* sb = src + int64_t(floor_mod(int64_t(y) + dy[0], h)) * w;
    const uint32_t* sg = src + int64_t(floor_mod(int64_t(y) + dy[1], h)) * w;
    const uint32_t* sr = src + int64_t(floor_mod(int64_t(y) + dy[2], h)) * w;
    uint32_t* out = dst + int64_t(y) * w;
    for (int k = 0; k < 4; ++k) {
      const int32_t x0 = cut[k], x1 = cut[k + 1];
      // Equal offsets, or an offset of 0, make empty runs.
      if (x0 >= x1) continue;
      // No cut lies inside a run, so the test at x0 holds for all of it. With w = 10 and dx = 7,
      // columns 0..6 read x + 3 and columns 7..9 read x - 7.
      const int32_t ob = (x0 < dx[0] ? w : 0) - dx[0], og = (x0 < dx[1] ? w : 0) - dx[1],
                    orr = (x0 < dx[2] ? w : 0) - dx[2];
      for (int32_t x = x0; x < x1; ++x)
        out[x] = (out[x] & 0xFF000000u) | (sb[x + ob] & 0xFFu) | (sg[x + og] & 0xFF00u) | (sr[x + orr] & 0xFF0000u);
    }
  }
}

void pfx_saturation(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t level = pfx_driven(call, &s->saturation_level, s->saturation_level_gen, 0, 127);
  if (level != 64) pix_saturation(*call->frame, level);
}
uint8_t pfx_saturation_is_on(const posteffect_settings* s) {
  // 64 is the level that changes nothing, but a generator can move the value away from it, so a
  // linked level counts as on.
  return s->saturation && (s->saturation_level != 64 || s->saturation_level_gen);
}

void pfx_histo_dist(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (h < 2 || w < 1) return;  // the rows are spread over h - 1 steps
  const int32_t level = pfx_driven(call, &s->histodistort_level, s->histodistort_level_gen, 0, 320);
  if (!level) return;
  int32_t histogram[HISTOGRAM_BINS];
  gfx_histogram_rgb(histogram, *call->frame);
  gfx_histogram_scale(histogram, level);
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  // The running average carries over from row to row and from one channel into the next; it is not
  // reset for c.
  int32_t a = 0;
  for (int c = 0; c < 3; ++c)
    for (int32_t y = 0; y < h; ++y) {
      // Spreads the rows over bins 0..255: at height 480, row 240 reads bin 127 and row 479 reads
      // bin 255. Averaging softens jumps: from a = 0, two bins of 100 give 50, then 75.
      a = (a + histogram[c * 256 + int64_t(y) * 255 / (h - 1)]) / 2;
      row_rotate_channel(channel_row(*call->frame, y, c), channel_row(*work, y, c), a);
    }
  pfx_frame_exchange(call, work);
}
uint8_t pfx_histo_dist_is_on(const posteffect_settings* s) {
  return s->histodistort && (s->histodistort_level || s->histodistort_level_gen);
}

void pfx_anaglyph(source_call* call) {
  anaglyph_kernel(call->frame, call->slot, pfx_settings_of(call)->anaglyph_level);
}
uint8_t pfx_anaglyph_is_on(const posteffect_settings* s) { return s->anaglyph; }

void pfx_gamma(source_call* call) {
  uint8_t table[256];
  gamma_table_build(table, pfx_settings_of(call)->gamma_level);
  frame_through_table(*call->frame, table);
}
uint8_t pfx_gamma_is_on(const posteffect_settings* s) { return s->gamma && s->gamma_level != 128; }

void pfx_crt(source_call* call) { crt_frame(*call->frame, pfx_settings_of(call)->crt_type); }
uint8_t pfx_crt_is_on(const posteffect_settings* s) { return s->crt; }

void pfx_rgb_split(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  int32_t level = s->rgb_split_level;
  // Generator numbers count from 1 and gen[] from 0. Any other number leaves the stored level as
  // it is.
  if (s->rgb_split_level_gen >= 1 && s->rgb_split_level_gen <= PFX_GENS)
    level = param_add_wrap(level, &s->gen[s->rgb_split_level_gen - 1], 0, 127, 0);
  // The stored offsets are kept apart because each rotation below needs all three unchanged; r, g
  // and b are working copies, so the settings are not written through them.
  const int32_t r0[2] = {s->rgb_split_rx, s->rgb_split_ry}, g0[2] = {s->rgb_split_gx, s->rgb_split_gy},
                b0[2] = {s->rgb_split_bx, s->rgb_split_by};
  int32_t r[2] = {r0[0], r0[1]}, g[2] = {g0[0], g0[1]}, b[2] = {b0[0], b0[1]};
  const uint8_t type = s->rgb_split_level_type;
  if (type) {
    // Levels 0..127 become 0..381, one pass through the three stages of rotate_offset.
    const int32_t t = 3 * level;
    for (int i = 0; i < 2; ++i) {
      r[i] = rotate_offset(t, r0[i], g0[i], b0[i]);
      g[i] = rotate_offset(t, g0[i], b0[i], r0[i]);
      b[i] = rotate_offset(t, b0[i], r0[i], g0[i]);
    }
  }
  pfx_gen_position(s, call->slot, s->rgb_split_r_gen, &r[0], &r[1], -96, 96);
  pfx_gen_position(s, call->slot, s->rgb_split_g_gen, &g[0], &g[1], -96, 96);
  pfx_gen_position(s, call->slot, s->rgb_split_b_gen, &b[0], &b[1], -96, 96);
  // Type 1 uses the level for the rotation alone and keeps the offsets at full size. Otherwise it
  // scales them as well: an offset of 40 at level 64 becomes 20.
  const int32_t scale = type == 1 ? 127 : level;
  // Blue comes first, the order in which rgb_split_frame reads its channels.
  const int32_t offset[3][2] = {{b[0] * scale / 127, b[1] * scale / 127},
                                {g[0] * scale / 127, g[1] * scale / 127},
                                {r[0] * scale / 127, r[1] * scale / 127}};
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  rgb_split_frame(*work, *call->frame, offset);
  pfx_frame_exchange(call, work);
}
uint8_t pfx_rgb_split_is_on(const posteffect_settings* s) { return s->rgb_split; }
