#include "posteffects/kernels/tone.h"

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class Tone : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    mul_table();
  }
};

TEST_F(Tone, HueTravelsThroughThePhases) {
  const struct {
    int level;
    uint32_t in, out;
  } cases[] = {
      {0, rgb(200, 100, 50, 9), rgb(200, 100, 50, 9)},
      {127, rgb(200, 100, 50, 9), rgb(100, 50, 200, 9)},  // R' = G, G' = B, B' = R
      {128, rgb(200, 100, 50, 9), rgb(100, 50, 200, 9)},
      {256, rgb(200, 100, 50, 9), rgb(50, 200, 100, 9)},
      {383, rgb(200, 100, 50, 9), rgb(200, 100, 50, 9)},
      {64, rgb(254, 0, 0), rgb(uint8_t(254 * 63 / 127), 0, uint8_t(254 * 64 / 127))},
      {384, rgb(1, 2, 3), rgb(1, 2, 3)},
      {-1, rgb(1, 2, 3), rgb(1, 2, 3)},
  };
  for (auto c : cases) {
    uint32_t p[2] = {c.in, 0x12345678};
    hue_rotate(p, c.level, 1);
    EXPECT_EQ(p[0], c.out) << c.level;
    EXPECT_EQ(p[1], 0x12345678u);
  }
}

// Every level on every path, on counts that leave a tail after the groups of
// four and with the extreme bytes 0 and 255 among random pixels.
TEST_F(Tone, HueIsTheSameOnEveryPath) {
  size(13, 3);
  auto src = random_frame();
  src[0] = 0xFFFFFFFF;
  src[1] = 0;
  src[2] = 0x00FF00FF;
  for (int32_t count : {-1, 3, 38}) {
    for (int level = 0; level < 384; level += 7) {
      expect_paths_agree([&] {
        auto f = src;
        hue_rotate(f.data(), level, count);
        return f;
      });
    }
  }
}

// A colour table read from a data file need not hold the products: the rows
// in use are what every path applies.
TEST_F(Tone, HueFollowsAForeignTableOnEveryPath) {
  const int level = 40;
  mul_[(127 - level) * 256 + 200] = 7;
  expect_paths_agree([&] {
    std::vector<uint32_t> f(9, rgb(0, 0, 200));
    hue_rotate(f.data(), level, 9);
    EXPECT_EQ(f[8], rgb(0, uint8_t(200 * level / 127), 7));  // B' from the changed byte
    return f;
  });
}

TEST_F(Tone, NegateTwiceRestoresOnEveryPath) {
  size(17, 5);
  const auto src = random_frame();
  expect_paths_agree([&] {
    auto f = src;
    frame_negate(f.data());
    for (int i = 0; i < 17 * 5; ++i) EXPECT_EQ(f[i], src[i] ^ 0x00FFFFFFu);
    EXPECT_EQ(f[17 * 5], src[17 * 5]);
    auto once = f;
    frame_negate(f.data());
    EXPECT_EQ(f, src);
    return once;
  });
}

TEST_F(Tone, TileOfOneTouchesOnlyTheOuterLines) {
  auto src = random_frame();
  auto f = src;
  tile_seam_blend(f.data(), 1);
  auto scaled = [](uint32_t p, uint32_t keep) {  // 255/256 of each colour byte
    uint32_t o = keep & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) o |= (((p >> c) & 255) * 255 / 256) << c;
    return o;
  };
  for (int y = 1; y < 11; ++y) {
    EXPECT_EQ(at(f.data(), 15, y), scaled(at(src.data(), 0, y), at(src.data(), 15, y)));
    EXPECT_EQ(at(f.data(), 0, y), scaled(at(f.data(), 15, y), at(src.data(), 0, y)));
    for (int x = 1; x < 15; ++x) EXPECT_EQ(at(f.data(), x, y), at(src.data(), x, y));
  }
  std::vector<uint32_t> side = src;
  for (int y = 0; y < 12; ++y) {
    at(side.data(), 15, y) = scaled(at(src.data(), 0, y), at(src.data(), 15, y));
    at(side.data(), 0, y) = scaled(at(side.data(), 15, y), at(src.data(), 0, y));
  }
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(at(f.data(), x, 0), scaled(at(side.data(), x, 11), at(side.data(), x, 0)));
    EXPECT_EQ(at(f.data(), x, 11), scaled(at(f.data(), x, 0), at(side.data(), x, 11)));
  }
}

TEST_F(Tone, TileZoneIsCutToTheFrame) {
  auto f = random_frame();
  const auto spare = f[16 * 12];
  tile_seam_blend(f.data(), 255);  // would walk past the frame uncut
  EXPECT_EQ(f[16 * 12], spare);
  auto g = f;
  tile_seam_blend(g.data(), 0);
  EXPECT_EQ(g, f);
}

}  // namespace
