/*
 * Checks a set of unrelated frame kernels: a rotating and zooming picture fetch, a lattice of
 * lines displaced by brightness, a shuffle inside 4 x 4 blocks, a row flip between two frames, and
 * an averaging resampler. Where the result can be worked out, the tests compare exact pixels.
 * Elsewhere they compare two runs, or only run extreme arguments and rely on the sanitizers.
 * Frames carry a spare row behind the picture, which shows writes past the end and has to be left
 * out of some comparisons.
 */
#include "posteffects/kernels/frame_misc.h"

#include <algorithm>
#include <array>

#include "core/base/crt.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

using FrameMisc = PfxKernelTest;

TEST_F(FrameMisc, RotozoomAtAngleZeroWrapsAnyZoom) {
  size(13, 11);
  std::vector<uint32_t> px(7 * 5);
  // Each pixel holds its own index, so a wrong value tells which pixel was fetched instead.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i);
  const picture pic = {PIC_32BIT, 7, 5, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
  const struct {
    int p, q, zoom;
  } cases[] = {{0, 0, 1}, {3, -2, 1}, {1, 4, 5}, {2, 2, 17}, {-9, 6, 40}};
  for (auto c : cases) {
    auto f = frame_of(0xEEEEEEEE);
    rotozoom_draw(f.data(), &pic, c.p, c.q, 0.0f, float(c.zoom));
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 13; ++x) {
        // At angle 0 frame x walks the picture's rows and frame y its columns, from the centre
        // (row 2, column 3). For p = 3, q = -2 and zoom 1, pixel (0, 0) reads row 2 + 2 = 4 and
        // column 3 - 3 = 0, index 28. The second modulo is needed because % keeps the sign: -238 %
        // 5 is -3, which becomes 2.
        const int row = (((5 / 2 + (x - c.q) * c.zoom) % 5) + 5) % 5;
        const int col = (((7 / 2 + (y - c.p) * c.zoom) % 7) + 7) % 7;
        ASSERT_EQ(at(f.data(), x, y), px[row * 7 + col]) << c.zoom << " at " << x << "," << y;
      }
    EXPECT_EQ(f[13 * 11], 0xEEEEEEEEu);
  }
  // Any angle and wild zooms stay inside the picture (ASan watches).
  auto f = frame_of(0);
  for (float a : {0.3f, -2.0f, 100.0f})
    for (float z : {0.001f, 3.7f, 1e6f, 1e12f, -8.0f}) rotozoom_draw(f.data(), &pic, 5, 9, a, z);
}

// Turned, zoomed, shrunk and mirrored fetches from pictures of odd sizes
// into frames whose rows end between vector steps, and one wide enough to be
// drawn in columns: every kernel path fetches the same pixels.
TEST_F(FrameMisc, RotozoomSamePixelsOnEveryPath) {
  // The 1 x 1 picture makes every coordinate wrap to the same pixel, and 2061 is the width meant
  // for the column-wise drawing.
  for (const auto [fw, fh, pw, ph] : {std::array{13, 11, 7, 5}, std::array{67, 9, 300, 201}, std::array{8, 3, 1, 1},
                                    std::array{2061, 3, 300, 201}}) {
    size(fw, fh);
    const std::vector<uint32_t> px = random_pixels(size_t(pw) * size_t(ph));
    // picture holds a non-const pointer, hence the cast; px is only read here.
    const picture pic = {PIC_32BIT, pw, ph, reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(px.data())), nullptr,
                         nullptr, 0};
    for (const float angle : {0.0f, 0.7f, -2.9f, 1.5707964f})
      for (const float zoom : {1.0f, 0.013f, 3.3f, -0.61f, 250.0f, 1e9f}) {
        SCOPED_TRACE(testing::Message() << fw << "x" << fh << " from " << pw << "x" << ph << " angle " << angle
                                        << " zoom " << zoom);
        expect_paths_agree([&] {
          auto f = frame_of(0);
          // The second centre coordinate, -fh, lies outside the frame, so the fetch positions
          // start far from the picture's middle.
          rotozoom_draw(f.data(), &pic, fw / 3, -fh, angle, zoom);
          return f;
        });
      }
  }
}

TEST_F(FrameMisc, LatticeMovesWithLumaByNineteen) {
  size(160, 120);
  const uint8_t rgb[3] = {255, 200, 100};
  // Clears the frame and draws the lattice with two positions and their brightness levels, the
  // other arguments fixed. Results are equal only if every line lands on the same pixels.
  auto draw = [&](uint32_t fill, int px, int lx, int px2, int lx2) {
    auto f = frame_of(fill);
    frame_slice_sample(f.data(), 1, px, 3, lx, 0, px2, -2, lx2, 0, rgb, 200);
    f.resize(160 * 120);  // the spare row is not the frame's
    return f;
  };
  // On a grey frame with no levels only the positions place the lattice.
  EXPECT_EQ(draw(0x202020, 4, 0, 1, 0), draw(0xC0C0C0, 4, 0, 1, 0));
  // Guards the comparisons around it: if the position had no effect, they would pass for nothing.
  EXPECT_NE(draw(0x202020, 4, 0, 1, 0), draw(0x202020, 5, 0, 1, 0));
  // Black gives l = -19, white +19: a level of 256 moves by exactly that.
  EXPECT_EQ(draw(0x000000, 0, 256, 0, 256), draw(0x000000, -19, 0, -19, 0));
  EXPECT_EQ(draw(0xFFFFFF, 0, 256, 0, 256), draw(0xFFFFFF, 19, 0, 19, 0));
  // Without clear the lines go over the picture.
  auto f = frame_of(0x00123456);
  frame_slice_sample(f.data(), 0, 0, 0, 0, 0, 0, 0, 0, 0, rgb, 255);
  // Counts untouched pixels in the frame proper. Some must remain and some must be drawn over,
  // whatever the exact line positions are.
  const auto kept = std::count(f.begin(), f.begin() + 160 * 120, 0x00123456u);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 160 * 120);
}

TEST_F(FrameMisc, ShufflePermutesWithinWholeBlocks) {
  // 18 x 9 holds four whole blocks across and two down. Columns 16 and 17 and row 8 belong to no
  // block and keep the fill of 7.
  size(18, 9);
  crt_srand(42);
  auto src = random_frame(), dst = frame_of(7);
  raster_shuffle_4x4(dst.data(), src.data());
  bool moved = false;
  for (int by = 0; by < 2; ++by)
    for (int bx = 0; bx < 4; ++bx) {
      std::vector<uint32_t> a, b;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          a.push_back(at(src.data(), 4 * bx + j, 4 * by + i));
          b.push_back(at(dst.data(), 4 * bx + j, 4 * by + i));
        }
      // A single block may come out in its old order by chance, so only one of the eight has to
      // change. Sorting afterwards shows that no pixel was lost or doubled.
      moved |= a != b;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << bx << "," << by;
    }
  EXPECT_TRUE(moved);
  for (int y = 0; y < 9; ++y) EXPECT_EQ(at(dst.data(), 16, y), 7u);
  for (int x = 0; x < 18; ++x) EXPECT_EQ(at(dst.data(), x, 8), 7u);
}

TEST_F(FrameMisc, RowFlipLine) {
  size(10, 2);
  auto front = random_frame(), back = random_frame();
  const std::vector<uint32_t> black(10, 0);
  const struct {
    // m is the margin on the left of a 10-pixel row: 0 shows the whole front, 5 is edge-on and
    // draws nothing, 10 shows the whole back, and values outside 0 to 10 give black.
    int m;
    const std::vector<uint32_t>* want;  // first row of front or back, or black
  } cases[] = {{0, &front}, {5, &black}, {10, &back}, {11, &black}, {-1, &black}, {1000, &black}};
  for (auto c : cases) {
    std::vector<uint32_t> dst(10, 9);
    row_flip_line(dst.data(), front.data(), back.data(), c.m);
    EXPECT_EQ(dst, std::vector<uint32_t>(c.want->begin(), c.want->begin() + 10)) << c.m;
  }
  std::vector<uint32_t> dst(10, 9);
  row_flip_line(dst.data(), front.data(), back.data(), 2);  // six pixels from column 2
  EXPECT_EQ(dst[1], 0u);
  EXPECT_EQ(dst[2], front[0]);
  // Column 7 is the sixth pixel drawn. The step is (6 << 16) / 10 = 39321, and 5 * 39321 = 196605
  // shifted down by 16 gives 2, just short of 3, so this is front[2].
  EXPECT_EQ(dst[7], front[(5 * ((6 << 16) / 10)) >> 16]);
  EXPECT_EQ(dst[8], 0u);
  // amp 0 turns nothing; other amplitudes stay in the row.
  auto out = frame_of(1);
  frame_row_flip(out.data(), front.data(), back.data(), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 20, front.begin()));
  for (int amp : {-1, -7, 3, 50, 100000}) frame_row_flip(out.data(), front.data(), back.data(), amp);
}

TEST_F(FrameMisc, Avg4NeverReadsTheLastThreeRowsOrColumns) {
  const int sw = 32, sh = 24;
  std::vector<uint32_t> src(sw * sh, 0x00404040);
  std::vector<uint8_t> src8(sw * sh, 0x40);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x)
      if (x >= sw - 3 || y >= sh - 3) src[y * sw + x] = 0x00FFFFFF, src8[y * sw + x] = 0xFF;
  for (auto [dw, dh] : {std::pair{8, 6}, {3, 2}, {32, 24}, {1, 1}}) {
    // The extra element at the end keeps its 5 unless the kernel writes past the target.
    std::vector<uint32_t> dst(dw * dh + 1, 5);
    std::vector<uint8_t> dst8(dw * dh + 1, 5);
    gfx_resample_avg4_rgb(dst.data(), dw, dh, src.data(), sw, sh, 0);
    gfx_resample_avg4_8(dst8.data(), dw, dh, src8.data(), sw, sh, 0);
    for (int i = 0; i < dw * dh; ++i) {
      ASSERT_EQ(dst[i], 0xFF404040u) << dw;
      ASSERT_EQ(dst8[i], 0x40) << dw;
    }
    EXPECT_EQ(dst[dw * dh], 5u);
  }
  // A pitch wider than the row; sources too small draw nothing.
  std::vector<uint32_t> wide(40 * 8, 0x00102030), dst(4, 5);
  gfx_resample_avg4_rgb(dst.data(), 2, 2, wide.data(), 8, 8, 40);
  EXPECT_EQ(dst[3], 0xFF102030u);
  // A 2 x 2 source is too small, so the pixels of the call before must still be there. A pitch of
  // 0, as here, means rows without gaps.
  gfx_resample_avg4_rgb(dst.data(), 2, 2, wide.data(), 2, 2, 0);
  EXPECT_EQ(dst[3], 0xFF102030u);
}

}  // namespace
