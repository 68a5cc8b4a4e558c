// The picplasma source: defaults, keys, state lines and the blue-driven walk.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sources/picture/fields.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct picplasma_state {
  int32_t pic, reserved, v[8], spare[4];
};

class Picplasma : public SourceTest {
 protected:
  static picplasma_state& st(int d = 1) { return *state<picplasma_state>(d); }
  void ready() {
    load({"picplasma"});
    attach(1, "picplasma");
  }
  // No sway and no step wave: x0 = sway width / 2, step = base step.
  void still(int32_t sway_width, int32_t base) {
    for (const std::string& l : {std::string("v1,0"), "v2," + std::to_string(sway_width),
                                 "v3," + std::to_string(base), std::string("v7,0")})
      apply(1, l);
  }
};

TEST_F(Picplasma, DefaultsKeysAndStateLines) {
  ready();
  EXPECT_EQ(st().pic, -2);  // empty list: deck up
  EXPECT_EQ(st().reserved, -1);
  std::fill(out[1].begin(), out[1].end(), 0x42u);
  render(1);  // deck up is its own deck: nothing drawn
  EXPECT_EQ(at(1, 0, 0), 0x42u);
  attach(0, "picplasma");
  render(0);  // deck down draws deck up's frame before
  EXPECT_EQ(at(0, 0, 0), prev[1][0]);
  finish();
  start(W, H);
  cached_picture a("a", W, H), b("b", W, H, 1);
  ready();
  EXPECT_EQ(st().pic, 0);
  EXPECT_EQ(st().v[1], 1024);
  EXPECT_EQ(st().v[7], 1024);
  key(1, 'Q');
  EXPECT_EQ(st().pic, -1);
  key(1, 'W');
  key(1, 'W');
  EXPECT_EQ(st().pic, 1);
  key(1, 'W');
  EXPECT_EQ(st().pic, -4);
  apply(1, "pic,b");
  EXPECT_EQ(st().pic, 1);
  apply(1, "v3,200000");
  EXPECT_EQ(st().v[2], 100000);
  const char* lines[] = {"pic,b", "v1,1", "v2,2", "v3,3", "v4,4", "v5,5", "v6,6", "v7,7", "v8,8"};
  for (const char* l : lines) apply(1, l);
  const std::vector<std::string> w = write(1);
  ASSERT_EQ(w.size(), 9u);
  for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i], lines[i]);
  attach(2, "picplasma");
  for (const std::string& l : w) apply(2, l);
  EXPECT_EQ(std::memcmp(&st(1), &st(2), sizeof(picplasma_state)), 0);
}

TEST_F(Picplasma, BlueSelectsTheStep) {
  cached_picture a("a", W, H);
  ready();
  still(0, 127);
  for (const auto& r : std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {255, 1}, {127, 128}, {128, 128}, {64, 65}}) {
    for (size_t i = 0; i < a.px.size(); ++i) a.px[i] = uint32_t(i) << 8 | r.first;
    render(1);
    EXPECT_EQ(at(1, 1, 0) >> 8, r.second) << r.first;
  }
}

TEST_F(Picplasma, WithoutAStepRowsAreStraightCopiesThatWrap) {
  cached_picture a("a", W, H);
  ready();
  still(20, 0);  // x0 = 10
  render(1);
  for (int32_t y : {0, H - 1})
    for (int32_t x = 0; x < W; ++x) {
      const size_t i = size_t(y) * W + 10 + x;
      EXPECT_EQ(at(1, x, y), a.px[i < a.px.size() ? i : i - a.px.size()]) << x << "," << y;
    }
}

// Rows are walked several at a time; each must take its own steps, as the
// plain one-row walk below does, on a frame whose height leaves a partial
// group and a picture smaller than the frame (the walk wraps).
TEST_F(Picplasma, EveryRowTakesItsOwnSteps) {
  finish();
  start(53, 45);
  cached_picture a("a", 37, 23);
  for (size_t i = 0; i < a.px.size(); ++i) a.px[i] = uint32_t(i * 2654435761u);
  ready();
  for (const char* l : {"v1,3000", "v2,90", "v3,2", "v4,700", "v5,900", "v6,40", "v7,30", "v8,900"}) apply(1, l);
  const picplasma_state& s = st();
  for (const int32_t t : {0, 1234, 98765}) {
    rec_clock = t;
    render(1);
    const int64_t w = 37, end = 37 * 23, a1 = s.v[1] / 2, a7 = s.v[6] / 2;  // v2, v7
    const int64_t x0 = int64_t(double(a1) + double(a1) * periodic_sin(t, s.v[0]));
    for (int32_t y = 0; y < 45; ++y) {
      int64_t i = (y % 23) * w + x0;
      const int64_t a6 = int64_t(s.v[5]) * y / 2;
      const int64_t d = int64_t(double(a6) + double(a6) * periodic_sin(t, s.v[4]));
      const int64_t e = int64_t(double(a7) + double(a7) * periodic_sin(t - d, s.v[3]));
      const int64_t step = std::max<int64_t>(0, s.v[2] + ((int64_t(s.v[7]) * e) >> 10));
      for (int32_t x = 0; x < 53; ++x) {
        if (i >= end || i < 0) i = 0;
        const uint32_t v = a.px[size_t(i)];
        ASSERT_EQ(at(1, x, y), v) << t << ": " << x << "," << y;
        const int64_t b = v & 255;
        i += 1 + (b < 128 ? b * step / 127 : (255 - b) * step / 127);
      }
    }
  }
}

// Gain and amplitude at their range ends overflow 32 bits; every field at 0
// or its range end renders.
TEST_F(Picplasma, ExtremeFieldsRender) {
  cached_picture a("a", W, H);
  ready();
  rec_clock = 4321;
  for (int f = 1; f <= 8; ++f)
    for (const char* v : {"0", "1", "100000"}) {
      attach(1, "picplasma");
      apply(1, "v" + std::to_string(f) + "," + v);
      render(1);
    }
  for (const char* l : {"v7,100000", "v8,100000", "v3,100000", "v6,100000", "v2,100000"}) apply(1, l);
  for (int32_t t : {0, 750, 1500, 2250, INT32_MAX, INT32_MIN}) {
    rec_clock = t;
    render(1);
  }
}

}  // namespace
