/*
 * Checks the thumbnail and frame-fitting code against results worked out in the test: exact source
 * indices for the point samplers, the bilinear resampler's own output for the 36 x 27 thumbnail,
 * and a per-pixel model for cropping and padding. The tests share global state, namely the frame
 * size, the thumbnail index table and the count of image bytes, so the fixture resets it around
 * each of them.
 */
#include "gfx/raster/thumb.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/alloc.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"
#include "tests/support/log_capture.h"

namespace {

class Thumbs : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_reset();
    bilinear_weights_init();
  }
  // The tests change these globals, so they are put back here. The table goes to free because the
  // remap test takes it from calloc; free accepts null when no table was made.
  void TearDown() override {
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    std::free(gfx_thumb_index);
    gfx_thumb_index = nullptr;
    alloc_reset();
  }
  static uint32_t* px(const picture& p) { return reinterpret_cast<uint32_t*>(p.pixels); }
  static void release(picture& p) {
    free_loaded(&p);
    p.pixels = nullptr;
  }
};

// Each pixel holds its own index, so a sampler's output names what it read.
std::vector<uint32_t> indexed(size_t n) {
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint32_t(i);
  return v;
}

TEST_F(Thumbs, PointSamplersReadTheirGrid) {
  // Steps are whole source pixels: 1024 / 80 = 12.8 is expected as 12.
  struct {
    int w, h, sx8, sy8, sx80, sy80;
  } cases[] = {{640, 480, 20, 20, 8, 8}, {1024, 768, 32, 32, 12, 12}};
  for (auto& c : cases) {
    gfx_frame_width = c.w;
    gfx_frame_height = c.h;
    auto src = indexed(size_t(c.w) * c.h);
    std::vector<uint8_t> src8(src.size());
    // A byte cannot hold a full index, so it names a 16 x 16 block: bits 4 to 7 of the row above
    // bits 4 to 7 of the column. Column 40, row 20 gives 0x10 | 0x2 = 0x12.
    for (size_t i = 0; i < src.size(); ++i) src8[i] = uint8_t(((i / c.w) & 0xF0) | ((i % c.w) >> 4 & 0xF));
    std::vector<uint8_t> t8(768);
    gfx_thumb32x24_8(src8.data(), t8.data());
    std::vector<uint32_t> t80(4800);
    gfx_thumb80x60(t80.data(), src.data());
    for (int j = 0; j < 24; ++j)
      for (int i = 0; i < 32; ++i) ASSERT_EQ(t8[j * 32 + i], src8[size_t(j * c.sy8) * c.w + i * c.sx8]);
    for (int j = 0; j < 60; ++j)
      for (int i = 0; i < 80; ++i) ASSERT_EQ(t80[j * 80 + i], uint32_t(j * c.sy80 * c.w + i * c.sx80));
  }
}

TEST_F(Thumbs, MakeThumb36x27FlipsAndReplaces) {
  auto src = indexed(200 * 150);
  // Makes neighbouring pixels differ widely and leaves the top byte zero, so the 255 expected
  // there below cannot come from the source.
  for (auto& p : src) p = (p * 2654435761u) & 0xFFFFFFu;
  std::vector<uint32_t> want(36 * 27, 0);
  gfx_resample_bilinear_opaque(want.data(), 36, 27, src.data(), 200, 150, 0);
  picture pic{};
  pic.alpha_mode = 2;
  gfx_make_thumb36x27(src.data(), 200, 150, &pic, 0);
  ASSERT_EQ(pic.width, 36);
  ASSERT_EQ(pic.height, 27);
  EXPECT_EQ(pic.type, PIC_32BIT);
  EXPECT_EQ(pic.alpha_mode, 2);
  EXPECT_EQ(std::vector<uint32_t>(px(pic), px(pic) + 972), want);
  EXPECT_EQ(px(pic)[0] >> 24, 255u);
  // Again, flipped: the previous thumbnail is released once.
  gfx_make_thumb36x27(src.data(), 200, 150, &pic, 1);
  // One buffer of 36 x 27 x 4 = 3888 bytes is counted; if the first were still held it would be
  // 7776.
  EXPECT_EQ(gfx_image_bytes.load(), 3888);
  for (int r = 0; r < 27; ++r)
    for (int c = 0; c < 36; ++c) ASSERT_EQ(px(pic)[r * 36 + c], want[(26 - r) * 36 + c]);
  release(pic);
  EXPECT_EQ(gfx_image_bytes.load(), 0);
}

TEST_F(Thumbs, RemapWithAndWithoutTheSharedTable) {
  picture src{}, dst{};
  ASSERT_EQ(gfx_picture_alloc32(&src, 80, 60), 1);
  ASSERT_EQ(gfx_picture_alloc32(&dst, 36, 27), 1);
  for (int i = 0; i < 4800; ++i) px(src)[i] = uint32_t(i) * 3 + 1;
  gfx_thumb_remap(&dst, &src);  // no GUI display: no table
  std::vector<uint32_t> without(px(dst), px(dst) + 972);
  EXPECT_EQ(without[0], 1u);
  // Corners map to corners: output 35 reads source 79 and output 971 reads source 4799.
  EXPECT_EQ(without[35], 79u * 3 + 1);
  EXPECT_EQ(without[971], 4799u * 3 + 1);
  gfx_thumb_index = static_cast<int32_t*>(std::calloc(972, 4));
  gfx_thumb_index_fill(gfx_thumb_index);
  gfx_picture_set_alpha(&dst, 0);
  gfx_thumb_remap(&dst, &src);
  EXPECT_EQ(std::vector<uint32_t>(px(dst), px(dst) + 972), without);
  release(src);
  release(dst);
}

TEST_F(Thumbs, Fit640480CropsOrPadsAroundTheCentre) {
  // Offsets come from the halved sizes, not from a halved difference: width 637 starts at 320 -
  // 318 = 2, where (640 - 637) / 2 would give 1.
  struct {
    int w, h;
    uint8_t type;
    int sx, sy, dx, dy, cols, rows;
  } cases[] = {
      {800, 600, PIC_32BIT, 80, 60, 0, 0, 640, 480},
      {320, 240, PIC_32BIT, 0, 0, 160, 120, 320, 240},
      {637, 480, PIC_32BIT, 0, 0, 2, 0, 637, 480},
      {700, 100, PIC_8BIT, 30, 0, 0, 190, 640, 100},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    alloc_reset();
    log_capture cap;
    picture p{};
    ASSERT_EQ(c.type == PIC_32BIT ? gfx_picture_alloc32(&p, c.w, c.h) : gfx_picture_alloc8(&p, c.w, c.h), 1);
    // No pixel is 0, so picture content cannot pass for padding.
    for (int i = 0; i < c.w * c.h; ++i) {
      if (c.type == PIC_32BIT) px(p)[i] = 0xFF000000u | uint32_t(i);
      else p.pixels[i] = uint8_t(i % 251 + 1);
    }
    // Copied now because fit640480 replaces the buffer.
    std::vector<uint8_t> before(p.pixels, p.pixels + c.w * c.h * (c.type == PIC_32BIT ? 4 : 1));
    fit640480(&p);
    EXPECT_TRUE(cap.has("fit640480"));
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(p.type, PIC_32BIT);
    EXPECT_EQ(gfx_image_bytes.load(), 640 * 480 * 4);  // the old buffer is subtracted
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        int u = x - c.dx, v = y - c.dy;
        uint32_t want = 0;
        if (u >= 0 && v >= 0 && u < c.cols && v < c.rows) {
          size_t s = size_t(v + c.sy) * c.w + (u + c.sx);
          // 8-bit pixels become grey with a zero top byte: in the 700 x 100 case output (0, 190)
          // has s = 30, whose byte 31 gives 0x1F1F1F.
          want = c.type == PIC_32BIT ? 0xFF000000u | uint32_t(s) : before[s] * 0x010101u;
        }
        ASSERT_EQ(px(p)[y * 640 + x], want) << x << "," << y;
      }
    release(p);
  }
  // Frame-sized, even 8-bit: unchanged, nothing logged.
  picture g{};
  ASSERT_EQ(gfx_picture_alloc8(&g, 640, 480), 1);
  uint8_t* kept = g.pixels;
  log_capture cap;
  fit640480(&g);
  EXPECT_EQ(g.pixels, kept);
  EXPECT_EQ(g.type, PIC_8BIT);
  EXPECT_TRUE(cap.messages().empty());
  release(g);
}

}  // namespace
