// The scheme source: the scroll, the windows, the tile grid, keys, state
// lines and its failures.
#include <algorithm>
#include <climits>

#include "posteffects/kernels/tables.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// Fields of the slot state, as i32 indexes.
enum { SCHEME = 0, START = 1, OFF_X = 2, OFF_Y = 3, TYPE = 4, V1 = 5, V9 = 13, WIN_X = 14, WIN_W = 16, WIN_H = 17 };

class Scheme : public SourceTest {
 protected:
  void boot() {
    bilinear_weights_init();
    load({"qd-schm"});
    attach(0, "qd-schm");
  }
  int32_t& field(int d, int i) { return state<int32_t>(d)[i]; }
  void fill_out(uint32_t v) { std::fill(out[0].begin(), out[0].end(), v); }
  uint32_t rgb(int32_t x, int32_t y) const { return at(0, x, y) & 0xFFFFFF; }
};

TEST_F(Scheme, TypeZeroScrollsAFrameSizedPictureOverTheWholeFrame) {
  cached_picture full("full", W, H, 1);
  boot();
  for (int f = 0; f < 50; ++f) {
    rec_clock += 97;
    step(0, 16);
    const int32_t off = field(0, OFF_X);
    ASSERT_GE(off, 0);
    ASSERT_LT(off, H);
    fill_out(0xABCDEF);
    render(0);
    for (int32_t y : {0, H / 2, H - 1})
      EXPECT_EQ(rgb(5, y), place(5, (y + off) % H, 1)) << off;
  }
}

TEST_F(Scheme, TypeZeroWithASmallerPictureLeavesTheRest) {
  cached_picture small("small", 32, 24, 2);
  boot();
  rec_clock = 300;
  step(0, 16);
  fill_out(0xABCDEF);
  render(0);
  EXPECT_EQ(rgb(40, 2), 0xABCDEFu);
  EXPECT_EQ(rgb(3, 2) >> 16, 2u);
}

TEST_F(Scheme, TypeThreeBreathesAcrossAndDrawsNothingWhenClosed) {
  cached_picture full("full", W, H, 1);
  boot();
  apply(0, "type,3");
  apply(0, "v2,4");  // a 4 ms period: clock 1 is the top of the swing
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int t = 0; t < 8; ++t) {
    rec_clock = t;
    step(0, 16);
    lo = std::min(lo, field(0, OFF_X)), hi = std::max(hi, field(0, OFF_X));
    EXPECT_EQ(field(0, WIN_W), W - 2 * field(0, OFF_X));
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, W / 2);
  rec_clock = 1;
  step(0, 16);
  ASSERT_EQ(field(0, WIN_W), 0);
  fill_out(0xABCDEF);
  render(0);
  EXPECT_EQ(rgb(10, 10), 0xABCDEFu);
}

TEST_F(Scheme, TypeOneWithTheDefaultsShowsTheWholePictureUnzoomed) {
  cached_picture full("full", W, H, 1);
  boot();
  apply(0, "type,1");
  for (int t : {0, 250, 777}) {
    rec_clock = t;
    step(0, 16);
    EXPECT_EQ(field(0, WIN_W), W);
    EXPECT_EQ(field(0, WIN_H), H);
    EXPECT_LE(field(0, WIN_X), 0);
    render(0);
    // The far corner shows the picture's own far corner (less the scaler's
    // rounding), not a zoomed-in part.
    EXPECT_GE(rgb(W - 1, H - 1) & 0xFF, uint32_t(W - 4));
    EXPECT_GE((rgb(W - 1, H - 1) >> 8) & 0xFF, uint32_t(H - 4));
  }
}

TEST_F(Scheme, KeysStepTheTypeOnly) {
  cached_picture full("full", W, H, 1);
  boot();
  const struct {
    int32_t type;
    char key;
    int32_t after;
  } rows[] = {{5, 'X', 6}, {6, 'X', 0}, {0, 'Z', 6}, {7, 'X', 1}, {100000, 'X', 6}, {3, 'Z', 2}};
  for (const auto& r : rows) {
    field(0, TYPE) = r.type;
    key(0, r.key);
    EXPECT_EQ(field(0, TYPE), r.after) << r.type << r.key;
  }
  EXPECT_EQ(field(0, V1), 10);  // the keys preset nothing
  field(0, SCHEME) = -4;
  key(0, 'Q');
  EXPECT_EQ(field(0, SCHEME), 0);
  key(0, 'W');
  EXPECT_EQ(field(0, SCHEME), -4);
}

TEST_F(Scheme, TypesThatDrawNothingLeaveTheFrame) {
  cached_picture full("full", W, H, 1);
  boot();
  for (const char* type : {"type,2", "type,6", "type,7", "type,100000"}) {  // type 6 with v3 0: no tiles
    apply(0, type);
    step(0, 16);
    fill_out(0xABCDEF);
    render(0);
    EXPECT_EQ(rgb(10, 10), 0xABCDEFu) << type;
  }
}

TEST_F(Scheme, ALiveDeckSelectorUsesTheFrameSize) {
  cached_picture small("small", 16, 16, 2);
  boot();
  apply(0, "type,3");
  apply(0, "scheme,-2");
  apply(0, "v2,4");
  rec_clock = 1;
  step(0, 16);
  EXPECT_EQ(field(0, OFF_X), W / 2);
}

TEST_F(Scheme, WithoutPicturesNothingStepsAndTheFrameIsCleared) {
  boot();
  apply(0, "type,1");
  const std::vector<int32_t> before(state<int32_t>(0), state<int32_t>(0) + 18);
  rec_clock = 500;
  step(0, 16);
  EXPECT_EQ(std::vector<int32_t>(state<int32_t>(0), state<int32_t>(0) + 18), before);
  fill_out(0xABCDEF);
  render(0);  // selector 0 with an empty list
  EXPECT_EQ(at(0, 10, 10), 0u);
}

TEST_F(Scheme, TileGridPulsesInsideTheWorkFrame) {
  cached_picture full("full", W, H, 200);
  boot();
  apply(0, "type,6");
  apply(0, "v2,1");
  apply(0, "v3,1");
  for (const char* v1 : {"v1,256", "v1,100000"}) {
    apply(0, v1);
    for (int t : {0, 250, 500, 750}) {
      rec_clock = t;
      fill_out(0xABCDEF);
      render(0);
    }
    // At the top of the pulse the tile covers the whole frame.
    rec_clock = 250;
    render(0);
    EXPECT_GE(rgb(0, 0) >> 16, 198u) << v1;
    EXPECT_GE(rgb(W - 1, H - 1) >> 16, 198u) << v1;
  }
}

TEST_F(Scheme, MendedDivisorsAndTheLongRunningScroll) {
  cached_picture full("full", W, H, 1);
  boot();
  // Periods and divisors of 0, and a product of time and speed past 2^31.
  for (const char* l : {"v2,0", "v4,0", "v6,0", "v7,0", "v8,0"}) apply(0, l);
  for (const char* type : {"type,0", "type,1", "type,3", "type,4", "type,5"}) {
    apply(0, type);
    step(0, 16);
    render(0);
  }
  apply(0, "type,0");
  apply(0, "v1,100000");
  apply(0, "v2,1");
  rec_clock = 1 << 30;
  step(0, 16);
  EXPECT_GE(field(0, OFF_X), 0);
  EXPECT_LT(field(0, OFF_X), H);
}

// A window computed for one picture, then a smaller picture picked before
// the render: the render waits for the next step instead of reading past it.
TEST_F(Scheme, AWindowLargerThanANewlyPickedPictureIsNotRead) {
  cached_picture full("full", W, H, 1);
  cached_picture tiny("tiny", 8, 8, 200);
  boot();
  apply(0, "type,5");
  rec_clock = 8;  // a 64 x 24 window
  step(0, 16);
  apply(0, "scheme,tiny");
  fill_out(0xABCDEF);
  render(0);
  EXPECT_EQ(rgb(1, 1), 0xABCDEFu);
  step(0, 16);
  render(0);
  EXPECT_GE(rgb(1, 1) >> 16, 190u);
}

TEST_F(Scheme, StateLinesRoundTrip) {
  cached_picture full("full", W, H, 1);
  boot();
  const std::vector<std::string> lines = {"v1,1", "v2,2", "v3,3", "v4,4", "v5,5", "v6,6", "v7,7", "v8,8",
                                          "v9,9", "scheme,full", "type,4", "keep_bg,0"};
  for (const auto& l : lines) apply(0, l);
  EXPECT_EQ(write(0), lines);
  attach(1, "qd-schm");
  for (const auto& l : write(0)) apply(1, l);
  EXPECT_EQ(write(1), lines);
  apply(1, "scheme,nothing");
  EXPECT_TRUE(logged("QD-Scheme: image nothing not found"));
  EXPECT_EQ(write(1)[9], "scheme,full");
  apply(1, "v9,0");
  apply(1, "type,1");
  step(1, 16);
  EXPECT_EQ(field(1, V9), 1000);
}

}  // namespace
