// Countour in one pass: a pixel lies on some level line exactly when its
// tested neighbours fall on different rungs of the threshold ladder (rung =
// how many thresholds lie below the value), so every threshold is found by
// one table lookup per neighbour.
#include "posteffects/kernels/countour.h"

#include <cstring>

#include "core/base/text.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"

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

uint32_t* work_of(uint32_t** frame, uint8_t slot) {
  uint32_t** s = slot_frame(FRAME_ROLE_WORK, slot);
  if (!frame || !*frame || !s || !*s) return nullptr;
  std::memset(*s, 0, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
  return *s;
}

}  // namespace

void countour_luma(uint32_t** frame, uint8_t slot, int32_t step, uint8_t mode) {
  uint32_t* d = work_of(frame, slot);
  if (!d) return;
  const uint32_t* f = *frame;
  const int64_t w = gfx_frame_width, n = int64_t(gfx_frame_width) * gfx_frame_height;
  uint16_t rung[766];
  rungs_build(rung, 766, 3 * (step & 255), 768);
  for (int64_t p = w + 1; p <= n - w - 2; ++p) {
    const uint16_t r = rung[luma_of(f[p + 1])];
    if (rung[luma_of(f[p - w])] != r || rung[luma_of(f[p + w])] != r) d[p] = f[p];
  }
  countour_finish(frame, slot, d, mode);
}

void countour_rgb(uint32_t** frame, uint8_t slot, int32_t step, uint8_t mode) {
  uint32_t* d = work_of(frame, slot);
  if (!d) return;
  const uint8_t* f = reinterpret_cast<const uint8_t*>(*frame);
  uint8_t* o = reinterpret_cast<uint8_t*>(d);
  const int64_t w = gfx_frame_width, n = int64_t(gfx_frame_width) * gfx_frame_height;
  uint16_t rung[256];
  rungs_build(rung, 256, step & 255, 256);
  for (int64_t p = w + 1; p <= n - w - 2; ++p)
    for (int c = 0; c < 3; ++c) {
      const int64_t b = 4 * p + c;
      const uint16_t r = rung[f[b - 4]];
      if (rung[f[b + 4]] != r || rung[f[b - 4 * w]] != r || rung[f[b + 4 * w]] != r) o[b] = f[b];
    }
  countour_finish(frame, slot, d, mode);
}
