/*
 * Checks blurs that average a ring of neighbours without the pixel itself. The tests call either
 * blur_apply, which also mirrors the border, or a single kernel, which leaves the border alone.
 * The result lands in the deck's swap frame, so blurred() copies it out and restores the slot
 * before its local source goes away. Exact sums over written-out offsets cover the interior, and
 * separate tests cover the border, rounding and the cases where nothing may change.
 */
#include "posteffects/kernels/pattern_blur.h"

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class PatternBlur : public PfxKernelTest {
 protected:
  // Blur a copy of f at size s; the result is the deck's new frame.
  std::vector<uint32_t> blurred(std::vector<uint32_t> f, int s, int deck = 1) {
    // When the size is refused p still equals f.data(), and then the slot must stay as it is.
    uint32_t* p = f.data();
    blur_apply(&p, deck, s);
    std::vector<uint32_t> out(p, p + f.size());
    if (p != f.data()) *slot_frame(FRAME_ROLE_WORK, deck) = p;  // the swap frame back in its slot
    return out;
  }
};

TEST_F(PatternBlur, UniformFrameStaysUniformForEverySizeBorderIncluded) {
  for (int s = 1; s <= 6; ++s) {
    size(20, 14);
    // The swap frame starts as 0xDEADBEEF, so a border pixel that is never written would show up
    // here.
    auto out = blurred(frame_of(0x80402010), s);
    for (int i = 0; i < 20 * 14; ++i) ASSERT_EQ(out[i], 0x80402010u) << "size " << s << " pixel " << i;
  }
}

TEST_F(PatternBlur, BrightPixelSpreadsQuartersAndLosesItself) {
  auto f = frame_of(0);
  at(f.data(), 5, 5) = 0xFF6403FF;
  uint32_t* p = f.data();
  uint32_t* swap = swap_of(2);
  blur_kernel_1(&p, 2);
  EXPECT_EQ(p, swap);
  EXPECT_EQ(swap_of(2), f.data());
  EXPECT_EQ(at(p, 5, 5), 0u);
  // Each byte is divided by 4 and rounded down: 255 gives 0x3F, 100 gives 0x19 and 3 gives 0. The
  // centre becomes 0 because the pixel isn't one of its own samples.
  for (auto [x, y] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) EXPECT_EQ(at(p, x, y), 0x3F19003Fu);
  EXPECT_EQ(at(p, 4, 4), 0u);
  // The border is not written before the mirror pass.
  EXPECT_EQ(at(p, 0, 0), 0xDEADBEEFu);
}

TEST_F(PatternBlur, SevenOverEightRoundsDown) {
  auto f = frame_of(0);
  // Size 2 averages eight samples. One 7 among zeros gives 7 / 8 = 0, where rounding to nearest
  // would give 1.
  at(f.data(), 5, 5) = 0x07070707;
  auto out = blurred(f, 2);
  for (int y = 4; y <= 6; ++y)
    for (int x = 4; x <= 6; ++x) EXPECT_EQ(at(out.data(), x, y), 0u);
}

TEST_F(PatternBlur, BorderMirrorsTheLinesInside) {
  auto one = blurred(random_frame(), 1);
  uint32_t* p = one.data();
  // Both loops run over full lines, so a corner has to agree with its neighbour in each direction.
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(at(p, x, 0), at(p, x, 1));
    EXPECT_EQ(at(p, x, 11), at(p, x, 10));
  }
  for (int y = 0; y < 12; ++y) {
    EXPECT_EQ(at(p, 0, y), at(p, 1, y));
    EXPECT_EQ(at(p, 15, y), at(p, 14, y));
  }
  // Size 6 reaches 4 pixels, so only rows 4 to 7 of 12 are computed. Row 0 mirrors row 7, row 3
  // mirrors row 4, and row 11 mirrors row 4 from the other side.
  auto six = blurred(random_frame(), 6);
  p = six.data();
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(at(p, x, 0), at(p, x, 7));
    EXPECT_EQ(at(p, x, 3), at(p, x, 4));
    EXPECT_EQ(at(p, x, 11), at(p, x, 4));
  }
  for (int y = 0; y < 12; ++y) EXPECT_EQ(at(p, 15, y), at(p, 8, y));
}

// Brute force over the pattern offsets written out again; the fourth
// bytes are random too, so they are averaged alike.
TEST_F(PatternBlur, InteriorIsTheMeanOfThePatternOnEveryPath) {
  struct row {
    void (*kernel)(uint32_t**, int);
    int r, shift;
    std::vector<std::pair<int, int>> d;
  };
  // r is the largest offset in the pattern and shift is the base 2 logarithm of its length: eight
  // offsets shift by 3, sixteen by 4.
  const row rows[] = {
      {blur_kernel_3, 2, 3, {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}},
      {blur_kernel_5, 3, 4, {{3, 0}, {-3, 0}, {0, 3}, {0, -3}, {1, 3}, {-1, 3}, {1, -3}, {-1, -3}, {3, 1},
                             {-3, 1}, {3, -1}, {-3, -1}, {2, 2}, {2, -2}, {-2, 3}, {-2, -3}}},
  };
  size(23, 17);
  auto src = random_frame();
  for (const row& c : rows) {
    expect_paths_agree([&] {
      auto f = src;
      uint32_t* p = f.data();
      c.kernel(&p, 0);
      *slot_frame(FRAME_ROLE_WORK, 0) = f.data() == p ? swap_of(0) : p;
      // Staying r pixels away from the edges keeps all samples inside the frame; the kernels are
      // called directly, so there is no mirrored border to check.
      for (int y = c.r; y < 17 - c.r; ++y)
        for (int x = c.r; x < 23 - c.r; ++x)
          for (int k = 0; k < 4; ++k) {
            int sum = 0;
            for (auto [dx, dy] : c.d) sum += byte_of(at(src.data(), x + dx, y + dy), k);
            EXPECT_EQ(byte_of(at(p, x, y), k), sum >> c.shift) << x << "," << y;
          }
      // The border goes into the comparison between paths as well, so no path may write there
      // differently.
      return std::vector<uint32_t>(p, p + f.size());
    });
  }
}

TEST_F(PatternBlur, BoxAverageKeepsDstBorderAndSrc) {
  size(17, 9);
  auto src = random_frame(), dst = frame_of(0x11223344);
  const auto before = src;
  frame_box_average(src.data(), dst.data());
  EXPECT_EQ(src, before);
  for (int x = 0; x < 17; ++x) {
    EXPECT_EQ(at(dst.data(), x, 0), 0x11223344u);
    EXPECT_EQ(at(dst.data(), x, 8), 0x11223344u);
  }
  for (int y = 0; y < 9; ++y) {
    EXPECT_EQ(at(dst.data(), 0, y), 0x11223344u);
    EXPECT_EQ(at(dst.data(), 16, y), 0x11223344u);
  }
  // The fourth byte is averaged like the colours, over the eight neighbours without the centre.
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) sum += byte_of(at(src.data(), 5 + dx, 4 + dy), 3);
  EXPECT_EQ(byte_of(at(dst.data(), 5, 4), 3), sum / 8);
}

TEST_F(PatternBlur, OtherSizesAndTinyFramesAreLeftAlone) {
  auto f = random_frame();
  const auto before = f;
  uint32_t* p = f.data();
  blur_apply(&p, 0, 0);
  blur_apply(&p, 0, 7);
  EXPECT_EQ(p, f.data());
  size(8, 8);
  // The 16 x 12 buffer is large enough for an 8 x 8 frame, so f is reused and must come through
  // untouched.
  blur_apply(&p, 0, 6);  // 2r + 1 = 9 > 8
  EXPECT_EQ(p, f.data());
  EXPECT_EQ(f, before);
}

}  // namespace
