// Row and column remaps: the generic loop and the 3 : 2 shrink.
#include "gfx/raster/remap.h"

#include <emmintrin.h>

#include <cstring>

namespace {

uint32_t pixel_at(const uint8_t* row, int32_t offset) {
  uint32_t v;
  std::memcpy(&v, row + offset, 4);
  return v;
}

// Whether cols steps 1, 2, 1, 2, ... pixels from its first entry.
bool three_to_two(const int32_t* cols, int32_t W) {
  for (int32_t k = 0; k < W; ++k)
    if (cols[k] != cols[0] + 4 * (k + k / 2)) return false;
  return true;
}

void row_generic(const uint8_t* row, uint32_t* out, int32_t W, const int32_t* cols) {
  for (int32_t k = 0; k < W; ++k) out[k] = pixel_at(row, cols[k]);
}

// Pixels 0, 1, 3, 4 of every six from two loads: 0..3 and 2..5. The last
// group of four goes through the generic loop, so no load reaches past the
// last column the table names.
void row_three_to_two(const uint8_t* row, uint32_t* out, int32_t W, const int32_t* cols) {
  const uint8_t* s = row + cols[0];
  int32_t k = 0;
  for (; k + 4 < W; k += 4, s += 24) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi64(a, _mm_srli_si128(b, 4)));
  }
  for (; k < W; ++k) out[k] = pixel_at(row, cols[k]);
}

}  // namespace

void pix_remap_rows(const uint32_t* src, uint32_t* dst, int32_t W, int32_t H, const int32_t* cols,
                    const int32_t* rows) {
  if (W < 1 || H < 1) return;
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  void (*row_fn)(const uint8_t*, uint32_t*, int32_t, const int32_t*) =
      three_to_two(cols, W) ? row_three_to_two : row_generic;
  for (int32_t r = 0; r < H; ++r) {
    uint32_t* out = dst + int64_t(r) * W;
    if (rows[r] < 0) {
      const uint32_t first = src[0];
      for (int32_t k = 0; k < W; ++k) out[k] = first;
    } else {
      row_fn(s + rows[r], out, W, cols);
    }
  }
}
