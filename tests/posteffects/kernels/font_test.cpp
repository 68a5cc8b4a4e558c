/*
 * Checks the kernels that redraw a frame as a grid of glyphs, in three cell sizes and two kinds.
 * The luma kind picks one glyph per cell from its brightness and draws it in the cell's colour,
 * while the mix kind picks a glyph for each colour channel. The fixture supplies the glyph bits
 * and an identity map, so a brightness is also the glyph number, and ink() works out independently
 * which pixels a glyph sets.
 */
#include "posteffects/kernels/font.h"

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

using font_fn = void (*)(uint32_t*, const uint8_t*, const uint8_t*);
struct font_kernel {
  font_fn fn;
  int w, h;
  bool mix;
};
// CellMeansPickGlyphsPerChannel takes entry 3 as the 8 x 8 mix kernel, so the order matters.
const font_kernel font_kernels[] = {
    {font_luma_8x8, 8, 8, false},   {font_luma_8x16, 8, 16, false}, {font_luma_16x16, 16, 16, false},
    {font_mix_8x8, 8, 8, true},     {font_mix_8x16, 8, 16, true},   {font_mix_16x16, 16, 16, true},
};

class Font : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    // Glyph g: bytes of g * 37 + row so every glyph differs; map[L] = L.
    bits_.resize(256 * 32);
    for (size_t i = 0; i < bits_.size(); ++i) bits_[i] = uint8_t((i / 32) * 37 + i % 32 * 11);
    for (int l = 0; l < 256; ++l) map_[l] = uint8_t(l);
  }
  // Glyphs are packed without gaps, row by row, with the leftmost pixel in the top bit. For 16 x
  // 16 and pixel (9, 3), the byte is 3 * 2 + 1 = 7 within the glyph and the bit is 7 - 1 = 6.
  bool ink(int glyph, const font_kernel& k, int i, int j) const {
    const int bytes = k.w / 8 * k.h;
    return (bits_[glyph * bytes + j * (k.w / 8) + i / 8] >> (7 - i % 8)) & 1;
  }
  std::vector<uint8_t> bits_;
  uint8_t map_[256];
};

TEST_F(Font, GreyCellsDrawGlyph128InGrey) {
  size(32, 32);
  for (const auto& k : font_kernels) {
    auto f = frame_of(0x00808080);
    k.fn(f.data(), bits_.data(), map_);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(at(f.data(), x, y), ink(128, k, x % k.w, y % k.h) ? 0x00808080u : 0u) << k.w << "x" << k.h;
  }
}

TEST_F(Font, BlackAndPureRedAndTheFourthByte) {
  size(16, 16);
  for (const auto& k : font_kernels) {
    auto f = frame_of(0xAB000000);
    k.fn(f.data(), bits_.data(), map_);
    // The mix kernels keep the fourth byte and the luma kernels clear it. Pure red then has a
    // brightness of 255 / 3 = 85.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(f[i], k.mix ? 0xAB000000u : 0u);
    f = frame_of(0x77FF0000);
    k.fn(f.data(), bits_.data(), map_);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // Luma: brightness 85 in red; mix: glyph 255 in red, blue and green cleared.
        const uint32_t want = k.mix ? 0x77000000u | (ink(255, k, x % k.w, y % k.h) ? 0xFF0000u : 0u)
                                    : (ink(85, k, x % k.w, y % k.h) ? 0x00FF0000u : 0u);
        ASSERT_EQ(at(f.data(), x, y), want) << k.w << "x" << k.h << " mix " << k.mix;
      }
  }
}

TEST_F(Font, CellMeansPickGlyphsPerChannel) {
  size(8, 8);
  auto f = frame_of(0);
  // Half the cell is dark and half bright, so a glyph chosen from a single pixel would be wrong:
  // (0x40 + 0xC0) / 2 = 0x80. The same mean serves as the ink's level.
  for (int i = 0; i < 64; ++i) f[i] = i < 32 ? 0x00402010 : 0x00C06030;  // means 0x80, 0x40, 0x20
  font_mix_8x8(f.data(), bits_.data(), map_);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const font_kernel& k = font_kernels[3];
      const uint32_t want = (ink(0x80, k, x, y) ? 0x800000u : 0) | (ink(0x40, k, x, y) ? 0x4000u : 0) |
                            (ink(0x20, k, x, y) ? 0x20u : 0);
      ASSERT_EQ(at(f.data(), x, y), want);
    }
}

TEST_F(Font, PartialColumnsAndRowsKeepTheirPixels) {
  size(1366, 1050 % 16 + 16);  // 26 rows: 10 below the only 16-high cell row
  for (const auto& k : font_kernels) {
    auto f = random_frame();
    const auto in = f;
    k.fn(f.data(), bits_.data(), map_);
    // Whole cells cover 1366 / 8 * 8 = 1360 columns, and the same for cells 16 wide, and 24 or 16
    // of the 26 rows.
    const int cw = 1366 / k.w * k.w, ch = 26 / k.h * k.h;
    for (int y = 0; y < 26; ++y)
      for (int x = cw; x < 1366; ++x) ASSERT_EQ(at(f.data(), x, y), in[size_t(y) * 1366 + x]);
    for (int y = ch; y < 26; ++y)
      for (int x = 0; x < 1366; ++x) ASSERT_EQ(at(f.data(), x, y), in[size_t(y) * 1366 + x]);
  }
}

}  // namespace
