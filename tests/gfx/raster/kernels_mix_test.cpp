// Fixed values of the cross-fade and mix kernels, the windowed fade and the
// luma-keyed fade's table reads.
#include <algorithm>
#include <functional>

#include "gfx/raster/kernels_ops.h"
#include "gfx/raster/luma_key.h"
#include "mixer/modes/luma.h"
#include "tests/gfx/raster/kernels_fixture.h"

namespace {

using blend = std::function<void(uint32_t* dst, const uint32_t* src)>;

struct blend_value {
  const char* what;
  blend run;
  uint32_t d, s, want;
};

uint32_t all4(uint32_t b) { return b * 0x01010101u; }

class MixValues : public KernelTest {};

TEST_F(MixValues, KernelsGiveTheirDocumentedBytes) {
  const blend_value values[] = {
      {"xfade 0 keeps", [](uint32_t* d, const uint32_t* s) { pix_xfade(d, s, 0, -1); }, 0x12345678, 0x9ABCDEF0, 0x12345678},
      {"xfade 256 copies alpha too", [](uint32_t* d, const uint32_t* s) { pix_xfade(d, s, 256, -1); }, 0x12345678, 0x9ABCDEF0, 0x9ABCDEF0},
      {"xfade down moves", [](uint32_t* d, const uint32_t* s) { pix_xfade(d, s, 1, -1); }, all4(10), all4(9), all4(9)},
      {"xfade up may stay", [](uint32_t* d, const uint32_t* s) { pix_xfade(d, s, 1, -1); }, all4(9), all4(10), all4(9)},
      {"xfade half up", [](uint32_t* d, const uint32_t* s) { pix_xfade(d, s, 128, -1); }, all4(0), all4(255), all4(127)},
      {"xfade half down", [](uint32_t* d, const uint32_t* s) { pix_xfade(d, s, 128, -1); }, all4(255), all4(0), all4(127)},
      {"mix_add saturates", [](uint32_t* d, const uint32_t* s) { pix_mix_add(d, s, 100, -1); }, all4(200), all4(200), all4(255)},
      {"add_fold folds", [](uint32_t* d, const uint32_t* s) { pix_mix_add_fold(d, s, 100, -1); }, all4(200), all4(200), all4(155)},
      {"add_fold 127 sums", [](uint32_t* d, const uint32_t* s) { pix_mix_add_fold(d, s, 127, -1); }, all4(100), all4(200), all4(211)},
      {"sub_fold mirrors", [](uint32_t* d, const uint32_t* s) { pix_mix_sub_fold(d, s, 126); }, all4(50), all4(200), all4(145)},
      {"sub_fold 255 gives s - 1", [](uint32_t* d, const uint32_t* s) { pix_mix_sub_fold(d, s, 255); }, all4(50), 0x00C80001, 0x00C70000},
      {"multiply 0 keeps", [](uint32_t* d, const uint32_t* s) { pix_mix_multiply(d, s, 0); }, all4(200), all4(100), all4(200)},
      {"multiply 128 is the product", [](uint32_t* d, const uint32_t* s) { pix_mix_multiply(d, s, 128); }, all4(200), all4(100), all4(78)},
      {"invert 256", [](uint32_t* d, const uint32_t*) { pix_invert_mix(d, 256); }, 0x00FF1080, 0, 0xFF00EF7F},
      {"invert 128", [](uint32_t* d, const uint32_t*) { pix_invert_mix(d, 128); }, 0x00FF1080, 0, all4(127)},
      {"scale 255 loses one", [](uint32_t* d, const uint32_t* s) { pix_scale(d, s, 255); }, 0, all4(255), all4(254)},
      {"scale 256 copies", [](uint32_t* d, const uint32_t* s) { pix_scale(d, s, 256); }, 0, 0x12FF0180, 0x12FF0180},
      {"add_const blue only", [](uint32_t* d, const uint32_t*) { pix_add_const(d, 0x10, -1); }, 0x808080F8, 0, 0x808080FF},
  };
  for (uint8_t path : PIX_PATHS)
    for (const auto& v : values) {
      pix_path_set(path);
      frame(8, 2);
      std::vector<uint32_t> dst(16, v.d), src(16, v.s);
      v.run(dst.data(), src.data());
      EXPECT_EQ(dst[0], v.want) << v.what << " path " << int(path);
      EXPECT_EQ(dst[15], v.want) << v.what << " path " << int(path);
    }
}

TEST_F(MixValues, OddCountLeavesTheLastPixelAndMinusOneCoversTheFrame) {
  frame(6, 3);
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint32_t> dst(20, 0), src(20, 0xFFFFFFFF);
    pix_xfade(dst.data(), src.data(), 256, 5);
    EXPECT_EQ(dst, std::vector<uint32_t>({~0u, ~0u, ~0u, ~0u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    pix_xfade(dst.data(), src.data(), 256, -1);
    EXPECT_EQ(dst[17], ~0u);
    EXPECT_EQ(dst[18], 0u);
  }
}

// The one-pass double fade against two fades, on every path, over a count
// with a vector body, a pixel pair after it and an odd last pixel.
TEST_F(MixValues, DoubleFadeGivesTheBytesOfTwoFades) {
  frame(13, 5);
  const std::vector<uint32_t> dst = random_pixels(65), src = random_pixels(65);
  for (uint8_t path : PIX_PATHS)
    for (const int32_t f : {0, 1, 100, 200, 255, 256})
      for (const int32_t count : {35, -1}) {
        pix_path_set(path);
        std::vector<uint32_t> want = dst, got = dst;
        pix_xfade(want.data(), src.data(), f, count);
        pix_xfade(want.data(), src.data(), f, count);
        pix_xfade_twice(got.data(), src.data(), f, count);
        EXPECT_EQ(got, want) << "path " << int(path) << " f " << f << " count " << count;
      }
}

TEST_F(MixValues, PitchFadeBlendsAFrameSizedWindowOfAWiderPicture) {
  // A 13 x 3 picture seen through an 8 x 3 frame: each source row starts
  // 13 pixels after the last.
  frame(8, 3);
  std::vector<uint32_t> pic = random_pixels(13 * 3);
  const std::vector<uint32_t> start = random_pixels(8 * 3);
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    std::vector<uint32_t> dst = start;
    pix_xfade_pitch(dst.data(), pic.data(), 256, (13 - 8) * 4);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 8; x++) EXPECT_EQ(dst[y * 8 + x], pic[y * 13 + x]) << x << "," << y;
    dst = start;
    pix_xfade_pitch(dst.data(), pic.data(), 100, (13 - 8) * 4);
    std::vector<uint32_t> row = start;
    for (int y = 0; y < 3; y++) pix_xfade(row.data() + y * 8, pic.data() + y * 13, 100, 8);
    EXPECT_EQ(dst, row);
  }
}

TEST_F(MixValues, LumakeyPicksTheFactorByColourSumAndIgnoresSourceAlpha) {
  const int slot = 2;
  for (int e = 0; e < 2304; e++) luma_key_table.key_factors[slot][e] = 0;
  luma_key_table.key_factors[slot][2295] = 256u * 65537u;  // the last entry a blend reads
  luma_key_table.key_factors[slot][6 * 10 + 3] = 128u * 65537u;
  for (uint8_t path : PIX_PATHS) {
    pix_path_set(path);
    // White source at level 255: entry 6 x 255 + 765, a full copy.
    std::vector<uint32_t> dst(5, 0x10203040), src(5, 0x00FFFFFF);
    pix_xfade_lumakey(slot, dst.data(), src.data(), 255, 5);
    EXPECT_EQ(dst[4], 0x00FFFFFFu);
    // Source sum 3 at level 10, whatever its alpha; alpha blends with the
    // same factor.
    std::vector<uint32_t> d2(4, 0x00000000), s2 = {0xFF010101, 0x00010101, 0x80010101, 0x00000003};
    pix_xfade_lumakey(slot, d2.data(), s2.data(), 10, 4);
    EXPECT_EQ(d2, std::vector<uint32_t>({0x7F000000, 0, 0x40000000, 1}));
  }
}

// Key levels across the builder's range: the softest, wide ramps, the
// engine's zero, narrow ramps, the first hard steps and the hardest.
const int32_t RAMP_KEY_LEVELS[] = {-255, -254, -129, -40, -1, 0, 1, 40, 126, 127, 128, 200, 255};

TEST_F(MixValues, RampDivisionMatchesTheQuotientForEveryWidth) {
  for (int32_t w = 1; w <= 766; w++) {
    const uint64_t m = pixk::ramp_multiplier(w);
    ASSERT_LT(uint64_t(w) * m, uint64_t(1) << 31) << w;
    for (int32_t x = 0; x <= w; x++) ASSERT_EQ(int32_t((uint64_t(x) * m) >> 20), x * 255 / w) << w << " " << x;
  }
  for (int32_t s = 0; s <= 765; s++) ASSERT_EQ((s * 21846) >> 16, s / 3) << s;
}

TEST_F(MixValues, EveryBuiltKeySlotIsFoundAsARampAndOtherWindowsAreNot) {
  const int slot = 3;
  for (int32_t k : RAMP_KEY_LEVELS) {
    luma_table_build(slot, k);
    for (int32_t level = 0; level <= 256; level++) {
      const uint32_t* window = luma_key_table.key_factors[slot] + 6 * level;
      pixk::lumakey_ramp r{};
      ASSERT_TRUE(pixk::lumakey_ramp_find(window, level, &r)) << "key " << k << " level " << level;
      for (int32_t s = 0; s <= 765; s++) ASSERT_EQ(uint32_t(pixk::lumakey_ramp_factor(r, s)) * 0x00010001u, window[s]);
    }
  }
  // One word off the ramp, halves that differ, a factor of 256 or a level
  // whose window could leave the table: the fade reads the window.
  luma_table_build(slot, 40);
  uint32_t* f = luma_key_table.key_factors[slot];
  pixk::lumakey_ramp r{};
  const uint32_t kept = f[6 * 100 + 400];
  for (uint32_t wrong : {kept + 0x00010001u, kept + 1u, 256u * 0x00010001u}) {
    f[6 * 100 + 400] = wrong;
    EXPECT_FALSE(pixk::lumakey_ramp_find(f + 6 * 100, 100, &r)) << std::hex << wrong;
  }
  f[6 * 100 + 400] = kept;
  EXPECT_TRUE(pixk::lumakey_ramp_find(f + 6 * 100, 100, &r));
  EXPECT_FALSE(pixk::lumakey_ramp_find(f - 6, -1, &r));
  EXPECT_FALSE(pixk::lumakey_ramp_find(f, 257, &r));
}

TEST_F(MixValues, KeyedFadeOverABuiltSlotGivesTheSameBytesOnEveryPath) {
  // A frame large enough for the worked-out factors, holding every colour
  // sum 0..765 (with each remainder of 3) besides random pixels, and
  // extreme destination bytes.
  const int slot = 4;
  frame(128, 65);
  const int32_t n = 128 * 65;
  std::vector<uint32_t> src = random_pixels(n), start = random_pixels(n);
  for (int32_t s = 0; s <= 765; s++) {
    const uint32_t b = uint32_t(std::min(s, 255)), g = uint32_t(std::min(s - int32_t(b), 255));
    src[s] = uint32_t(s & 0xFF) << 24 | uint32_t(s - int32_t(b) - int32_t(g)) << 16 | g << 8 | b;
    start[s] = s % 2 ? 0xFFFFFFFFu : 0u;
  }
  for (int32_t k : RAMP_KEY_LEVELS)
    for (int32_t level : {0, 1, 64, 127, 128, 200, 255}) {
      luma_table_build(slot, k);
      std::vector<uint32_t> want = start;
      pix_path_set(PIX_PATH_SCALAR);
      pix_xfade_lumakey(slot, want.data(), src.data(), level, n - 3);  // a tail past the last step of 8
      for (uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
        pix_path_set(path);
        std::vector<uint32_t> got = start;
        pix_xfade_lumakey(slot, got.data(), src.data(), level, n - 3);
        ASSERT_EQ(got, want) << "key " << k << " level " << level << " path " << int(path);
      }
    }
}

// A map wipe's table: a ramp from the rotate position (or a fold about
// it), shifted by the level and held to 0 .. 255.
std::vector<uint8_t> wipe_table(int rotate, bool fold, int level) {
  std::vector<uint8_t> lut(256);
  for (int j = 0; j < 256; j++) lut[(rotate + j) & 255] = uint8_t(j);
  if (fold)
    for (int j = 0; j < 128; j++) lut[(rotate + j) & 255] = lut[(rotate + 255 - j) & 255] = uint8_t(2 * j);
  const int shift = level < 128 ? 2 * level - 255 : 2 * level - 256;
  for (auto& f : lut) f = uint8_t(std::clamp(f + shift, 0, 255));
  return lut;
}

TEST_F(MixValues, MapWipeTablesAreFoundAsRampsAndOtherTablesAreNot) {
  for (int rotate : {0, 1, 100, 128, 255})
    for (bool fold : {false, true})
      for (int level = 0; level < 256; level++) {
        const std::vector<uint8_t> lut = wipe_table(rotate, fold, level);
        pixk::mask_ramp t{};
        ASSERT_TRUE(pixk::mask_ramp_find(lut.data(), &t)) << rotate << " " << fold << " " << level;
        for (int m = 0; m < 256; m++) ASSERT_EQ(pixk::mask_ramp_factor(t, m), lut[m]) << m;
      }
  std::vector<uint8_t> lut = wipe_table(100, true, 130);
  pixk::mask_ramp t{};
  lut[7] ^= 1;
  EXPECT_FALSE(pixk::mask_ramp_find(lut.data(), &t));
  for (int m = 0; m < 256; m++) lut[m] = uint8_t(m < 128 ? 0 : 255);  // a step: ends only
  EXPECT_FALSE(pixk::mask_ramp_find(lut.data(), &t));
  for (auto& f : lut) f = uint8_t(rng());
  EXPECT_FALSE(pixk::mask_ramp_find(lut.data(), &t));
}

TEST_F(MixValues, MaskedFadeByARampOrAnyTableGivesTheSameBytesOnEveryPath) {
  // An odd-width frame large enough for the worked-out factors (each row
  // leaves its last pixel), every mask byte, extreme destination bytes.
  frame(131, 64);
  const int32_t n = 131 * 64;
  std::vector<uint32_t> src = random_pixels(n), start = random_pixels(n);
  std::vector<uint8_t> mask(n);
  for (int32_t i = 0; i < n; i++) mask[i] = uint8_t(i < 256 ? i : rng());
  for (int32_t i = 0; i < 64; i++) start[i] = i % 2 ? 0xFFFFFFFFu : 0u, src[i] = ~start[i];
  std::vector<std::vector<uint8_t>> tables;
  for (int level : {0, 1, 100, 127, 128, 200, 255}) {
    tables.push_back(wipe_table(37, false, level));
    tables.push_back(wipe_table(200, true, level));
  }
  tables.emplace_back(256);
  for (auto& f : tables.back()) f = uint8_t(rng());
  for (const auto& lut : tables) {
    std::vector<uint32_t> want = start;
    pix_path_set(PIX_PATH_SCALAR);
    pix_xfade_mask(want.data(), src.data(), mask.data(), lut.data());
    for (uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
      pix_path_set(path);
      std::vector<uint32_t> got = start;
      pix_xfade_mask(got.data(), src.data(), mask.data(), lut.data());
      ASSERT_EQ(got, want) << "table " << &lut - tables.data() << " path " << int(path);
    }
  }
}

}  // namespace

// The 512-bit forms follow the path: off below AVX2, and on the AVX2 path
// only where the processor has them, whatever a test asks.
TEST_F(MixValues, WideFormsOnlyOnTheAvx2PathOfAProcessorThatHasThem) {
  __builtin_cpu_init();
  const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512dq");
  EXPECT_EQ(pix_kernels.wide, has);
  pix_wide_set(false);
  EXPECT_FALSE(pix_kernels.wide);
  pix_wide_set(true);
  EXPECT_EQ(pix_kernels.wide, has);
  for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2}) {
    pix_path_set(path);
    pix_wide_set(true);
    EXPECT_FALSE(pix_kernels.wide) << int(path);
  }
  pix_path_set(PIX_PATH_AVX2);
  EXPECT_EQ(pix_kernels.wide, has);
  pix_wide_set(false);
  pix_kernels_reset();
  EXPECT_EQ(pix_kernels.wide, has);
}
