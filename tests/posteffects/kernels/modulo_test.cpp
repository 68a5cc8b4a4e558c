/*
 * Checks two effects: one takes remainders of two brightness ramps by each pixel's own channels,
 * the other smears each pixel's brightness sideways into blue and red. The modulo tests use grey,
 * white and black frames whose remainders can be worked out by hand, then compare the kernel paths
 * with each other. The smear tests go through run(), which returns the finished frame and puts the
 * deck's work frame back, and they end with a painter that repeats the effect one pixel at a time.
 */
#include "posteffects/kernels/modulo.h"

#include <algorithm>
#include <utility>

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

using Modulo = PfxKernelTest;

TEST_F(Modulo, FallingRampsOnHundreds) {
  auto f = frame_of(0x77646464);
  // Type 2 uses falling ramps both ways, so X and Y are 255 in the first pixel and 0 in the last.
  // The top byte 0x77 is carried over.
  modulo_kernel(f.data(), 2);
  EXPECT_EQ(at(f.data(), 0, 0), 0x770A3737u);  // (55, 55, 510 mod 100 = 10)
  EXPECT_EQ(at(f.data(), 15, 11), 0x77000000u);
}

TEST_F(Modulo, WhiteShowsTheRampsAndBlackStays) {
  size(16, 11);  // odd height: the middle row of the triangle is 255
  for (uint8_t type : {0, 1, 2}) {
    auto f = frame_of(0x00FFFFFF);
    modulo_kernel(f.data(), type);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 16; ++x) {
        // Rises to 255 in the middle and falls again: for 16 positions h is 8 and the steps are i
        // * 255 / 7, so positions 7 and 8 both reach 255.
        auto tri = [](int i, int n) {
          const int h = n / 2;
          if ((n & 1) && i == h) return 255;
          return (i < h ? i : n - 1 - i) * 255 / (h - 1);
        };
        auto fall = [](int i, int n) { return 255 * (n - 1 - i) / (n - 1); };
        const int xv = type == 0 ? tri(x, 16) : fall(x, 16), yv = type == 2 ? fall(y, 11) : tri(y, 11);
        // Red divides X + Y, green X and blue Y. For type 0 at (1, 1), X = 255 / 7 = 36 and Y =
        // 255 / 4 = 63, which gives red 99, green 36, blue 63. A ramp value of 255 leaves 0.
        const uint32_t want = uint32_t((xv + yv) % 255) << 16 | uint32_t(xv % 255) << 8 | uint32_t(yv % 255);
        ASSERT_EQ(at(f.data(), x, y), want) << int(type) << " at " << x << "," << y;
      }
    // Black makes every divisor 0; the pixel has to come back unchanged, top byte included.
    auto black = frame_of(0x12000000);
    modulo_kernel(black.data(), type);
    EXPECT_EQ(black, frame_of(0x12000000));
  }
}

TEST_F(Modulo, FramesWiderThanTheOldTables) {
  size(5000, 2);
  auto f = frame_of(0x00FFFFFF);
  modulo_kernel(f.data(), 0);
  EXPECT_EQ(at(f.data(), 4999, 1), 0u);
  EXPECT_EQ(f.back(), 0x00FFFFFFu);  // the spare row is not written
}

// Odd widths leave a tail after the groups of four; zero channels and the
// largest dividends (X + Y = 510 on the triangles' peaks) are among them.
TEST_F(Modulo, SameOnEveryPathOnOddSizes) {
  for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {5, 3}, {37, 9}}) {
    size(w, h);
    auto src = random_frame();
    for (size_t i = 0; i < src.size(); i += 3) src[i] &= 0xFF00FF00u;
    // This runs after the masking, so a pixel hit by both loops, such as index 6, ends up white.
    for (size_t i = 1; i < src.size(); i += 5) src[i] |= 0x00FFFFFFu;
    for (uint8_t type : {0, 1, 2})
      expect_paths_agree([&] {
        auto f = src;
        modulo_kernel(f.data(), type);
        return f;
      });
  }
}

class Anaglyph : public PfxKernelTest {
 protected:
  // Takes f by value because the kernel exchanges frames. The result is copied out first, then p
  // goes back into deck 2's work slot, so the next run finds a live test buffer there and not the
  // local f.
  std::vector<uint32_t> run(std::vector<uint32_t> f, int level) {
    uint32_t* p = f.data();
    anaglyph_kernel(&p, 2, level);
    EXPECT_NE(p, f.data());
    std::vector<uint32_t> out(p, p + f.size());
    *slot_frame(FRAME_ROLE_WORK, 2) = p;
    return out;
  }
};

TEST_F(Anaglyph, WhiteAtFullLevel) {
  auto out = run(frame_of(0xFFFFFFFF), 255);
  for (int y = 0; y < 12; ++y) {
    EXPECT_EQ(at(out.data(), 0, y), 0x000000FFu);
    // With v = 255 and level 255, d is 255 and each smear covers the whole row up to, but not
    // including, column 15. Column 0 gets no red since red is painted only to the right of its
    // source.
    for (int x = 1; x < 15; ++x) EXPECT_EQ(at(out.data(), x, y), 0x00FF00FFu);
    EXPECT_EQ(at(out.data(), 15, y), 0u);
  }
  EXPECT_EQ(at(aux_of(2), 3, 3), 255u);
}

TEST_F(Anaglyph, LevelZeroIsBlackAndADotSmearsBothWays) {
  auto zero = run(random_frame(), 0);
  for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(zero[i], 0u);
  auto f = frame_of(0);
  at(f.data(), 8, 4) = 0x00969696;  // v = 150, d = 100 x 150 / 255 = 58: cut to the row
  auto out = run(f, 100);
  // Blue runs from 0 through the dot at 8 and red from 9 to 14. The black neighbours have d = 0
  // and paint nothing, so they don't erase it.
  for (int x = 0; x < 16; ++x) {
    const uint32_t want = x <= 8 ? 150u : x < 15 ? 150u << 16 : 0u;
    EXPECT_EQ(at(out.data(), x, 4), want) << x;
    EXPECT_EQ(at(out.data(), x, 5), 0u);
  }
}

// Every smear painted in pixel order, later ones over earlier ones; on every
// path, on odd and tiny frames, and for levels with no smear or smears past
// the row.
TEST_F(Anaglyph, EqualsThePainterInPixelOrder) {
  for (auto [w, h] : {std::pair{61, 7}, {1, 3}, {2, 2}, {3, 1}, {6, 4}}) {
    size(w, h);
    const auto src = random_frame();
    for (int level : {1, 37, 255, 320, -5, 100000}) {
      std::vector<uint32_t> want(size_t(w * h), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t p = src[size_t(y * w + x)];
          const int v = int((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)) / 3;
          // A negative level gives d <= 0, so lo is not below hi and nothing is painted. With
          // level 37 and v = 200, d is 7400 / 255 = 29.
          const int d = level * v / 255, lo = std::max(x - d, 0), hi = std::min(x + d, w - 1);
          if (lo == hi) continue;
          for (int k = lo; k < hi; ++k) {
            uint32_t& o = want[size_t(y * w + k)];
            // Only one byte is replaced, so red left by an earlier pixel survives under a later
            // blue.
            o = k <= x ? (o & ~0xFFu) | uint32_t(v) : (o & ~0xFF0000u) | uint32_t(v) << 16;
          }
        }
      expect_paths_agree([&] {
        auto out = run(src, level);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << w << "x" << h << " level " << level;
        int wrong_luma = 0;
        for (int i = 0; i < w * h; ++i) {
          const uint32_t p = src[size_t(i)];
          wrong_luma += aux_of(2)[i] != ((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)) / 3;
        }
        EXPECT_EQ(wrong_luma, 0);
        // The spare row is left out, as the painter has no expectation for it.
        return std::vector<uint32_t>(out.begin(), out.begin() + w * h);
      });
    }
  }
}

}  // namespace
