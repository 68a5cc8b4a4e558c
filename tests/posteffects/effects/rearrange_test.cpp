// Raster permutations, block swap, pixel sort, median and sharpen.
#include "posteffects/effects/rearrange.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

class Rearrange : public EffectTest {
 protected:
  // The shift drops the low bits, which repeat with short periods in this kind of generator, and
  // leaves the fourth byte between 0 and 15. The seed is passed by value, so the same seed gives
  // the same frame again.
  static void noise(uint32_t* f, uint32_t seed) {
    for (size_t i = 0; i < frame_pixels(); ++i) {
      seed = seed * 1103515245u + 12345u;
      f[i] = seed >> 4;
    }
  }
};

TEST_F(Rearrange, RasterTypesPermuteBlocksAndCopyTheRest) {
  size(66, 50);  // no block size divides both sides
  ramp(frame());
  const auto before = copy(frame());
  std::vector<uint32_t> once(frame_pixels()), twice(frame_pixels());
  for (uint8_t type = 0; type <= 4; ++type) {
    raster_frame(once.data(), before.data(), type);
    raster_frame(twice.data(), once.data(), type);
    // Rules out a plain copy, which would also pass the inverse check below.
    EXPECT_NE(once, before) << int(type);
    EXPECT_EQ(twice, before) << int(type);  // each is its own inverse
  }
  for (uint8_t type = 5; type <= 7; ++type) {
    raster_frame(once.data(), before.data(), type);
    const int k = type == 7 ? 8 : 4;
    // Every whole block holds its own pixels; the rest is copied.
    for (int by = 0; by + k <= 50; by += k)
      for (int bx = 0; bx + k <= 66; bx += k) {
        std::vector<uint32_t> a, b;
        for (int y = by; y < by + k; ++y)
          for (int x = bx; x < bx + k; ++x) {
            a.push_back(before[size_t(y * 66 + x)]);
            b.push_back(once[size_t(y * 66 + x)]);
          }
        // Sorting removes the order inside the block, so equality means that no pixel was lost,
        // doubled or taken from another block.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << int(type);
      }
    // 66 / k * k is 64 for both block sizes and 50 / k * k is 48, so two columns and two rows are
    // left over.
    for (int y = 0; y < 50; ++y)
      for (int x = 66 / k * k; x < 66; ++x) ASSERT_EQ(once[size_t(y * 66 + x)], xy(x, y)) << int(type);
    for (int y = 50 / k * k; y < 50; ++y)
      for (int x = 0; x < 66; ++x) ASSERT_EQ(once[size_t(y * 66 + x)], xy(x, y)) << int(type);
  }
  raster_frame(once.data(), before.data(), 5);
  // The pairs in these two notes are (row, column), while xy takes column first.
  EXPECT_EQ(once[0], xy(2, 0));  // dst (0, 0) takes src (0, 2)
  EXPECT_EQ(once[1], xy(2, 3));  // dst (0, 1) takes src (3, 2)

  fill(frame(), 0x123456);
  s().raster = 1;
  s().raster_type = 5;
  run("raster");
  EXPECT_EQ(std::count(frame(), frame() + frame_pixels(), 0x123456u), int64_t(frame_pixels()));
}

TEST_F(Rearrange, MedianSortAndBlockSwapCases) {
  noise(frame(), 3);
  const auto before = copy(frame());
  // The pointer is compared as well as the pixels, so an exchange with the swap frame would be
  // noticed even if the picture were the same.
  uint32_t* was = frame();
  s().median = 1;
  run("median");  // level 0
  EXPECT_EQ(frame(), was);
  EXPECT_EQ(copy(frame()), before);

  // Each row has one colour and the rows rise downward, so neither a sort along rows nor an
  // ascending sort down columns has anything to move.
  for (int y = 0; y < gfx_frame_height; ++y)
    for (int x = 0; x < gfx_frame_width; ++x) at(frame(), x, y) = uint32_t(y) * 0x030201u;
  const auto rows = copy(frame());
  s().pixel_sort = 1;
  run("pixel_sort");
  EXPECT_EQ(copy(frame()), rows);

  noise(frame(), 9);
  const auto input = copy(frame());
  s().block_swap = 1;
  s().block_swap_size = 16;
  s().block_swap_rand = 0;
  run("block_swap");
  EXPECT_EQ(copy(frame()), input);
  s().block_swap_rand = 400;
  std::vector<std::vector<uint32_t>> out;
  for (int i = 0; i < 2; ++i) {
    // The input is written again to whichever buffer is the deck's frame now, since a run may have
    // exchanged the pointers.
    std::copy(input.begin(), input.end(), frame());
    run("block_swap");
    out.push_back(copy(frame()));
  }
  EXPECT_NE(out[0], input);
  EXPECT_EQ(out[0], out[1]);  // one seed, one arrangement
}

TEST_F(Rearrange, SharpenWritesEveryPixel) {
  fill(frame(), 0x40404040);
  frame()[size_t(10 * 64 + 10)] = 0x40606060;
  fill(*pfx_deck_swap_frame(0), 0xDEADBEEF);  // stale contents must not show
  s().sharpen = 1;
  run("sharpen");
  EXPECT_EQ(at(frame(), 10, 10), 0x40E0E0E0u);  // 5 x 0x60 - 4 x 0x40
  EXPECT_EQ(at(frame(), 11, 10), 0x40202020u);  // 5 x 0x40 - 3 x 0x40 - 0x60
  EXPECT_EQ(at(frame(), 30, 30), 0x40404040u);
  // The marker's fourth byte is 0xDE while the input's is 0x40, so a marker found here can only be
  // a pixel that was not written.
  EXPECT_EQ(std::count(frame(), frame() + frame_pixels(), 0xDEADBEEFu), 0);

  noise(frame(0), 5);
  std::copy(frame(0), frame(0) + frame_pixels(), frame(1));
  std::vector<uint32_t> simd(frame_pixels()), scalar(frame_pixels());
  // This call must come before the scalar path is forced, otherwise the scalar code would be
  // compared with itself.
  sharpen_frame(simd.data(), frame(0));
  pix_path_set(PIX_PATH_SCALAR);
  sharpen_frame(scalar.data(), frame(0));
  EXPECT_EQ(simd, scalar);
  // Borders and fourth bytes come through unchanged.
  for (int x = 0; x < 64; ++x) ASSERT_EQ(at(simd.data(), x, 47), at(frame(0), x, 47));
  for (int y = 0; y < 48; ++y) ASSERT_EQ(at(simd.data(), 63, y), at(frame(0), 63, y));
  for (size_t i = 0; i < frame_pixels(); ++i) ASSERT_EQ(simd[i] >> 24, frame(0)[i] >> 24);
}

}  // namespace
