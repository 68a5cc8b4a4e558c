// The picmaze source: the walkers, the strips and lines, dimming, the kept
// canvas, the overlay and the state lines.
#include <cmath>
#include <vector>

#include "tests/sources/clock_jump.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct walker {
  int32_t x0, y0, x, y, dir, start, steps, step_ms, width;
};
struct picmaze_state {
  int32_t slides, type, v[16], jitter;
  uint8_t keep_bg, overlay, mid, skew;
  int32_t levels;
  walker walkers[256];
  uint8_t col_r, col_g, col_b;
  int32_t pic1, pic2;
  const picture* line_picture;
  int32_t line_selector, pan_x, pan_y;
};

class Picmaze : public SourceTest {
 protected:
  static picmaze_state& st(int d = 1) { return *state<picmaze_state>(d); }
  void ready() {
    load({"picmaze"});
    attach(1, "picmaze");
  }
  uint32_t* keep(int d = 1) { return *slot_frame(FRAME_ROLE_KEEP, d); }
  // Walker i placed at (x, y), not moving this frame.
  static void place_walker(int i, int32_t x, int32_t y, int32_t dir) {
    walker& w = st().walkers[i];
    w = walker{x, y, x, y, dir, rec_clock, 1000, 20, 0};
  }
};

TEST_F(Picmaze, DefaultsKeysAndStateLinesRoundTrip) {
  ready();
  EXPECT_EQ(st().slides, 80);
  EXPECT_EQ(st().v[4], 20);
  EXPECT_EQ(st().levels, 255);
  for (const walker& w : st().walkers) {
    EXPECT_EQ(w.start, -1);
    EXPECT_GE(w.steps, 7);
    EXPECT_LT(w.steps, 7 + 66);
    EXPECT_LT(w.x0, W);
    EXPECT_LT(w.y0, H);
  }
  st().pic1 = -4;
  key(1, 'Q');  // empty list: count - 1
  EXPECT_EQ(st().pic1, -1);
  key(1, 'X');
  EXPECT_EQ(st().pic1, -4);
  EXPECT_EQ(st().pic2, -4);
  const char* lines[] = {"pic1,-2", "pic2,-3", "slides,9", "v1,1", "v2,2", "v3,3", "v4,4", "v5,5", "v6,6",
                         "v7,7", "v8,8", "v9,9", "v10,10", "v11,11", "v12,12", "v13,13", "v14,14", "v15,15",
                         "v16,16", "mid,1", "skew,1", "type,1", "keep_bg,0", "levels,17", "overlay,1",
                         "col_r,1", "col_g,2", "col_b,3"};
  for (const char* l : lines) apply(1, l);
  const std::vector<std::string> w = write(1);
  ASSERT_EQ(w.size(), 28u);
  for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i], lines[i]);
  attach(2, "picmaze");
  for (const std::string& l : w) apply(2, l);
  EXPECT_EQ(std::memcmp(&st(1), &st(2), offsetof(picmaze_state, walkers)), 0);
  EXPECT_EQ(std::memcmp(&st(1).col_r, &st(2).col_r, 3), 0);
  EXPECT_EQ(st(2).pic1, -2);
  apply(1, "slides,300");
  EXPECT_EQ(st().slides, 255);
  apply(1, "levels,-1");
  EXPECT_EQ(st().levels, 0);
}

// A walker that would leave the frame stops at the edge and turns away from
// it; over seconds of 60 frames a second the walkers keep roaming instead of
// gathering on the top and left edges.
TEST_F(Picmaze, WalkersStopAtEdgesTurnInwardAndKeepRoaming) {
  ready();
  rec_clock = 1000;
  step(1, 16);
  const struct {
    int32_t x0, y0, dir;
    int32_t x, y;  // where it stops
  } edges[] = {{W - 3, 10, 0, W - 1, 10}, {2, 10, 1, 0, 10}, {10, H - 3, 2, 10, H - 1}, {10, 2, 3, 10, 0}};
  for (int seed = 0; seed < 20; ++seed)
    for (const auto& e : edges) {
      crt_srand(uint32_t(seed));
      rec_clock = 1000;
      st().walkers[0] = walker{e.x0, e.y0, e.x0, e.y0, e.dir, 1000, 50, 20, 0};
      rec_clock = 1000 + 4 * 20;  // four steps: one past the edge
      step(1, 16);
      const walker& w = st().walkers[0];
      EXPECT_EQ(w.x, e.x);
      EXPECT_EQ(w.y, e.y);
      EXPECT_EQ(w.x0, e.x);
      EXPECT_EQ(w.start, rec_clock);
      EXPECT_NE(w.dir, e.dir) << "points out of the frame from " << e.x << "," << e.y;
    }
  attach(1, "picmaze");
  std::vector<walker> earlier;
  for (int f = 0; f < 600; ++f) {
    rec_clock = 5000 + int32_t(f * 16.67);
    step(1, 17);
    if (f == 480) earlier.assign(st().walkers, st().walkers + 256);
  }
  int still = 0;
  for (int i = 0; i < 256; ++i) {
    const walker& w = st().walkers[i];
    EXPECT_GE(w.x, 0);
    EXPECT_LT(w.x, W);
    EXPECT_GE(w.y, 0);
    EXPECT_LT(w.y, H);
    still += w.x == earlier[size_t(i)].x && w.y == earlier[size_t(i)].y;
  }
  EXPECT_LT(still, 16);  // none is held at an edge; a few meet their old place by chance
}

// A run that starts at 40 s, with the clock set 30 s back before it: the
// walker waits at the run's first place instead of walking backwards.
TEST_F(Picmaze, AWalkerHoldsItsRunsStartBeforeIt) {
  ready();
  rec_clock = 40000;
  st().walkers[0] = walker{10, 10, 10, 10, 0, rec_clock, 20, 50, 0};  // 20 steps right in 1 s
  clock_jump::expect_held_before_start({"walker", 40000, 900, 10, 30, [](int32_t now) {
                                          rec_clock = now;
                                          step(1, 16);
                                          return double(st().walkers[0].x);
                                        }});
}

TEST_F(Picmaze, StripsCopyThePicturesAtTheWalkersPosition) {
  cached_picture a("a", W - 10, H, 1), b("b", W - 10, H, 2);  // narrower: no pan
  ready();
  apply(1, "keep_bg,0");
  apply(1, "pic2,b");
  apply(1, "slides,2");
  place_walker(0, 10, 5, 0);   // horizontal: a vertical strip of the first picture
  place_walker(1, 20, 30, 3);  // vertical: a horizontal strip of the second
  render(1);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(at(1, 10, 5 + k) & 0xFFFFFF, place(10, 6 + k, 1)) << k;
    EXPECT_EQ(at(1, 20 + k, 30) & 0xFFFFFF, place(20 + k, 31, 2)) << k;
  }
  EXPECT_EQ(at(1, 11, 6), 0u);
  EXPECT_EQ(st().walkers[0].width, 10);
  // Centred on the walker with mid.
  std::fill(out[1].begin(), out[1].end(), 0u);
  apply(1, "mid,1");
  render(1);
  EXPECT_EQ(at(1, 10, 0) & 0xFFFFFF, place(10, 6, 1));
  EXPECT_EQ(at(1, 15, 30) & 0xFFFFFF, place(20, 31, 2));
}

// The kept canvas is drawn on in place and shown whole: what the deck's
// frame held before never shows and earlier strips stay.
TEST_F(Picmaze, KeptCanvasCarriesStripsAcrossFrames) {
  cached_picture a("a", W - 10, H, 1), b("b", W - 10, H, 2);
  ready();
  apply(1, "pic2,b");
  apply(1, "slides,1");
  std::fill(keep(), keep() + W * H, 0x010203u);
  place_walker(0, 10, 5, 0);
  render(1);
  std::fill(out[1].begin(), out[1].end(), 0xDEADBEEFu);
  place_walker(0, 30, 5, 0);
  render(1);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(at(1, 10, 5 + k) & 0xFFFFFF, place(10, 6 + k, 1)) << k;
    EXPECT_EQ(at(1, 30, 5 + k) & 0xFFFFFF, place(30, 6 + k, 1)) << k;
  }
  EXPECT_EQ(at(1, 0, 0), 0x010203u);
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(out_ptr[1][i], keep()[i]) << i;
}

TEST_F(Picmaze, NoSlidesStillDimsAndKeepsAndLevelsZeroLeavesOnlyRings) {
  cached_picture a("a", W, H);
  ready();
  for (const char* type : {"type,0", "type,2"}) {
    apply(1, type);
    apply(1, "slides,0");
    apply(1, "levels,128");
    std::fill(keep(), keep() + W * H, 0x808080u);
    const walker before = st().walkers[3];
    rec_clock += 100000;
    step(1, 16);
    render(1);
    EXPECT_NE(std::memcmp(&before, &st().walkers[3], sizeof before), 0);
    for (int i = 0; i < W * H; ++i) {
      ASSERT_EQ(keep()[i], 0x404040u) << type << " " << i;
      ASSERT_EQ(out_ptr[1][i], 0x404040u) << type << " " << i;
    }
  }
  apply(1, "type,0");
  apply(1, "slides,80");
  apply(1, "levels,0");
  apply(1, "overlay,1");
  render(1);
  int lit = 0;
  for (int i = 0; i < W * H; ++i) {
    ASSERT_EQ(keep()[i], 0u);
    lit += out_ptr[1][i] != 0;
  }
  EXPECT_GT(lit, 0);
}

TEST_F(Picmaze, TexturedLinesJoinWalkerPairs) {
  cached_picture a("a", W, H, 1, 0xFF000000u), small("s", W / 2, H / 2, 2);
  ready();
  apply(1, "type,1");
  apply(1, "keep_bg,0");
  apply(1, "slides,1");  // odd: the line ends at walker 1
  place_walker(0, 5, 5, 0);
  place_walker(1, 40, 5, 0);
  place_walker(2, 5, 40, 0);
  place_walker(3, 40, 40, 0);
  std::fill(out[1].begin(), out[1].end(), 0u);
  render(1);
  EXPECT_NE(at(1, 30, 5), 0u);
  EXPECT_EQ(at(1, 30, 40), 0u);
  // A picture smaller than the frame pans by negative amounts.
  apply(1, "pic1,s");
  apply(1, "pic2,s");
  apply(1, "v1,256");
  apply(1, "v2,256");
  apply(1, "overlay,1");
  apply(1, "slides,255");
  render(1);
  EXPECT_LT(st().pan_x, 0);
  EXPECT_LT(st().pan_y, 0);
}

// Every field at 0 or its range end renders and steps; v4, v5 and the
// periods at 0 divide nothing.
TEST_F(Picmaze, ExtremeFieldsRenderAndStep) {
  cached_picture a("a", W, H), big("big", 3 * W, 2 * H, 1);
  ready();
  const char* names[] = {"slides", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11",
                         "v12", "v13", "v14", "v15", "v16", "levels", "type"};
  for (const char* pic : {"a", "big"})
    for (const char* type : {"type,0", "type,1"})
      for (const char* n : names)
        for (const char* v : {"0", "255", "100000"}) {
          attach(1, "picmaze");
          apply(1, std::string("pic1,") + pic);
          apply(1, "overlay,1");
          apply(1, "mid,1");
          apply(1, "skew,1");
          apply(1, type);
          apply(1, std::string(n) + "," + v);
          st().jitter = 7;
          rec_clock = 123457;
          step(1, 16);
          rec_clock += 1000;
          step(1, 16);
          render(1);
        }
}

}  // namespace
