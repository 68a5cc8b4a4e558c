/*
 * Checks the median filter and the row sort against plain answers worked out in the test.
 * reference() sorts one window per byte for a single position; check() walks whole lines with it
 * and then compares the near edge with its mirror inside. The 16 x 12 radius-one tests spell out
 * both edges by position instead. Helpers and kernels take the dimensions from the globals that
 * size() sets, so size() has to come before any frame is made.
 */
#include "posteffects/kernels/median.h"

#include <algorithm>
#include <utility>

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

using Median = PfxKernelTest;

// Median of each byte over the window of line position i, with positions
// outside the filtered region (r .. len - r - 2) counting 0.
uint32_t reference(const std::vector<uint32_t>& f, int64_t base, int64_t step, int len, int r, int i) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    std::vector<int> win;
    for (int j = i - r; j <= i + r; ++j)
      win.push_back(j >= r && j <= len - r - 2 ? byte_of(f[size_t(base + j * step)], c) : 0);
    // The window has 2r + 1 samples, so sorted index r is the median, and nth_element puts just
    // that one in place. Zeros from outside the region pull it down: with r = 1 at position 1 the
    // window is {0, a, b} and the result is the smaller of a and b.
    std::nth_element(win.begin(), win.begin() + r, win.end());
    out |= uint32_t(win[size_t(r)]) << (8 * c);
  }
  return out;
}

// Filtered positions of every `every`-th line equal the reference; the edges
// mirror the lines inside.
void check(const std::vector<uint32_t>& src, const std::vector<uint32_t>& dst, int r, bool vertical, int every) {
  const int w = gfx_frame_width, h = gfx_frame_height;
  const int len = vertical ? h : w, lines = vertical ? w : h;
  const int64_t step = vertical ? w : 1;
  for (int l = 0; l < lines; l += every) {
    const int64_t base = vertical ? l : int64_t(l) * w;
    // The range ends one position short of symmetric: 16 pixels at r = 1 filter 1 to 13, which
    // leaves one edge pixel on the left and two on the right.
    for (int i = r; i <= len - r - 2; ++i)
      ASSERT_EQ(dst[size_t(base + i * step)], reference(src, base, step, len, r, i))
          << "r " << r << (vertical ? " column " : " row ") << l << " at " << i;
    // Near edge: position k mirrors 2r - k along columns, 2r - 1 - k along rows.
    for (int k = 0; k < r; ++k)
      ASSERT_EQ(dst[size_t(base + k * step)], dst[size_t(base + (vertical ? 2 * r - k : 2 * r - 1 - k) * step)]);
  }
}

TEST_F(Median, RadiusOneEdgesAlongRows) {
  const auto src = random_frame();
  auto dst = frame_of(0);
  median_kernel(dst.data(), const_cast<uint32_t*>(src.data()), 1, 0);
  for (int y = 0; y < 12; ++y) {
    const uint32_t* s = src.data() + y * 16;
    const uint32_t* d = dst.data() + y * 16;
    auto smaller = [](uint32_t a, uint32_t b) {
      uint32_t o = 0;
      for (int c = 0; c < 4; ++c) o |= uint32_t(std::min(byte_of(a, c), byte_of(b, c))) << (8 * c);
      return o;
    };
    EXPECT_EQ(d[1], smaller(s[1], s[2]));
    EXPECT_EQ(d[13], smaller(s[12], s[13]));
    EXPECT_EQ(d[0], d[1]);
    // The far edge mirrors about the gap between 13 and 14, so 14 takes 13 and 15 takes 12.
    EXPECT_EQ(d[14], d[13]);
    EXPECT_EQ(d[15], d[12]);
  }
}

TEST_F(Median, RadiusOneEdgesAlongColumns) {
  const auto src = random_frame();
  auto dst = frame_of(0);
  median_kernel(dst.data(), const_cast<uint32_t*>(src.data()), 1, 1);
  for (int x = 0; x < 16; ++x) {
    // Twelve rows at r = 1 filter rows 1 to 9. The near edge mirrors about row 1 itself, so row 0
    // takes row 2, but the far edge mirrors about the gap after row 9.
    EXPECT_EQ(at(dst.data(), x, 0), at(dst.data(), x, 2));
    EXPECT_EQ(at(dst.data(), x, 11), at(dst.data(), x, 8));
    EXPECT_EQ(at(dst.data(), x, 10), at(dst.data(), x, 9));
  }
}

TEST_F(Median, UniformFramesStayInBothDirections) {
  for (uint8_t vertical : {0, 1})
    for (int r : {1, 3}) {  // every window keeps at least r + 1 samples inside the region
      // At r = 3 on 12 rows the region is 3 to 7. The window at row 3 holds four inside samples
      // and three zeros, so sorted index 3 still has the frame's value; a fourth zero would turn
      // it into 0.
      auto src = frame_of(0x80C0FF01), dst = frame_of(0);
      median_kernel(dst.data(), src.data(), r, vertical);
      for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(dst[i], 0x80C0FF01u) << r << " " << int(vertical);
    }
}

TEST_F(Median, MatchesTheSortedWindowOnRandomFrames) {
  size(64, 48);
  const auto src = random_frame();
  // Radius 20 on 48 rows filters only rows 20 to 26: at most seven samples in a window of 41, so
  // those medians are 0. The 64 columns leave 23 filtered positions, enough for real values.
  for (uint8_t vertical : {0, 1})
    for (int r : {1, 5, 20}) {
      auto s = src, dst = frame_of(0);
      median_kernel(dst.data(), s.data(), r, vertical);
      EXPECT_EQ(s, src);
      check(src, dst, r, vertical, 1);
    }
}

// Radii 1 and 2 take a vector path: on every path, on odd and tiny frames
// (where the radius is cut), with the extreme bytes among random ones.
TEST_F(Median, SmallWindowsOnEveryPathAndOddSizes) {
  for (auto [w, h] : {std::pair{63, 37}, {7, 6}, {6, 7}, {2, 2}, {9, 3}}) {
    size(w, h);
    auto src = random_frame();
    // Multiples of 3 alternate, 0 black, 3 white, 6 black, so both ends of the byte range sit next
    // to random values.
    for (size_t i = 0; i < src.size(); i += 3) src[i] = (i & 1) ? 0xFFFFFFFFu : 0u;
    for (uint8_t vertical : {0, 1})
      for (int r : {1, 2}) {
        expect_paths_agree([&] {
          auto s = src, dst = frame_of(0);
          median_kernel(dst.data(), s.data(), r, vertical);
          EXPECT_EQ(s, src);
          // The cut radius (len - 2) / 2 keeps r at or below len - r - 2, so at least one position
          // is filtered. A height of 3 gives radius 0, where the window is the pixel alone.
          check(src, dst, std::min(r, ((vertical ? h : w) - 2) / 2), vertical, 1);
          return dst;
        });
      }
  }
}

TEST_F(Median, LargestRadiusOnALargerFrame) {
  size(320, 300);
  const auto src = random_frame();
  for (uint8_t vertical : {0, 1}) {
    auto s = src, dst = frame_of(0);
    median_kernel(dst.data(), s.data(), 127, vertical);
    // Each reference byte needs a window of 255 samples, so every 37th line is compared.
    check(src, dst, 127, vertical, 37);
  }
}

TEST_F(Median, RadiusIsCutToTheFrame) {
  size(16, 12);
  const auto src = random_frame();
  auto cut = frame_of(0), want = frame_of(0);
  auto s = src;
  median_kernel(cut.data(), s.data(), 127, 1);  // cut to (12 - 2) / 2 = 5
  median_kernel(want.data(), s.data(), 5, 1);
  EXPECT_EQ(cut, want);
  EXPECT_EQ(cut[16 * 12], 0u);  // the spare row is not written
}

// The top byte carries the sign once the pixel is read as int32_t: a of 0x80 or more makes it
// negative.
uint32_t px(int a, int r, int g, int b) { return uint32_t(a) << 24 | r << 16 | g << 8 | b; }

TEST_F(Median, SortsBySignedValue) {
  size(19, 3);
  const auto src = random_frame();
  for (uint8_t type : {0, 1}) {
    auto f = src;
    pixel_sort_kernel(f.data(), type);
    for (int y = 0; y < 3; ++y) {
      std::vector<int32_t> want(src.begin() + y * 19, src.begin() + y * 19 + 19);
      std::sort(want.begin(), want.end());
      if (type) std::reverse(want.begin(), want.end());
      for (int x = 0; x < 19; ++x) ASSERT_EQ(int32_t(at(f.data(), x, y)), want[size_t(x)]);
    }
  }
  size(4, 1);
  // Ascending order puts 0x80010101 first because it is negative, then 0x0001C800, 0x0001C803 and
  // 0x00090000. Blue decides between the two that share red and green.
  auto row = std::vector<uint32_t>{px(0, 9, 0, 0), px(0x80, 1, 1, 1), px(0, 1, 200, 0), px(0, 1, 200, 3)};
  pixel_sort_kernel(row.data(), 0);
  EXPECT_EQ(row, (std::vector<uint32_t>{px(0x80, 1, 1, 1), px(0, 1, 200, 0), px(0, 1, 200, 3), px(0, 9, 0, 0)}));
}

TEST_F(Median, GrayTypesSortTheRowBytes) {
  size(8, 2);
  auto f = frame_of(0x00646464);  // luma of 100 grey: 69 + 29 = 98
  // The expected row of 32 bytes holds eight luma bytes of 98 and 24 colour bytes of 100.
  // Ascending, the eight fill pixels 0 and 1; type 3 sorts downwards and puts them in pixels 6 and
  // 7.
  pixel_sort_kernel(f.data(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(at(f.data(), x, y), x < 2 ? 0x62626262u : 0x64646464u) << x;
  f = frame_of(0x00646464);
  pixel_sort_kernel(f.data(), 3);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(at(f.data(), x, 0), x < 6 ? 0x64646464u : 0x62626262u) << x;
  const auto before = f;
  pixel_sort_kernel(f.data(), 4);
  EXPECT_EQ(f, before);
}

}  // namespace
