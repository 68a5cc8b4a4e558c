// Colour effects: posterize bands, ordered dither, levels, threshold and the
// combo-fade blend of threshold and dither.
#include "posteffects/effects/colour.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

class Colour : public EffectTest {};

// Every byte value in every channel, the fourth bytes marked.
void all_bytes(uint32_t* f, size_t n) {
  for (size_t i = 0; i < n; ++i) f[i] = 0xA5000000u | uint32_t(i & 255) << 16 | uint32_t((i * 7) & 255) << 8 | (255 - (i & 255));
}

TEST_F(Colour, PosterizeBandsOnEveryPath) {
  all_bytes(frame(), frame_pixels());
  const auto before = copy(frame());
  s().posterize = 1;
  s().posterize_level = 1;
  run("posterize");
  EXPECT_EQ(copy(frame()), before);
  for (int32_t n = 2; n < 256; ++n) {
    std::vector<uint32_t> simd = before, scalar = before;
    posterize_frame(simd.data(), n);
    pix_path_set(PIX_PATH_SCALAR);
    posterize_frame(scalar.data(), n);
    pix_kernels_reset();
    ASSERT_EQ(simd, scalar) << n;
    for (size_t i = 0; i < simd.size(); ++i)
      for (int shift : {0, 8, 16}) {
        const int32_t v = int32_t(before[i] >> shift & 255);
        ASSERT_EQ(int32_t(simd[i] >> shift & 255), n * (v / n)) << n;
      }
    ASSERT_EQ(simd[5] >> 24, 0xA5u);
  }
  s().posterize_level = 255;
  run("posterize");
  for (size_t i = 0; i < frame_pixels(); ++i)
    for (int shift : {0, 8, 16}) {
      const uint32_t v = frame()[i] >> shift & 255;
      ASSERT_TRUE(v == 0 || v == 255);
    }
}

TEST_F(Colour, DitherMatrices) {
  // Spot values of the static matrices, including each clustered centre.
  EXPECT_EQ(dither_matrix_4a[3], 240);
  EXPECT_EQ(dither_matrix_4b[12], 0);
  EXPECT_EQ(dither_matrix_8[4 * 8 + 4], 0);
  EXPECT_EQ(dither_matrix_8[0], 255);
  EXPECT_EQ(dither_matrix_8[3 * 8 + 4], 33);
  EXPECT_EQ(dither_matrix_16[8 * 16 + 8], 0);
  EXPECT_EQ(dither_matrix_16[15 * 16 + 8], 164);
  EXPECT_EQ(dither_matrix_16[9 * 16 + 15], 167);
  int sums[4] = {};
  for (uint8_t v : dither_matrix_4a) sums[0] += v;
  for (uint8_t v : dither_matrix_4b) sums[1] += v;
  for (uint8_t v : dither_matrix_8) sums[2] += v;
  for (uint8_t v : dither_matrix_16) sums[3] += v;
  EXPECT_EQ(sums[0], 1920);
  EXPECT_EQ(sums[1], 1920);
  EXPECT_EQ(sums[2], 9049);
  EXPECT_EQ(sums[3], 35781);
  // Type 4: 1..255 once each and one 0.
  uint8_t m[256];
  dither_matrix_fill(m, 4);
  std::vector<uint8_t> sorted(m, m + 256);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(sorted[size_t(i)], i);
}

TEST_F(Colour, DitherLevels) {
  s().dither = 1;
  for (uint8_t type = 0; type <= 4; ++type) {
    // At 128 every cell is 128: grey above 128 is high.
    all_bytes(frame(), frame_pixels());
    const auto before = copy(frame());
    s().dither_type = type;
    s().dither_level = 128;
    run("dither");
    for (size_t i = 0; i < frame_pixels(); ++i) {
      const uint32_t c = before[i];
      const uint32_t grey = ((c & 255) + (c >> 8 & 255) + (c >> 16 & 255)) / 3;
      ASSERT_EQ(frame()[i], grey > 128 ? 0xFFFFFFu : 0u) << int(type) << " " << i;
    }
    // At 0 on white only the cells holding 255 are low.
    fill(frame(), 0xFFFFFF);
    s().dither_level = 0;
    run("dither");
    const int k = type < 2 ? 4 : type == 2 ? 8 : 16;
    int low = 0;
    for (int y = 0; y < k; ++y)
      for (int x = 0; x < k; ++x) low += at(frame(), x, y) == 0;
    EXPECT_EQ(low, type < 2 ? 0 : 1) << int(type);
    if (type == 2 || type == 3) {
      EXPECT_EQ(at(frame(), 0, 0), 0u);
    }
    fill(frame(), 0);
    run("dither");
    EXPECT_EQ(std::count(frame(), frame() + frame_pixels(), 0u), int64_t(frame_pixels()));
  }
  // The dither path and its scalar twin agree.
  s().dither_type = 3;
  s().dither_level = 40;
  all_bytes(frame(0), frame_pixels());
  all_bytes(frame(1), frame_pixels());
  run("dither", 0);
  pix_path_set(PIX_PATH_SCALAR);
  s(1) = s(0);
  run("dither", 1);
  EXPECT_EQ(copy(frame(0)), copy(frame(1)));
}

TEST_F(Colour, LevelsAndThreshold) {
  fill(frame(), 0x00FFFFFF);
  s().red_level = 128;
  EXPECT_NE(pfx_levels_is_on(&s()), 0);
  run("levels");
  EXPECT_EQ(frame()[0], 0x007FFEFEu);

  struct row {
    uint8_t mix;
    int32_t level;
    uint32_t in, out;
  };
  const row rows[] = {
      {0, 0, 0xFFFFFF, 0xFFFFFF}, {0, 0, 0xFFFFFE, 0}, {0, 255, 0x000001, 0xFFFFFF}, {0, 255, 0, 0},
      {1, 128, 0x80FF00, 0xFFFF00},  // per channel against 127
  };
  s().trashhold = 1;
  for (const row& r : rows) {
    fill(frame(), r.in);
    s().trashhold_mix = r.mix;
    s().trashhold_level = r.level;
    run("threshold");
    EXPECT_EQ(frame()[0], r.out) << std::hex << r.in;
  }
}

TEST_F(Colour, ThresholdBlendsInAndOutDuringAFade) {
  s().trashhold = 1;
  s().trashhold_level = 255;
  s().combo_fade_level = 255;
  struct row {
    uint8_t state;
    uint32_t out;
  };
  // 0x404040 thresholds to white: fading out shows the input at the end,
  // fading in the effect; without a fade state the effect alone.
  for (const row& r : {row{1, 0x404040}, row{2, 0xFFFFFF}, row{0, 0xFFFFFF}}) {
    fill(frame(), 0x404040);
    s().trashhold_fade = r.state;
    run("threshold");
    EXPECT_NEAR(double(frame()[0] & 255), double(r.out & 255), 1.0) << int(r.state);
  }
}

}  // namespace
