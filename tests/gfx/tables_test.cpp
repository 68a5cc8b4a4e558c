/*
 * Checks the tables and dot sprites that gfxlib_init builds when the data files are missing, unfit
 * or good, and when allocations are refused on the way. Expected values are computed again here
 * from short formulas, and the count of image bytes shows that buffers are counted once. Tests
 * that depend on the files enter a scratch folder before gfxlib_init, because the colour picture
 * is looked up relative to the working folder.
 */
#include "gfx/tables.h"
#include "posteffects/kernels/tables.h"  // pfx_bilinear_weights

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx/files/tga.h"
#include "tests/gfx/support/gfxlib_fixture.h"
#include "tests/gfx/support/scratch.h"
#include "tests/support/log_capture.h"

namespace {

class GfxLib : public gfxlib_fixture {
 protected:
  // A dot colour picture in dat/: 32-bit (or 8-bit) TGA, width w.
  static void write_dotcol(int w, int depth) {
    std::vector<uint8_t> f(TGA_HEADER_BYTES);
    // TGA type 3 is grey and type 2 true colour. The loop below writes depth / 8 bytes a pixel, so
    // the 8-bit form keeps just the first byte.
    tga_header_fill(f.data(), depth == 8 ? 3 : 2, w, 1, uint8_t(depth));
    for (int i = 0; i < w; ++i) {
      uint8_t px[4] = {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0xEE};
      f.insert(f.end(), px, px + depth / 8);
    }
    scratch_dir::write("dat/lumenvortex/dotcol.tga", f);
  }
};

TEST_F(GfxLib, TablesWithoutDataFiles) {
  scratch_dir dir("gfxlib_none");
  log_capture cap;
  gui_active = 1;
  gfxlib_init();
  EXPECT_TRUE(cap.has("> gfxlib < init"));
  EXPECT_TRUE(cap.has("WARNING (gfxlib_init) >> coltab.dat gives 0 bytes, missing rows built in"));
  EXPECT_TRUE(cap.has("WARNING (gfxlib_init) >> lumenvortex\\dotcol.tga unreadable, built-in dot colours"));
  ASSERT_NE(gfx_mul_table, nullptr);
  // Every row defined: rows 0..127 scale by r / 127, rows 128..255 brighten.
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; c += 17) ASSERT_EQ(gfx_mul_table[r * 256 + c], std::min(255, c * r / 127));
  // Beyond row 255, row 256 repeats row 127, which leaves values unscaled, and row 383 repeats row
  // 0, which is all zeros.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(gfx_mul_table[256 * 256 + c], gfx_mul_table[127 * 256 + c]);
    EXPECT_EQ(gfx_mul_table[383 * 256 + c], gfx_mul_table[c]);
  }
  ASSERT_NE(gfx_thumb_index, nullptr);
  EXPECT_EQ(gfx_thumb_index[0], 0);
  EXPECT_EQ(gfx_thumb_index[35], 79);
  // The second row starts at source row 2: 2 * 80 = 160.
  EXPECT_EQ(gfx_thumb_index[36], 160);
  EXPECT_EQ(gfx_thumb_index[971], 4799);
  EXPECT_DOUBLE_EQ(gfx_factorial[5], 120.0);
  EXPECT_NEAR(gfx_factorial[32] / 2.6313083693369353e35, 1.0, 1e-15);
  // The sprites are built with the built-in colours and counted.
  EXPECT_EQ(sprite_px(3, 5, 0, 0) & 0xFFFFFF, gfx_dot_colours_builtin[3]);
  // Sizes s = 0 to 39 are squares with side 3 * s + 8, together 224860 pixels a colour; times 4
  // bytes and 32 colours that is 28782080. The index table adds 972 entries of 4 bytes.
  EXPECT_EQ(gfx_image_bytes.load(), 28782080 + 972 * 4);
}

// The sprites' blocks come from the helper; those the heap refused it (the
// requests after the start, as the helper makes them) are asked for again
// at the wait: every sprite is built and counted once.
TEST_F(GfxLib, SpritesRefusedToTheHelperAreTakenAtTheWait) {
  scratch_dir dir("gfxlib_refused");
  gfxlib_init();
  std::vector<std::vector<uint32_t>> want;
  // Copies of an undisturbed build, taken before the reset below discards the sprites.
  for (const picture& p : gfx_dot_sprites) {
    const auto* px = reinterpret_cast<const uint32_t*>(p.pixels);
    want.emplace_back(px, px + p.width * p.height);
  }
  gfxlib_reset();
  alloc_reset();
  gfxlib_begin();
  alloc_fail_next(300);
  gfxlib_wait();
  // Clears refusals still pending, so that they cannot hit later allocations.
  alloc_fail_next(0);
  for (int i = 0; i < GFX_DOT_SPRITES; ++i) {
    const picture& p = gfx_dot_sprites[i];
    ASSERT_NE(p.pixels, nullptr) << i;
    ASSERT_EQ(p.width * p.height, int(want[i].size())) << i;
    const auto* px = reinterpret_cast<const uint32_t*>(p.pixels);
    ASSERT_TRUE(std::equal(want[i].begin(), want[i].end(), px)) << i;
  }
  EXPECT_EQ(gfx_image_bytes.load(), 28782080);
  alloc_reset();
}

TEST_F(GfxLib, BilinearWeights) {
  gfxlib_init();
  // Each weight is truncated on its own, so four of them may add up to less than 255: at (8, 8)
  // each is 255 * 64 / 256 = 63, together 252.
  struct {
    int fx, fy;
    uint8_t w[4];
  } cases[] = {{0, 0, {255, 0, 0, 0}}, {8, 8, {63, 63, 63, 63}}, {1, 8, {119, 7, 119, 7}},
               {1, 0, {239, 15, 0, 0}}, {0, 1, {239, 0, 15, 0}}, {15, 15, {0, 14, 14, 224}}};
  for (auto& c : cases)
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(gfx_bilinear_weights[c.fy * 16 + c.fx][k], c.w[k]) << c.fx << "," << c.fy;
      EXPECT_EQ(pfx_bilinear_weights[c.fy * 16 + c.fx][k], c.w[k]);
    }
  for (int fy = 0; fy < 16; ++fy)
    for (int fx = 0; fx < 16; ++fx) {
      const uint8_t* w = gfx_bilinear_weights[fy * 16 + fx];
      EXPECT_EQ(w[0], 255 * (16 - fx) * (16 - fy) / 256);
      EXPECT_EQ(w[1], 255 * fx * (16 - fy) / 256);
      EXPECT_EQ(w[2], 255 * (16 - fx) * fy / 256);
      EXPECT_EQ(w[3], 255 * fx * fy / 256);
    }
}

TEST_F(GfxLib, DotSprites) {
  scratch_dir dir("gfxlib_dots");
  write_dotcol(40, 32);
  gfxlib_init();
  EXPECT_EQ(gfx_thumb_index, nullptr);  // no display shows the GUI
  const picture& s0 = gfx_dot_sprites[0];
  EXPECT_EQ(s0.width, 8);
  EXPECT_EQ(s0.height, 8);
  EXPECT_EQ(s0.type, PIC_32BIT);
  EXPECT_EQ(s0.alpha_mode, 0);
  // In the terms of the formula below, the 8 x 8 sprite has half 4, fade 10 and core -6. Its
  // centre gives 128 - 128 * 6 / 10 = 52. One pixel to the right, distance 1 plus 1 for the odd r
  // + c gives 128 - 128 * 8 / 10 = 26.
  EXPECT_EQ(sprite_px(0, 0, 3, 3) >> 24, 52u);
  EXPECT_EQ(sprite_px(0, 0, 3, 4) >> 24, 26u);
  EXPECT_EQ(sprite_px(0, 0, 0, 0) >> 24, 0u);
  // Colours from the picture's first pixels, without their alpha bytes.
  EXPECT_EQ(sprite_px(0, 0, 0, 0) & 0xFFFFFF, 0u);
  // Pixel 31 was written as the bytes 31, 62, 93 and 0xEE, lowest first; the last must not reach
  // the sprite.
  EXPECT_EQ(sprite_px(31, 7, 2, 2) & 0xFFFFFF, uint32_t(93 << 16 | 62 << 8 | 31));
  // Size 39: 125 square, flat 128 inside radius 23, nothing beyond 62.
  const picture& big = gfx_dot_sprites[39];
  ASSERT_EQ(big.width, 125);
  int centre = 125 - 1 - 62;
  for (int r = 0; r < 125; ++r)
    for (int c = 0; c < 125; ++c) {
      int dx = c - centre, dy = r - centre, d2 = dx * dx + dy * dy;
      uint32_t a = sprite_px(0, 39, r, c) >> 24;
      // The bounds leave room for the 1 that an odd r + c adds: distance 21 becomes at most 22,
      // still inside core 23.
      if (d2 < 22 * 22) {
        ASSERT_EQ(a, 128u) << r << "," << c;
      }
      if (d2 >= 63 * 63) {
        ASSERT_EQ(a, 0u) << r << "," << c;
      }
      ASSERT_LE(a, 128u);
    }
  // Every size of two colours against the rings' formula with the root
  // found by counting up.
  for (const int k : {0, 31})
    for (int s = 0; s < GFX_DOT_SIZES; ++s) {
      const int n = 3 * s + 8, half = n / 2, fade = n / 4 + 8, core = half - fade, mid = n - 1 - half;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
          const int d2 = (c - mid) * (c - mid) + (r - mid) * (r - mid);
          int d = 0;
          while ((d + 1) * (d + 1) <= d2) ++d;
          d += (r + c) & 1;
          const int a = d > half ? 0 : d < core ? 128 : std::max(0, 128 - 128 * (d - core) / fade);
          ASSERT_EQ(sprite_px(k, s, r, c) >> 24, uint32_t(a)) << k << " " << s << " " << r << "," << c;
        }
    }
  // The sprites and the kept colour picture are counted.
  EXPECT_EQ(gfx_image_bytes.load(), 28782080 + 40 * 4);
}

TEST_F(GfxLib, UnfitDotColourPicturesFallBack) {
  struct {
    int width, depth;
    const char* message;
  } cases[] = {
      {40, 8, "WARNING (gfxlib_init) >> lumenvortex\\dotcol.tga is not 32-bit and 32 wide, built-in dot colours"},
      {16, 32, "WARNING (gfxlib_init) >> lumenvortex\\dotcol.tga is not 32-bit and 32 wide, built-in dot colours"},
  };
  for (auto& c : cases) {
    scratch_dir dir("gfxlib_unfit");
    write_dotcol(c.width, c.depth);
    log_capture cap;
    gfxlib_init();
    EXPECT_TRUE(cap.has(c.message)) << c.width;
    // Row and column 62 are the centre of the 125 pixel square, where alpha is 128, hence the 0x80
    // above the colour.
    EXPECT_EQ(sprite_px(20, 39, 62, 62), 0x80000000u | gfx_dot_colours_builtin[20]);
    EXPECT_EQ(gfx_image_bytes.load(), 28782080);  // the unfit picture is released
    // The fixture resets only around the whole test, so each case clears the library and the
    // counter itself.
    gfxlib_reset();
    alloc_reset();
  }
}

}  // namespace
