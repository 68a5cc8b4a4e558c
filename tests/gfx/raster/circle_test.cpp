// Circle outlines and discs.
#include "gfx/raster/circle.h"

#include <climits>
#include <vector>

#include "core/base/crt.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "draw_fixture.h"

namespace {

class CircleTest : public DrawTest {};

uint8_t blend_once(uint8_t d, uint8_t c, int alpha) {
  return uint8_t((((255 - alpha) * d) >> 8) + ((c * alpha) >> 8));
}

TEST_F(CircleTest, RadiusZeroVisitsTheCentreEightTimes) {
  use_frame(16, 16, 0x00646464);
  gfx_circle(buf(), 8, 8, 0, kWhite, 100);
  uint8_t v = 100;
  for (int i = 0; i < 8; ++i) v = blend_once(v, 255, 100);
  EXPECT_EQ(at(8, 8), 0x010101u * v);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0x00646464)), 1);

  // The anti-aliased outline blends the centre at full alpha eight times
  // and its four neighbours twice each with weight 0.
  use_frame(16, 16, 0x00646464);
  gfx_circle_aa(buf(), 8, 8, 0, kWhite, 255);
  v = 100;
  for (int i = 0; i < 8; ++i) v = blend_once(v, 255, 255);
  EXPECT_EQ(at(8, 8), 0x010101u * v);
  const uint8_t n = blend_once(blend_once(100, 255, 0), 255, 0);
  for (auto [x, y] : {std::pair{9, 8}, {7, 8}, {8, 9}, {8, 7}}) EXPECT_EQ(at(x, y), 0x010101u * n);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0x00646464)), 5);
}

// Seeds the generator so that the first of the eight thresholds is the
// smallest; density first + 1 then draws the first eighth alone.
int32_t seed_first_eighth_alone(unsigned* seed) {
  for (unsigned s = 1;; ++s) {
    crt_srand(s);
    int t[8];
    for (int& v : t) v = crt_rand() % 256;
    bool alone = t[0] < 255;
    for (int k = 1; k < 8; ++k) alone = alone && t[k] > t[0];
    if (alone) {
      *seed = s;
      return t[0] + 1;
    }
  }
}

TEST_F(CircleTest, AntiAliasedEighthRunsToPastTheDiagonal) {
  // r = 10: n = 7, steps i = 0..8. The first eighth blends (cx + fl, cy + i)
  // with the inner and (cx + fl + 1, cy + i) with the outer weight; at i = 8,
  // s = 6 exactly, so the inner pixel gets full alpha and the outer weight 0.
  unsigned seed;
  const int32_t density = seed_first_eighth_alone(&seed);
  use_frame(32, 32, 0x00646464);
  crt_srand(seed);
  gfx_circle_aa_broken(buf(), 10, 10, 10, density, kWhite, 255);
  EXPECT_EQ(at(16, 18), 0x00FEFEFEu);
  EXPECT_EQ(at(17, 18), 0x00636363u);  // weight 0 takes one step off 100
  EXPECT_EQ(at(20, 10), 0x00FEFEFEu);  // i = 0: s = 10
  for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(at(x, 19), 0x00646464u) << x;  // no step i = 9
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(at(x, y), 0x00646464u);

  // The full outline matches all eight eighths drawn one at a time would
  // give at the far points of the axes.
  use_frame(32, 32, 0);
  gfx_circle_aa(buf(), 10, 10, 10, kWhite, 255);
  EXPECT_EQ(at(20, 10), 0x00FEFEFEu);
  EXPECT_EQ(at(0, 10), 0x00FEFEFEu);
  EXPECT_EQ(at(10, 20), 0x00FEFEFEu);
  EXPECT_EQ(at(10, 0), 0x00FEFEFEu);
}

TEST_F(CircleTest, BrokenCirclesAlwaysTakeEightRandomValues) {
  crt_srand(42);
  std::vector<int> seq(9);
  for (int& v : seq) v = crt_rand();
  const std::vector<uint32_t> blank = frame;
  for (int variant = 0; variant < 2; ++variant) {
    crt_srand(42);
    if (variant == 0) {
      gfx_circle_broken(buf(), 20, 20, 8, 0, kColour);
    } else {
      gfx_circle_aa_broken(buf(), 20, 20, -5, 300, kColour, 255);  // nothing drawn for r <= -3
    }
    EXPECT_EQ(crt_rand(), seq[8]);
    EXPECT_EQ(changed_since(blank), 0);
  }
  // Density 256 draws the whole outline.
  crt_srand(42);
  gfx_circle_broken(buf(), 20, 20, 8, 256, kColour);
  std::vector<uint32_t> broken = frame;
  use_frame(64, 48);
  gfx_circle_opaque(buf(), 20, 20, 8, kColour);
  EXPECT_EQ(frame, broken);
}

TEST_F(CircleTest, ClipWindowKeepsTheRightPart) {
  gfx_circle_opaque(buf(), 20, 20, 9, kColour);
  gfx_circle_aa(buf(), 20, 20, 15, kColour, 200);
  gfx_circle(buf(), 20, 20, 5, kColour, 90);
  const std::vector<uint32_t> whole = frame;
  use_frame(64, 48);
  gfx_clip_left = 20;
  gfx_clip_top = 14;
  gfx_circle_opaque(buf(), 20, 20, 9, kColour);
  gfx_circle_aa(buf(), 20, 20, 15, kColour, 200);
  gfx_circle(buf(), 20, 20, 5, kColour, 90);
  for (int32_t y = 0; y < H(); ++y)
    for (int32_t x = 0; x < W(); ++x)
      ASSERT_EQ(at(x, y), x >= 20 && y >= 14 ? whole[size_t(y) * W() + x] : 0u) << x << "," << y;
}

TEST_F(CircleTest, DiscFromASourceStaysInItsRows) {
  std::vector<uint32_t> src(frame.size());
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i * 2654435761u);
  gfx_fill_circle_src(buf(), W() - 2, 20, 6, src.data(), 200);
  for (int32_t y = 0; y < H(); ++y)
    for (int32_t x = 0; x < W() - 8; ++x) ASSERT_EQ(at(x, y), 0u) << x << "," << y;
  // Inside (row 21 is one span, drawn once): the source blended at row
  // alpha / 2, fourth byte 255.
  const uint32_t s = src[size_t(21) * W() + W() - 3];
  const uint32_t p = at(W() - 3, 21);
  EXPECT_EQ(byte_of(p, 3), 255);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(byte_of(p, c), uint8_t(M(100, byte_of(s, c)) + M(27, 0)));
}

TEST_F(CircleTest, DiscOfAntiAliasedSpans) {
  gfx_fill_circle(buf(), 20, 20, 6, kWhite, 255);
  // Rows are drawn again by later steps and by the pair pixels of the row
  // above (which keep 65535/65536 of themselves), so a full-alpha disc of
  // white lands on 253 or 254.
  for (int32_t x = 14; x <= 26; ++x) {
    EXPECT_GE(byte_of(at(x, 20), 0), 253) << x;
    EXPECT_GE(byte_of(at(x, 20), 2), 253) << x;
  }
  EXPECT_EQ(at(20, 30), 0u);
  EXPECT_EQ(at(5, 20), 0u);
}

// The disc as four anti-aliased lines a midpoint step, drawn through the
// general line routine.
void disc_by_lines(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, uint8_t alpha) {
  int32_t x = 0, y = r, d = 1 - r, e = 3, f = 2 - 2 * r;
  do {
    gfx_line_aa(buf, cx - x, cy + y, cx + x, cy + y, rgb, alpha, 0);
    gfx_line_aa(buf, cx - x, cy - y, cx + x, cy - y, rgb, alpha, 0);
    gfx_line_aa(buf, cx - y, cy + x, cx + y, cy + x, rgb, alpha, 0);
    gfx_line_aa(buf, cx - y, cy - x, cx + y, cy - x, rgb, alpha, 0);
    if (d >= 0) d += f, f += 2, --y;
    ++x, d += e, e += 2;
  } while (x <= y);
}

// Every pixel of a disc, its fourth byte included, is what the line routine
// gives: over noise, at the frame's edges and corners (the last row and
// column are held back by one), off the frame, and on odd frame widths.
TEST_F(CircleTest, DiscEqualsItsAntiAliasedLines) {
  fixture_rng rng(11);
  for (auto [w, h] : {std::pair{64, 48}, {37, 9}, {2, 2}, {5, 3}}) {
    for (int n = 0; n < 300; ++n) {
      use_frame(w, h);
      for (auto& p : frame) p = rng.next() ^ (rng.next() << 8);
      std::vector<uint32_t> expect = frame;
      const int32_t cx = int32_t(rng.next() % uint32_t(w + 40)) - 20;
      const int32_t cy = int32_t(rng.next() % uint32_t(h + 40)) - 20;
      const int32_t r = int32_t(rng.next() % 45);
      const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
      const uint8_t alpha = n % 3 ? rng.byte() : uint8_t(n % 2 ? 255 : 0);
      disc_by_lines(expect.data(), cx, cy, r, rgb, alpha);
      gfx_fill_circle(buf(), cx, cy, r, rgb, alpha);
      ASSERT_EQ(frame, expect) << w << "x" << h << " centre " << cx << "," << cy << " r " << r
                               << " alpha " << int(alpha);
    }
  }
}

// Centres and radii anywhere in the i32 range draw their visible part or
// nothing.
TEST_F(CircleTest, FarCentresAndRadii) {
  const int32_t far[] = {INT_MIN, INT_MIN + 5, -100000, 100000, INT_MAX - 5, INT_MAX};
  for (int32_t c : far)
    for (int32_t r : {0, 3, 1000, 70000}) {
      gfx_circle(buf(), c, 10, r, kColour, 100);
      gfx_circle_opaque(buf(), 10, c, r, kColour);
      gfx_circle_aa(buf(), c, c, r, kColour, 200);
      gfx_circle_broken(buf(), c, 5, r, 200, kColour);
      gfx_circle_aa_broken(buf(), 5, c, r, 200, kColour, 255);
      gfx_fill_circle(buf(), c, 20, r, kColour, 128);
      gfx_fill_circle_src(buf(), 20, c, r, frame.data(), 128);
    }
  gfx_circle_aa(buf(), INT_MIN, 10, INT_MAX - 1, kColour, 200);
  gfx_fill_circle(buf(), 10, INT_MIN, INT_MAX, kColour, 200);
  EXPECT_EQ(changed_since(std::vector<uint32_t>(frame.size(), 0)), 0);
  // A large circle around the frame reaches it only at its ring.
  gfx_circle_opaque(buf(), 32, 24 + 40000, 40000, kColour);
  EXPECT_EQ(at(32, 24), 0x123456u);
}

// Anti-aliased outlines over noise, inside the frame, across its edges and
// the clip window, and off it, as a hash of the frame: the faster forms keep
// every pixel.
TEST_F(CircleTest, AntiAliasedOutlinesKeepTheirPixels) {
  fixture_rng rng(23);
  uint64_t h = 1469598103934665603u;
  for (int n = 0; n < 400; ++n) {
    use_frame(64, 48);
    for (auto& p : frame) p = rng.next() ^ (rng.next() << 8);
    gfx_clip_left = n % 4 == 3 ? 10 : 0;
    gfx_clip_top = n % 4 == 3 ? 5 : 0;
    const int32_t cx = int32_t(rng.next() % 104) - 20, cy = int32_t(rng.next() % 88) - 20;
    const int32_t r = int32_t(rng.next() % 40);
    const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
    const int32_t alpha = n % 5 ? int32_t(rng.byte()) : 510;
    gfx_circle_aa(buf(), cx, cy, r, rgb, alpha);
    for (uint32_t p : frame) h = (h ^ p) * 1099511628211u;
  }
  EXPECT_EQ(h, 7652508414281334328u);
}

// Blended outlines over noise, inside the frame, across its edges and the
// clip window and around it, small and with runs longer than a vector,
// with alpha 0 and 255 among the rest: the run-at-a-time form paints the
// bytes of the pixel-by-pixel one.
TEST_F(CircleTest, BlendedOutlinesSameBytesOnBothPaths) {
  fixture_rng rng(41);
  std::vector<uint32_t> expect;
  for (int n = 0; n < 300; ++n) {
    use_frame(160, 120);
    for (auto& p : frame) p = rng.next() ^ (rng.next() << 8);
    gfx_clip_left = n % 4 == 3 ? 30 : 0;
    gfx_clip_top = n % 4 == 3 ? 17 : 0;
    const int32_t cx = int32_t(rng.next() % 260) - 50, cy = int32_t(rng.next() % 220) - 50;
    const int32_t r = n % 7 == 0 ? int32_t(rng.next() % 3) : int32_t(rng.next() % (n % 2 ? 30 : 400));
    const uint8_t rgb[3] = {rng.byte(), rng.byte(), rng.byte()};
    const uint8_t alpha = n % 9 == 0 ? 255 : n % 9 == 1 ? 0 : rng.byte();
    expect = frame;
    pix_path_set(PIX_PATH_SCALAR);
    gfx_circle(expect.data(), cx, cy, r, rgb, alpha);
    pix_path_set(PIX_PATH_AVX2);
    gfx_circle(buf(), cx, cy, r, rgb, alpha);
    ASSERT_EQ(frame, expect) << cx << "," << cy << " r " << r << " alpha " << int(alpha);
  }
  pix_kernels_reset();
}

}  // namespace
