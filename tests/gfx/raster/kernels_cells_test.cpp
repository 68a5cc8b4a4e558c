// Ramps, glyph cells and the 3840 x 2160 halving.
#include "tests/gfx/raster/kernels_fixture.h"

namespace {

class CellKernels : public KernelTest {};

// Scales all four bytes, alpha included, by r / 256 with the fraction dropped: 255 at r = 254
// gives 253, or 0xFD.
uint32_t scaled(uint32_t c, int r) {
  uint32_t out = 0;
  for (int k = 0; k < 4; k++) out |= uint32_t(byte_of(c, k) * r / 256) << (8 * k);
  return out;
}

// Brightness of position k of an n-long ramp in mode 1 or 2.
int ramp_r(int64_t n, int mode, int64_t k) {
  // 65280 is 255 x 256, so the ramp runs from 0 to 255 with eight fraction bits. The step is cut
  // to a whole number: n = 256 gives 255, and k = 255 reaches 65025 / 256 = 254. Above n = 65280
  // the step is 0, and the ramp stays at its starting brightness throughout.
  const int64_t step = 65280 / n;
  return int(mode == 1 ? k * step / 256 : (65280 - k * step) / 256);
}

TEST_F(CellKernels, RampValues) {
  struct ramp_case {
    int32_t n, mode;
    int64_t at;
    uint32_t want;
  };
  const uint32_t c = 0xFFFFFFFF;
  // Mode 1 rises from black and mode 2 falls from r = 255, which already turns 0xFF into 0xFE.
  // Mode 0 copies the colour unscaled.
  const ramp_case cases[] = {
      {1, 0, 0, c},           {1, 1, 0, 0},          {1, 2, 0, 0xFEFEFEFE},
      {256, 1, 255, 0xFDFDFDFD /* r = 254 */},      {256, 2, 0, 0xFEFEFEFE},
      {65281, 1, 65280, 0},   {65281, 2, 65280, 0xFEFEFEFE},
      {512, 256, 511, c},  // mode 256: only the low byte counts
  };
  for (uint8_t path : PIX_PATHS)
    for (const auto& rc : cases) {
      pix_path_set(path);
      // The extra last element keeps its fill value unless the kernel writes past n.
      std::vector<uint32_t> buf(size_t(rc.n) + 1, 0x12345678);
      pix_ramp(buf.data(), c, rc.n, rc.mode);
      EXPECT_EQ(buf[rc.at], rc.want) << "n " << rc.n << " mode " << rc.mode << " path " << int(path);
      EXPECT_EQ(buf[rc.n], 0x12345678u) << "n " << rc.n << " wrote past its run";
    }
}

TEST_F(CellKernels, RampsOfOtherModesOrEmptyLengthsWriteNothing) {
  // The row kernel takes its width from the frame, so four rows of 6 pixels would fit well inside
  // the 32 elements below.
  frame(6, 2);
  const std::vector<uint32_t> row = random_pixels(6);
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    for (int32_t n : {0, -1, 4})
      for (int32_t mode : {0, 1, 2, 3, 255, 259}) {
        // These modes do write at a positive length. What remains for n = 4 is 3, 255 and 259,
        // whose low byte is again 3.
        if (n == 4 && mode <= 2) continue;
        std::vector<uint32_t> buf(32, 7);
        pix_ramp(buf.data(), 0xFFFFFFFF, n, mode);
        pix_rows_ramp(buf.data(), row.data(), n, mode);
        EXPECT_EQ(buf, std::vector<uint32_t>(32, 7)) << "n " << n << " mode " << mode;
      }
  }
}

TEST_F(CellKernels, RampsFollowTheAccumulatorOnEveryPath) {
  for (int trial = 0; trial < 60; trial++) {
    const int32_t n = 1 + int32_t(rng() % 40), mode = int32_t(rng() % 3), w = 1 + int32_t(rng() % 11);
    const uint32_t colour = uint32_t(rng());
    frame(w, 3);
    const std::vector<uint32_t> row = random_pixels(size_t(w));
    // The fill value 9 marks both the spare end element and, for ramped rows of odd width, the
    // last pixel of each row that must stay unwritten.
    std::vector<uint32_t> want(size_t(n) + 1, 9), rows_want(size_t(n) * w + 1, 9);
    for (int k = 0; k < n; k++) {
      want[k] = mode == 0 ? colour : scaled(colour, ramp_r(n, mode, k));
      // Ramped rows go two pixels a step: an odd width leaves the last pixel.
      for (int x = 0; x < (mode == 0 ? w : w / 2 * 2); x++)
        rows_want[size_t(k) * w + x] = mode == 0 ? row[x] : scaled(row[x], ramp_r(n, mode, k));
    }
    for (uint8_t path : PIX_PATHS) {
      pix_path_set(path);
      std::vector<uint32_t> got(size_t(n) + 1, 9), rows(size_t(n) * w + 1, 9);
      pix_ramp(got.data(), colour, n, mode);
      pix_rows_ramp(rows.data(), row.data(), n, mode);
      EXPECT_EQ(got, want) << "n " << n << " mode " << mode << " path " << int(path);
      EXPECT_EQ(rows, rows_want) << "n " << n << " mode " << mode << " w " << w << " path " << int(path);
      // The same rows in two ranges that meet anywhere; the ends beyond the
      // run are cut off.
      const int32_t cut = trial % (n + 1);
      // The cut runs from 0 to n, so either range may be empty. Each row keeps the brightness of
      // its place in the whole ramp, not of its place in the range.
      std::vector<uint32_t> parts(size_t(n) * w + 1, 9);
      pix_rows_ramp_rows(parts.data(), row.data(), n, mode, -2, cut);
      pix_rows_ramp_rows(parts.data(), row.data(), n, mode, cut, n + 3);
      EXPECT_EQ(parts, rows_want) << "n " << n << " mode " << mode << " cut " << cut << " path " << int(path);
      // One of the rows alone, in two column ranges that meet anywhere.
      const int32_t k = trial % n, x_cut = trial % (w + 1);
      // Copies row k out of the expected rows, so an odd width brings its unwritten last pixel
      // along.
      std::vector<uint32_t> one(size_t(w) + 1, 9), one_want(rows_want.begin() + size_t(k) * w,
                                                            rows_want.begin() + size_t(k + 1) * w);
      one_want.push_back(9);
      // The column cut may fall inside a two-pixel step, and the two parts must still join into
      // the same row as one pass would give.
      pix_ramp_row(one.data(), row.data(), n, mode, k, -3, x_cut);
      pix_ramp_row(one.data(), row.data(), n, mode, k, x_cut, w + 5);
      EXPECT_EQ(one, one_want) << "n " << n << " mode " << mode << " row " << k << " cut " << x_cut;
    }
  }
}

TEST_F(CellKernels, GlyphCellsPaintInkPaperBackdropAndLeaveClearBits) {
  const uint32_t ink = 0xFFFFFFFF, paper = 0x11223344;
  // One byte per row, with the highest bit as the leftmost pixel. The eight bytes not listed are
  // zero and serve as the blank glyph at byte offset 8.
  uint8_t font[16] = {0x80, 0x01, 0xA5, 0x00, 0xFF, 0x3C, 0x42, 0x81};  // glyph 0
  frame(16, 9);
  std::vector<uint32_t> out(16 * 9);
  // Every third pixel has alpha 0x80 and the others 0, so a painter that drops or mixes the
  // backdrop's alpha byte is noticed.
  for (size_t i = 0; i < out.size(); i++) out[i] = i % 3 ? 0x00FFFFFF : 0x80FFFFFF;
  // The backdrop painter gets its picture through this global, not as an argument, so it must be
  // set before the first call.
  gfx_frame2 = out.data();
  const int pitch = 40 * 4;  // cell rows 40 pixels apart
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint32_t> opaque(40 * 9, 5), back(40 * 9, 5), clear(40 * 9, 5);
    auto* o = reinterpret_cast<uint8_t*>(opaque.data());
    pix_glyph_cell(font, 0, o, pitch, 4 * 3, ink, paper);
    // Offsets are in bytes: 4 x 3 is column 3 of the cell buffer, and 4 x (16 + 8) is pixel (8, 1)
    // of the 16-wide backdrop. The final 0 is a tint that adds nothing.
    pix_glyph_cell_backdrop(font, 0, reinterpret_cast<uint8_t*>(back.data()), pitch, 4 * 3, 4 * (16 + 8), ink, 0);
    pix_glyph_cell_transparent(font, 8, reinterpret_cast<uint8_t*>(clear.data()), pitch, 0, ink);  // all-zero glyph
    EXPECT_EQ(clear, std::vector<uint32_t>(40 * 9, 5));
    for (int row = 0; row < 8; row++)
      for (int j = 0; j < 8; j++) {
        const bool set = (font[row] >> (7 - j)) & 1;
        EXPECT_EQ(opaque[row * 40 + 3 + j], set ? ink : paper) << row << "," << j << " path " << int(path);
        // A white backdrop pixel quarters to 63, its alpha byte kept.
        const uint32_t b = out[(1 + row) * 16 + 8 + j];
        EXPECT_EQ(back[row * 40 + 3 + j], set ? ink : (b & 0xFF000000) | 0x003F3F3F) << row << "," << j;
      }
    // The cell covers columns 3 to 10 and rows 0 to 7; these are its neighbours to the left, to
    // the right and below.
    EXPECT_EQ(opaque[2], 5u);
    EXPECT_EQ(opaque[11], 5u);
    EXPECT_EQ(opaque[8 * 40 + 3], 5u);
  }
  // A tint is added as one number: a blue sum above 255 carries into green.
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint32_t> cell(8 * 8, 0);
    pix_glyph_cell_backdrop(font, 8, reinterpret_cast<uint8_t*>(cell.data()), 32, 0, 0, ink, 0x000000D0);
    // Pixel 1 is used because its backdrop alpha is 0, while pixel 0 has 0x80. The quartered
    // 3F3F3F plus D0 leaves 0F in blue and lifts green from 3F to 40.
    EXPECT_EQ(cell[1], 0x003F400Fu) << "path " << int(path);  // blue 3F + D0 = 10F
  }
  // Random glyphs, cells and backdrops: every path agrees.
  for (int trial = 0; trial < 20; trial++) {
    uint8_t glyph[8];
    for (auto& g : glyph) g = uint8_t(rng());
    const std::vector<uint32_t> start = random_pixels(40 * 9);
    const uint32_t a = uint32_t(rng()), b = uint32_t(rng());
    std::vector<uint32_t> got[3][3];
    for (uint8_t path : PIX_PATHS) {
      pix_path_set(path);
      // Every path begins from the same random pixels, so the comparison also covers the pixels
      // outside the cell and those the transparent painter leaves.
      for (auto& g : got[path]) g = start;
      pix_glyph_cell(glyph, 0, reinterpret_cast<uint8_t*>(got[path][0].data()), pitch, 4, a, b);
      pix_glyph_cell_backdrop(glyph, 0, reinterpret_cast<uint8_t*>(got[path][1].data()), pitch, 8, 4, a, b);
      pix_glyph_cell_transparent(glyph, 0, reinterpret_cast<uint8_t*>(got[path][2].data()), pitch, 12, a);
    }
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(got[0][k], got[1][k]) << "painter " << k;
      EXPECT_EQ(got[0][k], got[2][k]) << "painter " << k;
    }
  }
}

TEST_F(CellKernels, HalvingAveragesFourPixelsWithTheFloor) {
  // The fixed 1920 x 1080 kernel, and the sized one at that size, at an odd
  // width (a scalar tail after the vector steps) and at a 640 x 480 output;
  // the destination's spare row stays untouched.
  struct size_case {
    size_t dw, dh;
    bool fixed;
  };
  for (const size_case c : {size_case{1920, 1080, true}, size_case{1920, 1080, false}, size_case{7, 3, false},
                            size_case{640, 480, false}}) {
    const size_t sw = 2 * c.dw, sh = 2 * c.dh, dw = c.dw, dh = c.dh;
    std::vector<uint32_t> src = random_pixels(sw * sh);
    // The sum 3 / 4 is cut to 0. Averaging in pairs with rounding up would give 1 and then 1
    // again, so this block tells the two methods apart.
    src[0] = 1, src[1] = 1, src[sw] = 1, src[sw + 1] = 0;  // blue 1, 1, 1, 0 gives 0
    std::vector<uint32_t> want(dw * (dh + 1), 0xA5A5A5A5u);
    for (size_t y = 0; y < dh; y++)
      for (size_t x = 0; x < dw; x++) {
        const size_t at = 2 * y * sw + 2 * x;
        uint32_t v = 0;
        // The four bytes are added as ints, up to 1020, and divided once, so no channel spills
        // into the next and no fraction is lost early.
        for (int k = 0; k < 4; k++)
          v |= uint32_t((byte_of(src[at], k) + byte_of(src[at + 1], k) + byte_of(src[at + sw], k) +
                         byte_of(src[at + sw + 1], k)) / 4)
               << (8 * k);
        want[y * dw + x] = v;
      }
    // Checks the reference itself, so the special block above cannot quietly stop testing the
    // floor.
    EXPECT_EQ(want[0], 0u);
    for (uint8_t path : PIX_PATHS) {
      pix_path_set(path);
      std::vector<uint32_t> dst(dw * (dh + 1), 0xA5A5A5A5u);
      if (c.fixed)
        pix_halve_3840x2160(dst.data(), src.data());
      else
        pix_halve(dst.data(), src.data(), int32_t(dw), int32_t(dh));
      // Comparing to a bool keeps the contents of these large pictures out of the failure message.
      EXPECT_TRUE(dst == want) << dw << " x " << dh << " path " << int(path);
    }
  }
}

}  // namespace
