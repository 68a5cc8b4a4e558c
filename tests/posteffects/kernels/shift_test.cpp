/*
 * Checks the kernels that shift pixels, whole frames or single rows, against source positions
 * worked out pixel by pixel. Random pixels go into a destination of known contents, so a case
 * shows both what moved and what had to stay. The three-byte row form is judged by the channel
 * form, which is tested on its own first.
 */
#include "posteffects/kernels/shift.h"

#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

using Shift = PfxKernelTest;

TEST_F(Shift, FrameMovesRightAndUpWithWrap) {
  const struct {
    int dx, dy;
  } cases[] = {{0, 0}, {1, 0}, {0, 1}, {15, 11}, {7, 5}, {-1, 13}, {33, -25}};
  auto src = random_frame();
  for (auto c : cases) {
    auto dst = frame_of(0);
    frame_shift(dst.data(), src.data(), c.dx, c.dy);
    // The remainder is taken twice because % keeps the sign of its left side: for dx = 33 and x =
    // 0, -33 % 16 is -1, and adding 16 gives source column 15.
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(at(dst.data(), x, y), at(src.data(), (((x - c.dx) % 16) + 16) % 16, (((y + c.dy) % 12) + 12) % 12))
            << c.dx << "," << c.dy << " at " << x << "," << y;
    EXPECT_EQ(dst[16 * 12], 0u);  // the spare row is not written
  }
}

// Channel row of frame row y, byte c.
uint8_t* chan(std::vector<uint32_t>& f, int y, int c) {
  return reinterpret_cast<uint8_t*>(f.data() + 16 * y) + c;
}

TEST_F(Shift, RowRotateWrapsAnyAmountAndKeepsOtherBytes) {
  const struct {
    int shift, as;
  } cases[] = {{-1, 15}, {16, 0}, {0, 0}, {-3 * 16 + 2, 2}, {16 + 3, 3}, {INT32_MIN, 0}};
  auto src = random_frame();
  for (auto c : cases) {
    auto dst = frame_of(0xA5A5A5A5);
    row_rotate_channel(chan(src, 3, 1), chan(dst, 3, 1), c.shift);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(byte_of(at(dst.data(), i, 3), 1), byte_of(at(src.data(), (i + c.as) % 16, 3), 1)) << c.shift;
      // Setting byte 1 to FF masks it out, leaving the other three to compare with the fill.
      EXPECT_EQ(at(dst.data(), i, 3) | 0xFF00, 0xA5A5FFA5) << c.shift;
    }
  }
}

TEST_F(Shift, RowShiftFillsWhatItUncoversWithZero) {
  // Shifts count modulo 16, and half a row or more to the left becomes a move right: 18 acts as 2,
  // and 8 as -8.
  const struct {
    int shift, move;  // move: positive left, negative right
  } cases[] = {{3, 3}, {-3, -3}, {8, -8}, {0, 0}, {16 + 2, 2}, {-16, 0}};
  auto src = random_frame();
  for (auto c : cases) {
    auto dst = frame_of(0xA5A5A5A5);
    row_shift_wrap(chan(src, 2, 2), chan(dst, 2, 2), c.shift);
    for (int i = 0; i < 16; ++i) {
      const int from = i + c.move;
      const uint8_t want = from >= 0 && from < 16 ? byte_of(at(src.data(), from, 2), 2) : 0;
      EXPECT_EQ(byte_of(at(dst.data(), i, 2), 2), want) << c.shift << " at " << i;
      EXPECT_EQ(at(dst.data(), i, 2) | 0xFF0000, 0xA5FFA5A5) << c.shift;
    }
  }
}

// The one-pass form gives each colour byte of the first pixels as the
// channel form does, and leaves the fourth bytes and the pixels past count.
TEST_F(Shift, RowShiftOfThreeBytesMatchesTheChannelForm) {
  auto src = random_frame();
  for (int shift : {3, -3, 8, 7, 9, 0, 16 + 2, -16, INT32_MIN, 15, -15})
    for (int count : {16, 11, 4, 0})
      for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2}) {
        pix_path_set(path);
        auto want = random_frame(), got = want;
        const auto row = [](std::vector<uint32_t>& f) { return reinterpret_cast<uint8_t*>(f.data() + 16); };
        const auto* from = reinterpret_cast<const uint8_t*>(src.data() + 16);
        for (int c = 0; c < 3; ++c) row_shift_wrap(from + c, row(want) + c, shift);
        // The channel form shifted all 16 pixels, so those past count get their old values back
        // from got, which must happen before the next call changes it. Count limits writes, not
        // reads: with shift 3 and count 4, pixel 3 still takes source pixel 6.
        for (int i = count; i < 16; ++i) want[size_t(16 + i)] = got[size_t(16 + i)];
        row_shift_wrap_rgb(src.data() + 16, got.data() + 16, shift, count);
        ASSERT_EQ(got, want) << shift << " count " << count << " path " << int(path);
      }
}

}  // namespace
