// The picwave source: keys, state lines, the strip walk, the kept
// background and the overlay lines.
#include <algorithm>
#include <vector>

#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct picwave_state {
  int32_t pic1, pic2, v[13], cross;
  int32_t row_off[2048];
  uint8_t keep_bg, overlay, col_r, col_g, col_b;
};

class Picwave : public SourceTest {
 protected:
  static picwave_state& st(int d = 1) { return *state<picwave_state>(d); }
  void ready() {
    load({"picwave"});
    attach(1, "picwave");
  }
  uint32_t* keep(int d = 1) { return *slot_frame(FRAME_ROLE_KEEP, d); }
};

TEST_F(Picwave, DefaultsKeysAndStateLinesRoundTrip) {
  cached_picture a("a", W, H), b("b", W, H, 1), c("c", W, H, 2);
  ready();
  EXPECT_EQ(st().v[0], 1000);
  EXPECT_EQ(st().v[4], 320);
  EXPECT_EQ(st().cross, 128);
  EXPECT_EQ(st().keep_bg, 1);
  EXPECT_EQ(st().col_b, 255);
  key(1, 'Q');
  EXPECT_EQ(st().pic1, -1);
  key(1, 'S');
  EXPECT_EQ(st().pic2, 1);
  key(1, 'X');
  EXPECT_EQ(st().pic1, 0);
  EXPECT_EQ(st().pic2, 0);
  key(1, 'Z');
  key(1, 'Z');
  EXPECT_EQ(st().pic1, -2);
  EXPECT_EQ(st().pic2, -2);
  // Ranges of the state lines.
  const struct {
    const char* line;
    int idx;
    int32_t expect;
  } ranges[] = {{"v10,-9999", 9, -2000}, {"v10,9999", 9, 2000}, {"v11,100", 10, 64},
                {"v11,-3", 10, 0},        {"v1,999999", 0, 100000}, {"v13,500", 12, 128}};
  for (const auto& r : ranges) {
    apply(1, r.line);
    EXPECT_EQ(st().v[r.idx], r.expect) << r.line;
  }
  apply(1, "keep_bg,7");
  EXPECT_EQ(st().keep_bg, 1);
  const char* lines[] = {"pic1,c", "pic2,-3", "v1,1", "v2,2", "v3,3", "v4,4", "v5,5", "v6,6", "v7,7",
                         "v8,8", "v9,9", "v10,-10", "v11,11", "v12,12", "v13,13", "keep_bg,0", "overlay,1",
                         "col_r,1", "col_g,2", "col_b,3"};
  for (const char* l : lines) apply(1, l);
  const std::vector<std::string> out_lines = write(1);
  ASSERT_EQ(out_lines.size(), 20u);
  for (size_t i = 0; i < out_lines.size(); ++i) EXPECT_EQ(out_lines[i], lines[i]);
  attach(2, "picwave");
  for (const std::string& l : out_lines) apply(2, l);
  EXPECT_EQ(std::memcmp(&st(1), &st(2), offsetof(picwave_state, row_off)), 0);
  EXPECT_EQ(std::memcmp(&st(1).keep_bg, &st(2).keep_bg, 5), 0);
}

// With P2 no taller than the frame every strip reads its own row; with the
// cross at 255 the second picture is drawn alone.
TEST_F(Picwave, StripsReadTheirOwnRowWhenThePictureIsNoTaller) {
  cached_picture a("a", W, H), b("b", W, H, 9);
  ready();
  apply(1, "pic2,b");
  apply(1, "keep_bg,0");
  apply(1, "v9,0");  // no sideways shift
  apply(1, "v5,40");
  st().cross = 255;
  for (int32_t t : {0, 1234, 77777}) {
    rec_clock = t;
    std::fill(out[1].begin(), out[1].end(), 0u);
    render(1);
    int drawn = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const uint32_t p = at(1, x, y);
        if (!p) continue;
        ++drawn;
        EXPECT_NEAR(int((p >> 8) & 0xFF), y, 1) << x << "," << y;
        EXPECT_NEAR(int(p & 0xFF), x, 1) << x << "," << y;
        EXPECT_NEAR(int((p >> 16) & 0xFF), 9, 1);
      }
    EXPECT_GT(drawn, W * H / 2) << t;
  }
}

TEST_F(Picwave, AFailedPictureKeepsTheBackgroundAndStillDrawsTheOverlay) {
  cached_picture a("a", W, H);
  ready();
  st().pic2 = 7;  // past the list: resolves to nothing
  apply(1, "overlay,1");
  apply(1, "v11,8");
  apply(1, "v13,8");
  for (int i = 0; i < W * H; ++i) keep()[i] = 0x102030;
  std::fill(out[1].begin(), out[1].end(), 0xFFFFFFu);
  render(1);
  // Kept picture restored, stored again without the lines, lines on top.
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(keep()[i], 0x102030u) << i;
  int lines = 0;
  for (int i = 0; i < W * H; ++i) lines += (out_ptr[1][i] & 0xFFFFFF) != 0x102030u;
  EXPECT_GT(lines, 0);
  // Without keep background the frame is left as it was under the lines.
  apply(1, "keep_bg,0");
  apply(1, "overlay,0");
  std::fill(out[1].begin(), out[1].end(), 0x55u);
  render(1);
  EXPECT_EQ(at(1, 5, 5), 0x55u);
}

TEST_F(Picwave, StripsBlendOverTheKeptPictureAndAreKept) {
  cached_picture a("a", W, H), b("b", W, H, 3);
  ready();
  std::fill(keep(), keep() + W * H, 0u);
  render(1);
  std::vector<uint32_t> shown(out_ptr[1], out_ptr[1] + W * H);
  EXPECT_EQ(std::memcmp(shown.data(), keep(), size_t(W) * H * 4), 0);
  EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](uint32_t p) { return p != 0; }), W);
}

// Advance widths of 0 or 1 and periods of 0 end the walk; a first picture
// narrower than the advance skips rows; every range end renders.
TEST_F(Picwave, ExtremeFieldsRenderAndTheWalkEnds) {
  cached_picture a("a", W, H), narrow("n", 5, H, 1), tall("t", W, 4 * H, 2);
  ready();
  apply(1, "overlay,1");
  const char* names[] = {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13"};
  const char* values[] = {"0", "1", "100000", "-2000", "2000", "64", "255", "128"};
  for (const char* pic1 : {"a", "n"})
    for (const char* pic2 : {"a", "t"})
      for (const char* n : names)
        for (const char* v : values) {
          attach(1, "picwave");
          apply(1, std::string("pic1,") + pic1);
          apply(1, std::string("pic2,") + pic2);
          apply(1, std::string(n) + "," + v);
          rec_clock = 98765;
          render(1);
        }
  // All five periods and the advance at 0 at once.
  for (const char* l : {"v1,0", "v4,0", "v5,0", "v6,0", "v7,0", "v8,0", "v2,0", "v3,0"}) apply(1, l);
  render(1);
  apply(1, "v5,1");
  render(1);
}

// The wave values a deck has worked out under other periods and at other
// times (before the walk's start too) do not leak into a frame: after any
// history a deck draws what a fresh deck draws with the same fields.
TEST_F(Picwave, AFrameDependsOnTheFieldsNotOnEarlierFrames) {
  cached_picture a("a", W, H), b("b", W, 2 * H, 5);
  ready();
  attach(2, "picwave");
  const char* fields[] = {"pic2,b", "keep_bg,0", "v5,64", "v2,7", "v3,3"};
  for (const char* l : fields) {
    apply(1, l);
    apply(2, l);
  }
  struct periods {
    const char *adv, *row1, *row2;
  };
  const periods history[] = {{"v4,300", "v7,300", "v8,300"}, {"v4,301", "v7,97", "v8,-50"}};
  for (const periods& p : history) {
    for (const char* l : {p.adv, p.row1, p.row2}) apply(1, l);
    for (int32_t t : {3, 5000, 123456}) {
      rec_clock = t;
      render(1);
    }
  }
  for (const periods& p : {periods{"v4,300", "v7,97", "v8,97"}, periods{"v4,299", "v7,300", "v8,301"}}) {
    for (const char* l : {p.adv, p.row1, p.row2}) apply(1, l), apply(2, l);
    attach(2, "picwave");
    for (const char* l : fields) apply(2, l);
    for (const char* l : {p.adv, p.row1, p.row2}) apply(2, l);
    for (int32_t t : {3, 123456}) {
      rec_clock = t;
      std::fill(out[1].begin(), out[1].end(), 0u);
      std::fill(out[2].begin(), out[2].end(), 0u);
      render(1);
      render(2);
      ASSERT_EQ(std::memcmp(out_ptr[1], out_ptr[2], size_t(W) * H * 4), 0) << p.adv << " " << p.row1 << " t " << t;
    }
  }
}

TEST_F(Picwave, FramesTallerThanTheRowOffsetsFailToLoad) {
  const int32_t h = gfx_frame_height;
  gfx_frame_height = 2049;
  picwave_state s{};
  EXPECT_EQ(call(src_picwave, MSG_LOAD, &s).error, 1);
  gfx_frame_height = 2048;
  EXPECT_EQ(call(src_picwave, MSG_LOAD, &s).error, 0);
  gfx_frame_height = h;
}

}  // namespace
