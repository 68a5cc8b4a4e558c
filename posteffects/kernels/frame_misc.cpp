#include "posteffects/kernels/frame_misc.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/crt.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"

namespace {

// A float product to a 32-bit step, truncated; out of range saturates and
// NaN gives 0 (the conversion itself would be undefined).
int32_t step_of(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

int64_t wrap(int64_t v, int64_t range) {
  v %= range;
  return v < 0 ? v + range : v;
}

// One row of the fetch from u, v (each below its range), stepping by
// sa, sb (each below its range) per pixel: the scalar form and the
// reference for the AVX2 one.
struct rotozoom_walk {
  const uint32_t* px;
  int64_t pw, ru, rv, sa, sb;
};

void rotozoom_row(uint32_t* row, int64_t x, int64_t w, int64_t u, int64_t v, const rotozoom_walk& k) {
  for (; x < w; ++x) {
    row[x] = k.px[(v >> 16) * k.pw + (u >> 16)];
    u += k.sa;
    if (u >= k.ru) u -= k.ru;
    v += k.sb;
    if (v >= k.rv) v -= k.rv;
  }
}

// True when the AVX2 row fits the picture: positions, their sums with a
// step and the pixel offsets all stay in signed 32 bits.
bool rotozoom_fits(const rotozoom_walk& k, int64_t ph) {
  return k.ru < (int64_t(1) << 30) && k.rv < (int64_t(1) << 30) && k.pw * ph <= INT32_MAX;
}

// The lanes' offsets from a run's first pixel and the eight-step move,
// each reduced into its range once per picture and step.
struct rotozoom_lanes {
  alignas(32) int32_t ou[8], ov[8];
  int32_t su, sv;
};

rotozoom_lanes rotozoom_lanes_of(const rotozoom_walk& k) {
  rotozoom_lanes l;
  int64_t u = 0, v = 0;
  for (int j = 0; j < 8; ++j) {
    l.ou[j] = int32_t(u), l.ov[j] = int32_t(v);
    u += k.sa;
    if (u >= k.ru) u -= k.ru;
    v += k.sb;
    if (v >= k.rv) v -= k.rv;
  }
  l.su = int32_t((8 * k.sa) % k.ru), l.sv = int32_t((8 * k.sb) % k.rv);
  return l;
}

// Pixels x .. w - 1 of a row eight a step: lane j holds the position of
// pixel x + j, each lane moved by eight steps at once and wrapped by one
// masked subtraction, as eight single steps wrap it, since a position stays
// below its range. The last few pixels go on from lane 0 in scalar.
__attribute__((target("avx2"))) void rotozoom_run_avx2(uint32_t* row, int64_t x, int64_t w, int64_t u, int64_t v,
                                                       const rotozoom_walk& k, const rotozoom_lanes& l) {
  const __m256i top_u = _mm256_set1_epi32(int32_t(k.ru - 1)), top_v = _mm256_set1_epi32(int32_t(k.rv - 1));
  const __m256i range_u = _mm256_set1_epi32(int32_t(k.ru)), range_v = _mm256_set1_epi32(int32_t(k.rv));
  __m256i vu = _mm256_add_epi32(_mm256_set1_epi32(int32_t(u)), _mm256_load_si256(reinterpret_cast<const __m256i*>(l.ou)));
  __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(int32_t(v)), _mm256_load_si256(reinterpret_cast<const __m256i*>(l.ov)));
  vu = _mm256_sub_epi32(vu, _mm256_and_si256(_mm256_cmpgt_epi32(vu, top_u), range_u));
  vv = _mm256_sub_epi32(vv, _mm256_and_si256(_mm256_cmpgt_epi32(vv, top_v), range_v));
  const __m256i step_u = _mm256_set1_epi32(l.su), step_v = _mm256_set1_epi32(l.sv);
  const __m256i pw = _mm256_set1_epi32(int32_t(k.pw));
  const int* px = reinterpret_cast<const int*>(k.px);
  for (; x + 8 <= w; x += 8) {
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(vv, 16), pw), _mm256_srli_epi32(vu, 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_i32gather_epi32(px, at, 4));
    vu = _mm256_add_epi32(vu, step_u);
    vu = _mm256_sub_epi32(vu, _mm256_and_si256(_mm256_cmpgt_epi32(vu, top_u), range_u));
    vv = _mm256_add_epi32(vv, step_v);
    vv = _mm256_sub_epi32(vv, _mm256_and_si256(_mm256_cmpgt_epi32(vv, top_v), range_v));
  }
  rotozoom_row(row, x, w, _mm256_cvtsi256_si32(vu), _mm256_cvtsi256_si32(vv), k);
}

// The frame is drawn in columns, each top to bottom, no wider than this and
// of equal widths: a turned row crosses a picture row every few pixels
// (every pixel when the picture stands upright), so the lines a whole
// 1920-pixel row reads are gone from the cache when the next row reads them
// again; a narrower column's are not. Narrow columns write the frame in short
// pieces, which costs more than it saves (measured at 1920 x 1080: 960 best,
// 64 and 1280 no better than whole rows).
constexpr int64_t ROTOZOOM_COLUMN_MAX = 1024;

// Every pixel's position is (u0 + y sc + x sa, v0 + y sd + x sb), each
// reduced into its range, whatever the order of the pixels, so the columns
// fetch what whole rows fetch.
__attribute__((target("avx2"))) void rotozoom_columns_avx2(uint32_t* dst, int64_t w, int64_t h, int64_t u0,
                                                           int64_t v0, int64_t sc, int64_t sd,
                                                           const rotozoom_walk& k) {
  if (w < 1) return;
  const rotozoom_lanes l = rotozoom_lanes_of(k);
  const int64_t columns = (w + ROTOZOOM_COLUMN_MAX - 1) / ROTOZOOM_COLUMN_MAX;
  const int64_t cw = ((w + columns - 1) / columns + 7) / 8 * 8;
  const int64_t cu = (cw * k.sa) % k.ru, cv = (cw * k.sb) % k.rv;
  for (int64_t x0 = 0; x0 < w; x0 += cw) {
    const int64_t x1 = std::min(w, x0 + cw);
    int64_t u = u0, v = v0;
    for (int64_t y = 0; y < h; ++y) {
      rotozoom_run_avx2(dst + y * w, x0, x1, u, v, k, l);
      u += sc;
      if (u >= k.ru) u -= k.ru;
      v += sd;
      if (v >= k.rv) v -= k.rv;
    }
    u0 += cu;
    if (u0 >= k.ru) u0 -= k.ru;
    v0 += cv;
    if (v0 >= k.rv) v0 -= k.rv;
  }
}

}  // namespace

void rotozoom_draw(uint32_t* dst, const picture* pic, int32_t p, int32_t q, float angle, float zoom) {
  if (!dst || !pic || !pic->pixels || pic->type != PIC_32BIT || pic->width < 1 || pic->height < 1) return;
  const int64_t pw = pic->width, ph = pic->height, ru = pw << 16, rv = ph << 16;
  const int32_t a = step_of(std::sin(angle) * 65536.0f * zoom);
  const int32_t b = step_of(std::cos(angle) * 65536.0f * zoom);
  const int32_t c = step_of(std::sin(double(angle) + 1.5707963265) * 65536.0 * zoom);
  const int32_t d = step_of(std::cos(double(angle) + 1.5707963265) * 65536.0 * zoom);
  // Every step reduced once into its range, so one subtraction per add
  // brings any zoom back in (the wrap is a full modulo).
  const int64_t sa = wrap(a, ru), sb = wrap(b, rv), sc = wrap(c, ru), sd = wrap(d, rv);
  int64_t u0 = wrap((pw / 2) * 65536 - int64_t(p) * a - int64_t(p) * c, ru);
  int64_t v0 = wrap((ph / 2) * 65536 - int64_t(q) * b - int64_t(q) * d, rv);
  const rotozoom_walk walk = {reinterpret_cast<const uint32_t*>(pic->pixels), pw, ru, rv, sa, sb};
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (pix_kernels.path == PIX_PATH_AVX2 && rotozoom_fits(walk, ph)) {
    rotozoom_columns_avx2(dst, w, h, u0, v0, sc, sd, walk);
    return;
  }
  for (int64_t y = 0; y < h; ++y) {
    rotozoom_row(dst + y * w, 0, w, u0, v0, walk);
    u0 += sc;
    if (u0 >= ru) u0 -= ru;
    v0 += sd;
    if (v0 >= rv) v0 -= rv;
  }
}

void frame_slice_sample(uint32_t* frame, uint8_t clear, int32_t pos_x, int32_t pos_y, int32_t level_x,
                        int32_t level_y, int32_t pos2_x, int32_t pos2_y, int32_t level2_x, int32_t level2_y,
                        const uint8_t* rgb, uint8_t alpha) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!frame || !rgb || w < 1 || h < 1) return;
  struct point {
    int32_t x, y;
  };
  point ga[49][65], gb[48][64];
  auto luma = [&](int32_t x, int32_t y) {
    const uint32_t v = frame[int64_t(y) * w + x];
    return int32_t((v & 255) + (v >> 8 & 255) + (v >> 16 & 255)) / 20 - 19;
  };
  for (int r = 0; r < 49; ++r)
    for (int c = 0; c < 65; ++c) {
      const int32_t l = luma(c * (w - 1) / 64, r * (h - 1) / 48);
      ga[r][c] = {(c * w - 1) / 64 + pos_x + level_x * l / 256, (r * h - 1) / 48 + pos_y + level_y * l / 256};
    }
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 64; ++c) {
      const int32_t l = luma(c * (w - 1) / 64 + w / 128, r * (h - 1) / 48 + h / 96);
      gb[r][c] = {(c * w - 1) / 64 + pos2_x + level2_x * l / 256, (r * h - 1) / 48 + pos2_y + level2_y * l / 256};
    }
  if (clear) gfx_clear_frame(frame);
  auto line = [&](point s, point e) { gfx_line_aa(frame, s.x, s.y, e.x, e.y, rgb, alpha, 0); };
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 63; ++c) {
      line(ga[r][c + 1], gb[r][c]);
      line(gb[r][c], ga[r + 1][c + 1]);
      line(ga[r][c + 1], gb[r][c + 1]);
      line(gb[r][c + 1], ga[r + 1][c + 1]);
    }
}

void raster_random_perm(int32_t* perm, int32_t k) {
  const int32_t n = k * k;
  for (int32_t e = 0; e < n; ++e) {
    for (;;) {
      perm[e] = crt_rand() % n;
      bool used = false;
      for (int32_t i = 0; i < e; ++i) used |= perm[i] == perm[e];
      if (!used) break;
    }
  }
}

namespace {

// Row r of a block reads its pixel c at off[r][c] from the pixel it writes;
// the block side is fixed at compile time so the inner run unrolls.
template <int K>
void permute_blocks(uint32_t* dst, const uint32_t* src, const int64_t (*off)[RASTER_BLOCK_MAX]) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  const int64_t wide = w / K * K, tall = h / K * K;
  for (int64_t y = 0; y < tall; ++y) {
    int64_t o[K];
    for (int c = 0; c < K; ++c) o[c] = off[y % K][c];
    const uint32_t* in = src + y * w;
    uint32_t* out = dst + y * w;
    for (int64_t x = 0; x < wide; x += K)
      for (int c = 0; c < K; ++c) out[x + c] = in[x + c + o[c]];
  }
}

}  // namespace

void raster_permute(uint32_t* dst, const uint32_t* src, const int32_t* perm, int32_t k) {
  const int64_t w = gfx_frame_width;
  if (!dst || !src || k < 1 || k > RASTER_BLOCK_MAX) return;
  int64_t off[RASTER_BLOCK_MAX][RASTER_BLOCK_MAX];
  for (int32_t r = 0; r < k; ++r)
    for (int32_t c = 0; c < k; ++c) {
      const int32_t p = perm[r * k + c];
      off[r][c] = (p / k - r) * w + (p % k - c);
    }
  switch (k) {
    case 2: permute_blocks<2>(dst, src, off); break;
    case 4: permute_blocks<4>(dst, src, off); break;
    case 8: permute_blocks<8>(dst, src, off); break;
    default: break;
  }
}

void raster_shuffle_4x4(uint32_t* dst, const uint32_t* src) {
  int32_t perm[16];
  raster_random_perm(perm, 4);
  raster_permute(dst, src, perm, 4);
}

void row_flip_line(uint32_t* dst_row, const uint32_t* front_row, const uint32_t* back_row, int32_t m) {
  const int64_t w = gfx_frame_width;
  if (!dst_row) return;
  std::memset(dst_row, 0, size_t(w) * 4);
  const int64_t n = w - 2 * int64_t(m);
  // |n| above W would start the row before its first pixel.
  if (n == 0 || n > w || n < -w) return;
  if (n > 0) {
    const int64_t step = (n << 16) / w;
    for (int64_t i = 0; i < n; ++i) dst_row[m + i] = front_row[(i * step) >> 16];
  } else {
    const int64_t k = -n, step = (k << 16) / w;
    for (int64_t i = 0; i < k; ++i) dst_row[w - m + i] = back_row[(i * step) >> 16];
  }
}

void frame_row_flip(uint32_t* dst, const uint32_t* front, const uint32_t* back, int32_t amp) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (!dst || !front || !back || w < 2 || amp == -1) return;
  const double amp2 = double(amp / 2);
  for (int64_t y = 0; y < h; ++y) {
    const int64_t k = h - y;
    int64_t m = int64_t(amp2 - std::fabs(std::sin(double(k) * 3.141592653 / (amp + 1)) * amp2)) +
                (int64_t(amp) * k / 2) / (w / 2);
    if (m < 0) m = 0;
    if (m >= w) m = w;
    row_flip_line(dst + y * w, front + y * w, back + y * w, int32_t(m));
  }
}

namespace {

// Steps of the 4 x 4 resamplers; false when the source is too small to
// keep the samples inside it.
bool avg4_steps(int32_t dw, int32_t dh, int32_t sw, int32_t sh, int64_t* xstep, int64_t* ystep) {
  if (dw < 1 || dh < 1 || sw < 3 || sh < 3) return false;
  *ystep = ((int64_t(sh) << 16) - 196608) / (4 * int64_t(dh));
  *xstep = ((int64_t(sw) << 16) - 196608) / (4 * int64_t(dw));
  return true;
}

}  // namespace

void gfx_resample_avg4_rgb(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                           int32_t pitch) {
  int64_t xs, ys;
  if (!dst || !src || !avg4_steps(dw, dh, sw, sh, &xs, &ys)) return;
  const int64_t pt = pitch ? pitch : sw;
  for (int64_t j = 0; j < dh; ++j) {
    const int64_t y0 = 4 * j * ys;
    for (int64_t k = 0; k < dw; ++k) {
      const int64_t x0 = 4 * k * xs;
      uint32_t s0 = 0, s1 = 0, s2 = 0;
      for (int i = 0; i < 4; ++i) {
        const uint32_t* row = src + ((y0 + i * ys) >> 16) * pt;
        for (int e = 0; e < 4; ++e) {
          const uint32_t v = row[(x0 + e * xs) >> 16];
          s0 += v & 255, s1 += v >> 8 & 255, s2 += v >> 16 & 255;
        }
      }
      *dst++ = (s0 >> 4) | (s1 >> 4) << 8 | (s2 >> 4) << 16 | 0xFF000000u;
    }
  }
}

void gfx_resample_avg4_8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                         int32_t pitch) {
  int64_t xs, ys;
  if (!dst || !src || !avg4_steps(dw, dh, sw, sh, &xs, &ys)) return;
  const int64_t pt = pitch ? pitch : sw, s = xs >> 16;
  for (int64_t j = 0; j < dh; ++j) {
    const int64_t y0 = 4 * j * ys;
    for (int64_t k = 0; k < dw; ++k) {
      const int64_t x0 = (4 * k * xs) >> 16;
      uint32_t sum = 0;
      for (int i = 0; i < 4; ++i) {
        const uint8_t* row = src + ((y0 + i * ys) >> 16) * pt;
        sum += row[x0] + row[x0 + s] + row[x0 + 2 * s] + row[x0 + 3 * s];
      }
      *dst++ = uint8_t(sum >> 4);
    }
  }
}
