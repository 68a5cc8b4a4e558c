// Row and column remaps: every pixel from rows[r] + cols[k], the 3 : 2
// shrink read by vector loads giving the same pixels as the generic loop.
#include "gfx/raster/remap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The columns of a 3 : 2 shrink from pixel `first`: first, first + 1,
// first + 3, first + 4, ...
std::vector<int32_t> shrink_cols(int32_t W, int32_t first) {
  std::vector<int32_t> cols(static_cast<size_t>(W));
  for (int32_t k = 0; k < W; ++k) cols[size_t(k)] = 4 * (first + k + k / 2);
  return cols;
}

TEST(RemapRows, EveryPixelFromItsRowAndColumn) {
  const int32_t w = 40, h = 6;
  std::vector<uint32_t> src(size_t(w) * h);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i * 2654435761u);
  std::vector<int32_t> reversed(13);
  for (int32_t k = 0; k < 13; ++k) reversed[size_t(k)] = 4 * (39 - 3 * k);
  std::vector<int32_t> nearly = shrink_cols(16, 0);
  nearly[9] += 4;  // one column off the 3 : 2 steps
  const struct {
    const char* name;
    std::vector<int32_t> cols;
  } cases[] = {
      {"shrink, whole groups", shrink_cols(24, 0)},
      {"shrink from column 2, a part group", shrink_cols(23, 2)},
      {"shrink narrower than a group", shrink_cols(3, 1)},
      {"shrink ending on the row's last pixel", shrink_cols(26, 0)},
      {"reversed every third", reversed},
      {"nearly a shrink", nearly},
  };
  // Bottom-up rows, one outside the band.
  const std::vector<int32_t> rows = {5 * w * 4, 4 * w * 4, -1, 1 * w * 4, 0};
  for (const auto& c : cases) {
    const int32_t W = int32_t(c.cols.size()), H = int32_t(rows.size());
    std::vector<uint32_t> dst(size_t(W) * H + 1, 0xABCDEFu);
    pix_remap_rows(src.data(), dst.data(), W, H, c.cols.data(), rows.data());
    for (int32_t r = 0; r < H; ++r)
      for (int32_t k = 0; k < W; ++k) {
        const uint32_t want = rows[size_t(r)] < 0 ? src[0] : src[size_t(rows[size_t(r)] + c.cols[size_t(k)]) / 4];
        ASSERT_EQ(dst[size_t(r) * W + k], want) << c.name << " " << k << "," << r;
      }
    EXPECT_EQ(dst.back(), 0xABCDEFu) << c.name;
  }
}

}  // namespace
