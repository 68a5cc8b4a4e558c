// The maker-logo frame shared between the engine thread and the kept
// helper of row_bands, two bands of rows, against the same frames drawn
// whole on one thread. Runs under ThreadSanitizer too.
#include <vector>

#include "core/base/bands.h"
#include "gfx/raster/kernels.h"
#include "plat/cpus.h"
#include "tests/sources/production/tavrel_fixture.h"

namespace logo_test {
namespace {

// Four frames and the fire after them, at w x h with a cube large enough to
// cross the middle row; whole draws every pass whole on this thread.
std::vector<uint32_t> logo_frames(int32_t w, int32_t h, uint8_t path, bool whole) {
  engine_at(w, h);
  reload(logo_files("", float(w) / 20));
  pix_path_set(path);
  row_bands_reset();
  row_bands.whole = whole;
  call(MSG_ATTACH);
  std::vector<uint32_t> out;
  const size_t n = size_t(w) * size_t(h);
  for (int f = 0; f < 4; ++f) {
    call(MSG_TIME_STEP, uint8_t(17 + 9 * f));
    call(MSG_RENDER, 0, &gfx_frame2);
    out.insert(out.end(), gfx_frame2, gfx_frame2 + n);
  }
  out.insert(out.end(), tavrel.logo_fire, tavrel.logo_fire + n);
  return out;
}

// Odd and even heights, frames of one, two and three rows, both vector
// paths; every start stops the helper and the next frame starts it anew
// (where the process may use more than one processor).
TEST_F(LogoTest, TwoBandsGiveTheFramesOfOne) {
  struct size {
    int32_t w, h;
  } sizes[] = {{160, 120}, {203, 117}, {64, 1}, {40, 2}, {33, 3}};
  for (const size sz : sizes)
    for (uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
      const std::vector<uint32_t> whole = logo_frames(sz.w, sz.h, path, true);
      EXPECT_FALSE(row_bands.thread.joinable());
      const std::vector<uint32_t> banded = logo_frames(sz.w, sz.h, path, false);
      EXPECT_EQ(row_bands.thread.joinable(), cpus_usable() > 1);
      EXPECT_EQ(banded, whole) << sz.w << "x" << sz.h << " path " << int(path);
    }
  // The logo lies across the middle row: both bands draw.
  const std::vector<uint32_t> f = logo_frames(160, 120, PIX_PATH_AVX2, false);
  size_t upper = 0, lower = 0;
  for (size_t i = 0; i < size_t(160) * 120; ++i) (i < size_t(160) * 60 ? upper : lower) += (f[i] & 0xFFFFFFu) != 0;
  EXPECT_GT(upper, 1000u);
  EXPECT_GT(lower, 1000u);
  row_bands_reset();
  EXPECT_FALSE(row_bands.thread.joinable());
}

}  // namespace
}  // namespace logo_test
