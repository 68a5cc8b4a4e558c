/*
 * Checks how pictures are allocated, turned from grey to 32-bit, given alpha bytes and fitted to
 * the frame, comparing pixel bytes as well as the running total in gfx_image_bytes. The fixture
 * resets the core services around each test and sets a 640 x 480 frame, since the fit reads its
 * target size from globals. Tests release what they allocate, and several compare the total with
 * exact byte counts, so a picture left over inside a test would spoil its later checks.
 */
#include "gfx/picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/raster/resample.h"
#include "gfx/tables.h"
#include "tests/gfx/support/scratch.h"

namespace {

class PictureMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    core_services_reset();
    bilinear_weights_init();
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }
  // Tests shrink the frame to 128 x 96 or 320 wide, and these are process-wide globals, so the
  // size is put back for whatever runs next.
  void TearDown() override {
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    core_services_reset();
  }
  static uint32_t* px32(const picture& p) { return reinterpret_cast<uint32_t*>(p.pixels); }
  // Clearing the pointer makes a second release do nothing and lets the same record be allocated
  // again with no old block to give back.
  static void release(picture& p) {
    if (p.pixels) free_loaded(&p);
    p.pixels = nullptr;
  }
};

TEST_F(PictureMemory, ReallocationKeepsTheCountExact) {
  picture p{};
  ASSERT_EQ(gfx_picture_alloc32(&p, 100, 100), 1);
  EXPECT_EQ(gfx_image_bytes.load(), 40000);
  // A non-zero mark, to show that a new allocation on a used record does not wipe this field.
  p.alpha_mode = 2;
  ASSERT_EQ(gfx_picture_alloc32(&p, 30, 20), 1);  // -40,000 + 2,400
  EXPECT_EQ(gfx_image_bytes.load(), 2400);
  EXPECT_EQ(p.alpha_mode, 2);
  ASSERT_EQ(gfx_picture_alloc8(&p, 30, 20), 1);
  EXPECT_EQ(gfx_image_bytes.load(), 600);
  EXPECT_EQ(p.type, PIC_8BIT);
  release(p);
  EXPECT_EQ(gfx_image_bytes.load(), 0);

  // A refused allocation still writes the new type and size into the record, so only the return
  // value or the null pointer tells that there are no pixels.
  alloc_fail_next(1);
  EXPECT_EQ(gfx_picture_alloc32(&p, 7, 5), 0);
  EXPECT_EQ(p.pixels, nullptr);
  EXPECT_EQ(p.type, PIC_32BIT);
  EXPECT_EQ(p.width, 7);
  EXPECT_EQ(p.height, 5);
}

TEST_F(PictureMemory, GreyToRgbAndAlphaBytes) {
  picture g{};
  ASSERT_EQ(gfx_picture_alloc8(&g, 4, 2), 1);
  for (int i = 0; i < 8; ++i) g.pixels[i] = uint8_t(i * 32);
  // The loop gave this pixel 32; 0x80 makes the three copied channels easy to recognise later.
  // Pixel 7 keeps 7 * 32 = 0xE0.
  g.pixels[1] = 0x80;
  gfx_picture_to_rgb(&g);
  EXPECT_EQ(g.type, PIC_32BIT);
  EXPECT_EQ(px32(g)[1], 0x00808080u);
  EXPECT_EQ(px32(g)[7], 0x00E0E0E0u);
  EXPECT_EQ(gfx_image_bytes.load(), 32);
  std::vector<uint32_t> before(px32(g), px32(g) + 8);
  gfx_picture_to_rgb(&g);  // already 32-bit: left alone
  EXPECT_EQ(std::vector<uint32_t>(px32(g), px32(g) + 8), before);

  gfx_picture_set_alpha(&g, 0x7F);
  EXPECT_EQ(px32(g)[1], 0x7F808080u);

  picture mask{};
  ASSERT_EQ(gfx_picture_alloc8(&mask, 4, 2), 1);
  // The values run from 1 to 211, all different, so a shifted or repeated mask byte would show.
  for (int i = 0; i < 8; ++i) mask.pixels[i] = uint8_t(i * 30 + 1);
  // The mask value is looked up in the table before it becomes alpha: 31 stays 31 through identity
  // and becomes 224 through invert.
  uint8_t identity[256], invert[256];
  for (int v = 0; v < 256; ++v) identity[v] = uint8_t(v), invert[v] = uint8_t(255 - v);
  gfx_picture_alpha_from8(&g, &mask, identity);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px32(g)[i] >> 24, mask.pixels[i]);
  gfx_picture_alpha_from8(&g, &mask, invert);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px32(g)[i] >> 24, 255u - mask.pixels[i]);
  EXPECT_EQ(px32(g)[1] & 0xFFFFFFu, 0x808080u);

  // keep 0 releases the mask through free_loaded: the count falls by its size.
  int64_t counted = gfx_image_bytes.load();
  gfx_picture_alpha_copy8(&g, &mask, 1);
  EXPECT_EQ(gfx_image_bytes.load(), counted);
  // The mask's pixels are gone after this call, so the check below works the values out again from
  // the fill formula.
  gfx_picture_alpha_copy8(&g, &mask, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px32(g)[i] >> 24, uint32_t(i * 30 + 1));
  EXPECT_EQ(gfx_image_bytes.load(), counted - 8);
  release(g);
  EXPECT_EQ(gfx_image_bytes.load(), 0);
}

// The fitted picture, row by row, from the resampler the fit is defined by.
TEST_F(PictureMemory, FitToTheFrame) {
  // rows is the final height, fitted the rows the scaled picture takes, band the black rows above
  // it. 640 x 241 leaves 239 spare rows: 119 above, 120 below. 480 x 640 scales to 640 * 640 / 480
  // = 853 rows, past the frame, so it gets no band. 5000 x 2 would round to 0 rows and is held at
  // 1.
  struct {
    int w, h;
    uint8_t type;
    int rows, band, fitted;
  } cases[] = {
      {320, 240, PIC_32BIT, 480, 0, 480}, {640, 240, PIC_32BIT, 480, 120, 240},
      {480, 640, PIC_32BIT, 853, 0, 853}, {640, 200, PIC_8BIT, 480, 140, 200},
      {640, 241, PIC_32BIT, 480, 119, 241}, {1, 1, PIC_32BIT, 640, 0, 640},
      {5000, 2, PIC_8BIT, 480, 239, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    picture p{};
    ASSERT_EQ(c.type == PIC_32BIT ? gfx_picture_alloc32(&p, c.w, c.h) : gfx_picture_alloc8(&p, c.w, c.h), 1);
    int bpp = c.type == PIC_32BIT ? 4 : 1;
    // The pattern also fills the alpha bytes, so finding them 0 after the fit shows they were
    // cleared.
    for (int i = 0; i < c.w * c.h * bpp; ++i) p.pixels[i] = uint8_t(i * 7 + 3);
    std::vector<uint8_t> src(p.pixels, p.pixels + c.w * c.h * bpp);
    gfx_picture_fit_frame(&p);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, c.rows);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(gfx_image_bytes.load(), int64_t(640) * c.rows * bpp);
    std::vector<uint8_t> want(size_t(640) * c.rows * bpp, 0);
    if (bpp == 4)
      gfx_resample_bilinear_rgb(reinterpret_cast<uint32_t*>(want.data()) + c.band * 640, 640,
                                c.fitted, reinterpret_cast<const uint32_t*>(src.data()), c.w, c.h, 0, 0);
    else
      gfx_resample_bilinear8(want.data() + c.band * 640, 640, c.fitted, src.data(), c.w, c.h, 0, 0);
    EXPECT_EQ(std::memcmp(want.data(), p.pixels, want.size()), 0);
    // Bands are black, every alpha byte is 0, and the picture fills its rows.
    for (int i = 0; i < c.band * 640 * bpp; ++i) ASSERT_EQ(p.pixels[i], 0);
    if (bpp == 4) {
      for (int i = 0; i < 640 * c.rows; ++i) ASSERT_EQ(px32(p)[i] >> 24, 0u);
      EXPECT_NE(px32(p)[(c.band + c.fitted - 1) * 640 + 320] & 0xFFFFFF, 0u);
    }
    release(p);
  }
}

// A fit stops at the rows a picture reader would hand over (16384): a thin
// picture whose fit passes them keeps its pixels and costs no allocation,
// while one at the limit and the usual shapes are fitted as before.
TEST_F(PictureMemory, AFitTallerThanTheReadersSideLimitIsRefused) {
  // With a frame 128 wide, a one-pixel column grows 128 times: height 128 lands exactly on 16384,
  // height 129 would need 16512 and is refused.
  gfx_frame_width = 128;
  gfx_frame_height = 96;
  struct {
    int w, h;
    uint8_t type;
    int rows;  // 0: refused, the picture left as it was
  } cases[] = {
      {128, 96, PIC_32BIT, 96},   {64, 40, PIC_32BIT, 96}, {32, 96, PIC_32BIT, 384},
      {1, 128, PIC_8BIT, 16384},  {1, 129, PIC_8BIT, 0},   {1, 145, PIC_32BIT, 0},
      {2, 290, PIC_32BIT, 0},     {300, 1, PIC_8BIT, 96},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    picture p{};
    ASSERT_EQ(c.type == PIC_32BIT ? gfx_picture_alloc32(&p, c.w, c.h) : gfx_picture_alloc8(&p, c.w, c.h), 1);
    const uint8_t* before = p.pixels;
    const int64_t bytes = gfx_image_bytes.load();
    gfx_picture_fit_frame(&p);
    if (c.rows) {
      EXPECT_EQ(p.width, 128);
      EXPECT_EQ(p.height, c.rows);
    } else {
      EXPECT_EQ(p.pixels, before);
      EXPECT_EQ(p.width, c.w);
      EXPECT_EQ(p.height, c.h);
      EXPECT_EQ(gfx_image_bytes.load(), bytes);
    }
    release(p);
  }
}

TEST_F(PictureMemory, FrameSizedPictureIsNotTouched) {
  picture p{};
  ASSERT_EQ(gfx_picture_alloc32(&p, 640, 480), 1);
  uint8_t* before = p.pixels;
  // The alpha byte 0x12 would become 0 in a real fit, so its survival shows that the pixels were
  // not resampled.
  px32(p)[5] = 0x12345678u;
  gfx_picture_fit_frame(&p);
  EXPECT_EQ(p.pixels, before);
  EXPECT_EQ(px32(p)[5], 0x12345678u);
  // A failed allocation leaves the picture as it was.
  gfx_frame_width = 320;
  // The narrower frame forces a real fit, whose first allocation is the one made to fail.
  alloc_fail_next(1);
  gfx_picture_fit_frame(&p);
  EXPECT_EQ(p.pixels, before);
  EXPECT_EQ(p.width, 640);
  release(p);
}

}  // namespace
