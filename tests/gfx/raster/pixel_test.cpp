// Pixels, rectangles, fills and the small whole-buffer operations.
#include "gfx/raster/pixel.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw_fixture.h"

namespace {

// Runs raster operations on small known buffers and compares the pixels with hand-worked values or
// with a plain loop that recomputes them. Most tests draw into the fixture's frame through buf()
// and read it back with at() or frame, and use_frame starts a new frame between phases so that
// earlier output can't mask a later result. A copy taken before drawing and handed to
// changed_since shows writes outside the expected pixels. Plane splitting, widening and thumbnail
// indexes work on buffers of their own.
class PixelTest : public DrawTest {};

TEST_F(PixelTest, FillRectIsInclusiveAndSkipsReversedRectangles) {
  const std::vector<uint32_t> blank = frame;
  gfx_fill_rect(buf(), 5, 6, 5, 6, kColour);
  EXPECT_EQ(at(5, 6), 0x123456u);
  EXPECT_EQ(changed_since(blank), 1);
  use_frame(64, 48);
  // Left 6 is past right 5 here, and top 9 is past bottom 8 in the next call: either reversal
  // alone draws nothing.
  gfx_fill_rect(buf(), 6, 2, 5, 9, kColour);
  gfx_fill_rect(buf(), 1, 9, 5, 8, kColour);
  EXPECT_EQ(changed_since(blank), 0);
  // Rows of every length and start, so the wide stores meet every alignment.
  for (int32_t x1 = 0; x1 < 6; ++x1) {
    use_frame(64, 48, 0xFF000000);
    gfx_fill_rect(buf(), x1, 1, x1 + 13, 3, kColour);
    // The xor covers 12 of the 14 filled columns on the middle row. A colour xored with itself
    // gives 0, so for x1 = 0 columns 1 to 12 become 0 while columns 0 and 13 keep the fill.
    gfx_xor_rect(buf(), x1 + 1, 2, x1 + 12, 2, kColour);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        uint32_t want = 0xFF000000;
        if (y >= 1 && y <= 3 && x >= x1 && x <= x1 + 13) want = 0x123456;
        if (y == 2 && x >= x1 + 1 && x <= x1 + 12) want = 0;
        ASSERT_EQ(at(x, y), want) << x1 << ": " << x << "," << y;
      }
  }
}

TEST_F(PixelTest, FillAndClearFrame) {
  gfx_fill_frame(buf(), kColour);
  for (uint32_t p : frame) ASSERT_EQ(p, 0x123456u);
  gfx_clear_frame(nullptr);  // the default frame
  for (uint32_t p : frame) ASSERT_EQ(p, 0u);
  gfx_frame = nullptr;
  gfx_clear_frame(nullptr);  // no default frame yet: nothing to do
}

TEST_F(PixelTest, PutPixelStaysInTheClipWindow) {
  gfx_clip_left = 4;
  gfx_clip_top = 2;
  const std::vector<uint32_t> blank = frame;
  // Each point misses the window on one side. The left and top limits belong to the window, while
  // W() and H() are the first column and row outside it.
  for (auto [x, y] : {std::pair{W(), 5}, {5, H()}, {3, 5}, {5, 1}, {-1, 5}, {5, -1}})
    gfx_put_pixel(buf(), x, y, 0xFFFFFFFF);
  EXPECT_EQ(changed_since(blank), 0);
  gfx_put_pixel(buf(), 4, 2, 0xAB123456);
  gfx_put_pixel(buf(), W() - 1, H() - 1, 0xAB123456);
  EXPECT_EQ(at(4, 2), 0xAB123456u);
  EXPECT_EQ(at(W() - 1, H() - 1), 0xAB123456u);
}

TEST_F(PixelTest, BlendPixel) {
  at(3, 3) = 0x77000000;
  gfx_blend_pixel(buf(), 3, 3, 0x00FFFFFF, 255);
  // Full weight still loses a step, as 255 * 255 >> 8 = 254, and the destination's high byte 0x77
  // stays.
  EXPECT_EQ(at(3, 3), 0x77FEFEFEu);
  at(3, 3) = 0x00C86432;
  gfx_blend_pixel(buf(), 3, 3, 0x00000000, 0);  // darkens by up to one step
  EXPECT_EQ(at(3, 3), 0x00C76331u);
  gfx_blend_pixel(buf(), W(), 3, 0x00FFFFFF, 255);
  gfx_blend_pixel(buf(), 3, -1, 0x00FFFFFF, 255);
}

TEST_F(PixelTest, TwoPlaneLookUps) {
  std::vector<uint32_t> table(65536);
  // The added high bit makes entry 0 non-zero too, so the entry cleared below is the only one the
  // key variant skips.
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint32_t(i) | 0x01000000u;
  table[45] = 0;  // (a, b) = (45, 0)
  const size_t n = frame.size();
  std::vector<uint8_t> a(n), b(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = uint8_t(i * 7);
    b[i] = uint8_t(i * 3);
  }
  a[0] = 200;  // (200 + 100) mod 255 = 45
  b[0] = 255;  // (255 + 0) mod 255 = 0
  gfx_lut2_frame(a.data(), b.data(), table.data(), 100, 0);
  for (size_t i = 0; i < n; ++i)
    ASSERT_EQ(frame[i], table[((b[i] + 0) % 255) * 256 + (a[i] + 100) % 255]) << i;
  EXPECT_EQ(frame[0], 0u);

  // The key variant keeps the pixel where the entry is 0.
  use_frame(64, 48, 0xCAFE);
  gfx_lut2_frame_key(a.data(), b.data(), table.data(), 100, 0);
  EXPECT_EQ(frame[0], 0xCAFEu);
  EXPECT_EQ(frame[1], table[3 * 256 + 107]);

  std::vector<uint32_t> out(65536);
  std::vector<uint8_t> a256(65536, 10), b256(65536, 254);
  // Both sums wrap at 255, not 256: 254 + 1 gives row 0, so the result is entry 10.
  gfx_lut2_256(out.data(), a256.data(), b256.data(), table.data(), 0, 1);
  EXPECT_EQ(out[65535], table[0 * 256 + 10]);
}

TEST_F(PixelTest, InversionCoversTheFrameHeight) {
  // Frames with fewer than 480 rows are inverted whole and not overrun.
  use_frame(10, 4, 0xAB102030);
  gfx_invert_frame();
  for (uint32_t p : frame) ASSERT_EQ(p, 0xABEFDFCFu);
  owned_picture pic(3, 2, 4);
  pic.set32(2, 1, 0x11223344);
  gfx_invert_picture(&pic.pic);
  EXPECT_EQ(pic.px32(2, 1), 0x11DDCCBBu);
  EXPECT_EQ(pic.px32(0, 0), 0x00FFFFFFu);
}

TEST_F(PixelTest, PlanesAndChannels) {
  // The split frees its input, so the block must come from malloc and the expected planes must be
  // worked out before the call.
  uint8_t* rgb = static_cast<uint8_t*>(std::malloc(3 * 65536));
  for (int i = 0; i < 3 * 65536; ++i) rgb[i] = uint8_t(i * 5 + i / 7);
  std::vector<uint8_t> expect(3 * 65536);
  for (int i = 0; i < 65536; ++i)
    for (int c = 0; c < 3; ++c) expect[c * 65536 + i] = rgb[3 * i + c];
  std::vector<uint8_t> planes(3 * 65536);
  gfx_split_rgb_planes(rgb, planes.data());  // frees rgb
  EXPECT_EQ(planes, expect);

  frame[5] = 0xA1B2C3D4;
  std::vector<uint8_t> ch(frame.size());
  for (int c = 0; c < 4; ++c) {
    gfx_extract_channel(ch.data(), buf(), c);
    EXPECT_EQ(ch[5], byte_of(0xA1B2C3D4, c));
  }
}

TEST_F(PixelTest, Widen320x240) {
  std::vector<uint32_t> src(320 * 240), dst(640 * 480, 0xEE000000);
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) src[y * 320 + x] = uint32_t(x * 3 + y) | uint32_t(x) << 24;
  gfx_widen_320x240(dst.data(), src.data());
  auto d = [&](int32_t x, int32_t y) { return dst[size_t(y) * 640 + x]; };
  auto s = [&](int32_t x, int32_t y) { return src[size_t(239 - y) * 320 + x]; };  // bottom-up
  EXPECT_EQ(d(0, 0), s(0, 0));
  EXPECT_EQ(d(2, 4), s(1, 2));
  EXPECT_EQ(d(638, 10), s(319, 5));
  EXPECT_EQ(d(639, 10), s(319, 5));
  // Odd columns halve both neighbours before adding, so no channel carries into the next. Here 244
  // and 247 give 122 + 123 = 245. The high byte stays the destination's 0xEE, whereas even columns
  // copy the whole source word.
  const uint32_t a = s(4, 7), b = s(5, 7);
  EXPECT_EQ(d(9, 14), (((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F)) | 0xEE000000u);
  const uint32_t up = d(6, 20), down = d(6, 22);
  EXPECT_EQ(d(6, 21), (((up >> 1) & 0x7F7F7F) + ((down >> 1) & 0x7F7F7F)) | 0xEE000000u);
  for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(d(x, 479), d(x, 478));
}

TEST_F(PixelTest, ThumbIndex) {
  std::vector<int32_t> t(972);
  gfx_thumb_index_init(t.data(), 36, 27, 0);
  for (int32_t k = 0; k < 972; ++k) ASSERT_EQ(t[k], k);
  gfx_thumb_index_init(t.data(), 36, 27, 1);
  EXPECT_EQ(t[0], 26 * 36);
  EXPECT_EQ(t[971], 35);
  gfx_thumb_index_init(t.data(), 80, 60, 0);
  // Entry 36 starts the second thumbnail row and reads source row 2, at 2 * 80. The last entry is
  // 59 * 80 + 79, the source's last pixel.
  EXPECT_EQ(t[36], 160);
  EXPECT_EQ(t[971], 4799);
}

TEST_F(PixelTest, RectangleOutlines) {
  gfx_rect(buf(), 2, 3, 9, 7, kColour);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const bool edge = (y == 3 || y == 7) ? (x >= 2 && x <= 9) : (y > 3 && y < 7 && (x == 2 || x == 9));
      ASSERT_EQ(at(x, y), edge ? 0x123456u : 0u) << x << "," << y;
    }
  use_frame(64, 48);
  gfx_rect_aa(buf(), 2, 3, 9, 7, kColour, 255);
  EXPECT_NE(at(5, 3), 0u);
  EXPECT_NE(at(2, 5), 0u);
  EXPECT_EQ(at(5, 5), 0u);
}

}  // namespace
