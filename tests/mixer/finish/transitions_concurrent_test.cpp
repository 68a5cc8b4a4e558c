#include <gtest/gtest.h>

#include <vector>

#include "core/base/bands.h"
#include "core/base/crt.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/finish/transitions.h"

namespace {

// The transitions drawn in two bands of rows, the lower on the helper
// thread, give the frames (and for "adds_blur" the kept old frame) that one
// pass over all rows gives: "blow" at its start, turning, and with faces
// blown across the bands' edge and off the frame; "adds_blur" also on an
// odd width with an odd upper band, where its pixel pairs straddle rows;
// "stripe_shift" with stripes across the bands' edge, shifted off the frame
// either way.
TEST(TransitionBands, SameFramesAsOnePass) {
  gfxlib_init();
  struct row {
    const char* name;
    void (*frame)(uint32_t*, uint32_t*, uint32_t*, int32_t, int32_t, int32_t);
    int32_t param;
  } rows[] = {{"blow", xf_blow, 0},
              {"adds_blur", xf_adds_blur, 0},
              {"stripe_shift hor", xf_stripe_shift, 0},
              {"stripe_shift ver", xf_stripe_shift, 1}};
  for (auto [w, h] : {std::pair{64, 48}, std::pair{321, 182}, std::pair{1280, 720}}) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    const size_t n = size_t(w) * h;
    std::vector<uint32_t> start(n), cur(n);
    for (size_t i = 0; i < n; ++i) {
      start[i] = uint32_t(i * 2654435761u);  // alpha too: the stripes blend by it
      cur[i] = uint32_t(i * 40503u + 7) & 0x00ffffffu;
    }
    xfmotion_init();
    crt_srand(3);
    xf_blow_start(start.data());
    for (const row& r : rows) {
      std::vector<uint32_t> old[2] = {start, start}, out[2] = {std::vector<uint32_t>(n), std::vector<uint32_t>(n)};
      for (int32_t elapsed : {0, 1, 40, 333, 999, 1919}) {
        for (int k = 0; k < 2; ++k) {
          row_bands.whole = k == 0;
          r.frame(out[k].data(), old[k].data(), cur.data(), elapsed, 1920, r.param);
        }
        ASSERT_EQ(out[1], out[0]) << r.name << " " << w << "x" << h << " at " << elapsed;
        ASSERT_EQ(old[1], old[0]) << r.name << " " << w << "x" << h << " at " << elapsed;
      }
    }
    xfmotion_reset();
  }
  row_bands_reset();
  r3d_reset();
  gfxlib_reset();
}

}  // namespace
