// Countour in one pass: a pixel lies on some level line exactly when its
// tested neighbours fall on different rungs of the threshold ladder (rung =
// how many thresholds lie below the value), so every threshold is found by
// one table lookup per neighbour. The SSE2 path computes the rungs by
// multiplying with reciprocals, exactly, 8 or 16 at a time.
#include "posteffects/kernels/countour.h"

#include <emmintrin.h>

#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "mixer/modes/kblend.h"

namespace {

// rung[v] = number of thresholds t = k step (k >= 1, t < limit) with t < v.
void rungs_build(uint16_t* rung, int values, int step, int limit) {
  for (int v = 0; v < values; ++v) {
    int n = 0;
    if (step > 0) n = (v - 1) / step;  // k step < v
    const int most = step > 0 ? (limit - 1) / step : 0;
    rung[v] = uint16_t(v == 0 ? 0 : (n < most ? n : most));
  }
}

inline int luma_of(uint32_t p) { return int(p & 255) + int((p >> 8) & 255) + int((p >> 16) & 255); }

// Ends the call by mode with the work buffer d.
void countour_finish(uint32_t** frame, uint8_t slot, uint32_t* d, uint8_t mode) {
  if (mode == 0)
    swap_ptr(frame, slot_frame(FRAME_ROLE_WORK, slot));
  else if (mode == 1)
    pix_add(*frame, d);
  else if (mode == 2)
    pix_sub(*frame, d);
}

// The deck's swap frame with the pixels outside [first, end) cleared: the
// kernels write every pixel in between.
uint32_t* work_of(uint32_t** frame, uint8_t slot, int64_t* first, int64_t* end) {
  uint32_t** s = slot_frame(FRAME_ROLE_WORK, slot);
  if (!frame || !*frame || !s || !*s) return nullptr;
  const int64_t w = gfx_frame_width, n = int64_t(gfx_frame_width) * gfx_frame_height;
  *first = w + 1 < n ? w + 1 : n;
  *end = n - w - 1 > *first ? n - w - 1 : *first;
  std::memset(*s, 0, size_t(*first) * 4);
  std::memset(*s + *end, 0, size_t(n - *end) * 4);
  return *s;
}

// Rungs below are floor(max(v - 1, 0) / divisor), which is what the tables
// hold (the top clamp never bites for values that occur). A divisor d of
// 2..255 is a 16-bit multiply by ceil(65536 / d), exact for values below 256;
// the sums of three bytes are first divided by 3 (x 21846, exact below 768).
struct rung_div {
  bool by_one;
  __m128i recip;
};
rung_div rung_div_of(int d) {
  return {d == 1, _mm_set1_epi16(int16_t(uint16_t(d == 1 ? 1 : (65536 + d - 1) / d)))};
}
// Rungs of the sums of eight pixels from p.
inline __m128i rung_luma8(const uint32_t* p, const rung_div& r) {
  const __m128i sums = _mm_packs_epi32(kblend::sum3(kblend::load(p)), kblend::sum3(kblend::load(p + 4)));
  const __m128i thirds = _mm_mulhi_epu16(_mm_subs_epu16(sums, _mm_set1_epi16(1)), _mm_set1_epi16(21846));
  return r.by_one ? thirds : _mm_mulhi_epu16(thirds, r.recip);
}
// Rungs of the sixteen bytes from b.
inline __m128i rung_bytes16(const uint8_t* b, const rung_div& r) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), z = _mm_setzero_si128();
  const __m128i x = _mm_subs_epu8(v, _mm_set1_epi8(1));
  if (r.by_one) return x;
  return _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(x, z), r.recip),
                          _mm_mulhi_epu16(_mm_unpackhi_epi8(x, z), r.recip));
}

// SSE2 twins of the loops below, eight (luma) or four (rgb) pixels a step
// from p; they return where the scalar loop goes on.
int64_t countour_luma_sse2(const uint32_t* f, uint32_t* d, int64_t w, int64_t p, int64_t end, int step) {
  const rung_div r = rung_div_of(step);
  for (; p + 8 <= end; p += 8) {
    const __m128i right = rung_luma8(f + p + 1, r);
    const __m128i flat = _mm_and_si128(_mm_cmpeq_epi16(right, rung_luma8(f + p - w, r)),
                                       _mm_cmpeq_epi16(right, rung_luma8(f + p + w, r)));
    kblend::store(d + p, _mm_andnot_si128(_mm_unpacklo_epi16(flat, flat), kblend::load(f + p)));
    kblend::store(d + p + 4, _mm_andnot_si128(_mm_unpackhi_epi16(flat, flat), kblend::load(f + p + 4)));
  }
  return p;
}

int64_t countour_rgb_sse2(const uint32_t* f, uint32_t* d, int64_t w, int64_t p, int64_t end, int step) {
  const rung_div r = rung_div_of(step);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(f);
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  for (; p + 4 <= end; p += 4) {
    const __m128i left = rung_bytes16(b + 4 * (p - 1), r);
    const __m128i flat = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(left, rung_bytes16(b + 4 * (p + 1), r)),
                                                     _mm_cmpeq_epi8(left, rung_bytes16(b + 4 * (p - w), r))),
                                       _mm_cmpeq_epi8(left, rung_bytes16(b + 4 * (p + w), r)));
    kblend::store(d + p, _mm_andnot_si128(flat, _mm_and_si128(kblend::load(f + p), rgb)));
  }
  return p;
}

}  // namespace

void countour_luma(uint32_t** frame, uint8_t slot, int32_t step, uint8_t mode) {
  int64_t p, end;
  uint32_t* d = work_of(frame, slot, &p, &end);
  if (!d) return;
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width;
  uint16_t rung[766];
  rungs_build(rung, 766, 3 * (step & 255), 768);
  if (pix_kernels.path != PIX_PATH_SCALAR && (step & 255)) p = countour_luma_sse2(f, d, w, p, end, step & 255);
  for (; p < end; ++p) {
    const uint16_t r = rung[luma_of(f[p + 1])];
    d[p] = rung[luma_of(f[p - w])] != r || rung[luma_of(f[p + w])] != r ? f[p] : 0;
  }
  countour_finish(frame, slot, d, mode);
}

void countour_rgb(uint32_t** frame, uint8_t slot, int32_t step, uint8_t mode) {
  int64_t p, end;
  uint32_t* d = work_of(frame, slot, &p, &end);
  if (!d) return;
  const uint8_t* f = reinterpret_cast<const uint8_t*>(*frame);
  uint8_t* o = reinterpret_cast<uint8_t*>(d);
  const int64_t w = gfx_frame_width;
  uint16_t rung[256];
  rungs_build(rung, 256, step & 255, 256);
  if (pix_kernels.path != PIX_PATH_SCALAR && (step & 255)) p = countour_rgb_sse2(*frame, d, w, p, end, step & 255);
  for (; p < end; ++p) {
    for (int c = 0; c < 3; ++c) {
      const int64_t b = 4 * p + c;
      const uint16_t r = rung[f[b - 4]];
      o[b] = rung[f[b + 4]] != r || rung[f[b - 4 * w]] != r || rung[f[b + 4 * w]] != r ? f[b] : 0;
    }
    o[4 * p + 3] = 0;
  }
  countour_finish(frame, slot, d, mode);
}
