// The picblur render: the deck's picture fitted, scaled down or drawn as it
// is (a GIF frame on the deck's work frame), a frame-sized window cut out of
// it at the pointer with jitter, orbit and shift, blended into the deck's
// kept frame as a trail (optionally smeared like fire and inverted), and the
// trail written into the frame through the colour cut.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/crt.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"
#include "sources/picture/frame.h"
#include "sources/picture/picblur.h"

namespace {

const uint8_t picblur_cut_mask[8] = {0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};

// The failure cross: fixed 640 x 480 end points whatever the frame size.
void failure_cross(uint32_t* frame) {
  static constexpr uint8_t white[3] = {255, 255, 255};
  gfx_clear_frame(frame);
  gfx_line_aa(frame, 0, 0, 639, 479, white, 128, 0);
  gfx_line_aa(frame, 0, 479, 639, 0, white, 128, 0);
}

// Jitter, orbit and shift come from state lines and may be any 32-bit
// value: a position is summed in 64 bits and held to 32.
int32_t to_i32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Jitter of range r on one coordinate.
int32_t jitter(int32_t v, int32_t r) { return r ? to_i32(int64_t{v} + crt_rand() % r + (-int64_t{r}) / 2) : v; }

bool has_alpha(const picture* p) { return (p->alpha_mode & 2) != 0; }

// The fit path: the picture resampled to the frame width, bands cleared.
// Returns 0 when the work picture cannot hold it, or when its fit passes the
// side limit (the work pictures were not sized for it).
int build_fit(picture* work, const picture* src, bool rebuild) {
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  const int32_t th = gfx_picture_fit_rows(src->width, src->height, fw);
  if (th < 0) return 0;
  const int32_t hh = th > fh ? th : fh;
  if (int64_t(fw) * hh > int64_t(picblur.work_w) * picblur.work_h || !work->pixels) return 0;
  if (rebuild) {
    const int32_t band = th < fh ? (fh - th) >> 1 : 0;
    const size_t px = src->type == PIC_8BIT ? 1 : 4;
    if (band) {
      std::memset(work->pixels, 0, size_t(band) * fw * px);
      std::memset(work->pixels + (size_t(fh) - band) * fw * px, 0, size_t(band) * fw * px);
    }
    uint8_t* top = work->pixels + size_t(band) * fw * px;
    if (src->type == PIC_8BIT)
      gfx_resample_bilinear8(top, fw, th, src->pixels, src->width, src->height, src->width, fw);
    else if (has_alpha(src))
      gfx_resample_bilinear_rgba(reinterpret_cast<uint32_t*>(top), fw, th,
                                 reinterpret_cast<const uint32_t*>(src->pixels), src->width, src->height,
                                 src->width, fw);
    else
      gfx_resample_bilinear_rgb(reinterpret_cast<uint32_t*>(top), fw, th,
                                reinterpret_cast<const uint32_t*>(src->pixels), src->width, src->height,
                                src->width, fw);
  }
  work->width = fw;
  work->height = hh;
  work->type = src->type;
  return 1;
}

// The scale-down path; 0 when the work picture cannot hold the result.
int build_scaled(picture* work, const picture* src, int32_t sc, picblur_state* st, uint8_t slot, bool rebuild) {
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  const int32_t W = src->width, H = src->height;
  if (!rebuild && work->pixels && work->type == PIC_32BIT) return 1;
  const int64_t t0 = int64_t(fh) * W / H;
  const int64_t dw = W - t0, dh = H - fh;
  int64_t aw = sc * dw, ah = sc * dh;
  int64_t w = (aw >> 8) + t0, h = (ah >> 8) + fh;
  while ((w < fw || h < fh) && (w < W || h < H)) {
    aw += dw, ah += dh;
    w = (aw >> 8) + t0, h = (ah >> 8) + fh;
  }
  if (!work->pixels || w * h > int64_t(picblur.work_w) * picblur.work_h) return 0;
  work->type = PIC_32BIT;
  work->width = int32_t(w);
  work->height = int32_t(h);
  st->last_slot = slot;
  uint32_t* dst = reinterpret_cast<uint32_t*>(work->pixels);
  if (src->type == PIC_8BIT)
    gfx_resample_avg8_to_rgb(dst, int32_t(w), int32_t(h), src->pixels, W, H);
  else if (has_alpha(src))
    gfx_resample_avg_rgba(dst, int32_t(w), int32_t(h), reinterpret_cast<const uint32_t*>(src->pixels), W, H, W);
  else
    gfx_resample_avg_rgb_packed(dst, int32_t(w), int32_t(h), reinterpret_cast<const uint32_t*>(src->pixels), W, H);
  st->last_scale = sc;
  st->last_pic = st->pic;
  return 1;
}

// Pixels x0 .. x1 of one fire row (the scalar twin of the loop below).
void fire_row(uint8_t* p, size_t row, int32_t x0, int32_t x1) {
  for (int32_t x = x0; x <= x1; ++x)
    for (int c = 0; c < 3; ++c) {
      const size_t o = size_t(x) * 4 + c;
      p[o] = uint8_t((p[o + row] >> 2) + (p[o + 2 * row - 4] >> 2) + (p[o + 2 * row + 4] >> 2) +
                     (p[o + 3 * row] >> 2));
    }
}

// Each pixel's B, G, R from the rows below: one below, two below left and
// right, three below, each a quarter; the fourth byte stays. In place,
// top-down: a row reads only rows not yet written. On processors with AVX2,
// eight pixels a step (the quarters of four bytes sum to at most 252, so
// bytes add without carry) and fire_row does the tail.
__attribute__((target("avx2"))) inline __m256i quarter8(const uint8_t* p) {
  return _mm256_and_si256(_mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), 2),
                          _mm256_set1_epi8(0x3F));
}

__attribute__((target("avx2"))) void fire_pass_avx2(uint8_t* b, int32_t fw, int32_t fh) {
  const size_t row = size_t(fw) * 4;
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  for (int32_t y = 0; y <= fh - 4; ++y) {
    uint8_t* p = b + y * row;
    int32_t x = 1;
    for (; x + 7 <= fw - 2; x += 8) {
      uint8_t* q = p + size_t(x) * 4;
      const __m256i sum = _mm256_add_epi8(_mm256_add_epi8(quarter8(q + row), quarter8(q + 2 * row - 4)),
                                          _mm256_add_epi8(quarter8(q + 2 * row + 4), quarter8(q + 3 * row)));
      __m256i* d = reinterpret_cast<__m256i*>(q);
      _mm256_storeu_si256(d, _mm256_or_si256(_mm256_and_si256(sum, colour),
                                             _mm256_andnot_si256(colour, _mm256_loadu_si256(d))));
    }
    fire_row(p, row, x, fw - 2);
  }
}

void fire_pass(uint32_t* a, int32_t fw, int32_t fh) {
  uint8_t* b = reinterpret_cast<uint8_t*>(a);
  if (__builtin_cpu_supports("avx2")) return fire_pass_avx2(b, fw, fh);
  const size_t row = size_t(fw) * 4;
  for (int32_t y = 0; y <= fh - 4; ++y) fire_row(b + y * row, row, 1, fw - 2);
}

// The table blend of the trail (the scalar path, and every 8-bit source),
// rows y0..y1-1.
void table_blend(uint32_t* a, const uint8_t* src, int32_t src_w, bool grey, const picblur_state* st, int32_t y0,
                 int32_t y1) {
  const int32_t fw = gfx_frame_width;
  const uint8_t* keep = gfx_mul_table + size_t(st->blur) * 256;
  const uint8_t* take = gfx_mul_table + size_t(127 + st->blur_flash - st->blur) * 256;
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* d = reinterpret_cast<uint8_t*>(a + size_t(y) * fw);
    if (grey) {
      const uint8_t* s = src + size_t(y) * src_w;
      for (int32_t x = 0; x < fw; ++x, d += 4) {
        const uint8_t g = s[x];
        for (int c = 0; c < 3; ++c) d[c] = uint8_t(keep[d[c]] + take[g]);
        d[3] = g;
      }
    } else {
      const uint8_t* s = src + size_t(y) * src_w * 4;
      for (int32_t x = 0; x < fw; ++x, d += 4, s += 4) {
        for (int c = 0; c < 3; ++c) d[c] = uint8_t(keep[d[c]] + take[s[c]]);
        d[3] = s[3];
      }
    }
  }
}

// The colour cut's level this frame (a random one draws a number); outside
// 0..7 the cut writes nothing.
int32_t cut_level(const picblur_state* st) { return st->color_cut_rand ? crt_rand() % 4 : (st->color_cut & 0xFF); }

// Pixels i..n-1 of the frame from the trail through the colour cut of level k.
void colour_cut(uint32_t* frame, const uint32_t* a, const picblur_state* st, int32_t k, size_t i, size_t n) {
  if (k < 0 || k > 7) return;
  const uint32_t m = picblur_cut_mask[k];
  const uint32_t on = (st->red ? 0xFF0000u : 0) | (st->green ? 0xFF00u : 0) | (st->blue ? 0xFFu : 0);
  switch (st->color_cut_type) {
    case 0: {
      const uint32_t or_mask = m << 16 | m << 8 | m;
      for (; i < n; ++i) frame[i] = ((a[i] | or_mask) & on) | (a[i] & 0xFF000000u);
      break;
    }
    case 1: {
      const uint32_t keep = (m ^ 0xFF) << 16 | (m ^ 0xFF) << 8 | (m ^ 0xFF);
      for (; i < n; ++i) frame[i] = a[i] & keep & on;
      break;
    }
    case 2: {
      const int32_t level = 96 * k + 1;
      for (; i < n; ++i) {
        const uint32_t v = a[i];
        const int32_t sum = int32_t(v & 0xFF) + int32_t((v >> 8) & 0xFF) + int32_t((v >> 16) & 0xFF);
        frame[i] = sum > level ? 0xFFFFFFFFu : 0;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void picblur_render(source_call* rec, picblur_state* st) {
  uint32_t* frame = *rec->frame;
  const uint8_t s = rec->slot;
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  if (!picblur_take(st)) {
    failure_cross(frame);
    return;
  }
  const int32_t sc = st->scale_anim ? st->cur_scale : st->scale;
  if (picblur.count == 0 || st->pic < 0 || st->pic >= picblur.count || s >= PICBLUR_DECKS) {
    gfx_clear_frame(frame);
    return;
  }
  const picblur_entry* e = picblur_pixels_of(st->pic);
  if (e->is_folder && !e->is_gif && !e->pic.pixels) {
    gfx_clear_frame(frame);
    return;
  }
  if (picblur.work_stale[s]) {
    picblur.work_stale[s] = 0;
    st->refresh = 1;
    st->last_pic = -1;
  }
  const double a = double(st->rot_pos), rs = double(st->rot_size);
  const uint8_t* src = nullptr;
  int32_t sw = fw, sh = fh, ox = 0, oy = 0;
  uint8_t type = PIC_32BIT;
  if (e->is_gif) {
    uint32_t** work = slot_frame(FRAME_ROLE_WORK, s);
    if (!e->frames || e->frame_count <= 0 || !work || !*work) {
      gfx_clear_frame(frame);
      return;
    }
    const picture* fp = e->frames[(st->gif_frame % e->frame_count + e->frame_count) % e->frame_count];
    int32_t x0 = int32_t(float(-(fp->width >> 1)) + float(fw) * st->pos_x);
    int32_t y0 = int32_t(float(-(fp->height >> 1)) + float(fh) * st->pos_y);
    x0 = jitter(x0, st->rand_size);
    y0 = jitter(y0, st->rand_size);
    std::memset(*work, 0, size_t(fw) * fh * 4);
    const int32_t x = to_i32(int64_t{trunc_i32(std::sin(a) * rs + x0)} - st->shift_size);
    const int32_t y = to_i32(int64_t{trunc_i32(std::cos(a) * rs + y0)} - st->shift_size);
    if (fp->pixels) gfx_blit(*work, x, y, -1, -1, fp, 0, 0);
    src = reinterpret_cast<const uint8_t*>(*work);
  } else {
    const picture* p = &e->pic;
    if (!p->pixels || p->width <= 0 || p->height <= 0) {
      gfx_clear_frame(frame);
      return;
    }
    picture* work = &picblur.work[s];
    const int32_t W = p->width, H = p->height;
    if (sc == 255 || W <= fw || H <= fh) {
      if (W < fw || H < fh) {
        if (!build_fit(work, p, st->refresh)) {
          gfx_clear_frame(frame);
          return;
        }
        p = work;
      }
    } else {
      const bool rebuild = st->refresh || sc != st->last_scale || s != st->last_slot || st->pic != st->last_pic;
      if (!build_scaled(work, p, sc, st, s, rebuild)) {
        gfx_clear_frame(frame);
        return;
      }
      p = work;
    }
    src = p->pixels;
    sw = p->width, sh = p->height, type = p->type;
    const int32_t ex = sw - fw, ey = sh - fh;
    ox = int32_t(float(ex) * st->pos_x);
    oy = int32_t(float(ey) * st->pos_y);
    ox = jitter(ox, st->rand_size);
    oy = jitter(oy, st->rand_size);
    ox = to_i32(int64_t{trunc_i32(ox + std::sin(a) * rs)} - st->shift_size);
    oy = to_i32(int64_t{trunc_i32(oy + std::cos(a) * rs)} - st->shift_size);
    ox = ox < 0 ? 0 : ox > ex ? (ex < 0 ? 0 : ex) : ox;
    oy = oy < 0 ? 0 : oy > ey ? (ey < 0 ? 0 : ey) : oy;
  }
  picblur.scale_wid[s] = sw;
  picblur.scale_hei[s] = sh;
  uint32_t** keep = slot_frame(FRAME_ROLE_KEEP, s);
  if (!src || !keep || !*keep || sw < fw || sh < fh) {
    gfx_clear_frame(frame);
    return;
  }
  uint32_t* acc = *keep;
  if (st->fire && fh > 3) fire_pass(acc, fw, fh);
  const int32_t blur = st->blur < 0 ? 0 : st->blur > 127 ? 127 : st->blur;
  picblur_state use = *st;
  use.blur = blur;
  use.blur_flash = st->blur_flash ? 1 : 0;
  const int32_t k = cut_level(st);  // the blend draws no numbers
  const size_t pitch = type == PIC_8BIT ? size_t(sw) : size_t(sw) * 4;
  const uint8_t* win = src + size_t(oy) * pitch + size_t(ox) * (type == PIC_8BIT ? 1 : 4);
  // One walk down the rows: each row is blended into the trail, inverted and
  // cut into the frame while it is in the cache.
  for (int32_t y = 0; y < fh; ++y) {
    uint32_t* row = acc + size_t(y) * fw;
    if (type != PIC_8BIT && picblur.simd)
      pix_xfade(row, reinterpret_cast<const uint32_t*>(win + y * pitch), 254 - 2 * blur, fw);
    else
      table_blend(acc, win, sw, type == PIC_8BIT, &use, y, y + 1);
    if (st->flash)
      for (int32_t x = 0; x < fw; ++x) row[x] ^= 0xFFFFFFu;
    colour_cut(frame, acc, st, k, size_t(y) * fw, size_t(y + 1) * fw);
  }
  st->refresh = 0;
}
