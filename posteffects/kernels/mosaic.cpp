// Mosaic cells. The plain kernels copy whole pixels; the gradient kernels
// weigh blue, green and red by the byte tables and integer sums only. Their
// SSE2 paths do the same sums in 16-bit lanes, which hold them: the weights
// add up to at most 255 and every corner value is a byte.
#include "posteffects/kernels/mosaic.h"

#include <emmintrin.h>

#include <algorithm>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "posteffects/kernels/tables.h"

uint8_t mosaic_weight_tables[4][256];

void mosaic_weights_init() {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Single precision from factors it holds exactly, truncated: the
      // integer formulas without deviation.
      const float fx = float(x) / 16.0f, fy = float(y) / 16.0f;
      const int i = 16 * y + x;
      mosaic_weight_tables[MOSAIC_W00][i] = uint8_t(255.0f * (1.0f - fx) * (1.0f - fy));
      mosaic_weight_tables[MOSAIC_W10][i] = uint8_t(255.0f * fx * (1.0f - fy));
      mosaic_weight_tables[MOSAIC_W01][i] = uint8_t(255.0f * (1.0f - fx) * fy);
      mosaic_weight_tables[MOSAIC_W11][i] = uint8_t(255.0f * fx * fy);
    }
}

void mosaic_kernel(uint32_t** frame, uint8_t type, int32_t size) {
  if (!frame || !*frame || size < 1 || type > 2) return;
  uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t y = 0; y < h; ++y) {
    uint32_t* row = f + y * w;
    const uint32_t* src = (type == 1) ? row : f + (y - y % size) * w;
    if (type == 2) {
      if (y % size) std::copy(src, src + w, row);
      continue;
    }
    for (int64_t x = 0; x < w; x += size) {
      const uint32_t v = src[x];
      std::fill(row + x, row + std::min<int64_t>(x + size, w), v);
    }
  }
}

namespace {

void mosaic_plain(uint32_t* f, int b) {
  const int64_t w = gfx_frame_width, cols = gfx_frame_width / b, rows = gfx_frame_height / b;
  for (int64_t j = 0; j < rows; ++j)
    for (int y = 0; y < b; ++y) {
      uint32_t* row = f + (j * b + y) * w;
      const uint32_t* top = f + j * b * w;
      for (int64_t i = 0; i < cols; ++i) std::fill(row + i * b, row + i * b + b, top[i * b]);
    }
}

// Eight pixels of a cell row from x on, SSE2: weights from the tables at
// position i (every `step`-th byte), corner values per channel in q.
void cell_row8_sse2(uint32_t* row, int i, int step, const __m128i q[4][3]) {
  const __m128i z = _mm_setzero_si128();
  __m128i wk[4];
  for (int k = 0; k < 4; ++k) {
    const uint8_t* t = mosaic_weight_tables[k] + i;
    wk[k] = step == 1 ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)), z)
                      : _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)), _mm_set1_epi16(255));
  }
  __m128i ch[3];
  for (int c = 0; c < 3; ++c)
    ch[c] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(wk[0], q[0][c]), _mm_mullo_epi16(wk[1], q[1][c])),
                                         _mm_add_epi16(_mm_mullo_epi16(wk[2], q[2][c]), _mm_mullo_epi16(wk[3], q[3][c]))),
                           8);
  const __m128i bg = _mm_or_si128(ch[0], _mm_slli_epi16(ch[1], 8)), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  __m128i* out = reinterpret_cast<__m128i*>(row);
  _mm_storeu_si128(out, _mm_or_si128(_mm_unpacklo_epi16(bg, ch[2]), _mm_and_si128(_mm_loadu_si128(out), alpha)));
  _mm_storeu_si128(out + 1, _mm_or_si128(_mm_unpackhi_epi16(bg, ch[2]), _mm_and_si128(_mm_loadu_si128(out + 1), alpha)));
}

// One cell of B x B from four corner values per channel; writes the pixels
// inside the frame, keeping each destination's fourth byte.
void cell_gradient(uint32_t* d, int64_t x0, int64_t y0, int b, const uint32_t q[4][3]) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  const int step = 16 / b;
  const int xe = int(std::min<int64_t>(b, w - x0)), ye = int(std::min<int64_t>(b, h - y0));
  const bool sse2 = pix_kernels.path != PIX_PATH_SCALAR;
  __m128i qv[4][3];
  if (sse2)
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) qv[k][c] = _mm_set1_epi16(int16_t(q[k][c]));
  for (int y = 0; y < ye; ++y) {
    uint32_t* row = d + (y0 + y) * w + x0;
    int x = 0;
    if (sse2)
      for (; x + 8 <= xe; x += 8) cell_row8_sse2(row + x, step * (16 * y + x), step, qv);
    for (; x < xe; ++x) {
      const int i = step * (16 * y + x);
      const uint32_t w00 = mosaic_weight_tables[MOSAIC_W00][i], w10 = mosaic_weight_tables[MOSAIC_W10][i],
                     w01 = mosaic_weight_tables[MOSAIC_W01][i], w11 = mosaic_weight_tables[MOSAIC_W11][i];
      uint32_t v = row[x] & 0xFF000000u;
      for (int c = 0; c < 3; ++c)
        v |= ((w00 * q[0][c] + w10 * q[1][c] + w01 * q[2][c] + w11 * q[3][c]) >> 8) << (8 * c);
      row[x] = v;
    }
  }
}

// Blue, green and red sums of a half x half square inside the frame from p,
// SSE2 (half 4 or 8: at most 32 bytes in a 16-bit lane).
void square_sums_sse2(const uint32_t* p, int64_t w, int half, uint32_t sum[3]) {
  const __m128i z = _mm_setzero_si128();
  __m128i acc = z;
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; x += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + y * w + x));
      acc = _mm_add_epi16(acc, _mm_add_epi16(_mm_unpacklo_epi8(v, z), _mm_unpackhi_epi8(v, z)));
    }
  acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
  sum[0] = uint32_t(_mm_extract_epi16(acc, 0));
  sum[1] = uint32_t(_mm_extract_epi16(acc, 1));
  sum[2] = uint32_t(_mm_extract_epi16(acc, 2));
}

uint32_t* swap_of(uint8_t slot) {
  uint32_t** s = slot_frame(FRAME_ROLE_WORK, slot);
  return s ? *s : nullptr;
}

void mosaic_interpol(uint32_t** frame, uint8_t slot, int b) {
  if (!frame || !*frame) return;
  uint32_t* d = swap_of(slot);
  if (!d) return;
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  for (int64_t y0 = 0; y0 < h; y0 += b)
    for (int64_t x0 = 0; x0 < w; x0 += b) {
      // Neighbour samples past the edge read the last column or row.
      const int64_t x1 = std::min(x0 + b, w - 1), y1 = std::min(y0 + b, h - 1);
      const uint32_t p[4] = {f[y0 * w + x0], f[y0 * w + x1], f[y1 * w + x0], f[y1 * w + x1]};
      uint32_t q[4][3];
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) q[k][c] = (p[k] >> (8 * c)) & 255;
      cell_gradient(d, x0, y0, b, q);
    }
  swap_ptr(frame, slot_frame(FRAME_ROLE_WORK, slot));
}

void mosaic_smooth(uint32_t** frame, uint8_t slot, int b) {
  if (!frame || !*frame) return;
  uint32_t* d = swap_of(slot);
  if (!d) return;
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  const int half = b / 2, shift = b == 8 ? 4 : 6;
  for (int64_t y0 = 0; y0 < h; y0 += b)
    for (int64_t x0 = 0; x0 < w; x0 += b) {
      uint32_t q[4][3] = {};
      for (int k = 0; k < 4; ++k) {
        const int64_t qx = x0 + (k & 1) * half, qy = y0 + (k >> 1) * half;
        if (pix_kernels.path != PIX_PATH_SCALAR && qx + half <= w && qy + half <= h)
          square_sums_sse2(f + qy * w + qx, w, half, q[k]);
        else
          for (int y = 0; y < half; ++y) {
            // A quadrant cut by the edge repeats the last row and column.
            const uint32_t* row = f + std::min(qy + y, h - 1) * w;
            for (int x = 0; x < half; ++x) {
              const uint32_t v = row[std::min(qx + x, w - 1)];
              q[k][0] += v & 255, q[k][1] += (v >> 8) & 255, q[k][2] += (v >> 16) & 255;
            }
          }
        for (int c = 0; c < 3; ++c) q[k][c] >>= shift;
      }
      cell_gradient(d, x0, y0, b, q);
    }
  swap_ptr(frame, slot_frame(FRAME_ROLE_WORK, slot));
}

}  // namespace

void mosaic8_kernel(uint32_t** frame) {
  if (frame && *frame) mosaic_plain(*frame, 8);
}
void mosaic16_kernel(uint32_t** frame) {
  if (frame && *frame) mosaic_plain(*frame, 16);
}
void mosaic8_interpol(uint32_t** frame, uint8_t slot) { mosaic_interpol(frame, slot, 8); }
void mosaic16_interpol(uint32_t** frame, uint8_t slot) { mosaic_interpol(frame, slot, 16); }
void mosaic8_smooth(uint32_t** frame, uint8_t slot) { mosaic_smooth(frame, slot, 8); }
void mosaic16_smooth(uint32_t** frame, uint8_t slot) { mosaic_smooth(frame, slot, 16); }
