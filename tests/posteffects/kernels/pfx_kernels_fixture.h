#pragma once
// Shared by the post-effect kernel tests: a small frame, the decks' swap and
// aux frames on test buffers (W x (H + 1) pixels, as the engine allocates),
// random frames and the kernel paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "tests/gfx/raster/kernels_fixture.h"

class PfxKernelTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    size(16, 12);
  }
  void TearDown() override {
    for (uint8_t role : {FRAME_ROLE_WORK, FRAME_ROLE_AUX})
      for (int s = 0; s < FRAME_ROLE_SLOTS; ++s) *slot_frame(role, s) = nullptr;
    gfx_mul_table = saved_mul_;
    KernelTest::TearDown();
  }
  // Sets the frame size and gives every slot fresh swap and aux frames
  // filled with `fill`.
  void size(int32_t w, int32_t h, uint32_t fill = 0xDEADBEEF) {
    frame(w, h);
    for (int i = 0; i < 2; ++i)
      for (int s = 0; s < FRAME_ROLE_SLOTS; ++s) {
        auto& b = bufs_[i][s];
        b.assign(size_t(w) * (h + 1), fill);
        *slot_frame(i ? FRAME_ROLE_AUX : FRAME_ROLE_WORK, s) = b.data();
      }
  }
  std::vector<uint32_t> frame_of(uint32_t v) const {
    return std::vector<uint32_t>(size_t(gfx_frame_width) * (gfx_frame_height + 1), v);
  }
  std::vector<uint32_t> random_frame() { return random_pixels(size_t(gfx_frame_width) * (gfx_frame_height + 1)); }
  static uint32_t* swap_of(int s) { return *slot_frame(FRAME_ROLE_WORK, s); }
  static uint32_t* aux_of(int s) { return *slot_frame(FRAME_ROLE_AUX, s); }
  static uint32_t& at(uint32_t* f, int x, int y) { return f[int64_t(y) * gfx_frame_width + x]; }

  // gfx_mul_table as the start-up builds it: row k scales by k / 127
  // (saturating), rows 256..383 repeat rows 127..0.
  void mul_table() {
    mul_.resize(384 * 256);
    gfx_mul_table_build(mul_.data());
    gfx_mul_table = mul_.data();
  }

  std::vector<uint32_t> bufs_[2][FRAME_ROLE_SLOTS];
  std::vector<uint8_t> mul_;
  uint8_t* saved_mul_ = gfx_mul_table;
};

// Runs f on every kernel path and expects the same frame each time.
template <class F>
void expect_paths_agree(F f) {
  std::vector<uint32_t> first;
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint32_t> got = f();
    if (path == PIX_PATHS[0])
      first = got;
    else
      EXPECT_EQ(got, first) << "path " << int(path);
  }
}

// A packed pixel from its channels, alpha in the top byte.
inline uint32_t rgb(int r, int g, int b, int a = 0) { return uint32_t(a) << 24 | r << 16 | g << 8 | b; }
