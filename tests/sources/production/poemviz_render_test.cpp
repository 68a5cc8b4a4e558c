// The poemviz renderer on hand-made words: sizes by depth, the projection,
// the spin, lines and circles, brightness, and sentence ends. On the 160 x 80
// frame the centre is (80, 40), and a word at depth 512 with the default
// scale lands on (80 + x, 40 - y).
#include <cmath>
#include <string>
#include <vector>

#include "tests/sources/production/poemviz_fixture.h"

namespace {

using namespace poemviz_test;

class PoemvizRender : public PoemvizTest {
 protected:
  void SetUp() override {
    PoemvizTest::SetUp();
    pack_default();
    ready();
  }
  // A banner of the given words selected in deck 0, with lines applied.
  void show(const std::vector<word_spec>& specs, const std::vector<std::string>& lines = {}) {
    attach(0, "poemviz");
    st().banner = made_banner(specs);
    for (const std::string& l : lines) apply(0, l);
  }
  uint32_t blue(int32_t x, int32_t y) const { return at(0, x, y) & 0xFF; }
};

TEST_F(PoemvizRender, NoBannerIsBlack) {
  render_at(100);
  EXPECT_TRUE(black());
  apply(0, "banner,first");
  apply(0, "pos_z,5000");  // the words half a cube ahead
  render_at(100);
  EXPECT_FALSE(black());
  key(0, 'Q');
  EXPECT_EQ(st().banner, -1);
  render_at(200);
  EXPECT_TRUE(black());
}

struct depth_case {
  float z;
  const char* inv;  // far words are dark unless reversed
  int32_t width, height;  // 0: nothing drawn
};

TEST_F(PoemvizRender, GlyphSizeFollowsDepth) {
  const depth_case cases[] = {
      {0, "alfa_inv,0", 48, 24}, {512, "alfa_inv,0", 32, 16}, {1024, "alfa_inv,1", 16, 8}, {-10, "alfa_inv,1", 0, 0}};
  for (const depth_case& c : cases) {
    SCOPED_TRACE(c.z);
    show({{0, 0, c.z, 64, 32}}, {c.inv});
    render_at(0);
    const auto [x0, x1] = ink_columns();
    const auto [y0, y1] = ink_rows();
    if (!c.width) {
      EXPECT_TRUE(black());
      continue;
    }
    EXPECT_NEAR(x1 - x0 + 1, c.width, 1);
    EXPECT_NEAR(y1 - y0 + 1, c.height, 1);
    EXPECT_NEAR((x0 + x1) / 2.0, 80, 1);
    EXPECT_NEAR((y0 + y1) / 2.0, 40, 1);
  }
}

TEST_F(PoemvizRender, ZeroDepthProjectsWithATinyDepth) {
  show({{1, 0, 0}});
  render_at(0);
  const poemviz_point& p = poemviz.points[0][0];
  EXPECT_EQ(p.rz, 0.001f);
  EXPECT_NEAR(p.sx, 80 + 512000, 1);
  EXPECT_EQ(p.sy, 40.0f);
}

TEST_F(PoemvizRender, SpinTurnsOnceAPeriodEitherWay) {
  struct spin_case {
    const char* add;
    int32_t ms;
    float ry, rz;
  };
  const spin_case cases[] = {
      {"rot_xadd,4000", 0, 100, 300},    {"rot_xadd,4000", 1000, 300, -100}, {"rot_xadd,4000", 2000, -100, -300},
      {"rot_xadd,4000", 4000, 100, 300}, {"rot_xadd,-4000", 1000, -300, 100},
  };
  for (const spin_case& c : cases) {
    SCOPED_TRACE(std::string(c.add) + " at " + std::to_string(c.ms));
    show({{0, 100, 300}}, {c.add});
    render_at(c.ms);
    const poemviz_point& p = poemviz.points[0][0];
    EXPECT_NEAR(p.rx, 0, 1e-3);
    EXPECT_NEAR(p.ry, c.ry, 1e-3);
    EXPECT_NEAR(p.rz, c.rz, 1e-3);
  }
}

// Two glyphless words of one sentence at (40, 40) and (120, 40).
TEST_F(PoemvizRender, LineScaleShortensOrSlides) {
  struct line_case {
    const char* scale;
    int32_t x0, x1;
  };
  const line_case cases[] = {
      {"line_scale,0", 40, 120}, {"line_scale,64", 60, 100}, {"line_scale,-128", 120, 159}};
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.scale);
    show({{-40, 0, 512}, {40, 0, 512}}, {"line,1", "line_alfa_glob,0", "line_alfa,255", c.scale});
    render_at(0);
    const auto [x0, x1] = ink_columns();
    EXPECT_NEAR(x0, c.x0, 1);
    EXPECT_NEAR(x1, c.x1, 1);
  }
  // A dotted line leaves gaps; a negative step draws the whole line.
  for (const char* n : {"line_n,4", "line_n,-3"}) {
    SCOPED_TRACE(n);
    show({{-40, 0, 512}, {40, 0, 512}}, {"line,1", "line_alfa_glob,0", "line_alfa,255", n});
    render_at(0);
    int32_t inked = 0;
    for (int32_t x = 40; x <= 120; ++x) inked += (at(0, x, 40) | at(0, x, 41)) & 0xFFFFFF ? 1 : 0;
    if (n[7] == '4')
      EXPECT_LT(inked, 40);
    else
      EXPECT_GE(inked, 80);
  }
}

// A 64 x 32 glyph at depth 512 scales to 32 x 16: the circle about
// (80, 36) has the radius 16, 32 with circ_scale 256.
TEST_F(PoemvizRender, CircleScaleSetsTheRadius) {
  struct circle_case {
    const char* scale;
    int32_t r;
  };
  for (const circle_case& c : {circle_case{"circ_scale,0", 16}, circle_case{"circ_scale,256", 32}}) {
    for (const char* full : {"circ_full,0", "circ_full,1"}) {
      SCOPED_TRACE(std::string(c.scale) + " " + full);
      show({{0, 0, 512, 64, 32}}, {"alfa_max,0", "circ,1", "circ_alfa_glob,0", "circ_alfa,255", c.scale, full});
      render_at(0);
      const auto [x0, x1] = ink_columns();
      const auto [y0, y1] = ink_rows();
      EXPECT_NEAR(x0, 80 - c.r, 1);
      EXPECT_NEAR(x1, 80 + c.r, 1);
      EXPECT_NEAR(y0, 36 - c.r, 1);
      EXPECT_NEAR(y1, 36 + c.r, 1);
    }
  }
}

// An 8 x 8 glyph of 255 at depth 768: lo 64, hi 191 (the blue byte shows
// (255 x alpha) >> 8); the middle mode peaks at mid depth.
TEST_F(PoemvizRender, BrightnessByDepthWaveAndMiddle) {
  struct bright_case {
    float z;
    std::vector<std::string> lines;
    int32_t ms;
    uint32_t blue;
  };
  const bright_case cases[] = {
      {768, {}, 0, 63},
      {768, {"alfa_inv,1"}, 0, 190},
      {768, {"alfa_amp,256", "alfa_freq,1000"}, 250, 190},
      {768, {"alfa_amp,256", "alfa_freq,1000"}, 750, 63},
      {768, {"alfa_amp,256", "alfa_freq,1000", "alfa_inv,1"}, 750, 190},
      {512, {"alfa_mid,1", "alfa_freq,0"}, 0, 253},
      {100, {"alfa_mid,1", "alfa_freq,0"}, 0, 75},
      {1000, {"alfa_mid,1", "alfa_freq,0"}, 0, 18},
      {768, {"alfa_max,128"}, 0, 31},
  };
  for (const bright_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.z) + " at " + std::to_string(c.ms) + " " +
                 (c.lines.size() ? *c.lines.begin() : std::string()));
    show({{0, 0, c.z, 8, 8}}, c.lines);
    render_at(c.ms);
    EXPECT_EQ(blue(80, 40), c.blue);
  }
}

TEST_F(PoemvizRender, GradientRunsFromCol1ToCol2) {
  show({{-40, 0, 512, 8, 8}, {40, 0, 512, 8, 8}},
       {"col_grad,1", "grad_type,1", "col1,255,0,0", "col2,0,0,255", "alfa_inv,1", "alfa_max,255"});
  render_at(0);
  const uint32_t left = at(0, 40, 40), right = at(0, 120, 40);
  EXPECT_GT((left >> 16) & 0xFF, 0u);  // red at the left end
  EXPECT_EQ(left & 0xFF, 0u);
  EXPECT_GT(right & 0xFF, (right >> 16) & 0xFF);  // mostly blue at the right
}

// Lines join the words of a sentence, never a sentence end to the next word:
// (40, 60) to (120, 60), then up to (120, 20).
TEST_F(PoemvizRender, LinesStopAtSentenceEnds) {
  for (uint8_t end : {0, 1}) {
    SCOPED_TRACE(int(end));
    show({{-40, -20, 512}, {40, -20, 512, 0, 0, end}, {40, 20, 512}}, {"line,1", "line_alfa_glob,0", "line_alfa,255"});
    render_at(0);
    EXPECT_NE(at(0, 80, 60) & 0xFFFFFF, 0u);
    const uint32_t up = (at(0, 120, 40) | at(0, 121, 40) | at(0, 119, 40)) & 0xFFFFFF;
    EXPECT_EQ(up != 0, end == 0);
  }
}

}  // namespace
