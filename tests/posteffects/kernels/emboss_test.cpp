/*
 * Checks the emboss kernels and the light map they read. emboss_map_build places the 256 x 256
 * light picture in a 512 x 512 map, shifted by an offset and bent by a level. The kernels then use
 * the differences between a pixel's neighbours as coordinates into that map and combine the byte
 * found with the picture. The build tests use the picture set up by the fixture, while the kernel
 * tests fill the map with random bytes so that a wrong coordinate shows.
 */
#include "posteffects/kernels/emboss.h"

#include <algorithm>

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class Emboss : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    map_.assign(EMBOSS_MAP_SIDE * EMBOSS_MAP_SIDE, 0);
    light_.resize(256 * 256);
    // Because 7 * 256 is a multiple of 256, i * 7 alone would make all rows equal. Adding i / 256
    // shifts row j by j, so a wrong row is noticed: light_[256] is 1, not 0.
    for (size_t i = 0; i < light_.size(); ++i) light_[i] = uint8_t(i * 7 + i / 256);
    emboss_light_picture = {PIC_8BIT, 256, 256, light_.data(), nullptr, nullptr, 0};
  }
  void TearDown() override {
    // The global picture points into light_, which dies with the fixture, so it is cleared first.
    emboss_light_picture = {};
    PfxKernelTest::TearDown();
  }
  uint8_t& m(int u, int v) { return map_[size_t(v) * EMBOSS_MAP_SIDE + u]; }
  void random_map() {
    for (auto& b : map_) b = uint8_t(rng());
  }
  // The rows are checked without their ends and the columns over the full height, so a corner is
  // tied to its neighbour in the row and through it to the pixel diagonally inside. Needs w and h
  // of at least 3.
  void expect_border_replicated(uint32_t* f, int w, int h, const char* what) {
    for (int x = 1; x < w - 1; ++x) {
      ASSERT_EQ(at(f, x, 0), at(f, x, 1)) << what;
      ASSERT_EQ(at(f, x, h - 1), at(f, x, h - 2)) << what;
    }
    for (int y = 0; y < h; ++y) {
      ASSERT_EQ(at(f, 0, y), at(f, 1, y)) << what;
      ASSERT_EQ(at(f, w - 1, y), at(f, w - 2, y)) << what;
    }
  }
  std::vector<uint8_t> map_, light_;
};

// 63 and 64 both leave the light unchanged, 127 and 0 are the full curves, and 256 + 127 acts as
// 127, so only the low byte of the level counts.
TEST_F(Emboss, MapLevelsPickTheCurves) {
  const struct {
    int level;
    const uint8_t* curve;  // null: the identity
  } cases[] = {{63, nullptr}, {64, nullptr}, {127, emboss_light_curve}, {0, emboss_dark_curve},
               {256 + 127, emboss_light_curve}};
  for (auto c : cases) {
    emboss_map_build(map_.data(), 0, 0, c.level);
    for (int j = 0; j < 256; ++j)
      for (int i = 0; i < 256; ++i) {
        const uint8_t v = light_[256 * j + i];
        ASSERT_EQ(m(128 + i, 128 + j), c.curve ? c.curve[v] : v) << c.level;
      }
    EXPECT_EQ(m(127, 200), 0);
    EXPECT_EQ(m(384, 200), 0);
  }
  emboss_map_build(map_.data(), 0, 0, 96);  // halfway, truncated towards zero
  const uint8_t v = light_[0];
  // Level 96 is 96 - 64 = 32 steps out of the 127 - 64 = 63 that lead to the full light curve.
  EXPECT_EQ(m(128, 128), v + ((emboss_light_curve[v] - v) * 32) / 63);
}

TEST_F(Emboss, MovedOffsetKeepsTheOldColumns) {
  emboss_map_build(map_.data(), 0, 0, 64);
  auto before = map_;
  emboss_map_build(map_.data(), 10, 0, 64);
  for (int v = 128; v < 384; ++v) {
    // The square now starts at column 138. A build writes only its own square, so columns 128 to
    // 137 still hold the earlier one.
    for (int u = 128; u < 138; ++u) ASSERT_EQ(m(u, v), before[size_t(v) * 512 + u]);
    ASSERT_EQ(m(138, v), light_[256 * (v - 128)]);
  }
  // Offsets past -128..128 are held there; the square stays in the map.
  emboss_map_build(map_.data(), 1000, -1000, 64);
  // Held at 128 and -128, the square starts at column 128 + 128 = 256 and row 128 - 128 = 0, and
  // its last column is 511, the map's edge.
  EXPECT_EQ(m(256, 0), light_[0]);
}

TEST_F(Emboss, MissingOrWrongLightPictureLeavesTheSquareFlat) {
  std::vector<uint8_t> small(16 * 16, 9);
  const picture bad[] = {
      {PIC_8BIT, 256, 256, nullptr, nullptr, nullptr, 0},
      {PIC_8BIT, 16, 16, small.data(), nullptr, nullptr, 0},
      {PIC_32BIT, 256, 256, light_.data(), nullptr, nullptr, 0},
  };
  for (const picture& p : bad) {
    // The fill of 0x77 tells a cleared byte from one never written: the square becomes 0 and the
    // column beside it stays.
    map_.assign(map_.size(), 0x77);
    emboss_light_picture = p;
    emboss_map_build(map_.data(), 0, 0, 127);
    EXPECT_EQ(m(128, 128), 0);
    EXPECT_EQ(m(383, 383), 0);
    EXPECT_EQ(m(127, 128), 0x77);
  }
}

TEST_F(Emboss, NeighbourDifferencesSelectMapBytes) {
  random_map();
  size(12, 10);
  auto f = frame_of(0);
  at(f.data(), 5, 5) = 100;  // blue 100 on black
  uint32_t* p = f.data();
  emboss_kernel(&p, 0, map_.data(), 1, 0);  // "light" on black: the relief itself
  const uint8_t flat = m(255, 255);
  // The column is 255 + left - right and the row is 255 + above - below. At (4, 5) the bright
  // pixel is on the right, giving 155; at (6, 5) it is on the left, giving 355. Red and green see
  // no difference and read (255, 255).
  EXPECT_EQ(at(p, 4, 5), uint32_t(m(155, 255)) | flat * 0x010100u);
  EXPECT_EQ(at(p, 6, 5), uint32_t(m(355, 255)) | flat * 0x010100u);
  EXPECT_EQ(at(p, 5, 4), uint32_t(m(255, 155)) | flat * 0x010100u);
  EXPECT_EQ(at(p, 5, 6), uint32_t(m(255, 355)) | flat * 0x010100u);
  EXPECT_EQ(at(p, 5, 5), flat * 0x010100u | std::min(255, 100 + flat));
  EXPECT_EQ(p, f.data());  // in place
}

TEST_F(Emboss, UniformFramesAndTheThreeTypes) {
  random_map();
  // A uniform frame reads only this byte, 0x28. Type 1 adds it (0x10 becomes 0x38, 0xF0 stops at
  // 0xFF), type 2 subtracts it (0x30 becomes 8, 0x10 stops at 0), and an unknown type such as 7
  // changes nothing.
  m(255, 255) = 40;
  size(20, 14);
  const struct {
    uint8_t type;
    int level;
    uint32_t in, out;
  } cases[] = {
      {1, 0, 0x00102030, 0x00384858},  {2, 0, 0x00102030, 0x00000008}, {1, 0, 0x00F0F0F0, 0x00FFFFFF},
      {0, 127, 0x00FFFFFF, 0x00282828}, {0, 0, 0x00102030, 0x00102030}, {7, 99, 0x00102030, 0x00102030},
  };
  for (auto c : cases) {
    auto f = frame_of(c.in);
    uint32_t* p = f.data();
    emboss_kernel(&p, 1, map_.data(), c.type, c.level);
    for (int i = 0; i < 20 * 14; ++i) ASSERT_EQ(f[i], c.out) << int(c.type) << " " << c.level << " at " << i;
  }
}

TEST_F(Emboss, BorderReplicatedAfterEveryType) {
  random_map();
  size(17, 9);
  for (uint8_t type : {0, 1, 2, 3}) {
    auto f = random_frame();
    uint32_t* p = f.data();
    emboss_kernel(&p, 0, map_.data(), type, 70);
    expect_border_replicated(p, 17, 9, "kernel");
  }
  auto f = random_frame();
  const uint32_t inner = at(f.data(), 1, 1);
  frame_border_replicate(f.data());
  EXPECT_EQ(at(f.data(), 0, 0), inner);  // corners take the pixel diagonally inside
}

TEST_F(Emboss, GreyVariantStaysInsideSmallFrames) {
  random_map();
  mul_table();
  size(32, 24);  // far smaller than 640 x 480: ASan would catch a stray access
  for (uint8_t type : {0, 1, 2}) {
    auto f = random_frame();
    uint32_t* p = f.data();
    emboss_gray_640(&p, 3, map_.data(), type);
    const uint32_t v = at(p, 7, 7);
    EXPECT_EQ(v, (v & 255) * 0x010101u) << int(type);
    expect_border_replicated(p, 32, 24, "grey");
  }
  auto f = frame_of(0x00000050);
  uint32_t* p = f.data();
  emboss_gray_640(&p, 3, map_.data(), 0);
  // The grey kernel's centre is (256, 256), one further along both axes than the centre of
  // emboss_kernel.
  EXPECT_EQ(at(p, 5, 5), m(256, 256) * 0x010101u);  // flat reads the centre
  size(700, 490);
  auto big = random_frame(), keep = big;
  p = big.data();
  emboss_gray_640(&p, 3, map_.data(), 0);
  // Columns from 640 and rows from 480 on lie outside the area this kernel works on and keep their
  // pixels.
  EXPECT_EQ(at(p, 650, 100), at(keep.data(), 650, 100));
  EXPECT_EQ(at(p, 100, 485), at(keep.data(), 100, 485));
}

}  // namespace
