// The mix-mode table, the calling protocol and the plain blends.
#include <algorithm>
#include <random>

#include "gfx/raster/div127.h"
#include "mixer/modes/kblend.h"

#include "tests/mixer/mixer_fixture.h"

using namespace mixer_test;

namespace {

using MixModes = MixerTest;

// Every mode whose rows are built here or stand in for the others, and its
// activate text.
const struct {
  const char* name;
  const char* param;
} built[] = {{"cross", ""},        {"strobo", ""},     {"stripe", ""},     {"fatstripe", ""},
             {"shift1", ""},       {"shift2", ""},     {"map", ""},        {"lumakey", "luma"},
             {"lumashade", "luma"}, {"1hstripe", ""},  {"1vstripe", ""},   {"mapalfa", ""},
             {"mapalfarot", ""},   {"movebox", ""},    {"hstripes", ""},   {"vstripes", ""},
             {"flash", ""},        {"lumacut", "luma"}, {"lumacutinv", "luma"}, {"add", ""},
             {"addsatur", ""},     {"dif", ""},        {"offset", ""},     {"colorkey", ""},
             {"colorize", ""},     {"alfa", ""}};

// The walk ends at the first row whose function is null, so built has to list the modes in the
// table's own order and cover every row of it.
TEST_F(MixModes, TableOrderNamesAndKeys) {
  int n = 0;
  for (; mix_modes[n].fn; ++n) {
    EXPECT_STREQ(mix_modes[n].name, built[n].name);
    EXPECT_EQ(mixmode_index(built[n].name), n);
  }
  EXPECT_EQ(n, MIX_MODE_ROWS);
  EXPECT_STREQ(mix_modes[n].name, "");
  EXPECT_EQ(mix_modes[n].key, 0u);
  // One character for each row, in row order: '1' belongs to cross at index 0 and 'A' to alfa at
  // index 25. Moving a row means moving its character and its entry in built as well.
  const char keys[] = "123456789QWERTYUSGHIOPFKLA";
  for (int i = 0; i < MIX_MODE_ROWS; ++i) EXPECT_EQ(mix_modes[i].key, uint32_t(keys[i])) << i;
  EXPECT_EQ(mixmode_index("alfa"), 25);
  // The end row is itself named "", yet looking up an empty name must not return it. Names also
  // match by exact case.
  EXPECT_EQ(mixmode_index(""), -1);
  EXPECT_EQ(mixmode_index("Cross"), -1);
}

TEST_F(MixModes, LevelShortcutsAskForOneInputAndChangeNoPixel) {
  frame(5, 3, px(10, 20, 30, 40), px(200, 100, 50, 255));
  install();
  // The members that ask for both inputs at every level are checked below.
  const char* both[] = {"alfa", "colorkey", "shift1", "shift2"};
  // The frames are filled once for the whole loop, so a mode that wrote a pixel would also fail
  // the checks of the modes after it.
  for (const auto& m : built) {
    if (std::any_of(std::begin(both), std::end(both), [&m](const char* n) { return !std::strcmp(n, m.name); }))
      continue;
    for (const int level : {0, 255}) {
      asked.clear();
      send(m.name, MIX_RENDER, level, m.param);
      // asked collects a letter for each input the render requests. At level 255 the result is B
      // alone, and still nothing is copied into A's buffer, as the last pixel (index 14 of 5 x 3)
      // shows.
      EXPECT_EQ(asked, level ? "B" : "A") << m.name << " " << level;
      EXPECT_EQ(frame_a[14], px(10, 20, 30, 40)) << m.name;
      EXPECT_EQ(frame_b[14], px(200, 100, 50, 255)) << m.name;
    }
  }
  asked.clear();
  send("alfa", MIX_RENDER, 0);
  EXPECT_EQ(asked, "A");
  asked.clear();
  send("alfa", MIX_RENDER, 255);
  // Full level does not let alfa skip A: B's alpha may still leave part of A visible.
  EXPECT_EQ(asked, "AB");
  for (const char* mode : {"colorkey", "shift1", "shift2"})
    for (const int level : {0, 255}) {
      asked.clear();
      send(mode, MIX_RENDER, level);
      EXPECT_EQ(asked, "AB") << mode << " " << level;
    }
}

TEST_F(MixModes, ActivateDeactivateAndUnknownCodes) {
  frame(4, 2, 7, 9);
  install();
  mixer_reset();
  for (const auto& m : built) {
    // Activating gives back the mode's own starting text and drops the "zz" passed in, while the
    // other codes below must hand their text back unchanged.
    EXPECT_STREQ(send(m.name, MIX_ACTIVATE, 0, "zz").param, m.param) << m.name;
    if (!std::strcmp(m.name, "colorkey")) continue;  // its deactivate ends the pick mode
    // The snapshot is taken after the activate, so the byte compare covers only what the
    // deactivate and the two unknown codes, 4 and 200, do to the mixer state.
    const mixer_state before = mixer;
    for (const uint8_t code : {uint8_t(MIX_DEACTIVATE), uint8_t(4), uint8_t(200)}) {
      EXPECT_STREQ(send(m.name, code, 128, "rgb").param, "rgb") << m.name;
    }
    EXPECT_EQ(std::memcmp(&before, &mixer, sizeof mixer), 0) << m.name;
  }
  EXPECT_EQ(asked, "");
  EXPECT_EQ(frame_a, std::vector<uint32_t>(8, 7));
}

TEST_F(MixModes, BlendValues) {
  install();
  struct blend_case {
    const char* mode;
    int level;
    int a, b;  // every byte of A and of B
    int out;   // every colour byte of the result
  } cases[] = {
      {"cross", 128, 0, 255, 127},     // floor(255 x 128 / 256)
      {"add", 100, 200, 200, 155},     // 200 + 156 folds to 511 - 356
      {"add", 200, 200, 200, 0},       // 200 + (200 x 55 >> 7) = 285 folds back (set below)
      {"addsatur", 100, 200, 200, 255},
      {"addsatur", 64, 100, 50, 125},  // 100 + (50 x 64 >> 7)
      {"dif", 100, 10, 200, 145},      // 10 - 156 mirrors to 145
      {"dif", 200, 100, 20, 22},       // (100 x 55 >> 7) - 20 = 22
      {"colorize", 64, 200, 100, 139},  // 200 + floor((78 - 200) x 128 / 256)
      {"colorize", 192, 200, 100, 89},  // 78 + floor((100 - 78) x 128 / 256)
  };
  // 200 x 55 = 11000, shifted right by 7 is 85, so the sum is 285 and the fold gives 511 - 285 =
  // 226. This overwrites the 0 in the third row, so the cases before it must keep their positions.
  cases[2].out = 511 - (200 + ((200 * 55) >> 7));
  for (const blend_case& c : cases) {
    // The multiplication repeats one byte in all four channels: 200 (0xC8) becomes 0xC8C8C8C8.
    const uint32_t a = uint32_t(c.a) * 0x01010101u, b = uint32_t(c.b) * 0x01010101u;
    // Both frames are refilled for each case because the blend writes its result into A. Index 7
    // is the last pixel of 4 x 2.
    frame(4, 2, a, b);
    send(c.mode, MIX_RENDER, c.level);
    EXPECT_EQ(frame_a[7] & 0xFFFFFF, uint32_t(c.out) * 0x010101u) << c.mode << " " << c.level;
  }
  frame(2, 1, 0, 0xFFFFFFFF);
  send("cross", MIX_RENDER, 128);
  EXPECT_EQ(frame_a[1], 0x7F7F7F7Fu);  // alpha included
}

TEST_F(MixModes, AlfaWeighsBByItsAlphaAndKeepsAsAlpha) {
  install();
  // With B's alpha at 0 the full level still leaves A as it was. With alpha 255 below, B's colours
  // replace A's but the alpha stays 77.
  frame(2, 1, px(10, 20, 30, 77), px(200, 100, 50, 0));
  send("alfa", MIX_RENDER, 255);
  EXPECT_EQ(frame_a[0], px(10, 20, 30, 77));
  frame(2, 1, px(10, 20, 30, 77), px(200, 100, 50, 255));
  send("alfa", MIX_RENDER, 255);
  EXPECT_EQ(frame_a[1], px(200, 100, 50, 77));
  frame(2, 1, px(10, 20, 30, 77), px(200, 100, 50, 255));
  send("alfa", MIX_RENDER, 128);  // k = 63
  // The weights 64 and 63 add up to 127, and each product is divided and rounded down on its own.
  // The first channel is 640 / 127 = 5 plus 12600 / 127 = 99, so 104.
  const auto mix = [](int a, int b) { return a * 64 / 127 + b * 63 / 127; };
  EXPECT_EQ(frame_a[0], px(mix(10, 200), mix(20, 100), mix(30, 50), 77));
}

// The SSE2 blends and their scalar twins give the same bytes on random
// frames, tails included.
TEST_F(MixModes, BothPathsAgree) {
  std::mt19937 rng(7);
  // 185 pixels is one more than a multiple of both 4 and 8, so a loop taking either number at a
  // time leaves a pixel for its tail. The fixed seed makes a failure repeatable.
  const int w = 37, h = 5, n = w * h;
  std::vector<uint32_t> a0(n), b(n);
  for (auto& v : a0) v = rng();
  for (auto& v : b) v = rng();
  mixer_reset();
  for (int s = 4; s < 7; ++s) luma_table_build(s, 0);
  luma_table_build(1, 40);
  using op = void (*)(uint32_t*, const uint32_t*, int32_t);
  const struct {
    const char* what;
    op run;
  } ops[] = {
      {"alfa", [](uint32_t* a, const uint32_t* b, int32_t l) { mix_alfa_blend(a, b, l, gfx_frame_width * gfx_frame_height); }},
      {"lumashade", [](uint32_t* a, const uint32_t* b, int32_t l) { lumashade_apply(1, a, b, l); }},
      {"lumacut", lumacut_copy},
      {"lumacutinv", lumacutinv_copy},
      {"outline", [](uint32_t* a, const uint32_t* b, int32_t l) { luma_outline(a, b, l, 0x123456); }},
  };
  // The alfa entry takes its pixel count from the global frame size, so the frame has to be set up
  // before any of the entries run.
  frame(w, h);
  for (const auto& o : ops)
    for (const int level : {1, 77, 128, 254, 255}) {
      // The entries blend in place, so each run starts from a fresh copy of a0. The scalar result
      // is the reference for the other two paths.
      std::vector<uint32_t> slow = a0;
      pix_path_set(PIX_PATH_SCALAR);
      o.run(slow.data(), b.data(), level);
      for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
        std::vector<uint32_t> fast = a0;
        pix_path_set(path);
        o.run(fast.data(), b.data(), level);
        EXPECT_EQ(fast, slow) << o.what << " " << level << " path " << int(path);
      }
    }
  // The modes' rgb variants, with the outline, on both paths.
  mixer.fader_outline = 1;
  mixer.fader_outline_rgb[0] = 9;
  mixer.fader_outline_rgb[2] = 200;
  install();
  for (const char* mode : {"lumakey", "lumashade", "lumacut", "lumacutinv"})
    for (const int level : {1, 100, 254}) {
      // The path constants serve as indexes here, so they have to stay distinct and within 0 to 2.
      std::vector<uint32_t> results[3];
      for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2, PIX_PATH_AVX2}) {
        pix_path_set(path);
        frame_a = a0;
        frame_b = b;
        send(mode, MIX_RENDER, level, "rgb", 1);
        results[path] = frame_a;
      }
      EXPECT_EQ(results[1], results[0]) << mode << " " << level;
      EXPECT_EQ(results[2], results[0]) << mode << " " << level;
      if (level == 100) {
        // Without this check the comparisons above would also pass if a mode did nothing on all
        // three paths.
        EXPECT_NE(results[0], a0) << mode;
      }
    }
  // The division the SSE2 blends use in place of the table, over its range.
  for (int x = 0; x <= 127 * 255; x += 8) {
    alignas(16) uint16_t in[8], out[8];
    // The top of the range is 127 x 255 = 32385. The last batch starts at 32384, so the clamp
    // fills its remaining lanes with 32385 instead of running past the range.
    for (int j = 0; j < 8; ++j) in[j] = uint16_t(std::min(x + j, 127 * 255));
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(in));
    _mm_store_si128(reinterpret_cast<__m128i*>(out), gfx_div127_sse2(v));
    for (int j = 0; j < 8; ++j) ASSERT_EQ(out[j], in[j] / 127) << in[j];
  }
  // A product table that is not the formula keeps the table path.
  frame_a = a0;
  // A single wrong product is enough: mix_simd_ok has to refuse even though the SSE2 path is the
  // one selected.
  gfx_mul_table[3 * 256 + 5] ^= 1;
  mix_modes_reset();
  pix_path_set(PIX_PATH_SSE2);
  EXPECT_FALSE(mix_simd_ok());
  // Flipping the same bit again restores the entry, since the table is global and later tests
  // multiply with it.
  gfx_mul_table[3 * 256 + 5] ^= 1;
}

}  // namespace
