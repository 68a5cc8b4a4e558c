#include <gtest/gtest.h>

#include <vector>

#include "core/base/bands.h"
#include "core/base/crt.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/finish/transitions.h"

namespace {

// "blow" drawn in two bands of rows, the lower on the helper thread, gives
// the frame that one pass over all rows gives: at its start, turning, and
// with faces blown across the band's edge and off the frame.
TEST(BlowBands, SameFrameAsOnePass) {
  gfxlib_init();
  for (auto [w, h] : {std::pair{64, 48}, std::pair{321, 181}, std::pair{1280, 720}}) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    const size_t n = size_t(w) * h;
    std::vector<uint32_t> old(n), cur(n), whole(n), banded(n);
    for (size_t i = 0; i < n; ++i) {
      old[i] = uint32_t(i * 2654435761u) & 0x00ffffffu;
      cur[i] = uint32_t(i * 40503u + 7) & 0x00ffffffu;
    }
    xfmotion_init();
    crt_srand(3);
    xf_blow_start(old.data());
    for (int32_t elapsed : {0, 1, 40, 333, 999, 1919}) {
      row_bands.whole = true;
      xf_blow(whole.data(), old.data(), cur.data(), elapsed, 1920, 0);
      row_bands.whole = false;
      xf_blow(banded.data(), old.data(), cur.data(), elapsed, 1920, 0);
      ASSERT_EQ(banded, whole) << w << "x" << h << " at " << elapsed;
    }
    xfmotion_reset();
  }
  row_bands_reset();
  r3d_reset();
  gfxlib_reset();
}

}  // namespace
