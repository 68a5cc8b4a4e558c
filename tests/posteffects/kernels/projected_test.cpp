#include "posteffects/kernels/projected.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/3d/render.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class Projected : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    r3d_init();
  }
  void TearDown() override {
    r3d_reset();
    PfxKernelTest::TearDown();
  }
  // A texture of the frame size whose pixels name their own column (blue,
  // green) and row (red).
  void coded_texture() {
    tex_px_.resize(size_t(gfx_frame_width) * gfx_frame_height);
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < gfx_frame_width; ++x) tex_px_[size_t(y) * gfx_frame_width + x] = uint32_t(y) << 16 | x;
    tex_ = {PIC_32BIT, gfx_frame_width, gfx_frame_height, reinterpret_cast<uint8_t*>(tex_px_.data()), nullptr,
            nullptr, 0};
  }
  std::vector<uint32_t> tex_px_;
  picture tex_{};
};

// Up to the texture inset and the filler's pixel snapping.
TEST_F(Projected, FlatPlaneAtScaleOneReproducesTheInput) {
  size(64, 48);
  coded_texture();
  auto dst = frame_of(0xFFFFFFFF);
  plane3d_kernel(dst.data(), 0, &tex_, 0, 0, 0, 1.0f, 0, 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = at(dst.data(), x, y);
      ASSERT_NE(p, 0xFFFFFFFFu) << x << "," << y;
      EXPECT_LE(std::abs(int(p & 0xFFFF) - x), 3) << x << "," << y;
      EXPECT_LE(std::abs(int(p >> 16) - y), 3) << x << "," << y;
    }
}

TEST_F(Projected, PlaneScaleZeroAndOffsets) {
  size(640, 48);
  coded_texture();
  auto dst = frame_of(0xFFFFFFFF);
  plane3d_kernel(dst.data(), 1, &tex_, 0.3f, -0.2f, 0.1f, 0.0f, 5, 5);
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xFFFFFFFFu), int64_t(dst.size()));
  // pos_x 64: 320 pixels to the left.
  auto still = frame_of(0xFFFFFFFF);
  plane3d_kernel(still.data(), 1, &tex_, 0, 0, 0, 1.0f, 0, 0);
  plane3d_kernel(dst.data(), 1, &tex_, 0, 0, 0, 1.0f, 320, 0);
  for (int y = 5; y < 43; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_LE(std::abs(int(at(dst.data(), x, y) & 0xFFFF) - int(at(still.data(), x + 320, y) & 0xFFFF)), 1) << x;
  EXPECT_EQ(at(dst.data(), 330, 24), 0xFFFFFFFFu);
  // Edge-on and degenerate turns draw at most a line and never trap.
  for (float a : {-1.5707964f, 1.5707964f, 3.0f}) plane3d_kernel(dst.data(), 1, &tex_, a, a, 0, 1.0f, 0, 0);
}

TEST_F(Projected, KaleidoHalfTurnsAgreeAndCoverTheFrame) {
  size(64, 48);
  coded_texture();
  for (auto fn : {kaleido_v1, kaleido_v2}) {
    auto a = frame_of(0xFFFFFFFF), b = frame_of(0xFFFFFFFF);
    fn(a.data(), 0, &tex_, 32, 0, 0, 0);
    EXPECT_EQ(std::count(a.begin(), a.begin() + 64 * 48, 0xFFFFFFFFu), 0);
    a = frame_of(0xFFFFFFFF);
    fn(a.data(), 0, &tex_, 32, 10, -20, 64);
    fn(b.data(), 0, &tex_, 32, 10, -20, -64);
    // Both are a half turn; the sine's sign only moves vertices that fall
    // on whole pixels by one, and their texels by one.
    int differ = 0;
    for (int y = 1; y < 47; ++y)
      for (int x = 1; x < 63; ++x) {
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const uint32_t p = at(a.data(), x, y), q = at(b.data(), x + dx, y + dy);
            near |= std::abs(int(p & 0xFFFF) - int(q & 0xFFFF)) <= 1 && std::abs(int(p >> 16) - int(q >> 16)) <= 1;
          }
        differ += !near;
      }
    EXPECT_LE(differ, 64 * 48 / 100);
  }
}

TEST_F(Projected, KaleidoReadsOnlyNearTheCentre) {
  size(64, 48);
  coded_texture();
  const int r = 8;  // size 16
  auto other = tex_px_;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::abs(x - 32) > r + 1 || std::abs(y - 24) > r + 1) other[size_t(y) * 64 + x] = 0x00ABCDEF;
  picture tex2 = tex_;
  tex2.pixels = reinterpret_cast<uint8_t*>(other.data());
  for (auto fn : {kaleido_v1, kaleido_v2})
    for (int rot : {0, 7, -30}) {
      auto a = frame_of(0), b = frame_of(0);
      fn(a.data(), 2, &tex_, 16, 3, 5, rot);
      fn(b.data(), 2, &tex2, 16, 3, 5, rot);
      EXPECT_EQ(a, b) << rot;
    }
}

TEST_F(Projected, KaleidoLeavesUncoveredPixelsAndOddSizes) {
  size(160, 20);
  coded_texture();
  auto a = frame_of(0xFFFFFFFF);
  kaleido_v1(a.data(), 0, &tex_, 20, 0, 0, 16);  // a quarter turn of a wide frame
  EXPECT_GT(std::count(a.begin(), a.begin() + 160 * 20, 0xFFFFFFFFu), 0);
  for (int s : {0, 1, 2, 3, 1000}) {  // tiny cells do nothing; huge ones still draw
    kaleido_v1(a.data(), 0, &tex_, s, 64, 64, 5);
    kaleido_v2(a.data(), 0, &tex_, s, -64, -64, 5);
  }
}

}  // namespace
