// The capture converters: the YUV tables at their edges, the byte orders,
// I420's reversed rows and RGB expansion, byte 3 left alone.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gfx/raster/kernels.h"
#include "sources/media/capture/convert.h"

namespace {

constexpr uint8_t KEEP = 0xA5;  // byte 3 the destination held

// Blue, green, red of a pixel.
std::array<uint8_t, 3> bgr(const std::vector<uint8_t>& d, size_t i) { return {d[4 * i], d[4 * i + 1], d[4 * i + 2]}; }

TEST(CaptureConvert, OneTableGivesBt601VideoRange) {
  yuv_tables_init();
  struct row {
    uint8_t y, u, v;
    std::array<uint8_t, 3> bgr;
  };
  const row rows[] = {
      {16, 128, 128, {0, 0, 0}},       {235, 128, 128, {254, 254, 254}}, {255, 128, 128, {255, 255, 255}},
      {81, 90, 240, {0, 0, 254}},      {0, 0, 0, {0, 135, 0}},  // blue's sum -277 clamps to 0
  };
  for (const row& r : rows)
    for (uint8_t uyvy : {0, 1}) {
      const uint8_t yuyv[4] = {r.y, r.u, r.y, r.v}, order_uyvy[4] = {r.u, r.y, r.v, r.y};
      std::vector<uint8_t> d(8, KEEP);
      yuv422_to_rgb32(uyvy ? order_uyvy : yuyv, d.data(), 2, 1, uyvy);
      EXPECT_EQ(bgr(d, 0), r.bgr) << int(r.y) << " " << int(r.u) << " " << int(r.v) << " uyvy " << int(uyvy);
      EXPECT_EQ(bgr(d, 1), r.bgr);
      EXPECT_EQ(d[3], KEEP);
      EXPECT_EQ(d[7], KEEP);
      // 4 x 2: U at 8, V (4 / 4) x 2 bytes after it.
      std::vector<uint8_t> planar(8, r.y), q(32, KEEP);
      planar.insert(planar.end(), {r.u, r.u, r.v, r.v});
      i420_to_rgb32(planar.data(), q.data(), 4, 2);
      for (size_t i = 0; i < 8; ++i) EXPECT_EQ(bgr(q, i), r.bgr);
      EXPECT_EQ(q[31], KEEP);
    }
}

TEST(CaptureConvert, PackedPairsShareChromaAndSkipAnOddLastPixel) {
  yuv_tables_init();
  // Y0 16, Y1 235: black then white within one pair; a 3-pixel row leaves
  // its third pixel untouched.
  const uint8_t src[2][6] = {{16, 128, 235, 128, 0, 0}, {128, 16, 128, 235, 0, 0}};
  for (uint8_t uyvy : {0, 1}) {
    std::vector<uint8_t> d(12, KEEP);
    yuv422_to_rgb32(src[uyvy], d.data(), 3, 1, uyvy);
    EXPECT_EQ(bgr(d, 0), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(bgr(d, 1), (std::array<uint8_t, 3>{254, 254, 254}));
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 8, d.end()), std::vector<uint8_t>(4, KEEP));
  }
}

TEST(CaptureConvert, I420RowsComeOutReversedWithTheirOwnChroma) {
  yuv_tables_init();
  constexpr int32_t W = 4, H = 4;
  // Luma bright in the first row only; U and V planes (W / 4 x H apart)
  // grey except the second row pair's V, which reddens the top of the output.
  std::vector<uint8_t> src(W * H + 2 * (W / 2) * (H / 2), 128);
  for (int32_t i = 0; i < W * H; ++i) src[size_t(i)] = i < W ? 235 : 16;
  const size_t v_plane = W * H + (W / 4) * H;
  src[v_plane + 2] = src[v_plane + 3] = 240;
  std::vector<uint8_t> d(W * H * 4, KEEP);
  i420_to_rgb32(src.data(), d.data(), W, H);
  for (int32_t x = 0; x < W; ++x) {
    EXPECT_EQ(bgr(d, size_t((H - 1) * W + x)), (std::array<uint8_t, 3>{254, 254, 254}));
    EXPECT_EQ(bgr(d, size_t((H - 2) * W + x)), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(d[size_t(x) * 4 + 2], 178) << "rows 2-3 of the source carry V 240";
  }
}

TEST(CaptureConvert, RgbExpandsAndOnlyTheCopyWritesByteThree) {
  const uint8_t w16[] = {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x83};  // 0x7FFF, 0x001F, 0x83E0 (bit 15 set)
  std::vector<uint8_t> d(12, KEEP);
  rgb16_to_rgb32(w16, d.data(), 3);
  EXPECT_EQ(bgr(d, 0), (std::array<uint8_t, 3>{248, 248, 248}));
  EXPECT_EQ(bgr(d, 1), (std::array<uint8_t, 3>{248, 0, 0}));
  EXPECT_EQ(bgr(d, 2), (std::array<uint8_t, 3>{0, 248, 0}));
  EXPECT_EQ(d[3], KEEP);
  EXPECT_EQ(d[11], KEEP);

  const uint8_t w24[] = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> e(8, KEEP);
  rgb24_to_rgb32(w24, e.data(), 2);
  EXPECT_EQ(e, (std::vector<uint8_t>{1, 2, 3, KEEP, 4, 5, 6, KEEP}));

  const uint8_t w32[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> f(8, KEEP);
  rgb32_copy(w32, f.data(), 2);
  EXPECT_EQ(0, std::memcmp(f.data(), w32, 8));
}

// The vector paths against the tables over every Y, U and V: packed frames
// of one U each, a row a V, every Y as the first of a pair and as the
// second; widths that leave a pair or a part group
// to the tail; the destination's byte 3 kept.
TEST(CaptureConvert, PackedVectorPathMatchesTheTablesForEveryYuv) {
  yuv_tables_init();
  for (const int32_t w : {512, 21}) {
    const int32_t h = 256;
    std::vector<uint8_t> src(size_t(w) * 2 * h), got(size_t(w) * 4 * h), want(got.size());
    for (uint8_t uyvy : {0, 1})
      for (int32_t u = 0; u < 256; u += w == 512 ? 1 : 37) {
        for (int32_t v = 0; v < h; ++v)
          for (int32_t i = 0; i < w / 2; ++i) {
            uint8_t* q = src.data() + (size_t(v) * w + 2 * i) * 2;
            const uint8_t y0 = uint8_t(i + (w == 512 ? 0 : u)), y1 = uint8_t(255 - i + (w == 512 ? 0 : v));
            const uint8_t px[4] = {y0, uint8_t(u), y1, uint8_t(v)}, order[4] = {uint8_t(u), y0, uint8_t(v), y1};
            std::memcpy(q, uyvy ? order : px, 4);
          }
        for (size_t k = 0; k < want.size(); ++k) want[k] = uint8_t(k * 7);
        yuv422_to_rgb32_table(src.data(), want.data(), w, h, uyvy);
        for (uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
          pix_path_set(path);
          for (size_t k = 0; k < got.size(); ++k) got[k] = uint8_t(k * 7);
          yuv422_to_rgb32(src.data(), got.data(), w, h, uyvy);
          ASSERT_EQ(got, want) << "width " << w << " u " << u << " uyvy " << int(uyvy) << " path " << int(path);
        }
      }
  }
  pix_kernels_reset();
}

// I420 likewise: frames of one U, a chroma row a V, every Y along both luma
// rows of a block row at both places of a pair; and a width with a tail.
TEST(CaptureConvert, PlanarVectorPathMatchesTheTablesForEveryYuv) {
  yuv_tables_init();
  for (const int32_t w : {256, 22}) {
    const int32_t h = 512;
    const size_t luma = size_t(w) * h;
    std::vector<uint8_t> src(luma + size_t(w / 4) * h + size_t(w / 2) * (h / 2)), got(luma * 4), want(got.size());
    for (int32_t u = 0; u < 256; u += w == 256 ? 1 : 29) {
      for (size_t k = 0; k < luma; ++k) {
        const size_t c = k % size_t(w), r = k / size_t(w);
        src[k] = uint8_t((r & 1 ? 255 - c : c) + (w == 256 ? 0 : r));
      }
      uint8_t* us = src.data() + luma;
      uint8_t* vs = us + size_t(w / 4) * h;
      for (int32_t v = 0; v < h / 2; ++v)
        for (int32_t i = 0; i < w / 2; ++i) {
          us[size_t(v) * (w / 2) + i] = uint8_t(u);
          vs[size_t(v) * (w / 2) + i] = uint8_t(v);
        }
      for (size_t k = 0; k < want.size(); ++k) want[k] = uint8_t(k * 5);
      i420_to_rgb32_table(src.data(), want.data(), w, h);
      for (uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
        pix_path_set(path);
        for (size_t k = 0; k < got.size(); ++k) got[k] = uint8_t(k * 5);
        i420_to_rgb32(src.data(), got.data(), w, h);
        ASSERT_EQ(got, want) << "width " << w << " u " << u << " path " << int(path);
      }
    }
  }
  pix_kernels_reset();
}

// 24-bit rows long enough for the vector steps, ending at the frame's last
// byte (a read past it shows under ASan), on every path: each pixel's bytes,
// byte 3 kept.
TEST(CaptureConvert, Rgb24RowsOnEveryPath) {
  for (const int32_t n : {1, 9, 10, 37}) {
    std::vector<uint8_t> src(size_t(n) * 3);
    for (size_t k = 0; k < src.size(); ++k) src[k] = uint8_t(k * 13 + 1);
    for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
      pix_path_set(path);
      std::vector<uint8_t> d(size_t(n) * 4, KEEP);
      rgb24_to_rgb32(src.data(), d.data(), n);
      for (int32_t p = 0; p < n; ++p) {
        ASSERT_EQ(bgr(d, size_t(p)), (std::array<uint8_t, 3>{src[3 * p], src[3 * p + 1], src[3 * p + 2]}))
            << n << " " << p << " path " << int(path);
        ASSERT_EQ(d[4 * size_t(p) + 3], KEEP) << n << " " << p;
      }
    }
  }
  pix_kernels_reset();
}

}  // namespace
