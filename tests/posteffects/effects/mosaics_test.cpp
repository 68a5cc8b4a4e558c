#include "gfx/raster/fill.h"
#include "posteffects/kernels/difference.h"
#include "posteffects/kernels/font.h"
#include "posteffects/kernels/ring_blur.h"
#include "posteffects/kernels/tables.h"
#include "tests/posteffects/effects/effect_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using Mosaics = EffectTest;

TEST_F(Mosaics, SwitchesWithoutSizeAndUnknownTypes) {
  EXPECT_EQ(pfx_mosaic_is_on(&s()), 0);  // on by default with size 0
  s().mosaic_size_gen = 1;
  EXPECT_NE(pfx_mosaic_is_on(&s()), 0);
  // A generator that brings the size to 0 draws nothing.
  s().gen[0].out_x = -5;
  ramp(frame());
  const auto before = copy(frame());
  run("mosaic");
  EXPECT_EQ(copy(frame()), before);
  // mosaic_8/16 of a type past the list runs and changes nothing.
  s().mosaic816 = 1;
  s().mosaic816_type = 6;
  run("mosaic_8/16");
  EXPECT_EQ(copy(frame()), before);
  s().mosaic816_type = 3;  // 16 x 16 cells of their top-left pixel
  run("mosaic_8/16");
  EXPECT_EQ(at(frame(), 20, 40), xy(16, 32));
  // luma_pixel of an unknown type does nothing.
  s().luma_pixel = 1;
  s().luma_pixel_size = 4;
  s().luma_pixel_type = 4;
  ramp(frame());
  run("luma_pixel");
  EXPECT_EQ(copy(frame()), before);
}

// The luma pixel types and the interpolating pixelation run their kernels
// with the deck, mode and driven size.
TEST_F(Mosaics, KernelsByTypeWithTheDrivenSize) {
  struct kernel_case {
    const char* effect;
    uint8_t type;
    void (*expect)(uint32_t** frame, int deck, int32_t size);
  };
  const kernel_case cases[] = {
      {"luma_pixel", 0, [](uint32_t** f, int d, int32_t n) { luma_pixel_luma(f, d, 0, n); }},
      {"luma_pixel", 1, [](uint32_t** f, int d, int32_t n) { luma_pixel_luma(f, d, 1, n); }},
      {"luma_pixel", 2, [](uint32_t** f, int d, int32_t n) { luma_pixel_rgb(f, d, 0, n); }},
      {"luma_pixel", 3, [](uint32_t** f, int d, int32_t n) { luma_pixel_rgb(f, d, 1, n); }},
      {"pixelate_interpol", 0, [](uint32_t** f, int, int32_t n) { pixelate_interpol_kernel(*f, n); }},
  };
  for (const kernel_case& c : cases) {
    size(64, 48);
    s(1).luma_pixel = s(1).pixelate_interpol = 1;
    s(1).luma_pixel_type = c.type;
    s(1).luma_pixel_size = s(1).pixelate_interpol_size = 10;
    s(1).luma_pixel_size_gen = s(1).pixelate_interpol_size_gen = 2;
    s(1).gen[1].out_x = 6;  // driven size 16
    ramp(frame(1));
    std::vector<uint32_t> expect(pixels()), swap(pixels());
    std::copy(frame(1), frame(1) + frame_pixels(), expect.begin());
    std::copy(*pfx_deck_swap_frame(1), *pfx_deck_swap_frame(1) + pixels(), swap.begin());
    run(c.effect, 1);
    const auto got = copy(frame(1));
    // The same kernel on copies, with the copies as the deck's frames.
    uint32_t* saved_swap = *pfx_deck_swap_frame(1);
    *pfx_deck_swap_frame(1) = swap.data();
    uint32_t* f = expect.data();
    c.expect(&f, 1, 16);
    *pfx_deck_swap_frame(1) = saved_swap;
    EXPECT_EQ(got, std::vector<uint32_t>(f, f + frame_pixels())) << c.effect << " " << int(c.type);
  }
}

class Font : public EffectTest {
 protected:
  // Face n: two glyphs of w x h, the first empty and the second a
  // checkerboard of bytes; every brightness maps to the second.
  void add_font(int n, int w, int h) {
    pfx_font_record& f = pfx.pfx_font_table[n];
    const size_t glyph = size_t(w / 8 > 0 ? w / 8 : 1) * size_t(h);
    f.bits = static_cast<uint8_t*>(std::calloc(2 * glyph, 1));
    for (size_t i = 0; i < glyph; ++i) f.bits[glyph + i] = i % 2 ? 0xAA : 0x55;
    f.width = w;
    f.height = h;
    f.glyph_count = 2;
    std::fill(std::begin(f.map), std::end(f.map), uint8_t(1));
    pfx.pfx_font_count = std::max(pfx.pfx_font_count, n + 1);
  }
};

TEST_F(Font, GlyphSizeAndMixPickTheKernel) {
  struct font_case {
    int w, h;
    uint8_t mix;
    void (*kernel)(uint32_t*, const uint8_t*, const uint8_t*);
  };
  const font_case cases[] = {{8, 8, 0, font_luma_8x8},     {8, 8, 1, font_mix_8x8},
                             {16, 16, 0, font_luma_16x16}, {16, 16, 2, font_mix_16x16},
                             {8, 16, 0, font_luma_8x16},   {8, 16, 1, font_mix_8x16}};
  int face = 0;
  for (const font_case& c : cases) {
    add_font(face, c.w, c.h);
    s().font = 1;
    s().font_face = uint8_t(face);
    s().font_mix = c.mix;
    ramp(frame());
    auto expect = copy(frame());
    expect.resize(pixels());
    c.kernel(expect.data(), pfx.pfx_font_table[face].bits, pfx.pfx_font_table[face].map);
    expect.resize(frame_pixels());
    run("font");
    EXPECT_EQ(copy(frame()), expect) << c.w << "x" << c.h << " mix " << int(c.mix);
    ++face;
  }
}

TEST_F(Font, NothingLoadedOrANarrowFontDrawsNothing) {
  s().font = 1;
  ramp(frame());
  const auto before = copy(frame());
  run("font");  // no font loaded
  EXPECT_EQ(copy(frame()), before);
  add_font(0, 4, 8);
  log_capture cap;
  pfx_font_build_map(0, 2, 4, 8);
  EXPECT_TRUE(cap.has("Warning! Posteffects font 0 has glyphs narrower than 8 pixels!"));
  for (uint8_t m : pfx.pfx_font_table[0].map) ASSERT_EQ(m, 0);
  run("font");
  EXPECT_EQ(copy(frame()), before);
}

TEST_F(Mosaics, VectorizeFillsOnTheDecksEdgeRows) {
  ASSERT_EQ(vec_init(500, 0, 0, 63, 47), 1);
  // Rows marked in the edge tables of slots 0 and 2 (left above right, so a
  // marked row draws nothing); the filler resets the rows it used. Small
  // triangles inside the frame walk tables of their own, so only the other
  // deck's tables are sure to stay as marked.
  for (int t : {0, 2})
    for (int y = 0; y < 48; ++y) {
      gfx_edge_left[t][y] = 5;
      gfx_edge_right[t][y] = 4;
    }
  s(2).vectorize = 1;
  fill(frame(2), 0x00445566);
  run("vectorize", 2);
  int other = 0;
  for (int y = 0; y < 48; ++y) other += gfx_edge_left[0][y] != 5;
  EXPECT_EQ(other, 0);
  for (int t : {0, 2})
    for (int y = 0; y < 48; ++y) {
      gfx_edge_left[t][y] = 777777;
      gfx_edge_right[t][y] = -777777;
    }
  // Flat triangles of the one colour; wire ones on black.
  fill(frame(2), 0x00445566);
  run("vectorize", 2);
  EXPECT_EQ(at(frame(2), 30, 20), 0x00445566u);
  s(2).vectorize_type = 0;
  fill(frame(2), 0x00445566);
  run("vectorize", 2);
  int black = 0;
  for (uint32_t p : copy(frame(2))) black += p == 0;
  EXPECT_GT(black, 0);
  vec_free();
}

}  // namespace
