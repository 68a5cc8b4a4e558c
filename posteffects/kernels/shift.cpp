// Frame and row shifts: whole-row block copies for frames, two channel
// elements a step for rows.
#include "posteffects/kernels/shift.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

namespace {

// The C++ remainder takes the sign of v, so a negative one is lifted by m: -3 mod 10 gives 7. m
// must be positive.
int32_t floor_mod(int64_t v, int32_t m) {
  const int64_t r = v % m;
  return int32_t(r < 0 ? r + m : r);
}

// dst[i] = src[i] for n channel elements, two a step.
void channel_copy(const uint8_t* src, uint8_t* dst, int32_t n) {
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    dst[4 * i] = src[4 * i];
    dst[4 * i + 4] = src[4 * i + 4];
  }
  if (i < n) dst[4 * i] = src[4 * i];
}

// dst's fourth bytes with src's colour bytes, n pixels, four a step.
void colour_merge(uint32_t* dst, const uint32_t* src, int32_t n) {
  int32_t i = 0;
  if (pix_kernels.path != PIX_PATH_SCALAR) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(s, colour), _mm_andnot_si128(colour, d)));
    }
  }
  // Finishes the last pixels short of a group of four, or does the whole run on the scalar path.
  for (; i < n; ++i) dst[i] = (dst[i] & 0xFF000000u) | (src[i] & 0x00FFFFFFu);
}

void channel_zero(uint8_t* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[4 * i] = 0;
}

}  // namespace

void frame_shift(uint32_t* dst, const uint32_t* src, int32_t dx, int32_t dy) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (!dst || !src || w < 1 || h < 1) return;
  dx = floor_mod(dx, w);
  dy = floor_mod(dy, h);
  const int64_t total = int64_t(w) * h;
  int64_t from = int64_t(dy) * w;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = dst + int64_t(y) * w;
    // Each row is copied in two pieces: the source's first w - dx pixels land at column dx, and
    // its last dx pixels fill the left. memcpy needs the two buffers not to overlap.
    std::memcpy(row + dx, src + from, size_t(w - dx) * 4);
    if (dx) std::memcpy(row, src + from + w - dx, size_t(dx) * 4);
    from += w;
    // One subtraction is enough, as from was below total and grew by a single row.
    if (from >= total) from -= total;
  }
}

void row_shift_wrap_rgb(const uint32_t* src, uint32_t* dst, int32_t shift, int32_t count) {
  const int32_t w = gfx_frame_width;
  if (!src || !dst || w < 1) return;
  const int32_t s = floor_mod(shift, w), n = std::min(count, w);
  // Pixels lo..hi-1 come from src[x + from], the rest are black.
  const int32_t lo = w - s > s ? 0 : w - s, hi = w - s > s ? w - s : w;
  // For w = 10, a shift of 3 copies pixels 0..6 from x + 3; a shift of -3 gives s = 7 and copies
  // pixels 3..9 from x - 3.
  const int64_t from = w - s > s ? s : int64_t(s) - w;
  int32_t x = 0;
  for (; x < std::min(lo, n); ++x) dst[x] &= 0xFF000000u;
  // Clamped to 0 for when count ends before the copied range begins.
  const int32_t mid = std::max(0, std::min(hi, n) - x);
  colour_merge(dst + x, src + x + from, mid);
  x += mid;
  for (; x < n; ++x) dst[x] &= 0xFF000000u;
}

void row_rotate_channel(const uint8_t* src, uint8_t* dst, int32_t shift) {
  const int32_t w = gfx_frame_width;
  if (!src || !dst || w < 1) return;
  const int32_t s = floor_mod(shift, w);
  // The first piece is written before the second is read, so rotating a row in place would read
  // elements already overwritten.
  channel_copy(src + 4 * int64_t(s), dst, w - s);
  channel_copy(src, dst + 4 * int64_t(w - s), s);
}

void row_shift_wrap(const uint8_t* src, uint8_t* dst, int32_t shift) {
  const int32_t w = gfx_frame_width;
  if (!src || !dst || w < 1) return;
  const int32_t s = floor_mod(shift, w);
  // The shorter way round wins, and a tie goes right. For w = 640, a shift of 600 leaves w - s =
  // 40, so the channel moves right by 40 and the first 40 elements are cleared.
  if (w - s > s) {
    channel_copy(src + 4 * int64_t(s), dst, w - s);
    channel_zero(dst + 4 * int64_t(w - s), s);
  } else {
    channel_zero(dst, w - s);
    channel_copy(src, dst + 4 * int64_t(w - s), s);
  }
}
