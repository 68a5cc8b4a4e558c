// Blur patterns: the four bytes of a pixel are summed as four 16-bit fields
// (at most 32 x 255), four pixels a step on SSE2, one at a time on the
// scalar twin; both give the same bytes.
#include "posteffects/kernels/pattern_blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

namespace {

// Replaces pixels by the truncated mean of a table-driven set of neighbours. One shared loop,
// pattern_run, turns a pattern's offsets into index distances and reads the source while writing a
// separate destination, because later pixels still need the unblurred neighbours. The blur kernels
// give it the deck's work frame and exchange the pointers once it succeeds; blur_apply then fills
// the border of the new frame. The box average uses pattern 2 between two frames of the caller's,
// with no exchange and no border fill.
struct blur_pattern {
  int8_t size;   // blur_size; 0 ends the table
  int8_t r;      // border width
  int8_t shift;  // log2 of the sample count
  int8_t count;
  // No offset may exceed r in either direction: the loop stays r pixels inside the frame and does
  // no bounds check per sample.
  int8_t d[32][2];  // (dx, dy)
};

#define NEIGHBOURS {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}
const blur_pattern blur_patterns[] = {
    {1, 1, 2, 4, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
    {2, 1, 3, 8, {NEIGHBOURS}},
    {3, 2, 3, 8, {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}},
    {4, 2, 4, 16,
     {NEIGHBOURS, {2, 0}, {-2, 0}, {0, 2}, {0, -2}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}}},
    // Not mirror-symmetric: (2, +-2) on the right, (-2, +-3) on the left.
    {5, 3, 4, 16,
     {{3, 0}, {-3, 0}, {0, 3}, {0, -3}, {1, 3}, {-1, 3}, {1, -3}, {-1, -3},
      {3, 1}, {-3, 1}, {3, -1}, {-3, -1}, {2, 2}, {2, -2}, {-2, 3}, {-2, -3}}},
    {6, 4, 5, 32,
     {NEIGHBOURS, {2, 0}, {-2, 0}, {0, 2}, {0, -2}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2},
      {1, 3}, {-1, 3}, {1, -3}, {-1, -3}, {3, 3}, {-3, 3}, {3, -3}, {-3, -3},
      {3, 1}, {-3, 1}, {3, -1}, {-3, -1}, {4, 0}, {-4, 0}, {0, 4}, {0, -4}}},
    {0, 0, 0, 0, {}},
};
#undef NEIGHBOURS

// The search stops at the closing row, so size 0 gives null like any other unknown size.
// blur_kernel dereferences the result directly and relies on sizes 1 to 6.
const blur_pattern* pattern_of(int size) {
  for (const blur_pattern* p = blur_patterns; p->size; ++p)
    if (p->size == size) return p;
  return nullptr;
}

// Interior of dst from src with pattern p, only its rows first..end-1;
// false when the frame is too small.
bool pattern_run(const uint32_t* src, uint32_t* dst, const blur_pattern& p, int32_t first = 0,
                 int32_t end = INT32_MAX) {
  const int w = gfx_frame_width, h = gfx_frame_height, r = p.r;
  if (w < 2 * r + 1 || h < 2 * r + 1) return false;
  int64_t off[32];
  // Distance in pixels from the centre: (-1, 1) in a frame 640 wide becomes 639.
  for (int i = 0; i < p.count; ++i) off[i] = int64_t(p.d[i][1]) * w + p.d[i][0];
  const bool sse2 = pix_kernels.path != PIX_PATH_SCALAR;
  const __m128i zero = _mm_setzero_si128();
  const __m128i shift = _mm_cvtsi32_si128(p.shift);
  // The band is clipped to the interior, so callers may split the full height: with h = 480 and r
  // = 1, bands 0..240 and 240..480 write rows 1..239 and 240..478.
  for (int y = std::max(r, first); y < std::min(h - r, end); ++y) {
    const uint32_t* s = src + int64_t(y) * w;
    uint32_t* d = dst + int64_t(y) * w;
    int x = r;
    if (sse2)
      for (; x + 4 <= w - r; x += 4) {
        __m128i lo = zero, hi = zero;
        for (int i = 0; i < p.count; ++i) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x + off[i]));
          lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
          hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
        }
        // The pack never saturates: 32 samples of 255 sum to 8160, and 8160 >> 5 is 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         _mm_packus_epi16(_mm_srl_epi16(lo, shift), _mm_srl_epi16(hi, shift)));
      }
    // Takes the up to three pixels left over by the vector loop, or the whole row on the scalar
    // path.
    for (; x < w - r; ++x) {
      uint32_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
      for (int i = 0; i < p.count; ++i) {
        const uint32_t v = s[x + off[i]];
        b0 += v & 255, b1 += (v >> 8) & 255, b2 += (v >> 16) & 255, b3 += v >> 24;
      }
      d[x] = (b0 >> p.shift) | (b1 >> p.shift) << 8 | (b2 >> p.shift) << 16 | (b3 >> p.shift) << 24;
    }
  }
  return true;
}

bool blur_kernel(uint32_t** frame, int deck, int size) {
  uint32_t** swap = slot_frame(FRAME_ROLE_WORK, deck);
  // pattern_run comes last so that the pointers are checked first; it fails before writing
  // anything, leaving both frames as they were.
  if (!frame || !*frame || !swap || !*swap || !pattern_run(*frame, *swap, *pattern_of(size))) return false;
  swap_ptr(frame, swap);
  return true;
}

}  // namespace

void blur_kernel_1(uint32_t** frame, int deck) { blur_kernel(frame, deck, 1); }
void blur_kernel_2(uint32_t** frame, int deck) { blur_kernel(frame, deck, 2); }
void blur_kernel_3(uint32_t** frame, int deck) { blur_kernel(frame, deck, 3); }
void blur_kernel_4(uint32_t** frame, int deck) { blur_kernel(frame, deck, 4); }
void blur_kernel_5(uint32_t** frame, int deck) { blur_kernel(frame, deck, 5); }
void blur_kernel_6(uint32_t** frame, int deck) { blur_kernel(frame, deck, 6); }

int blur_border(int size) {
  const blur_pattern* p = pattern_of(size);
  return p ? p->r : 0;
}

void blur_apply(uint32_t** frame, int deck, int size) {
  const int r = blur_border(size);
  // A zero r stops unknown sizes before the unchecked lookup. *frame is read after the exchange,
  // so the mirror lands in the blurred frame.
  if (r && blur_kernel(frame, deck, size)) frame_mirror_border(*frame, r);
}

void frame_mirror_border(uint32_t* pixels, int r) {
  const int w = gfx_frame_width, h = gfx_frame_height;
  if (!pixels || r < 1 || r > 4 || w < 2 * r || h < 2 * r) return;
  const size_t inner = size_t(w - 2 * r) * 4;
  for (int k = 0; k < r; ++k) {
    // With r = 2, row 0 copies row 3 and row 1 copies row 2.
    std::memcpy(pixels + int64_t(k) * w + r, pixels + int64_t(2 * r - 1 - k) * w + r, inner);
    std::memcpy(pixels + int64_t(h - 1 - k) * w + r, pixels + int64_t(h - 2 * r + k) * w + r, inner);
  }
  // Columns follow the rows and cover the full height, so the corners are filled from border rows
  // already mirrored.
  for (int y = 0; y < h; ++y) {
    uint32_t* row = pixels + int64_t(y) * w;
    for (int k = 0; k < r; ++k) {
      row[k] = row[2 * r - 1 - k];
      row[w - 1 - k] = row[w - 2 * r + k];
    }
  }
}

void frame_box_average(const uint32_t* src, uint32_t* dst) { frame_box_average_rows(src, dst, 0, gfx_frame_height); }

void frame_box_average_rows(const uint32_t* src, uint32_t* dst, int32_t first, int32_t end) {
  if (src && dst) pattern_run(src, dst, *pattern_of(2), first, end);
}
