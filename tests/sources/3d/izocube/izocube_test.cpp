// The izocube source: its start values and state lines, the background,
// the boxes' resting places, drift and sizes, the box geometry, and renders
// from state lines that a panel could not set (periods of 0, huge values,
// a clock of many hours).
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "core/base/crt.h"
#include "core/decks/slots.h"
#include "tests/sources/3d/izocube/izocube_fixture.h"

namespace {

using namespace izocube_test;
using src_test::RGB;

TEST_F(IzocubeTest, StartValuesGiveABlackFrame) {
  ready();
  const int row = row_of("izocube");
  EXPECT_EQ(source_rows[row].state, SOURCE_LOADED);
  EXPECT_EQ(source_rows[row].state_size, sizeof(izocube_state));
  const izocube_state& s = st();
  EXPECT_EQ(s.num, 999);
  EXPECT_EQ(s.size, 16);
  EXPECT_TRUE(s.sizeA.pr == 2000 && s.sizeA.ml == 32 && s.sizeA.of == 1 && s.sizeA.am == 128);
  EXPECT_TRUE(s.sizeZ.pr == 2000 && s.sizeZ.ml == 32 && s.sizeZ.of == 1 && s.sizeZ.am == 0);
  EXPECT_TRUE(s.moveY.pr == 2000 && s.moveY.ml == 0 && s.moveY.of == 1 && s.moveY.am == 0);
  EXPECT_TRUE(s.mov[0] == 4 && s.mov[1] == 0);
  rec_clock = 3210;
  render(0);
  for (uint32_t p : frame_of()) ASSERT_EQ(p & RGB, 0u);
}

TEST_F(IzocubeTest, StateLinesRoundTripAndNamesIgnoreCase) {
  ready({0, 1});
  apply(0, "col4,255,0,300");
  EXPECT_TRUE(st().col4[0] == 255 && st().col4[1] == 0 && st().col4[2] == 255);
  apply(0, "num,0");
  rec_clock = 100;
  render(0);
  for (uint32_t p : frame_of()) ASSERT_EQ(p & RGB, 0xFF00FFu);
  const char* lines[] = {"num,12",          "size,-7",          "mov,-64,99999",     "col1,1,2,3",
                         "col2,-5,256,9",   "col3,7,8,9",       "SIZEA,3,4,5,6",     "sizex,0,-1,2,-3",
                         "sizeY,10,20,30,40", "sizez,11,21,31,41", "movex,5,6,7,8",     "MoveY,-1,-2,-3,-4"};
  for (const char* l : lines) apply(0, l);
  const izocube_state& s = st();
  EXPECT_TRUE(s.num == 12 && s.size == -7 && s.mov[0] == -64 && s.mov[1] == 99999);
  EXPECT_TRUE(s.col2[0] == 0 && s.col2[1] == 255 && s.col2[2] == 9);
  EXPECT_TRUE(s.sizeA.pr == 3 && s.sizeA.ml == 4 && s.sizeA.of == 5 && s.sizeA.am == 6);
  EXPECT_TRUE(s.moveY.pr == -1 && s.moveY.am == -4);
  const std::vector<std::string> w = write(0);
  const std::vector<std::string> want = {
      "num,12",         "size,-7",           "mov,-64,99999",      "col1,1,2,3",          "col2,0,255,9",
      "col3,7,8,9",     "col4,255,0,255",    "sizeA,3,4,5,6",      "sizeX,0,-1,2,-3",     "sizeY,10,20,30,40",
      "sizeZ,11,21,31,41", "moveX,5,6,7,8",  "moveY,-1,-2,-3,-4"};
  EXPECT_EQ(w, want);
  for (const std::string& l : w) apply(1, l);
  EXPECT_EQ(std::memcmp(&st(0), &st(1), sizeof(izocube_state)), 0);
  // Missing values read 0; unknown names and saturating numbers.
  apply(0, "mov,5");
  apply(0, "speed,1");
  apply(0, "size,99999999999");
  EXPECT_TRUE(st().mov[0] == 5 && st().mov[1] == 0);
  EXPECT_EQ(st().size, 2147483647);
  EXPECT_EQ(st().num, 12);
}

TEST_F(IzocubeTest, NoBoxesDrawOnlyTheBackground) {
  ready();
  for (const char* l : {"col1,255,0,0", "col2,0,255,0", "col3,0,0,255", "col4,1,2,3"}) apply(0, l);
  for (const char* n : {"num,0", "num,-5"}) {
    apply(0, n);
    rec_clock = 777;
    render(0);
    for (uint32_t p : frame_of()) ASSERT_EQ(p & RGB, 0x010203u) << n;
    EXPECT_TRUE(boxes_at(777).empty());
  }
}

// Resting places from the generator seeded with 0x1337 every frame: two
// draws a box, x then y, wrapped into a band 512 larger than the frame
// and starting 256 before it.
TEST_F(IzocubeTest, RestingPlacesAndSizesWithoutDriftOrPulse) {
  ready();
  apply(0, "num,40");
  apply(0, "mov,0,0");
  apply(0, "sizea,2000,32,1,0");
  for (int32_t t : {0, 1234, 987654}) {
    const std::vector<box_drawn> b = boxes_at(t);
    ASSERT_EQ(b.size(), 40u);
    crt_srand(0x1337);
    for (const box_drawn& x : b) {
      const int32_t r1 = crt_rand(), r2 = crt_rand();
      EXPECT_EQ(x.x, r1 % (W + 512) - 256);
      EXPECT_EQ(x.y, r2 % (H + 512) - 256);
      EXPECT_TRUE(x.w == 16.0f && x.d == 16.0f && x.h == 16.0f);
    }
  }
  // The pulse of the default amplitude swings the size between 16 and 144.
  apply(0, "sizea,2000,32,1,128");
  for (const box_drawn& x : boxes_at(500)) EXPECT_TRUE(x.w >= 16.0f && x.w <= 144.0f && x.w == x.h);
}

TEST_F(IzocubeTest, DriftMovesOnePixelPerMillisecondAndWraps) {
  ready();
  apply(0, "num,30");
  apply(0, "mov,64,0");
  std::vector<box_drawn> was = boxes_at(1000);
  size_t wraps = 0;
  for (int32_t t = 1001; t <= 1000 + W + 512; ++t) {
    const std::vector<box_drawn> now = boxes_at(t);
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(now[i].y, was[i].y);
      const int32_t step = now[i].x - was[i].x;
      // Leaving 256 right of the frame it comes back 256 left of it.
      if (step != 1) {
        EXPECT_EQ(was[i].x, W + 255);
        EXPECT_EQ(now[i].x, -256);
        ++wraps;
      }
    }
    was = now;
  }
  EXPECT_EQ(wraps, 30u);  // once round the band, every box wraps once
}

TEST_F(IzocubeTest, SameClockSameFrameAlsoFromTwoDecksAtOnce) {
  ready({0, 1});
  for (int d = 0; d < 2; ++d)
    for (const char* l : {"col1,200,10,10", "col2,10,200,10", "col3,10,10,200", "col4,30,30,30", "num,60"})
      apply(d, l);
  rec_clock = 4242;
  render(0);
  const std::vector<uint32_t> first = frame_of(0);
  EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint32_t p) { return (p & RGB) != 0x1E1E1Eu; }), 0);
  rec_clock = 9000;
  render(0);
  EXPECT_NE(frame_of(0), first);
  rec_clock = 4242;
  crt_srand(99);  // the render seeds its own thread
  render(0);
  EXPECT_EQ(frame_of(0), first);
  std::thread other([&] { render(1); });
  render(0);
  other.join();
  EXPECT_EQ(frame_of(0), first);
  EXPECT_EQ(frame_of(1), first);
}

TEST_F(IzocubeTest, BoxGeometry) {
  const izocube_offsets o = izocube_box_offsets(8.0f, 8.0f);
  EXPECT_EQ(o.dxW, 6);
  EXPECT_EQ(o.dyW, -4);
  EXPECT_EQ(o.dxD, -6);
  EXPECT_EQ(o.dyD, -4);
  // Faces of a 20-pixel box at (32, 40): right, left and top in their
  // colours, edges of the outline alone in one colour.
  izocube_state s{};
  s.col1[0] = 200, s.col2[1] = 200, s.col3[2] = 200;
  s.col1[1] = 0x1FF;  // only the low byte counts
  izocube_draw_box(&s, out_ptr[0], 32, 40, 20.0f, 20.0f, 20.0f);
  EXPECT_EQ(at(0, 40, 28) & RGB, 0xC8FF00u);
  EXPECT_EQ(at(0, 24, 28) & RGB, 0x00C800u);
  EXPECT_EQ(at(0, 32, 10) & RGB, 0x0000C8u);
  EXPECT_EQ(at(0, 32, 45) & RGB, 0u);
  std::fill(out[0].begin(), out[0].end(), 0u);
  const uint8_t white[3] = {255, 255, 255};
  izocube_outline_box(&s, out_ptr[0], 32, 40, 20.0f, 20.0f, 20.0f, white);
  EXPECT_EQ(at(0, 40, 28) & RGB, 0u);
  EXPECT_NE(at(0, 32, 30) & RGB, 0u);  // the front edge
}

// A period of 0 has no wave: its sine is 0, so the box is as with no
// amplitude, except that the pulse still adds its half amplitude.
TEST_F(IzocubeTest, ZeroPeriodInEachWave) {
  ready();
  apply(0, "num,20");
  for (const char* wave : {"sizea", "sizex", "sizey", "sizez", "movex", "movey"}) {
    SCOPED_TRACE(wave);
    apply(0, std::string(wave) + ",2000,32,1,0");
    const std::vector<box_drawn> still = boxes_at(1500);
    apply(0, std::string(wave) + ",0,32,1,100");
    const std::vector<box_drawn> b = boxes_at(1500);
    ASSERT_EQ(b.size(), still.size());
    const bool pulse = std::string(wave) == "sizea";
    for (size_t i = 0; i < b.size(); ++i) {
      EXPECT_TRUE(b[i].x == still[i].x && b[i].y == still[i].y);
      EXPECT_EQ(b[i].w, pulse ? 66.0f : still[i].w);  // 16 + 50 + 50 x 0
      EXPECT_EQ(b[i].h, pulse ? 66.0f : still[i].h);
    }
    izocube.box = izocube_draw_box;
    render(0);
  }
}

// A drift of 64 after 40,000,000 ms (about 11 hours) takes the product past
// the i32 range: the places are those of 64-bit arithmetic.
TEST_F(IzocubeTest, LongClocksAndHugeValuesStayInRange) {
  ready();
  apply(0, "num,25");
  apply(0, "mov,64,-64");
  const int64_t t = 40000000;
  const std::vector<box_drawn> b = boxes_at(int32_t(t));
  ASSERT_EQ(b.size(), 25u);
  crt_srand(0x1337);
  for (const box_drawn& x : b) {
    const int64_t r1 = crt_rand(), r2 = crt_rand();
    EXPECT_EQ(x.x, int32_t(-256.0f + float((r1 + 64 * t / 64) % (W + 512))));
    EXPECT_EQ(x.y, int32_t(-256.0f + float((r2 + t * -64 / 64) % (H + 512))));
  }
  // None of these may overflow an integer or a float conversion.
  for (const char* l : {"mov,2147483647,0", "sizea,2000,3000000,3000000,128", "size,2000000000",
                        "sizex,-2147483648,2147483647,2147483647,2147483647", "movey,7,-2147483648,2147483647,1024",
                        "col1,255,0,0"}) {
    apply(0, l);
    izocube_reset();
    rec_clock = 2147483647;
    render(0);
    rec_clock = -2147483647 - 1;
    render(0);
  }
}

}  // namespace
