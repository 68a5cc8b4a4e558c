// Spatial and random mix modes.
#include "mixer/modes/spatial.h"

#include "core/base/crt.h"
#include "tests/mixer/modes/frames_fixture.h"

namespace mixer_test {
namespace {

using SpatialModes = ModeFrames;

// Row-coded frames: A's pixels hold their row, B's 0x10000 + row.
void rows_coded() {
  // Bit 16 tells which input a pixel came from and the low bits which row, so a test can see both
  // the choice and any displacement. This holds for frames of up to 65536 rows.
  const int w = gfx_frame_width, h = gfx_frame_height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      frame_a[y * w + x] = uint32_t(y);
      frame_b[y * w + x] = 0x10000u + uint32_t(y);
    }
}

// The number of random values a render drew: the next value after the
// render is the (count + 1)-th of the seeded sequence.
template <class F>
int draws(F render) {
  crt_srand(99);
  render();
  // One more value is drawn after the render, then looked for in a replay from the same seed. A
  // render that drew nothing matches at n = 0, one that drew ten values at n = 10, and -1 means no
  // match within the limit.
  const int next = crt_rand();
  crt_srand(99);
  for (int n = 0; n < 100000; ++n)
    if (crt_rand() == next) return n;
  return -1;
}

TEST_F(SpatialModes, StripeBandsFromTheParameter) {
  const struct {
    const char* param;
    // Each band costs one random value. An empty, zero or negative height falls back to bands of
    // one row, so 480 draws. Height 100 gives four full bands and a fifth for the 80 rows left
    // over.
    int bands;
  } cases[] = {{"", 480}, {"0", 480}, {"-5", 480}, {"48", 10}, {"100", 5}};
  for (const auto& c : cases) {
    sized(4, 480);
    EXPECT_EQ(draws([&] { send("stripe", MIX_RENDER, 200, c.param); }), c.bands) << c.param;
  }
  // The last band of "100" is 80 rows, wholly A or wholly B.
  sized(4, 480);
  rows_coded();
  // Several seeds are tried because one seed tests only one choice for the last band. Whatever row
  // 400 shows, the other 79 rows must show too.
  for (int seed = 0; seed < 8; ++seed) {
    crt_srand(seed);
    send("stripe", MIX_RENDER, 128, "100");
    const uint32_t src = frame_a[400 * 4] & 0x10000u;
    for (int y = 400; y < 480; ++y) ASSERT_EQ(frame_a[y * 4] & 0x10000u, src) << y;
  }
}

TEST_F(SpatialModes, StripeKeys) {
  sized(4, 480);
  // The keys from Z to M set a fixed height whatever the text was before. L adds one, 5 to 6, but
  // leaves 479 alone, and Q changes nothing.
  const struct {
    char key;
    const char *from, *to;
  } cases[] = {{'Z', "9", "1"}, {'X', "", "2"}, {'C', "", "4"}, {'V', "", "8"}, {'B', "", "16"},
               {'N', "", "32"}, {'M', "", "48"}, {'L', "479", "479"}, {'L', "5", "6"}, {'Q', "5", "5"}};
  for (const auto& c : cases) {
    input_state in{};
    in.type = 2;
    in.lctrl = 1;
    in.key = c.key;
    EXPECT_STREQ(send("stripe", MIX_INPUT, 0, c.from, 0, &in).param, c.to) << c.key;
  }
  input_state plain{};
  plain.type = 2;
  plain.key = 'Z';  // without left Ctrl
  EXPECT_STREQ(send("stripe", MIX_INPUT, 0, "7", 0, &plain).param, "7");
}

TEST_F(SpatialModes, StripeOutlineMergesTouchingBands) {
  sized(2, 12);
  rows_coded();
  mixer.fader_outline = 1;
  mixer.fader_outline_rgb[0] = 0xEE;
  crt_srand(1);
  send("stripe", MIX_RENDER, 254, "3");  // at most one band stays A
  for (int y = 0; y < 12; ++y) {
    const uint32_t p = frame_a[y * 2];
    // Three values are allowed in a row: the outline colour, A's own row or B's own row. Bands are
    // therefore copied in place, never displaced. Outline component 0 lands in bits 16 to 23,
    // which makes 0xEE read 0xEE0000.
    EXPECT_TRUE(p == 0xEE0000u || p == uint32_t(y) || p == 0x10000u + y) << y;
  }
}

TEST_F(SpatialModes, FatstripeLeavesTheRowsBelowTheLastBand) {
  sized(2, 100);
  rows_coded();
  // Twelve bands of 100 / 12 = 8 rows cover rows 0 to 95, which leaves the last four rows showing
  // A.
  EXPECT_EQ(draws([] { send("fatstripe", MIX_RENDER, 254); }), 12);
  for (int y = 96; y < 100; ++y) EXPECT_EQ(frame_a[y * 2], uint32_t(y));
}

TEST_F(SpatialModes, ShiftsPushRows) {
  sized(2, 480);
  rows_coded();
  uint32_t* const a = frame_a.data();
  // 241 is 64 x 480 / 127 rounded down. A moves up by that many rows, so its row 241 is on top,
  // its last row 479 lands on row 238, and B follows from its own row 0 at row 239.
  send("shift1", MIX_RENDER, 64);  // n = 241
  EXPECT_EQ(asked, "AB");
  // The result is delivered by exchanging pointers: the main frame is now the former scratch
  // buffer and A's old buffer has become the work frame. The checks must read gfx_frame, because
  // frame_a still names the old buffer.
  EXPECT_EQ(gfx_frame, tmp_.data());
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 0), a);
  for (int y = 0; y <= 238; ++y) ASSERT_EQ(gfx_frame[y * 2], uint32_t(y + 241)) << y;
  for (int y = 239; y < 480; ++y) ASSERT_EQ(gfx_frame[y * 2], 0x10000u + (y - 239)) << y;
  // The push runs twice over the level range: it is complete at 127, starts again from A at 128
  // and is complete once more at 255. Checking the first and last row shows that one input fills
  // both ends.
  const struct {
    int level;
    uint32_t row0;
  } ends[] = {{0, 0}, {127, 0x10000}, {128, 0}, {255, 0x10000}};
  for (const auto& e : ends) {
    sized(2, 480);
    rows_coded();
    send("shift1", MIX_RENDER, e.level);
    EXPECT_EQ(gfx_frame[0], e.row0) << e.level;
    EXPECT_EQ(gfx_frame[479 * 2] & 0x10000u, e.row0) << e.level;
  }
  sized(2, 480);
  rows_coded();
  // This mode pushes the other way. A moves down by 240 rows, and the lower half of B comes in
  // above it.
  send("shift2", MIX_RENDER, 128);  // n = 240
  for (int y = 0; y < 240; ++y) ASSERT_EQ(gfx_frame[y * 2], 0x10000u + 240 + y) << y;
  for (int y = 240; y < 480; ++y) ASSERT_EQ(gfx_frame[y * 2], uint32_t(y - 240)) << y;
}

TEST_F(SpatialModes, MoveboxAroundThePointer) {
  sized(640, 480, 0xA, 0xB);
  input.x = 100;
  input.y = 100;
  mixer.fader_outline = 1;
  mixer.fader_outline_rgb[2] = 0x55;
  // At level 1 the box around (100, 100) is 5 x 3 = 15 pixels. The outline lies just outside it as
  // a ring of 7 x 5: two rows of seven and two sides of three, 20 in all.
  send("movebox", MIX_RENDER, 1);
  int box = 0, line = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t p = frame_a[y * 640 + x];
      if (p == 0xB) {
        ++box;
        EXPECT_TRUE(x >= 98 && x <= 102 && y >= 99 && y <= 101) << x << "," << y;
      }
      if (p == 0x55) {
        ++line;
        EXPECT_TRUE(x == 97 || x == 103 || y == 98 || y == 102) << x << "," << y;
      }
    }
  EXPECT_EQ(box, 15);
  EXPECT_EQ(line, 2 * 7 + 2 * 3);
}

TEST_F(SpatialModes, FlashAlternatesPerFader) {
  sized(2, 2, 0xA, 0xB);
  std::string seen;
  // The second fader's first call, at level 255, only sets its phase and is not logged, so frame 0
  // adds a single letter. From then on both faders show B, A, B, each flipping its own phase.
  for (int frame = 0; frame < 4; ++frame)
    for (const uint8_t f : {0, 1}) {
      asked.clear();
      if (frame == 0 && f == 1) {
        send("flash", MIX_RENDER, 255, "", f);  // sets the second fader's phase to 1
        continue;
      }
      send("flash", MIX_RENDER, 100, "", f);
      seen += asked;
    }
  EXPECT_EQ(seen, "A" "BB" "AA" "BB");  // the second fader starts from B
  // Four renders flip the first fader's phase an even number of times, so it is back where it
  // began.
  EXPECT_EQ(spatial_modes.flash_phase[0], 0);
  send("flash", MIX_RENDER, 0, "", 1);
  EXPECT_EQ(spatial_modes.flash_phase[1], 0);
}

TEST_F(SpatialModes, StroboShowsBUnlessTheByteIsAbove) {
  sized(2, 2, 0xA, 0xB);
  for (int seed = 0; seed < 200; ++seed) {
    crt_srand(seed);
    // The expected choice is worked out from the value the render will draw, so the seed is set
    // again before the render. At level 254 only a byte of 255 is above the level and shows A.
    const bool b = crt_rand() % 256 != 255;
    crt_srand(seed);
    asked.clear();
    // A is refilled for each seed because a render that shows B overwrites it.
    frame_a.assign(frame_a.size(), 0xA);
    send("strobo", MIX_RENDER, 254);
    EXPECT_EQ(asked, b ? "B" : "A") << seed;
    EXPECT_EQ(frame_a[3], b ? 0xBu : 0xAu) << seed;
  }
}

// Random bands as properties: each row (column) wholly A or B, at most the
// level's share copied, the same seed giving the same frame.
TEST_F(SpatialModes, RandomBandsAreWholeAndWithinTheShare) {
  const struct {
    const char* mode;
    bool rows;
  } modes[] = {{"1hstripe", true}, {"hstripes", true}, {"1vstripe", false}, {"vstripes", false}};
  for (const auto& m : modes)
    for (const int level : {1, 60, 200, 254}) {
      std::vector<uint32_t> first;
      // The second run rebuilds the frames and repeats the seed, so a difference could only come
      // from state kept between renders.
      for (int run = 0; run < 2; ++run) {
        sized(24, 20, 0xA, 0xB);
        crt_srand(7 + level);
        send(m.mode, MIX_RENDER, level);
        if (run == 0) first = frame_a;
        else EXPECT_EQ(frame_a, first) << m.mode;
      }
      const int lines = m.rows ? 20 : 24, along = m.rows ? 24 : 20;
      int copied = 0;
      for (int l = 0; l < lines; ++l) {
        const uint32_t p0 = m.rows ? frame_a[l * 24] : frame_a[l];
        for (int k = 0; k < along; ++k)
          ASSERT_EQ(m.rows ? frame_a[l * 24 + k] : frame_a[k * 24 + l], p0) << m.mode << " " << level;
        copied += p0 == 0xB;
      }
      // The bound rounds down: with 20 rows, level 200 allows 19 x 200 / 255 = 14 copied rows, and
      // level 1 allows none.
      EXPECT_LE(copied, (lines - 1) * level / 255) << m.mode << " " << level;
    }
}

TEST_F(SpatialModes, TinyFramesKeepTheDivisorsPositive) {
  for (const int h : {1, 2, 3})
    for (const char* mode : {"1hstripe", "hstripes", "1vstripe", "vstripes"}) {
      sized(h, h, 0xA, 0xB);
      send(mode, MIX_RENDER, 254);
    }
  SUCCEED();  // the sanitizers watch the divisions
}

// The modes that deliver by exchange or copy put the third fader's result
// where its input A lives: the main frame, or the output frame when the
// master is mixed last.
TEST_F(SpatialModes, ThirdFaderResultWhereAIs) {
  for (const bool last : {false, true})
    for (const char* mode : {"offset", "shift1", "shift2", "strobo", "flash"}) {
      SCOPED_TRACE(testing::Message() << mode << " last " << last);
      sized(8, 4, 0, 0x00FFFFFF);
      std::fill(out_.begin(), out_.end(), 0);
      uint32_t* const main = gfx_frame;
      uint32_t* const out = gfx_frame2;
      // The pointer to A's frame slot and the function that supplies A must switch together, or a
      // mode would read one frame and deliver into the other. The unary plus turns both lambdas
      // into plain function pointers, giving the conditional one type.
      fader_frame_a = last ? &gfx_frame2 : &gfx_frame;
      fader_input_a = last ? +[] { return gfx_frame2; } : +[] { return gfx_frame; };
      // Phase 1 makes flash show B on this render. B is white and A black, so a nonzero colour in
      // the result proves that B reached it.
      spatial_modes.flash_phase[2] = 1;
      crt_srand(1);  // strobo: the first byte is 41
      send(mode, MIX_RENDER, 250, "", 2);
      // The result pointer is read after the render because an exchange may have replaced the
      // buffer behind it.
      uint32_t* result = last ? gfx_frame2 : gfx_frame;
      EXPECT_EQ(last ? gfx_frame : gfx_frame2, last ? main : out) << "the other frame stays";
      EXPECT_NE(result[5] & 0xFFFFFF, 0u);
    }
}

}  // namespace
}  // namespace mixer_test
