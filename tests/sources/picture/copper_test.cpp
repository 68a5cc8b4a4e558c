// The copper source: the bars' rows, weights and colours, the rectangle and
// background rules, the state lines and the time distortion.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gfx/raster/line.h"
#include "gfx/raster/raster_ops.h"
#include "mixer/mixer.h"
#include "mixer/timedistort.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// Laid over the deck's state, so order and types have to match the source's. The seven flag bytes
// are followed by a gap byte that aligns the first int32_t.
struct copper_state {
  uint8_t keep_bg, clear_bg, erase, time_ds, dir_h, dir_v, shade;
  int32_t levels, shade_size, bar_cnt, alfa, alfa_time, alfa_amp, time1, mul1, bar_size, time2, amp2;
  int32_t x, y, w, h, sx, ax, sy, ay, sw, aw, sh, ah;
  int32_t col_r, col_rs, col_ra, col_g, col_gs, col_ga, col_b, col_bs, col_ba, col_rm, col_gm, col_bm;
};

class Copper : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    gfx_row_table_init();
    load({"copper"});
    attach(1, "copper");
  }
  static copper_state& st(int d = 1) { return *state<copper_state>(d); }
  void fill(int d, uint32_t v) { std::fill(out_ptr[d], out_ptr[d] + W * H, v); }
  uint32_t* work(int slot) { return *slot_frame(FRAME_ROLE_WORK, slot); }
  // Byte c blended at weight w over black.
  static uint8_t mul(int w, int c) { return gfx_mul_row(uint8_t(w))[c]; }
  // The factor copies the byte into the three colour channels: 0x47 becomes 0x474747, with the top
  // byte left at 0.
  static uint32_t grey(int w, int c) { return uint32_t(mul(w, c)) * 0x010101u; }
};

TEST_F(Copper, OneBarAtClockZero) {
  apply(1, "bar_cnt,1");
  render(1);
  // Half thickness 16 around row 24: rising over rows 8..23, falling from
  // full weight over 24..39, the colour 128 + 32 / 2 in every channel.
  for (int32_t y = 0; y < H; ++y) {
    // Whole-number division gives 0 in row 8, 15 * 127 / 16 = 119 in row 23, 127 in row 24 and 127
    // - 119 = 8 in row 39. Row 8 belongs to the bar but adds no light.
    int w = 0;
    if (y >= 8 && y < 24) w = (y - 8) * 127 / 16;
    if (y >= 24 && y < 40) w = 127 - (y - 24) * 127 / 16;
    const uint32_t want = (y >= 8 && y < 40) ? grey(w, 144) : 0;
    for (int32_t x : {0, 31, 63}) ASSERT_EQ(at(1, x, y), want) << x << "," << y;
  }
  EXPECT_EQ(at(1, 5, 24), grey(127, 144));
  EXPECT_EQ(at(1, 5, 23), grey(119, 144));
  EXPECT_EQ(at(1, 5, 8), 0u);
}

TEST_F(Copper, EachBarsColourRunsBehindTheOneBefore) {
  apply(1, "bar_cnt,2");
  render(1);
  // Bar 1 swings 500 ms ahead: centre 24 + 8 sin(pi / 5) = 28, drawn over
  // bar 0 at full weight; its colour is 500 ms behind: red 134, green 136,
  // blue 137.
  const uint32_t p = at(1, 10, 28);
  // Bar 0 has weight 127 - 31 = 96 in this row, yet nothing of it may remain: weight 127 replaces
  // what lies beneath.
  EXPECT_EQ(p >> 16 & 255, mul(127, 134));
  EXPECT_EQ(p >> 8 & 255, mul(127, 136));
  EXPECT_EQ(p & 255, mul(127, 137));
}

TEST_F(Copper, EdgeCases) {
  struct edge {
    const char* what;
    std::vector<std::string> lines;
    // The lambdas capture nothing, so the fixture is passed in for reading pixels.
    std::function<void(Copper&)> check;
  };
  const std::vector<edge> cases = {
      {"no bars only erase the rectangle",
       {"bar_cnt,0", "x,8", "y,4", "w,16", "h,8"},
       [](Copper& t) {
         for (int32_t y = 0; y < H; ++y)
           for (int32_t x = 0; x < W; ++x) {
             const bool in = x >= 8 && x < 24 && y >= 4 && y < 12;
             ASSERT_EQ(t.at(1, x, y), in ? 0u : 0x404040u) << x << "," << y;
           }
       }},
      {"a thickness below 2 draws no bar",
       {"erase,0", "bar_size,1", "amp2,0"},
       [](Copper& t) {
         // (1 + 0) >> 1 makes half the thickness 0, so there are no rows to draw, and with erase
         // off the grey stays.
         for (int32_t y = 0; y < H; ++y) ASSERT_EQ(t.at(1, 3, y), 0x404040u) << y;
       }},
      {"levels 255 leave the frame", {"erase,0", "dir_h,0", "levels,255"},
       [](Copper& t) { EXPECT_EQ(t.at(1, 7, 7), 0x404040u); }},
      {"levels 0 blacken it", {"erase,0", "dir_h,0", "levels,0"},
       [](Copper& t) { EXPECT_EQ(t.at(1, 7, 7), 0u); }},
      {"alfa 128 peaks at full weight", {"bar_cnt,1", "alfa,128"},
       [](Copper& t) { EXPECT_EQ(t.at(1, 0, 24), grey(127, 144)); }},
      {"alfa 64 peaks at 64", {"bar_cnt,1", "alfa,64"},
       [](Copper& t) { EXPECT_EQ(t.at(1, 0, 24) & 255, uint32_t(mul(64, 144))); }},
      {"a left edge past the frame clamps to its last column",
       {"bar_cnt,0", "x,100"},
       [](Copper& t) {
         EXPECT_EQ(t.at(1, 63, 10), 0u);  // the one-column rectangle is erased
         EXPECT_EQ(t.at(1, 62, 10), 0x404040u);
       }},
      {"shade on a short line runs its middle piece backwards",
       {"bar_cnt,1", "shade,1", "shade_size,32", "w,10"},
       [](Copper& t) {
         // Line 0..9 in one-pixel steps: the middle piece runs from 32 back
         // to -23 at full weight, the only piece reaching column 32.
         EXPECT_EQ(t.at(1, 32, 24), grey(127, 144));
         EXPECT_EQ(t.at(1, 33, 24), 0x404040u);
       }},
      {"state lines clamp the bar count and the period",
       {"bar_cnt,100", "time1,0"},
       [](Copper&) {
         EXPECT_EQ(st().bar_cnt, 32);
         EXPECT_EQ(st().time1, 1);
       }},
  };
  for (const edge& e : cases) {
    SCOPED_TRACE(e.what);
    // Attaching again brings back the default state; without it the lines of one case would leak
    // into the next.
    attach(1, "copper");
    for (const std::string& l : e.lines) apply(1, l);
    // The grey differs from both erased black and the bars, so pixels the render left alone can be
    // told apart.
    fill(1, 0x404040u);
    render(1);
    e.check(*this);
  }
}

TEST_F(Copper, EraseWithBothPassesKeepsOnlyTheHorizontalBarsOutsideTheRectangle) {
  auto frame_of = [&](const std::vector<std::string>& lines) {
    attach(1, "copper");
    for (const std::string& l : lines) apply(1, l);
    fill(1, 0);
    render(1);
    return std::vector<uint32_t>(out_ptr[1], out_ptr[1] + W * H);
  };
  // The rectangle is 16 rows high but the bar is 32 thick, so it reaches 8 rows beyond it on both
  // sides.
  const std::vector<std::string> rect = {"bar_cnt,1", "x,16", "y,16", "w,32", "h,16"};
  std::vector<std::string> both = rect, vert = rect;
  both.push_back("dir_v,1");
  vert.insert(vert.end(), {"dir_v,1", "dir_h,0"});
  const std::vector<uint32_t> b = frame_of(both), v = frame_of(vert);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const bool in = x >= 16 && x < 48 && y >= 16 && y < 32;
      if (in) {
        // The vertical pass erases the rectangle a second time, so inside it nothing of the
        // horizontal bar is left and both frames agree.
        ASSERT_EQ(b[y * W + x], v[y * W + x]) << x << "," << y;
      }
    }
  // The horizontal bar (rows 8..39) stays above and below the rectangle.
  EXPECT_NE(b[12 * W + 20], 0u);
  EXPECT_EQ(v[12 * W + 20], 0u);
}

TEST_F(Copper, KeptBackgroundIsClearedAndTheNewFrameStored) {
  for (const char* l : {"keep_bg,1", "clear_bg,1", "bar_cnt,1", "x,0", "w,8"}) apply(1, l);
  // White goes into the stored frame and not into the output, so the render has to fetch it from
  // there. Column 40 lies outside the 8-column rectangle, which means clear_bg must clear more
  // than the rectangle.
  std::fill(work(1), work(1) + W * H, 0xFFFFFFu);
  render(1);
  EXPECT_EQ(at(1, 40, 2), 0u);                 // the kept white is cleared
  EXPECT_EQ(at(1, 4, 24), grey(127, 144));     // the bar is drawn
  EXPECT_TRUE(std::equal(out_ptr[1], out_ptr[1] + W * H, work(1)));
}

TEST_F(Copper, StateLinesRoundTripAndClamp) {
  const char* changed[] = {"bar_cnt,7", "bar_size,40", "levels,200", "dir_v,1", "shade,1", "keep_bg,1",
                           "x,3",       "ay,9",        "w,50",       "h,20",    "col_bm,77", "time_ds,1"};
  for (const char* l : changed) apply(1, l);
  const std::vector<std::string> lines = write(1);
  // One line for each field: 7 flags and 35 numbers. Their order is not that of the struct, as the
  // first line is bar_cnt.
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines.front(), "bar_cnt,7");
  EXPECT_EQ(lines.back(), "col_bm,77");
  attach(2, "copper");
  for (const std::string& l : lines) apply(2, l);
  // Compares the whole block at once, so a field that write or apply forgets would show as a
  // difference if it was changed above.
  EXPECT_EQ(std::memcmp(&st(1), &st(2), sizeof(copper_state)), 0);

  const struct {
    const char* line;
    int32_t copper_state::*field;
    // The lower bound of alfa_time is 1 because a period is used as a divisor. The width is held
    // to the frame, and shade_size to 20000.
    int32_t want;
  } clamps[] = {{"levels,300", &copper_state::levels, 255},   {"alfa_time,-5", &copper_state::alfa_time, 1},
                {"w,9999", &copper_state::w, W},              {"h,-1", &copper_state::h, 0},
                {"shade_size,30000", &copper_state::shade_size, 20000}, {"col_rm,-1", &copper_state::col_rm, 0}};
  for (const auto& c : clamps) {
    apply(1, c.line);
    EXPECT_EQ(st().*c.field, c.want) << c.line;
  }
  apply(1, "erase,9");
  EXPECT_EQ(st().erase, 1);
  // A copy and not a reference, so it keeps the bytes from before the unknown line.
  const copper_state before = st();
  apply(1, "nothing,5");
  EXPECT_EQ(std::memcmp(&before, &st(1), sizeof before), 0);
}

// The bars drawn line by line as the design states them, each line (or
// each of its 65 pieces with shade) one gfx_line_blend, on a frame whose
// rectangle is already erased or kept.
void reference_pass(uint32_t* f, const copper_state& s, int64_t t, int32_t X, int32_t Y, int32_t W, int32_t H,
                    bool vertical) {
  // A sine over the time within the period p, 0 at clock 0. p must not be 0, since it divides
  // twice.
  auto wave = [t](int32_t p) { return std::sin(6.283185306 * double(t % p) / p); };
  const int32_t half = int32_t(double(s.bar_size) + s.amp2 * wave(s.time2)) >> 1;
  // Swings between alfa and alfa + alfa_amp, then is held to 127, the full weight; that is why
  // alfa 128 looks the same as 127.
  const int32_t peak =
      std::clamp(int32_t(double(s.alfa + s.alfa_amp / 2) + (s.alfa_amp / 2) * wave(s.alfa_time)), 0, 127);
  // The fade at either end has 32 pieces of this length. A shade_size of 90 gives 2, so 64 pixels
  // fade and not 90; below 32 the step is 0.
  const int32_t step = s.shade_size >> 5;
  for (int32_t i = 0; i < std::min(s.bar_cnt, 32); ++i) {
    uint8_t rgb[3];
    const int32_t ch[3][4] = {{s.col_r, s.col_rs, s.col_ra, s.col_rm},
                              {s.col_g, s.col_gs, s.col_ga, s.col_gm},
                              {s.col_b, s.col_bs, s.col_ba, s.col_bm}};
    for (int c = 0; c < 3; ++c) {
      const int32_t* k = ch[c];
      // k holds base, period, swing and lag. Base 128 with swing 32 starts at 144 and moves within
      // 128..160. Early on, t - i * k[3] is negative; the remainder keeps the sign and the sine
      // simply runs back.
      const double v = double(k[0] + k[2] / 2) + (k[2] / 2) * std::sin(6.283185306 * double((t - i * k[3]) % k[1]) / k[1]);
      rgb[c] = uint8_t(std::clamp(int32_t(v), 0, 255));
    }
    // Besides having no rows, such a bar would make the loops' divisions by half divide by 0 if
    // they ran.
    if (half <= 0) continue;
    // W and H are here the size of the rectangle, hiding the frame's constants of the same names.
    const int32_t base = vertical ? X : Y, span = vertical ? W : H;
    const int32_t a = vertical ? Y : X, b = a + (vertical ? H : W) - 1;
    const double sw = std::sin(6.283185306 * double((i * s.mul1 + t) % s.time1) / s.time1);
    // The swing is what the bar leaves free: with 48 rows and half 16 the centre moves 8 either
    // way from 24, so the bar stays within rows 0..47. A bar thicker than the rectangle gets a
    // negative swing and sticks out.
    const int32_t centre = int32_t(double(base + (span >> 1)) + double((span >> 1) - half) * sw);
    auto line = [&](int32_t from, int32_t to, int32_t p, int32_t w) {
      if (vertical)
        gfx_line_blend(f, p, from, p, to, rgb, uint8_t(w));
      else
        gfx_line_blend(f, from, p, to, p, rgb, uint8_t(w));
    };
    auto draw = [&](int32_t p, int32_t wt) {
      if (!s.shade) return line(a, b, p, wt);
      // The weight climbs in steps of wt / 32, from 0 to 31 * 127 / 32 = 123 for a full row; the
      // last loop mirrors it back down to 0. On a line shorter than both fades the pieces overlap
      // and are blended more than once, so their order matters.
      for (int32_t j = 0; j < 32; ++j) line(a + j * step, a + (j + 1) * step - 1, p, (j * wt) >> 5);
      line(a + 32 * step, b - 32 * step, p, wt);
      for (int32_t j = 0; j < 32; ++j)
        line(b - 32 * step + 1 + j * step, b - 32 * step + (j + 1) * step, p, ((31 - j) * wt) >> 5);
    };
    for (int32_t k = 0; k < half; ++k) draw(centre - half + k, k * peak / half);
    for (int32_t k = 0; k < half; ++k) draw(centre + k, peak - k * peak / half);
  }
}

// Over a background of noise, so that no two neighbours share an input.
TEST_F(Copper, BarsMatchTheLineByLineDrawing) {
  // Besides plain bars these cover fades longer than the line, a step of 0, and a half thickness
  // of 100, where many lines fall outside the frame.
  const std::vector<std::vector<std::string>> cases = {
      {"bar_cnt,32", "bar_size,40", "erase,0"},
      {"bar_cnt,7", "bar_size,30", "shade,1", "shade_size,90", "erase,0", "dir_v,1", "dir_h,0"},
      {"bar_cnt,3", "shade,1", "shade_size,40", "x,20", "w,12", "y,5", "h,9", "erase,0", "dir_v,1"},
      {"bar_cnt,5", "shade,1", "shade_size,0", "erase,0", "mul1,2000", "alfa_amp,90"},
      {"bar_cnt,4", "bar_size,200", "shade,1", "shade_size,700", "erase,0", "dir_v,1", "col_ra,500"},
      {"bar_cnt,9", "bar_size,20", "shade,1", "x,60", "y,40", "dir_v,1"},
  };
  for (const std::vector<std::string>& lines : cases) {
    SCOPED_TRACE(lines[0] + " " + lines[1]);
    for (int64_t t : {0, 1234, 7777}) {
      attach(1, "copper");
      for (const std::string& l : lines) apply(1, l);
      const copper_state s = st();
      rec_clock = int32_t(t);
      std::vector<uint32_t> want(size_t(W) * (H + 1));
      uint32_t seed = 12345;
      // The same noise goes into the output and the reference. The shift leaves the top byte 0, so
      // the values are plain 24-bit colours.
      for (int32_t i = 0; i < W * H; ++i) out_ptr[1][i] = want[i] = (seed = seed * 1664525u + 1013904223u) >> 8;
      render(1);
      // The rectangle as the render clamps it: no wobble in these cases.
      const int32_t X = std::min(s.x, W - 1), Y = std::min(s.y, H - 1);
      const int32_t Wr = std::min(s.w, W - X), Hr = std::min(s.h, H - Y);
      // Horizontal before vertical, with the erase inside the loop: each enabled pass clears the
      // rectangle before it draws, and a disabled one does not.
      for (int pass = 0; pass < 2; ++pass) {
        if (!(pass ? s.dir_v : s.dir_h)) continue;
        if (s.erase)
          for (int32_t r = Y; r < Y + Hr; ++r) std::fill_n(&want[size_t(r) * W + X], Wr, 0u);
        reference_pass(want.data(), s, t, X, Y, Wr, Hr, pass == 1);
      }
      ASSERT_EQ(std::vector<uint32_t>(out_ptr[1], out_ptr[1] + W * H), std::vector<uint32_t>(want.begin(), want.begin() + W * H)) << t;
    }
  }
}

// The mixer's ring and map, allocated as the mixer does at start-up.
class CopperTimeDistort : public Copper {
 protected:
  void SetUp() override {
    Copper::SetUp();
    mixer_reset();
    time_distort_reset();
    ring_.assign(size_t(W) * H * TD_RING, 0);
    map_.assign(size_t(W) * H, 0);
    // The mixer gets bare pointers into the vectors, so these must not be resized until TearDown
    // has set the pointers to null.
    mixer_bufs.td_ring = ring_.data();
    mixer_bufs.td_map = map_.data();
    mixer.time_distort_type = 1;  // fader map, none loaded: an all-0 map
    apply(1, "time_ds,1");
  }
  void TearDown() override {
    mixer_bufs.td_ring = nullptr;
    mixer_bufs.td_map = nullptr;
    time_distort_reset();
    mixer_reset();
    Copper::TearDown();
  }
  std::vector<uint32_t> ring_;
  std::vector<uint8_t> map_;
};

TEST_F(CopperTimeDistort, FirstFrameSeedsTheRingAndLaterFramesShowThePrevious) {
  render(1);
  const std::vector<uint32_t> first(out_ptr[1], out_ptr[1] + W * H);
  EXPECT_EQ(td.td_seed, 0);
  EXPECT_EQ(td.td_written, 1);  // one stored frame standing for all 17
  EXPECT_EQ(td.td_index, 1);
  // Distortion 0 leaves the frame as drawn.
  apply(1, "time_ds,0");
  // The clock has not moved, so the bars are drawn as before and the frame can be compared with
  // the first.
  render(1);
  EXPECT_EQ(std::vector<uint32_t>(out_ptr[1], out_ptr[1] + W * H), first);
  // A second copper deck shares the module's flag: no new seed.
  attach(2, "copper");
  apply(2, "time_ds,1");
  rec_clock = 1000;
  render(2);
  EXPECT_EQ(td.td_seed, 0);
  // The frame drawn with time_ds off was not stored, so these two are the very first and the one
  // from deck 2.
  EXPECT_EQ(td.td_written, 2);
  // At 128 with an all-0 map the frame shows the one stored before it.
  mixer.time_distort = 128;
  apply(1, "time_ds,1");
  // At this clock deck 1 would draw its bars elsewhere, so a match with deck 2's frame has to come
  // from the ring.
  rec_clock = 2000;
  render(1);
  std::vector<uint32_t> deck2_frame(out_ptr[2], out_ptr[2] + W * H);
  EXPECT_EQ(std::vector<uint32_t>(out_ptr[1], out_ptr[1] + W * H), deck2_frame);
  // Rules out that the frame shown was the first one, which is in the ring too.
  EXPECT_NE(deck2_frame, first);
}

}  // namespace
