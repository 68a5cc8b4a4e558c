/*
 * Runs wu_quantize on small and random pixel sets and checks the palette it fills and the index it
 * gives each pixel. The quantize helper makes a palette of k entries, calls the quantizer and
 * copies the result out, so tests compare plain vectors. The fixture runs the resets before each
 * test, because the last one arms allocation failures.
 */
#include "gfx/files/quantize.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "tests/support/log_capture.h"

namespace {

using rgb = std::array<int, 3>;

struct quantized {
  std::vector<uint8_t> indices;
  std::vector<rgb> colours;  // all palette entries
};

// The indices start as 0xEE, so one the quantizer did not write stands out. Colours begin at
// offset 1 of each four-byte entry, after the spare byte.
quantized quantize(const std::vector<uint32_t>& px, int k) {
  gif_palette* pal = gif_new_palette(k);
  quantized q;
  q.indices.assign(px.size(), 0xEE);
  wu_quantize(px.data(), static_cast<int32_t>(px.size()), q.indices.data(), pal);
  for (int i = 0; i < k; ++i) q.colours.push_back({pal->entries[i * 4 + 1], pal->entries[i * 4 + 2], pal->entries[i * 4 + 3]});
  gif_delete_palette(pal);
  return q;
}

// The channels are made unsigned before shifting, since an alpha of 128 or more would reach the
// sign bit of an int.
uint32_t pixel(int r, int g, int b, int a = 0) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

class Quantize : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_reset();
    log_reset();
    wu_reset();
  }
  void TearDown() override {
    alloc_reset();
    log_reset();
  }
};

TEST_F(Quantize, OneColourGivesOneBox) {
  quantized q = quantize(std::vector<uint32_t>(50, pixel(200, 100, 50)), 256);
  for (uint8_t i : q.indices) EXPECT_EQ(i, 0);
  EXPECT_EQ(q.colours[0], (rgb{200, 100, 50}));
  for (int k = 1; k < 256; ++k) EXPECT_EQ(q.colours[k], (rgb{0, 0, 0})) << k;
}

TEST_F(Quantize, ColoursOfOneCellMerge) {
  std::vector<uint32_t> px;
  for (int i = 0; i < 10; ++i) {
    px.push_back(pixel(0, 0, 0));
    px.push_back(pixel(7, 7, 7));
  }
  quantized q = quantize(px, 256);
  // Both colours share a cell, so even 256 entries do not part them: the mean is 10 * 7 / 20 =
  // 3.5, cut to 3.
  EXPECT_EQ(q.colours[0], (rgb{3, 3, 3}));
  for (uint8_t i : q.indices) EXPECT_EQ(i, 0);
}

TEST_F(Quantize, TwoColoursKeepTheLowerSideFirst) {
  std::vector<uint32_t> px = {pixel(240, 20, 30), pixel(10, 200, 30), pixel(240, 20, 30)};
  quantized q = quantize(px, 256);
  // Red spans 10 to 240, more than green's 20 to 200, and the colour on the low red side gets
  // entry 0. Ordered by green, the two would be swapped.
  EXPECT_EQ(q.colours[0], (rgb{10, 200, 30}));
  EXPECT_EQ(q.colours[1], (rgb{240, 20, 30}));
  EXPECT_EQ(q.colours[2], (rgb{0, 0, 0}));
  EXPECT_EQ(q.indices, (std::vector<uint8_t>{1, 0, 1}));
}

TEST_F(Quantize, OneColourWantedGivesTheTruncatedMean) {
  std::vector<uint32_t> px = {pixel(0, 10, 255), pixel(1, 20, 255), pixel(255, 31, 254)};
  quantized q = quantize(px, 1);
  // Red 256 / 3 = 85.3, green 61 / 3 = 20.3 and blue 764 / 3 = 254.7, each cut and not rounded.
  EXPECT_EQ(q.colours[0], (rgb{85, 20, 254}));
  EXPECT_EQ(q.indices, (std::vector<uint8_t>{0, 0, 0}));
}

// On any frame every palette entry in use is the truncated mean of the pixels
// that point at it, and the alpha byte changes nothing.
TEST_F(Quantize, EntriesAreTheMeansOfTheirPixelsAndAlphaIsIgnored) {
  crt_srand(3);
  std::vector<uint32_t> px(20000), with_alpha(20000);
  for (size_t i = 0; i < px.size(); ++i) {
    // Clustered colours so that boxes hold many pixels each.
    int base = (crt_rand() % 6) * 40;
    px[i] = pixel(base + crt_rand() % 24, 255 - base - crt_rand() % 16, crt_rand() % 256);
    with_alpha[i] = px[i] | static_cast<uint32_t>(crt_rand() & 0xFF) << 24;
  }
  for (int k : {2, 16, 256}) {
    SCOPED_TRACE(k);
    quantized q = quantize(px, k);
    std::vector<std::array<int64_t, 4>> sums(static_cast<size_t>(k), {0, 0, 0, 0});
    for (size_t i = 0; i < px.size(); ++i) {
      // Has to be fatal, as the index is used on sums in the next line.
      ASSERT_LT(q.indices[i], k);
      auto& s = sums[q.indices[i]];
      s[0] += (px[i] >> 16) & 0xFF;
      s[1] += (px[i] >> 8) & 0xFF;
      s[2] += px[i] & 0xFF;
      s[3]++;
    }
    int used = 0;
    for (int e = 0; e < k; ++e) {
      // An entry without pixels has no mean, and dividing by its count of 0 must be avoided.
      if (!sums[e][3]) continue;
      used++;
      EXPECT_EQ(q.colours[e], (rgb{int(sums[e][0] / sums[e][3]), int(sums[e][1] / sums[e][3]), int(sums[e][2] / sums[e][3])}))
          << e;
    }
    EXPECT_EQ(used, k);
    quantized qa = quantize(with_alpha, k);
    EXPECT_EQ(qa.indices, q.indices);
    EXPECT_EQ(qa.colours, q.colours);
  }
}

TEST_F(Quantize, OutOfMemoryWritesNothing) {
  for (int which : {1, 2}) {
    SCOPED_TRACE(which);
    log_capture cap;
    std::vector<uint32_t> px(16, pixel(9, 9, 9));
    gif_palette* pal = gif_new_palette(256);
    std::vector<uint8_t> indices(16, 0xEE);
    wu_fail_allocation(which);
    wu_quantize(px.data(), 16, indices.data(), pal);
    EXPECT_TRUE(cap.has("Gif quantizer: out of memory"));
    // Neither output may be touched when either allocation fails: the filler stays in the indices
    // and the palette stays zero.
    for (uint8_t i : indices) EXPECT_EQ(i, 0xEE);
    for (int i = 0; i < 256 * 4; ++i) EXPECT_EQ(pal->entries[i], 0);
    gif_delete_palette(pal);
  }
  // The real heap running out takes the same road.
  gif_palette* pal = gif_new_palette(1);
  alloc_fail_next(1);
  // The temporary vectors live until the end of this statement, so their pointers hold for the
  // call. The pixels are white, so a run that went through would leave 255 in entries[1].
  wu_quantize(std::vector<uint32_t>(4, 0xFFFFFF).data(), 4, std::vector<uint8_t>(4).data(), pal);
  EXPECT_EQ(pal->entries[1], 0);
  gif_delete_palette(pal);
}

}  // namespace
