// The luma key table, the luma operations and the four luma key modes.
#include <algorithm>

#include "tests/mixer/mixer_fixture.h"

using namespace mixer_test;

namespace {

using LumaKeys = MixerTest;

// One table position in plain units: row numbers and a factor from 0 to 255, with the table's
// scaling and packing already taken off by at().
struct entry {
  uint32_t row, row1, factor;
};
// The table keeps three values per position. Rows are stored multiplied by 256, so the division
// gives the row number, and a factor sits in both 16-bit halves of its word, so the mask keeps
// one. The expectations check that the repeated values agree before one of them is returned for
// all.
entry at(int slot, int e) {
  const luma_key_tables& t = luma_key_table;
  EXPECT_EQ(t.key_rows[slot][3 * e], t.key_rows[slot][3 * e + 2]);
  EXPECT_EQ(t.key_factors[slot][3 * e], t.key_factors[slot][3 * e + 1]);
  return {t.key_rows[slot][3 * e] / 256, t.key_rows1[slot][e] / 256, t.key_factors[slot][3 * e] & 0xFFFF};
}

// Each slot spans 768 positions: 256 below the ramp, 256 on it and 256 above. At level 0 the ramp
// fills the middle third, so position 384 (i = 128) gives row 127 x 128 / 256 = 63 and factor 255
// x 128 / 256 = 127, both rounded down.
TEST_F(LumaKeys, TableRampsForSoftAndHardKeys) {
  luma_table_build(4, 0);
  for (int e = 0; e < 768; ++e) {
    const entry x = at(4, e);
    const int i = e - 256;
    const uint32_t row = e < 256 ? 0 : e >= 512 ? 127 : uint32_t(127 * i / 256);
    const uint32_t f = e < 256 ? 0 : e >= 512 ? 255 : uint32_t(255 * i / 256);
    ASSERT_EQ(x.row, row) << e;
    ASSERT_EQ(x.row1, row) << e;
    ASSERT_EQ(x.factor, f) << e;
  }
  // Position 600 is past the ramp, so the full factor 255 shows in both halves of the word.
  EXPECT_EQ(luma_key_table.key_factors[4][3 * 600 + 1], 0x00FF00FFu);
  luma_table_build(5, 127);
  for (int e = 0; e < 768; ++e) {
    const entry x = at(5, e);
    // At level 127 the ramp shrinks to the single position 384, which keeps the halfway values;
    // its neighbours are already fully off or fully on.
    const entry want = e < 384 ? entry{0, 0, 0} : e == 384 ? entry{63, 63, 127} : entry{127, 127, 255};
    ASSERT_EQ(x.row, want.row) << e;
    ASSERT_EQ(x.row1, want.row1) << e;
    ASSERT_EQ(x.factor, want.factor) << e;
  }
  // A level past the callers' range stays inside the slot.
  luma_table_build(6, 100000);
  luma_table_build(6, -100000);
}

TEST_F(LumaKeys, KeysAndShadesByBsBrightness) {
  frame(4, 1);
  install();
  mixer_reset();
  // lumakey, key level 0, level 128: white B uses factor 254, black B 0.
  frame_a = {0, px(40, 50, 60, 7), 0, 0};
  frame_b = {0x00FFFFFF, 0, 0x00FFFFFF, 0x00FFFFFF};
  send("lumakey", MIX_RENDER, 128, "luma");
  // 255 x 254 / 256 rounds down to 253, or 0xFD, so even a white B at this level falls short of
  // full white.
  EXPECT_EQ(frame_a[0], 0x00FDFDFDu);
  // Factor 0 must return A unchanged, its top byte included.
  EXPECT_EQ(frame_a[1], px(40, 50, 60, 7));
  // rgb: per channel, k from B's own byte (255 row 126, 0 row 0, 128 row 63).
  frame_a = {px(100, 100, 100, 9), 0, 0, 0};
  frame_b = {px(255, 0, 128), 0, 0, 0};
  send("lumakey", MIX_RENDER, 128, "rgb");
  // Both products are divided and rounded down separately, as the expected bytes need: 100 over
  // 255 at row 126 gives 0 + 252, and 100 over 128 at row 63 gives 50 + 63 = 113.
  const auto blend = [](int a, int b, int k) { return a * (127 - k) / 127 + b * k / 127; };
  EXPECT_EQ(frame_a[0], px(blend(100, 255, 126), 100, blend(100, 128, 63), 9));
  // lumashade: a white B darkens to row 1, a black one leaves A.
  frame_a = {0xFFFFFFFF, px(9, 8, 7, 6), 0, 0};
  frame_b = {0x00FFFFFF, 0, 0, 0};
  send("lumashade", MIX_RENDER, 128, "luma");
  // Row 1 turns 255 into 255 x 1 / 127 = 2 in each colour channel, while A's top byte stays 0xFF.
  EXPECT_EQ(frame_a[0], 0xFF020202u);
  EXPECT_EQ(frame_a[1], px(9, 8, 7, 6));
}

TEST_F(LumaKeys, HardKeysCopyByThreshold) {
  frame(4, 1);
  install();
  mixer_reset();
  const std::vector<uint32_t> marks(4, 0x11111111);
  // lumacut at level 1 copies s 763..765 only.
  frame_b = {px(254, 254, 254, 1), px(255, 254, 254, 2), px(255, 255, 255, 3), 0};
  frame_a = marks;
  send("lumacut", MIX_RENDER, 1, "luma");
  // The sums are 762, 763, 765 and 0, so the first pixel sits just under the threshold. A copied
  // pixel brings B's top byte along, which the whole-word comparison checks.
  EXPECT_EQ(frame_a, (std::vector<uint32_t>{0x11111111, frame_b[1], frame_b[2], 0x11111111}));
  // lumacutinv at level 1 copies s below 3.
  frame_b = {px(1, 0, 1, 5), px(1, 1, 1), 0, 0};
  frame_a = marks;
  send("lumacutinv", MIX_RENDER, 1, "luma");
  EXPECT_EQ(frame_a, (std::vector<uint32_t>{frame_b[0], 0x11111111, 0, 0}));

  // The copies at the ends of their range.
  const std::vector<uint32_t> b = {0, 0x00FFFFFF, px(1, 0, 0), 0xFF000000};
  // Called directly, the inverse copy takes everything but full white at level 0 and nothing at
  // 255, so its level runs opposite to that of the lumacutinv mode above, where level 1 picks just
  // the darkest pixels.
  const struct {
    void (*copy)(uint32_t*, const uint32_t*, int32_t);
    int level;
    std::vector<bool> copied;
  } cases[] = {{lumacut_copy, 0, {0, 0, 0, 0}},    {lumacut_copy, 255, {0, 1, 1, 0}},
               {lumacutinv_copy, 255, {0, 0, 0, 0}}, {lumacutinv_copy, 0, {1, 0, 1, 1}}};
  for (const auto& c : cases)
    for (const uint8_t path : {PIX_PATH_AVX2, PIX_PATH_SSE2, PIX_PATH_SCALAR}) {
      pix_path_set(path);
      std::vector<uint32_t> a = marks;
      c.copy(a.data(), b.data(), c.level);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], c.copied[i] ? b[i] : 0x11111111u) << c.level << " " << i;
    }
}

TEST_F(LumaKeys, OutlineStaysInsideItsRange) {
  const int w = 7, h = 5;
  for (const uint8_t path : {PIX_PATH_AVX2, PIX_PATH_SSE2, PIX_PATH_SCALAR}) {
    pix_path_set(path);
    frame(w, h);
    std::vector<uint32_t> src(w * h, 0x00FFFFFF), dst(w * h, 0);
    luma_outline(dst.data(), src.data(), 255, 0xABCDEF);
    // The range is one run of pixel indexes, here 8 to 26, not a rectangle: side-column pixels
    // such as 13 and 14 are painted, while the first and last rows, index 7 and index 27 are not.
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(dst[i], i >= w + 1 && i <= (h - 1) * w - 2 ? 0xABCDEFu : 0u) << i;
    // A bright pixel paints its four neighbours but not itself.
    src.assign(w * h, 0);
    // Index 17 has its neighbours at 16, 18, 10 and 24, all inside the range, so none of the four
    // is lost to clipping.
    src[2 * w + 3] = 0x00FFFFFF;
    dst.assign(w * h, 0);
    luma_outline(dst.data(), src.data(), 1, 9);
    for (int i = 0; i < w * h; ++i)
      EXPECT_EQ(dst[i], i == 2 * w + 2 || i == 2 * w + 4 || i == w + 3 || i == 3 * w + 3 ? 9u : 0u) << i;
  }
  // The mode draws the rim in the fader's outline colour, then keys B over it.
  frame(w, h);
  install();
  mixer_reset();
  mixer.fader_outline = 1;
  mixer.fader_outline_rgb[0] = 0x12;
  frame_b[2 * w + 3] = 0x00FFFFFF;
  send("lumacut", MIX_RENDER, 1, "luma");
  EXPECT_EQ(frame_a[2 * w + 3], 0x00FFFFFFu);
  // The black B beside the bright pixel is not copied by the cut, so the rim survives there.
  // Colour byte 0 lands in bits 16 to 23.
  EXPECT_EQ(frame_a[2 * w + 2], 0x00120000u);
  EXPECT_EQ(frame_a[0], 0u);
}

// The outline and the cut by bands of rows, on odd frames (wider and
// narrower than a vector, one row, two rows): the bytes of the two
// whole-frame passes, and no pixel outside the band.
TEST_F(LumaKeys, OutlineAndCutByRowsMatchTheWholeFrame) {
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  struct size {
    int w, h;
  } sizes[] = {{1, 1}, {13, 1}, {13, 2}, {7, 5}, {37, 11}};
  for (const size sz : sizes)
    for (const uint8_t path : {PIX_PATH_AVX2, PIX_PATH_SSE2, PIX_PATH_SCALAR}) {
      pix_path_set(path);
      frame(sz.w, sz.h);
      const size_t n = size_t(sz.w) * sz.h;
      std::vector<uint32_t> src(n), start(n);
      for (size_t i = 0; i < n; ++i) {
        // About two thirds of the pixels are dark, with sums up to 189, and the rest are near
        // white, with sums from 756 to 765. The subtraction takes at most 3 from a channel, so it
        // never borrows from the next one.
        src[i] = next() % 3 ? next() & 0x003F3F3Fu : 0x00FFFFFFu - (next() & 0x00030303u);
        start[i] = next();
      }
      std::vector<uint32_t> whole = start;
      luma_outline(whole.data(), src.data(), 250, 0x123456);
      lumacut_copy(whole.data(), src.data(), 250);
      std::vector<uint32_t> banded = start;
      const int mid = sz.h / 2;
      // The lower band goes first, so the rows above it can be checked while still untouched. The
      // second call starts at row -3 to show that a start before the frame is clipped. With one
      // row, mid is 0: the first call does all the work and the second none.
      luma_outline_cut_rows(banded.data(), src.data(), 250, 0x123456, mid, sz.h);
      ASSERT_TRUE(std::equal(start.begin(), start.begin() + mid * sz.w, banded.begin()));
      luma_outline_cut_rows(banded.data(), src.data(), 250, 0x123456, -3, mid);
      EXPECT_EQ(banded, whole) << sz.w << "x" << sz.h << " path " << int(path);
    }
}

TEST_F(LumaKeys, VariantsByParameterAndMix) {
  frame(4, 1);
  install();
  mixer_reset();
  // The fixture adds a letter to asked for each input a mode requests, so "ABAB" means both
  // variants ran and "AB" just one.
  struct variant_case {
    const char* mode;
    const char* param;
    int mix;
    const char* asked;
  };
  // The mix flag does not act alike everywhere: lumashade with "rgb" runs both variants with it
  // off and one with it on. An unknown text makes lumakey request nothing, while the other modes
  // tried with one still run a single variant.
  const variant_case cases[] = {
      {"lumakey", "luma", 0, "AB"},       {"lumakey", "", 1, "AB"},          {"lumakey", "rgb", 0, "AB"},
      {"lumakey", "xyz", 1, ""},          {"lumashade", "luma", 0, "AB"},    {"lumashade", "luma", 1, "ABAB"},
      {"lumashade", "", 1, "ABAB"},       {"lumashade", "rgb", 0, "ABAB"},   {"lumashade", "rgb", 1, "AB"},
      {"lumashade", "xyz", 0, "AB"},      {"lumashade", "xyz", 1, "AB"},     {"lumacut", "lumacut", 0, "AB"},
      {"lumacut", "lumacut", 1, "ABAB"},  {"lumacut", "rgb", 0, "ABAB"},     {"lumacut", "xyz", 1, "AB"},
      {"lumacutinv", "lumacut", 0, "AB"}, {"lumacutinv", "lumacut", 1, "AB"}, {"lumacutinv", "luma", 1, "ABAB"},
      {"lumacutinv", "rgb", 0, "ABAB"},
  };
  for (const variant_case& c : cases) {
    mixer.fader_mix = c.mix;
    asked.clear();
    send(c.mode, MIX_RENDER, 100, c.param);
    EXPECT_EQ(asked, c.asked) << c.mode << " " << c.param << " " << c.mix;
  }
  // Shortcuts in both variants: each asks for its one input.
  mixer.fader_mix = 1;
  asked.clear();
  send("lumacut", MIX_RENDER, 255, "luma");
  EXPECT_EQ(asked, "BB");
}

TEST_F(LumaKeys, LeftCtrlKeysSetTheKeyLevelAndTheVariant) {
  mixer_reset();
  input_state in{};
  in.type = 2;
  in.lctrl = 1;
  const char level_keys[] = "ASDFGHJKL";
  for (int i = 0; i < 9; ++i) {
    in.key = level_keys[i];
    for (const char* mode : {"lumakey", "lumashade"}) {
      // No level key sets 99, so a leftover 99 means the key was ignored.
      mixer.fader_key_level = 99;
      EXPECT_STREQ(send(mode, MIX_INPUT, 0, "luma", 0, &in).param, "luma");
      // The keys step by 16 from 0 for A to 112 for K; L gives 127, not 128, to stay within the
      // table's top level.
      EXPECT_EQ(mixer.fader_key_level, i < 8 ? i * 16 : 127) << level_keys[i];
    }
    mixer.fader_key_level = 99;
    send("lumacut", MIX_INPUT, 0, "luma", 0, &in);
    EXPECT_EQ(mixer.fader_key_level, 99);
  }
  for (const char* mode : {"lumakey", "lumashade", "lumacut", "lumacutinv"}) {
    in.key = 'X';
    EXPECT_STREQ(send(mode, MIX_INPUT, 0, "luma", 0, &in).param, "rgb") << mode;
    in.key = 'Z';
    EXPECT_STREQ(send(mode, MIX_INPUT, 0, "rgb", 0, &in).param, "luma") << mode;
    in.key = 'Q';
    EXPECT_STREQ(send(mode, MIX_INPUT, 0, "rgb", 0, &in).param, "rgb") << mode;
  }
  // Only a key going down with left Ctrl held.
  in.key = 'X';
  in.lctrl = 0;
  // Right Ctrl and the general Ctrl flag are both set, so this fails if either is taken for left
  // Ctrl.
  in.rctrl = in.ctrl = 1;
  EXPECT_STREQ(send("lumakey", MIX_INPUT, 0, "luma", 0, &in).param, "luma");
  // Left Ctrl is held again, leaving the event type as the sole reason for the key to be ignored.
  in.lctrl = 1;
  in.type = 1;
  EXPECT_STREQ(send("lumakey", MIX_INPUT, 0, "luma", 0, &in).param, "luma");
}

}  // namespace
