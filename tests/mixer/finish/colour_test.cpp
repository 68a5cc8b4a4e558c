// The colour step's tables and mapping.
#include "tests/mixer/finish/finish_fixture.h"

namespace finish_test {
namespace {

using ColourStep = FinishTest;

// Packs an entry as 0xRRGGBB with its first byte on top, so the bytes 255, 255, 0 read as
// 0xFFFF00.
uint32_t wheel_word(int i) {
  const uint8_t* c = colour_wheel[i];
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

TEST_F(ColourStep, ConstantTablesSpotValues) {
  EXPECT_EQ(wheel_word(0), 0xFF0000u);
  EXPECT_EQ(wheel_word(41), 0xFFFF00u);
  EXPECT_EQ(wheel_word(130), 0x00FFFEu);
  EXPECT_EQ(wheel_word(255), 0xFF0004u);
  int first_full = -1;
  for (int i = 0; i < 256 && first_full < 0; ++i)
    if (bright_curve_up[i] == 255) first_full = i;
  EXPECT_EQ(first_full, 241);
  for (int i = 0; i <= 52; ++i) EXPECT_EQ(bright_curve_down[i], 0) << i;
  EXPECT_NE(bright_curve_down[53], 0);
  EXPECT_EQ(bright_curve_down[255], 255);
  // Both middle settings, 63 and 64, are neutral: the table maps every value to itself.
  for (const int b : {63, 64}) {
    mixer.brightness = b;
    colour_tables_build();
    for (int v = 0; v < 256; ++v) ASSERT_EQ(colour_step.colour_lut[1][v], v) << b;
  }
}

TEST_F(ColourStep, ResetValuesCopyAndKeepTheFourthByte) {
  // The multiplier spreads the index over all four bytes, so neighbouring pixels differ in every
  // channel and in the fourth byte.
  for (size_t i = 0; i < main_.size(); ++i) main_[i] = uint32_t(i * 0x9E3779B1u);
  // The marker differs from the source's fourth bytes, which shows that the step keeps the byte
  // already in the output and does not copy the source's.
  for (auto& v : out_) v = 0xAB000000u;
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_SCALAR}) {
    pix_path_set(path);
    mixer_colour_step();
    for (int i = 0; i < 32; ++i) ASSERT_EQ(out_[i], (main_[i] & 0xFFFFFF) | 0xAB000000u) << i;
  }
  mixer.gray = 1;
  main_[0] = px(30, 60, 90, 7);
  mixer_colour_step();
  EXPECT_EQ(out_[0], 0x3C3C3Cu);  // (90 + 60 + 30) / 3, fourth byte 0
}

// The vector mapping and its scalar twin give the same frame, tails included.
TEST_F(ColourStep, PathsAgreeWithBusyTables) {
  // A width of 13 is no multiple of 4 or 8, so pixels are left over after whole vectors: 13 = 3 x
  // 4 + 1 = 8 + 5.
  sized(13, 3);
  mixer.colorize = 90;
  mixer.colorize_color = 30;
  mixer.contrast = 20;
  mixer.key_down = 40;
  mixer.key_up = 60;
  for (size_t i = 0; i < main_.size(); ++i) main_[i] = uint32_t(i * 0x9E3779B1u);
  std::vector<uint32_t> out[3];
  for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
    pix_path_set(path);
    // The output is refilled for each path because its fourth byte survives the step; leftovers of
    // the path before could hide a difference.
    std::fill(out_.begin(), out_.end(), 0x5A000000u);
    mixer_colour_step();
    out[path] = out_;
  }
  EXPECT_EQ(out[1], out[0]);
  EXPECT_EQ(out[2], out[0]);
  EXPECT_EQ(out[0][7] >> 24, 0x5Au);
}

TEST_F(ColourStep, ColorizeWheelIndexWithTheGenerator) {
  // At full strength the table's top entry is the wheel colour itself, so it reveals which wheel
  // entry was used.
  mixer.colorize = 127;
  mixer.colorize_color_gen = 1;
  const struct {
    int colour, gen, entry;
  } cases[] = {{250, 10, 5}, {2, -5, 252}, {100, 0, 100}};
  // The sum of colour and generator wraps by 255, not 256: 250 + 10 = 260 becomes 5, and 2 - 5 =
  // -3 becomes 252.
  for (const auto& c : cases) {
    mixer.colorize_color = c.colour;
    mixer.global_gen.out_x = c.gen;
    colour_tables_build();
    const uint8_t* rgb = colour_wheel[c.entry];
    // The tables run blue, green, red while the wheel stores red first, hence the crossed indexes.
    EXPECT_EQ(colour_step.colour_lut[2][255], rgb[0]) << c.colour;
    EXPECT_EQ(colour_step.colour_lut[1][255], rgb[1]) << c.colour;
    EXPECT_EQ(colour_step.colour_lut[0][255], rgb[2]) << c.colour;
  }
}

TEST_F(ColourStep, ContrastStretchesFromTheBlackPoint) {
  mixer.contrast = 127;
  colour_tables_build();
  for (int v = 0; v < 127; ++v) ASSERT_EQ(colour_step.colour_lut[0][v], 0) << v;
  EXPECT_EQ(colour_step.colour_lut[0][127], 0);
  EXPECT_EQ(colour_step.colour_lut[0][128], 1);  // (1 x 255) / 128
  EXPECT_EQ(colour_step.colour_lut[0][255], 255);
  mixer.contrast = 200;  // controls are kept within 0..127
  colour_tables_build();
  EXPECT_EQ(colour_step.colour_lut[0][128], 1);
}

TEST_F(ColourStep, KeyBandWithSoftEdges) {
  mixer.key_level_clear = 1;
  mixer.key_down = 10;
  mixer.key_up = 20;
  mixer.key_color = 0;  // red: 255, 0, 0
  colour_tables_build();
  // The pointer stays good across the rebuilds below, which refill the same table in place.
  const uint8_t* red = colour_step.colour_lut[2];
  for (int v = 10; v <= 20; ++v) EXPECT_EQ(red[v], 255) << v;
  // Each step away from the band loses a seventeenth: red[9] is 255 x 16 / 17 = 240. The ramp
  // stops short of entry 0, which would otherwise hold 255 x 7 / 17 = 105.
  for (int d = 1; d <= 9; ++d) EXPECT_EQ(red[10 - d], 255 * (17 - d) / 17) << d;
  EXPECT_EQ(red[0], 0);
  // Above the band the ramp covers 15 entries, ending at red[35] = 255 x 2 / 17 = 30; red[36] is
  // already 0.
  for (int d = 1; d <= 15; ++d) EXPECT_EQ(red[20 + d], 255 * (17 - d) / 17) << d;
  EXPECT_EQ(red[36], 0);
  EXPECT_EQ(colour_step.colour_lut[1][15], 0);
  // At the ends of the table nothing is blended.
  mixer.key_down = 240;
  mixer.key_up = 250;
  colour_tables_build();
  // Entry 254 lies four steps above the band, 255 x 13 / 17 = 195, while the last entry stays 0.
  EXPECT_EQ(red[254], 255 * 13 / 17);
  EXPECT_EQ(red[255], 0);
  // An empty band paints nothing; grey ignores band and clear.
  mixer.key_up = 240;
  colour_tables_build();
  for (int v = 0; v < 256; ++v) ASSERT_EQ(red[v], 0);
  mixer.key_up = 250;
  mixer.gray = 1;
  main_[0] = px(245, 245, 245);
  mixer_colour_step();
  EXPECT_EQ(out_[0], 0xF5F5F5u);
}

}  // namespace
}  // namespace finish_test
