// Lines and the line clipper.
#include "gfx/raster/line.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "draw_fixture.h"
#include "gfx/raster/kernels.h"

namespace {

class LineTest : public DrawTest {};

struct line_clip_case {
  const char* what;
  int32_t x1, y1, x2, y2;
  int32_t rc, ex1, ey1, ex2, ey2;
};

// Frame 64 x 48.
const line_clip_case k_line_clip_cases[] = {
    {"inside stays", 3, 4, 60, 40, 0, 3, 4, 60, 40},
    {"both left", -10, 5, -1, 40, -1, 0, 0, 0, 0},
    {"both right", 64, 5, 100, 40, -1, 0, 0, 0, 0},
    {"both above", 3, -1, 60, -9, -1, 0, 0, 0, 0},
    {"both below", 3, 48, 60, 100, -1, 0, 0, 0, 0},
    {"left and right of the frame but above it", -10, -10, 74, -5, -1, 0, 0, 0, 0},
    {"crossing the left edge", -10, 10, 10, 20, 0, 0, 15, 10, 20},
    {"crossing the bottom edge", 10, 40, 20, 60, 0, 10, 40, 13, 47},
    // Beyond the right and the top edge: the steps put the point on the
    // corner, whichever edge the line crosses first.
    {"corner snap towards the centre", 164, -10, 32, 24, 0, 63, 0, 32, 24},
    {"far ends on both sides", INT_MIN, 10, INT_MAX, 10, 0, 0, 10, 63, 10},
    {"far diagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0, 63, 47},
};

TEST_F(LineTest, ClipperCases) {
  for (const line_clip_case& c : k_line_clip_cases) {
    SCOPED_TRACE(c.what);
    int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    ASSERT_EQ(gfx_clip_line(&x1, &y1, &x2, &y2), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(x1, c.ex1);
      EXPECT_EQ(y1, c.ey1);
      EXPECT_EQ(x2, c.ex2);
      EXPECT_EQ(y2, c.ey2);
    }
  }
}

// The anti-aliased walk for a line inside the frame, byte by byte: the
// major axis steps one pixel, the minor coordinate is carried in 16.16 from
// the first end, and each position blends its pixel and the pixel below
// (x-major) or to the right by the fraction.
void aa_line_reference(std::vector<uint32_t>& px, int32_t W, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t step, const uint8_t* rgb, uint8_t alpha, bool skip_first) {
  const bool xmajor = std::abs(x2 - x1) > std::abs(y2 - y1);
  int32_t a0 = xmajor ? x1 : y1, a1 = xmajor ? x2 : y2, b0 = xmajor ? y1 : x1, b1 = xmajor ? y2 : x2;
  if (a0 > a1) std::swap(a0, a1), std::swap(b0, b1);
  const int64_t n = a1 - a0;
  const int64_t slope = n ? ((int64_t(b1) << 16) - (int64_t(b0) << 16)) / n : 0;
  const uint8_t bgr[3] = {rgb[2], rgb[1], rgb[0]};
  const uint32_t inv = 255u - alpha;
  auto blend = [&](size_t at, uint32_t cw, uint32_t dw) {
    uint32_t v = px[at];
    for (int c = 0; c < 3; ++c) {
      const uint32_t p = (v >> (8 * c)) & 255u;
      const uint32_t out = (((bgr[c] * cw) >> 16) + ((p * dw) >> 16)) & 255u;
      v = (v & ~(255u << (8 * c))) | out << (8 * c);
    }
    px[at] = v;
  };
  for (int64_t k = skip_first ? 1 : 0; k <= n; k += step) {
    const int64_t m = (int64_t(b0) << 16) + k * slope;
    const int32_t major = a0 + int32_t(k), minor = int32_t(m >> 16);
    const uint32_t f = uint32_t(m) & 0xFFFF, g = 65535u - f;
    const uint32_t d1 = f + ((inv * g) >> 8), d2 = g + ((inv * f) >> 8);
    const int32_t x = xmajor ? major : minor, y = xmajor ? minor : major;
    const size_t at = size_t(y) * W + x;
    blend(at, 65535u - d1, d1);
    blend(at + (xmajor ? W : 1), 65535u - d2, d2);
  }
}

// Lines in every direction over noise, dotted and plain, give the walk's
// bytes and keep every fourth byte, on every path (the AVX2 form steps four
// positions at once and leaves the rest to the one-position form).
TEST_F(LineTest, AntiAliasedLinesMatchTheWalkByteForByte) {
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
    SCOPED_TRACE(int(path));
    pix_path_set(path);
    fixture_rng rng(5);
    for (int n = 0; n < 400; ++n) {
      for (auto& p : frame) p = rng.next() ^ (rng.next() << 8);
      std::vector<uint32_t> expect = frame;
      const int32_t x1 = int32_t(rng.next() % uint32_t(W() - 1)), y1 = int32_t(rng.next() % uint32_t(H() - 1));
      const int32_t x2 = int32_t(rng.next() % uint32_t(W() - 1)), y2 = int32_t(rng.next() % uint32_t(H() - 1));
      const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
      const uint8_t alpha = n % 5 ? rng.byte() : uint8_t(n % 2 ? 255 : 0);
      const int32_t step = n % 3 ? 1 : 1 + int32_t(rng.next() % 4);
      const bool skip = n % 7 == 0;
      aa_line_reference(expect, W(), x1, y1, x2, y2, step, rgb, alpha, skip);
      gfx_line_aa_dotted(buf(), x1, y1, x2, y2, step, rgb, alpha, skip);
      ASSERT_EQ(frame, expect) << x1 << "," << y1 << " to " << x2 << "," << y2 << " step " << step;
    }
  }
  pix_kernels_reset();
}

// Lines running out of a wide frame on any side, the frame's last row and
// column included, give the same bytes on the AVX2 path as on the
// one-position form.
TEST_F(LineTest, AntiAliasedPathsAgreeOnClippedLines) {
  use_frame(300, 200);
  fixture_rng rng(11);
  for (int n = 0; n < 300; ++n) {
    randomise_frame(uint32_t(n));
    std::vector<uint32_t> one = frame;
    auto coord = [&](int32_t size) { return int32_t(rng.next() % uint32_t(3 * size)) - size; };
    const int32_t x1 = coord(W()), y1 = coord(H()), x2 = coord(W()), y2 = coord(H());
    const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
    const uint8_t alpha = rng.byte();
    const int32_t step = n % 2 ? 1 : 1 + int32_t(rng.next() % 6);
    pix_path_set(PIX_PATH_AVX2);
    gfx_line_aa_dotted(buf(), x1, y1, x2, y2, step, rgb, alpha, uint8_t(n % 3 == 0));
    pix_path_set(PIX_PATH_SSE2);
    gfx_line_aa_dotted(one.data(), x1, y1, x2, y2, step, rgb, alpha, uint8_t(n % 3 == 0));
    ASSERT_EQ(frame, one) << x1 << "," << y1 << " to " << x2 << "," << y2 << " step " << step;
  }
  pix_kernels_reset();
}

// Runs of lines drawn in one call give the bytes of the same lines drawn one
// by one, on both paths and across them: joined and loose lines of zero to
// a few positions (where the AVX2 form masks its last step) and long ones,
// ends on, next to and past every border, far ends to the i32 limits, the
// first position skipped or not; some runs longer than a batch of set-ups,
// lines inside the frame and off it mixed in every group of eight.
TEST_F(LineTest, LineRunsDrawAsTheirLinesOneByOne) {
  use_frame(97, 61);
  fixture_rng rng(23);
  const int32_t far[] = {INT_MIN, -1000000, -2, -1, 0, 1, 1000000, INT_MAX};
  auto coord = [&](int32_t size) {
    switch (rng.next() % 8) {
      case 0: return far[rng.next() % std::size(far)];
      case 1: return size - 3 + int32_t(rng.next() % 5);  // about the last row or column
      default: return int32_t(rng.next() % uint32_t(size + 8)) - 4;
    }
  };
  for (int run = 0; run < 300; ++run) {
    std::vector<int32_t> ends;
    int32_t x = coord(W()), y = coord(H());
    const int32_t count = int32_t(rng.next() % (run % 4 ? 40 : 200));
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t kind = rng.next() % 8;
      if (kind == 0) x = coord(W()), y = coord(H());  // a loose line
      const int32_t reach = kind < 6 ? 4 : 40;  // short or long
      auto near = [&](int32_t v) {
        const int64_t to = int64_t(v) + int64_t(rng.next() % uint32_t(2 * reach + 1)) - reach;
        return int32_t(std::clamp<int64_t>(to, INT_MIN, INT_MAX));
      };
      const int32_t x2 = kind == 7 ? coord(W()) : near(x);
      const int32_t y2 = kind == 7 ? coord(H()) : near(y);
      ends.insert(ends.end(), {x, y, x2, y2});
      x = x2, y = y2;
    }
    const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
    const uint8_t alpha = run % 5 ? rng.byte() : uint8_t(run % 2 ? 255 : 0);
    const uint8_t skip = uint8_t(run % 3 != 0);
    randomise_frame(uint32_t(run));
    const std::vector<uint32_t> start = frame;
    pix_path_set(PIX_PATH_SSE2);
    for (size_t i = 0; i < ends.size(); i += 4)
      gfx_line_aa(buf(), ends[i], ends[i + 1], ends[i + 2], ends[i + 3], rgb, alpha, skip);
    const std::vector<uint32_t> want = frame;
    for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2}) {
      pix_path_set(path);
      frame = start;
      gfx_lines_aa(buf(), ends.data(), count, rgb, alpha, skip);
      ASSERT_EQ(frame, want) << "run " << run << " path " << int(path);
      frame = start;
      for (size_t i = 0; i < ends.size(); i += 4)
        gfx_line_aa(buf(), ends[i], ends[i + 1], ends[i + 2], ends[i + 3], rgb, alpha, skip);
      ASSERT_EQ(frame, want) << "run " << run << " path " << int(path) << ", one by one";
    }
  }
  pix_kernels_reset();
}

// On a frame 32,768 pixels wide or wider, where the 16.16 minor coordinate
// of a steep line far right needs more than 32 bits, the AVX2 path draws a
// line and a run of lines as the one-position form does (steep lines from
// the first row, which a wrapped coordinate would take in front of the
// frame).
TEST_F(LineTest, AntiAliasedLinesOnVeryWideFrames) {
  use_frame(40000, 6);
  std::vector<int32_t> ends;
  for (int32_t i = 0; i < 20; ++i) ends.insert(ends.end(), {39970 + i, i % 2 ? 4 : 0, 39971 + i, i % 2 ? 0 : 4});
  randomise_frame(3);
  const std::vector<uint32_t> start = frame;
  pix_path_set(PIX_PATH_SSE2);
  for (size_t i = 0; i < ends.size(); i += 4)
    gfx_line_aa(buf(), ends[i], ends[i + 1], ends[i + 2], ends[i + 3], kColour, 200, 1);
  const std::vector<uint32_t> want = frame;
  pix_path_set(PIX_PATH_AVX2);
  frame = start;
  gfx_lines_aa(buf(), ends.data(), 20, kColour, 200, 1);
  EXPECT_EQ(frame, want);
  frame = start;
  for (size_t i = 0; i < ends.size(); i += 4)
    gfx_line_aa(buf(), ends[i], ends[i + 1], ends[i + 2], ends[i + 3], kColour, 200, 1);
  EXPECT_EQ(frame, want);
  pix_kernels_reset();
}

// Lines reaching far outside the frame, also to the ends of the i32 range,
// draw their visible part or nothing (and nothing undefined on the way).
TEST_F(LineTest, FarEndpointsDrawTheVisiblePart) {
  const int32_t far[] = {INT_MIN, INT_MIN + 1, -1000000, 1000000, INT_MAX - 1, INT_MAX};
  for (int32_t a : far)
    for (int32_t b : far) {
      gfx_line(buf(), a, b, 20, 20, kColour);
      gfx_line_aa(buf(), a, 20, b, 30, kColour, 200, 0);
      gfx_line_blend(buf(), 10, a, b, 10, kColour, 60);
      gfx_line_aa_dotted(buf(), b, a, a, b, 3, kColour, 90, 1);
    }
  use_frame(64, 48);
  gfx_line(buf(), INT_MIN, 7, INT_MAX, 7, kColour);
  for (int32_t x = 0; x < W(); ++x) EXPECT_EQ(at(x, 7), 0x123456u) << x;
}

TEST_F(LineTest, SolidLines) {
  at(3, 7) = 0xFF000000;
  gfx_line(buf(), 5, 7, 1, 7, kColour);
  for (int32_t x = 0; x < W(); ++x) EXPECT_EQ(at(x, 7), x >= 1 && x <= 5 ? 0x00123456u : 0u) << x;

  use_frame(64, 48);
  gfx_line(buf(), 9, 9, 9, 9, kColour);
  EXPECT_EQ(at(9, 9), 0x123456u);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)), 1);

  // Steep line: one pixel per row, the column stepping by 1/4 per row.
  use_frame(64, 48);
  gfx_line(buf(), 0, 0, 2, 8, kColour);
  const int32_t cols[9] = {0, 0, 0, 0, 1, 1, 1, 1, 2};
  for (int32_t y = 0; y <= 8; ++y) EXPECT_EQ(at(cols[y], y), 0x123456u) << y;
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)), 9);
}

TEST_F(LineTest, DottedPositions) {
  struct dotted_case {
    uint8_t skip_first;
    std::vector<int32_t> xs;
  };
  for (const dotted_case& c : {dotted_case{0, {0, 4, 8}}, dotted_case{1, {1, 5, 9}}}) {
    use_frame(64, 48);
    gfx_line_aa_dotted(buf(), 0, 3, 10, 3, 4, kWhite, 255, c.skip_first);
    std::vector<int32_t> drawn;
    for (int32_t x = 0; x < W(); ++x)
      if (at(x, 3)) drawn.push_back(x);
    EXPECT_EQ(drawn, c.xs);
  }
  use_frame(64, 48);
  gfx_line_dotted(buf(), 0, 3, 10, 3, 4, kColour);
  EXPECT_EQ(at(0, 3), 0x123456u);
  EXPECT_EQ(at(4, 3), 0x123456u);
  EXPECT_EQ(at(8, 3), 0x123456u);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)), 3);
  use_frame(64, 48);
  gfx_frame_line_step3(0, 3, 10, 3, kColour);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)), 4);  // 0, 3, 6, 9
}

TEST_F(LineTest, BlendedLineReadsRowsAlphaAnd127MinusAlpha) {
  for (int alpha : {127, 40, 0}) {
    use_frame(64, 48, 0x7F102030);
    gfx_line_blend(buf(), 2, 5, 30, 9, kColour, uint8_t(alpha));
    const uint32_t p = at(2, 5);
    EXPECT_EQ(byte_of(p, 0), uint8_t(M(127 - alpha, 0x30) + M(alpha, 0x56)));
    EXPECT_EQ(byte_of(p, 1), uint8_t(M(127 - alpha, 0x20) + M(alpha, 0x34)));
    EXPECT_EQ(byte_of(p, 2), uint8_t(M(127 - alpha, 0x10) + M(alpha, 0x12)));
    EXPECT_EQ(byte_of(p, 3), 0x7F);
  }
}

TEST_F(LineTest, AntiAliasedPairs) {
  // White at full alpha over black: P1 gets 65535/65536 of the colour (254),
  // P2 nothing; a P2 byte of 200 keeps 65535/65536 of itself (199).
  use_frame(64, 48, 0xAA000000);
  for (int32_t x = 0; x < W(); ++x) at(x, 11) = 0xAAC8C8C8;
  gfx_line_aa(buf(), 2, 10, 20, 10, kWhite, 255, 0);
  EXPECT_EQ(at(5, 10), 0xAAFEFEFEu);
  EXPECT_EQ(at(5, 11), 0xAAC7C7C7u);

  // Along the last row and column the pair moves in by one.
  use_frame(64, 48);
  gfx_line_aa(buf(), 0, H() - 1, 20, H() - 1, kWhite, 255, 0);
  EXPECT_EQ(at(5, H() - 2), 0x00FEFEFEu);
  EXPECT_EQ(at(5, H() - 1), 0u);
  use_frame(64, 48);
  gfx_line_aa(buf(), W() - 1, 0, W() - 1, 20, kWhite, 255, 0);
  EXPECT_EQ(at(W() - 2, 5), 0x00FEFEFEu);

  // Half-way fraction splits the colour over the pair.
  use_frame(64, 48);
  gfx_line_aa(buf(), 0, 0, 2, 1, kWhite, 255, 0);  // x-major, slope 1/2
  EXPECT_EQ(at(1, 0), 0x007F7F7Fu);  // f = 32768: P1 and P2 each get 127
  EXPECT_EQ(at(1, 1), 0x007F7F7Fu);
}

TEST_F(LineTest, SkipFirst) {
  gfx_line_aa(buf(), 0, 0, 3, 0, kWhite, 255, 1);
  EXPECT_EQ(at(0, 0), 0u);
  for (int32_t x = 1; x <= 3; ++x) EXPECT_EQ(at(x, 0), 0x00FEFEFEu) << x;
  use_frame(64, 48);
  gfx_line_aa(buf(), 9, 9, 9, 9, kWhite, 255, 1);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)), 0);
}

struct fn_calls {
  std::vector<int32_t> offsets;
};

uint32_t record_colour(int32_t offset, int32_t x, int32_t y, void* user, uint8_t user_byte) {
  auto* calls = static_cast<fn_calls*>(user);
  calls->offsets.push_back(offset);
  EXPECT_EQ(offset, (y * gfx_frame_width + x) * 4);
  EXPECT_EQ(user_byte, 9);
  return 0xFF0000FFu;  // blue at full weight
}

TEST_F(LineTest, CallbackLineColoursEachPositionAndAccumulatesAlpha) {
  use_frame(64, 48, 0x10000000);
  fn_calls calls;
  gfx_line_aa_fn(buf(), 1, 2, 4, 2, record_colour, &calls, 9, 0);
  EXPECT_EQ(calls.offsets.size(), 4u);
  // f = 0: P1 takes 65535/65536 of the colour and of its alpha (0x10 + 254,
  // saturating); P2 nothing.
  EXPECT_EQ(at(2, 2), 0xFF0000FEu);
  EXPECT_EQ(at(2, 3), 0x10000000u);
}

TEST_F(LineTest, RowTableFollowsTheFrameWidth) {
  use_frame(100, 30);
  gfx_static_init();
  EXPECT_EQ(gfx_row_offset[0], 0);
  EXPECT_EQ(gfx_row_offset[29], 2900);
  EXPECT_EQ(gfx_row_offset[2047], 204700);
  gfx_static_free();
  gfx_static_free();
}

}  // namespace
