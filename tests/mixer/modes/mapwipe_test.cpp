// Fader-map wipes: the tables, the wipes and the right deck's brightness.
#include "mixer/modes/mapwipe.h"

#include "tests/mixer/modes/frames_fixture.h"

namespace mixer_test {
namespace {

using MapWipes = ModeFrames;

// A 16 x 16 frame whose map holds each grey value once, at its own index.
TEST_F(MapWipes, HardWipeTurnsOnTheValuesBelowTheRotatePosition) {
  const struct {
    int rp, level;
    std::vector<int> on;
  } cases[] = {
      {0, 1, {255, 254}},
      {10, 20, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255, 254, 253, 252, 251, 250, 249, 248, 247, 246, 245}},
      {0, 254, {}},  // all but 0, checked below
  };
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_SCALAR})
  for (const auto& c : cases) {
    pix_path_set(path);
    sized(16, 16, 0xA, 0xB);
    map_of([](int i) { return i; });
    mixer.fader_rotate_pos = c.rp;
    send("map", MIX_RENDER, c.level, "", 1);
    EXPECT_EQ(asked, "AB");
    asked.clear();
    for (int v = 0; v < 256; ++v) {
      const bool on = c.level == 254 ? v != 0 : std::count(c.on.begin(), c.on.end(), v) > 0;
      EXPECT_EQ(frame_a[v], on ? 0xBu : 0xAu) << c.rp << " " << c.level << " grey " << v;
      EXPECT_EQ(fader_map_lut[1][v], on) << v;
    }
  }
}

TEST_F(MapWipes, SoftWipeFactors) {
  sized(16, 16, 0, 0xFFFFFFFF);
  map_of([](int i) { return i; });
  send("mapalfa", MIX_RENDER, 127);
  EXPECT_EQ(fader_map_lut[0][255], 254);
  EXPECT_EQ(fader_map_lut[0][1], 0);
  EXPECT_EQ(fader_map_lut[0][0], 0);
  EXPECT_EQ(frame_a[255], 253u * 0x01010101u);  // floor(255 x 254 / 256)
  EXPECT_EQ(frame_a[1], 0u);
  // Level 192: every value 127 or more above rp shows all of B.
  sized(16, 16, 0, 0xFFFFFFFF);
  mixer.fader_rotate_pos = 100;
  send("mapalfa", MIX_RENDER, 192);
  EXPECT_EQ(fader_map_lut[0][(100 + 127) & 255], 255);
  EXPECT_EQ(fader_map_lut[0][(100 + 126) & 255], 254);
  // mapalfarot spreads both ways from rp.
  mixer.fader_rotate_pos = 128;
  send("mapalfarot", MIX_RENDER, 128);
  const uint8_t* lut = fader_map_lut[0];
  EXPECT_EQ(lut[127], 0);
  EXPECT_EQ(lut[128], 0);
  EXPECT_EQ(lut[0], 254);
  EXPECT_EQ(lut[255], 254);
  EXPECT_EQ(*std::min_element(lut, lut + 256), 0);
  EXPECT_EQ(*std::max_element(lut, lut + 256), 254);
}

TEST_F(MapWipes, OutlineOnlyInsideTheOutlineRange) {
  sized(6, 4, 0xA, 0xB);
  map_of([](int) { return 200; });  // every value on at level 254 with rp 0
  mixer.fader_outline = 1;
  mixer.fader_outline_rgb[0] = 0x12;
  mixer.fader_outline_rgb[2] = 0x34;
  map_of([](int i) { return i == 13 ? 200 : 0; });
  send("map", MIX_RENDER, 100);  // values 155..255 on
  const int w = 6;
  std::vector<int> outlined;
  for (int i = 0; i < 24; ++i)
    if (frame_a[i] == 0x120034u) outlined.push_back(i);
  EXPECT_EQ(outlined, (std::vector<int>{7, 12, 14}));  // 19, below it, is in the last row
  EXPECT_EQ(frame_a[13], 0xBu);
  // The map's on pixels at the frame edge paint nothing outside the range.
  sized(6, 4, 0xA, 0xB);
  map_of([w](int i) { return i < w || i >= 3 * w ? 200 : 0; });
  send("map", MIX_RENDER, 100);
  for (int i = 0; i < 24; ++i) {
    const bool range = i >= w + 1 && i <= 3 * w - 2;
    if (!range) {
      EXPECT_NE(frame_a[i], 0x120034u) << i;
    }
  }
  EXPECT_EQ(frame_a[w + 1], 0x120034u);
}

TEST_F(MapWipes, MapIndexOutsideTheListIsKeptInIt) {
  sized(16, 16, 0xA, 0xB);
  map_of([](int i) { return i; });
  for (const int32_t index : {1, 64, 5000, -3}) {
    mixer.fader_map = index;
    frame_a.assign(frame_a.size(), 0xA);
    send("map", MIX_RENDER, 1);
    EXPECT_EQ(frame_a[255], 0xBu) << index;
    EXPECT_EQ(frame_a[253], 0xAu) << index;
  }
}

// With the right deck as the map: "map" reads its frame of the frame before,
// the soft wipes its frame of this frame ("mapalfa" renders it, here an
// empty deck that clears it; "mapalfarot" takes it as the workers left it).
TEST_F(MapWipes, RightDeckDrivesTheWipe) {
  sized(8, 2, 0, 0xFFFFFFFF);
  map_of([](int) { return 0; });
  mixer.fader_map_3rd = 1;
  deck_frames_prev[2] = deck_buffer(0x00FFFFFF);  // luma 253
  deck_frames[2] = deck_buffer(0x00FFFFFF);
  send("map", MIX_RENDER, 10);  // values 245..255 on
  EXPECT_EQ(frame_a[3], 0xFFFFFFFFu);
  mixer.deck_rendered[2] = 1;
  sized(8, 2, 0, 0xFFFFFFFF);
  send("mapalfarot", MIX_RENDER, 128);  // rp 0: factor of 253 is 2 x (255 - 253)... from rp - 1
  EXPECT_EQ(deck_frames[2][0], 0x00FFFFFFu);
  EXPECT_NE(frame_a[0], 0u);
  mixer.deck_rendered[2] = 0;
  sized(8, 2, 0, 0xFFFFFFFF);
  send("mapalfa", MIX_RENDER, 64);
  EXPECT_EQ(mixer.deck_rendered[2], 1);
  EXPECT_EQ(deck_frames[2][0], 0u);  // rendered now: the empty deck is black
  EXPECT_EQ(frame_a[0], 0u);          // grey 0 has factor 0 at level 64
}

}  // namespace
}  // namespace mixer_test
