// Gamma, saturation, CRT masks, rgb split and histogram distortion.
#include "posteffects/effects/tone.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

class Tone : public EffectTest {};

// Each row names a level, an input byte and the table entry expected for it. Level 128 maps 77 to
// itself, which agrees with the effect counting as off at that level.
TEST_F(Tone, GammaTables) {
  EXPECT_EQ(pfx_gamma_is_on(&s()), 0);  // 128 is off even when switched on
  s().gamma = 1;
  EXPECT_EQ(pfx_gamma_is_on(&s()), 0);
  uint8_t t[256];
  struct row {
    int32_t level;
    uint8_t in, out;
  };
  const row rows[] = {{0, 254, 0}, {0, 255, 255}, {0, 1, 0},   {255, 1, 39}, {255, 128, 202},
                      {64, 128, 64}, {64, 1, 0},  {64, 2, 0},  {128, 77, 77}};
  for (const row& r : rows) {
    gamma_table_build(t, r.level);
    EXPECT_EQ(t[r.in], r.out) << r.level << " " << int(r.in);
  }
  fill(frame(), 0x7F808001);
  s().gamma_level = 255;
  run("gamma");
  // 0x80 becomes 202 (0xCA) and 0x01 becomes 39 (0x27), while the fourth byte 0x7F stays as it
  // was.
  EXPECT_EQ(frame()[0], 0x7FCACA27u);
}

TEST_F(Tone, SaturationZeroIsGrey) {
  fill(frame(), 0x00C08040);
  s().saturation = 1;
  s().saturation_level = 0;
  run("saturation");
  // Only the equality of the three channels is required, not a particular brightness.
  const uint32_t c = frame()[0];
  EXPECT_EQ(c & 255, c >> 8 & 255);
  EXPECT_EQ(c & 255, c >> 16 & 255);
}

TEST_F(Tone, CrtMasks) {
  size(5, 4);
  fill(frame(), 0xFFFFFFFF);
  s().crt = 1;
  s().crt_type = 1;
  run("crt");
  // Type 1 picks the channel by row, repeating after three rows, and clears the fourth byte; type
  // 0 below keeps it.
  const uint32_t by_row[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FF0000};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(at(frame(), 3, y), by_row[y]) << y;
  fill(frame(), 0xFFFFFFFF);
  // The 20 pixels make six groups of three, so indices 18 and 19 stay white. Index 5 is the third
  // of its group, which is why row 1 begins with red.
  crt_frame(frame(), 0);  // groups of three across row ends, the last two left
  EXPECT_EQ(frame()[0], 0xFF0000FFu);
  EXPECT_EQ(frame()[4], 0xFF00FF00u);
  EXPECT_EQ(frame()[5], 0xFFFF0000u);  // row 1 starts on a red pixel
  EXPECT_EQ(frame()[19], 0xFFFFFFFFu);
  fill(frame(), 0xFFFFFFFF);
  crt_frame(frame(), 2);
  EXPECT_EQ(at(frame(), 4, 2), 0x0000FF00u);
}

TEST_F(Tone, RgbSplitMovesEachChannel) {
  ramp(frame());
  for (size_t i = 0; i < frame_pixels(); ++i) frame()[i] |= 0x77000000;
  const auto before = copy(frame());
  s().rgb_split = 1;
  run("rgb_split");  // no offsets
  for (size_t i = 0; i < frame_pixels(); ++i) ASSERT_EQ(frame()[i] & 0xFFFFFF, before[i] & 0xFFFFFF);

  // "rot" at level 0 applies the offsets as they are, wrapped at any size.
  std::copy(before.begin(), before.end(), frame());
  s().rgb_split_level = 0;
  s().rgb_split_level_type = 1;
  s().rgb_split_bx = 3;
  s().rgb_split_by = -2;
  // 6401 is a hundred whole widths plus 1, so red must move by one column.
  s().rgb_split_rx = 64 * 100 + 1;
  run("rgb_split");
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = at(frame(), x, y);
      // Blue moves 3 right for bx = 3 but 2 down for by = -2: pixel (0, 0) takes its blue from
      // (61, 46). Adding the frame size before the remainder keeps the index from going negative.
      ASSERT_EQ(p & 255, at(const_cast<uint32_t*>(before.data()), (x - 3 + 64) % 64, (y - 2 + 48) % 48) & 255);
      ASSERT_EQ(p >> 8 & 255, before[size_t(y * 64 + x)] >> 8 & 255);
      ASSERT_EQ(p >> 16 & 255, at(const_cast<uint32_t*>(before.data()), (x + 63) % 64, y) >> 16 & 255);
    }
}

TEST_F(Tone, HistogramDistortionOffCases) {
  EXPECT_EQ(pfx_histo_dist_is_on(&s()), 0);
  s().histodistort = 1;
  EXPECT_EQ(pfx_histo_dist_is_on(&s()), 0);  // level 0, no generator
  s().histodistort_level = 200;
  size(64, 1);
  s().histodistort = 1;
  s().histodistort_level = 200;
  ramp(frame());
  const uint32_t* was = frame();
  run("histo_dist");  // one row: nothing to spread over
  EXPECT_EQ(frame(), was);
  size(64, 48);
  s().histodistort = 1;
  s().histodistort_level = 200;
  ramp(frame());
  was = frame();
  run("histo_dist");
  // A changed frame pointer is the sign that the effect ran; the pixels themselves are not
  // checked.
  EXPECT_NE(frame(), was);
}

}  // namespace
