#pragma once
// Shared by the pixel kernel tests: a clean frame size and kernel path per
// test, random buffers and the kernel paths to run each kernel on.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "tests/gfx/raster/bytes.h"

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    pix_kernels_reset();
  }
  void TearDown() override {
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    gfx_frame2 = nullptr;
    pix_kernels_reset();
  }
  void frame(int32_t w, int32_t h) {
    gfx_frame_width = w;
    gfx_frame_height = h;
  }
  std::vector<uint32_t> random_pixels(size_t n) {
    std::vector<uint32_t> v(n);
    for (auto& p : v) p = uint32_t(rng());
    return v;
  }
  std::mt19937 rng{12345};
};

inline const uint8_t PIX_PATHS[] = {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2};

// The kernels' luma of a pixel: 28, 151 and 76 parts of 256 of blue, green and red.
inline int luma_of(uint32_t p) { return (byte_of(p, 0) * 28 + byte_of(p, 1) * 151) / 256 + byte_of(p, 2) * 76 / 256; }

// floor(a / b) for b > 0, also for negative a.
inline int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
