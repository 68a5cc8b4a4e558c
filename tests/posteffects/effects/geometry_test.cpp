/*
 * Checks the effects that move pixels: flips, mirrors, zooms, shift and the lens and twirl window.
 * ramp() fills a frame so that pixel (x, y) holds xy(x, y), and an output pixel then tells which
 * input pixel it came from. A test writes its settings through s(), fills the frame and lets run()
 * apply one effect by name. Zoom tables, the zoom2x step and the lens maps live on between runs,
 * so the order of runs inside a test matters.
 */
#include <atomic>
#include <cmath>

#include "posteffects/kernels/zoom.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

using Geometry = EffectTest;

// Flips and mirrors against index arithmetic, on even and odd sizes and on
// every kernel path.
TEST_F(Geometry, FlipsAndMirrorsMoveWholePixels) {
  struct geo_case {
    const char* effect;
    uint8_t posteffect_settings::*a;
    uint8_t posteffect_settings::*b;  // null: one switch
    // The source of output pixel (x, y).
    int (*sx)(int x, int w);
    int (*sy)(int y, int h);
  };
  using ps = posteffect_settings;
  // An odd width keeps its middle column: for w = 63 the limit is 63 - 31 = 32, so x = 31 stays
  // and x = 32 takes 30. For w = 64, x = 32 takes 31.
  const geo_case cases[] = {
      {"flip", &ps::flip_hor, &ps::flip_ver, [](int x, int w) { return w - 1 - x; }, [](int y, int h) { return h - 1 - y; }},
      {"flip", &ps::flip_hor, nullptr, [](int x, int w) { return w - 1 - x; }, [](int y, int) { return y; }},
      {"flip", &ps::flip_ver, nullptr, [](int x, int) { return x; }, [](int y, int h) { return h - 1 - y; }},
      {"mirror", &ps::mirror_hor, nullptr, [](int x, int w) { return x < w - w / 2 ? x : w - 1 - x; },
       [](int y, int) { return y; }},
      {"mirror", &ps::mirror_ver, &ps::mirror_hor, [](int x, int w) { return x < w - w / 2 ? x : w - 1 - x; },
       [](int y, int h) { return y < h - h / 2 ? y : h - 1 - y; }},
  };
  for (const auto& sz : {std::pair{64, 48}, std::pair{63, 47}})
    for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2})
      for (const geo_case& c : cases) {
        // Each case counts on starting with all switches off: the second one expects no vertical
        // flip although the first turned flip_ver on. Switches are therefore set after size().
        size(sz.first, sz.second);
        pix_path_set(path);
        s().*c.a = 1;
        if (c.b) s().*c.b = 1;
        ramp(frame());
        run(c.effect);
        const int w = gfx_frame_width, h = gfx_frame_height;
        int bad = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) bad += at(frame(), x, y) != xy(c.sx(x, w), c.sy(y, h));
        EXPECT_EQ(bad, 0) << c.effect << " " << w << " path " << int(path);
      }
}

TEST_F(Geometry, FlipFadesBackToTheSavedFrame) {
  s().flip_ver = 1;
  s().flip_ver_fade = 1;  // turning off
  s().combo_fade_level = 128;
  ramp(frame());
  const auto before = copy(frame());
  run("flip");
  auto expect = before;
  for (int y = 0; y < gfx_frame_height; ++y)
    for (int x = 0; x < gfx_frame_width; ++x) expect[size_t(y * gfx_frame_width + x)] = xy(x, gfx_frame_height - 1 - y);
  // Level 128 is half way from the flipped frame to the saved one, which is why the input was
  // copied before the run overwrote it.
  pix_xfade(expect.data(), before.data(), 128, int32_t(expect.size()));
  EXPECT_EQ(copy(frame()), expect);
}

TEST_F(Geometry, MirrorSmoothBandWeights) {
  size(512, 256);
  mul_table();
  // Left half 254, right half 0 on every colour byte, fourth byte 7.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) at(frame(), x, y) = x < 256 ? 0x07FEFEFEu : 0x07000000u;
  s().mirror_hor_cross = 1;
  run("mirror_smooth");
  // Band from 128: pixel 128 + k keeps weight 127 - k div 2 of itself
  // against a partner of 0 while the partners are unblended (k < 128).
  for (int k = 0; k < 128; ++k) {
    // The weight falls from 127 at k = 0 to 64 at k = 127. Multiplying by 0x010101 repeats the
    // result in the three colour bytes, and the fourth byte has to come through as 7.
    const uint32_t v = gfx_coltab_byte(127 - k / 2, 254);
    EXPECT_EQ(at(frame(), 128 + k, 100), 0x07000000u | v * 0x010101u) << k;
  }
  // Right of the band the mirror is complete: column 511 - i shows column i, unblended.
  for (int i = 0; i < 128; ++i) EXPECT_EQ(at(frame(), 511 - i, 5), 0x07FEFEFEu) << i;
  // Vertical on 256 rows: the band is the whole frame and the bottom row
  // mirrors the top one.
  s().mirror_hor_cross = 0;
  s().mirror_ver_cross = 1;
  ramp(frame());
  run("mirror_smooth");
  EXPECT_EQ(copy(frame()).back(), at(frame(), 511, 0));
  EXPECT_EQ(at(frame(), 3, 0), xy(3, 0));  // weight 127 of itself
}

// At 64 x 48 both axes are shorter than the 256 pixel band, so neither may be touched.
TEST_F(Geometry, MirrorSmoothSkipsAxesBelowTheBand) {
  mul_table();
  s().mirror_hor_cross = s().mirror_ver_cross = 1;
  ramp(frame());
  const auto before = copy(frame());
  run("mirror_smooth");
  EXPECT_EQ(copy(frame()), before);
}

TEST_F(Geometry, ZoomTakesTheCentreAtHalfWidth) {
  s().zoom_size = 32;
  ramp(frame());
  run("zoom");
  const auto out = copy(frame());
  // Taking 32 columns off each side of 64 leaves no window, so every pixel falls on its origin,
  // (32, 32 x 48 / 64) = (32, 24).
  for (uint32_t p : out) ASSERT_EQ(p, xy(32, 24));
  EXPECT_EQ(s().zoom_cache, 32);
}

TEST_F(Geometry, ZoomRebuildsOnlyWhenTheSizeChanges) {
  s().zoom_size = 10;
  ramp(frame());
  run("zoom");
  // Entries are byte offsets, four to a pixel, so this one points at pixel 5 of row 0. A rebuild
  // for size 10 would put (10, 7) there instead.
  pfx.pfx_zoom_table[0][0] = 5 * 4;  // a mark the next run keeps
  ramp(frame());
  run("zoom");
  EXPECT_EQ(frame()[0], xy(5, 0));
  s().zoom_size = 11;
  ramp(frame());
  run("zoom");
  EXPECT_EQ(frame()[0], xy(11, 11 * 48 / 64));
  // The smooth path leaves no size behind.
  s().zoom_aa = 1;
  run("zoom");
  // With -1 no size matches, so the next plain zoom has to build its table again.
  EXPECT_EQ(s().zoom_cache, -1);
  pfx_zoom_reset();
}

TEST_F(Geometry, ZoomAsWideAsTheFrameStaysInside) {
  size(640, 480);
  s().zoom_size = 640;
  ramp(frame());
  run("zoom");
  // The origin for size 640 would be (640, 480), one past the last pixel on both axes, and is held
  // at (639, 479).
  EXPECT_EQ(frame()[0], xy(639, 479));
}

TEST_F(Geometry, Zoom2xStepsAndTheFixedPoint) {
  s().zoom2x_mouse = 0;
  s().zoom2x_pos_x = 20;
  s().zoom2x_pos_y = 10;
  s().zoom2x = s().zoom2x_dir = 1;
  s().zoom2x_step = 6;
  ramp(frame());
  run("zoom2x");  // step 7: window from (7 x 10 / 8, 7 x 5 / 8)
  EXPECT_EQ(s().zoom2x_step, 7);
  EXPECT_EQ(frame()[0], xy(8, 4));
  ramp(frame());
  run("zoom2x");  // step 8: 2 x 2 squares from (10, 5)
  // Output pixel (20, 10) shows itself, 10 + 20 / 2 and 5 + 10 / 2, which makes the set position
  // the point that stays still.
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {2, 0}, {63, 47}})
    EXPECT_EQ(at(frame(), x, y), xy(10 + x / 2, 5 + y / 2)) << x << "," << y;
  // Off at step 8: it zooms out through 7..1 and stops.
  s().zoom2x = s().zoom2x_dir = 0;
  for (int step = 7; step >= 1; --step) {
    // The effect has to count as on while the step is above 0, even with its switch off, or the
    // zoom out would stop half way.
    ASSERT_NE(pfx_zoom2x_is_on(&s()), 0);
    run("zoom2x");
    EXPECT_EQ(s().zoom2x_step, step);
  }
  run("zoom2x");
  EXPECT_EQ(s().zoom2x_step, 0);
  EXPECT_EQ(pfx_zoom2x_is_on(&s()), 0);
}

TEST_F(Geometry, Zoom2xHoldsAPointerOutsideTheFrame) {
  s().zoom2x = s().zoom2x_dir = 1;
  s().zoom2x_step = 7;
  pointer().x = 1000;
  pointer().y = -5;
  ramp(frame());
  run("zoom2x");
  EXPECT_EQ(s().zoom2x_pos_x, 1000);  // the pointer is stored as it is
  // Only the window uses the held pointer (63, 0): its origin is 63 / 2 = 31 across and 0 down.
  EXPECT_EQ(at(frame(), 0, 0), xy(31, 0));
  EXPECT_EQ(at(frame(), 63, 47), xy(31 + 31, 23));
}

TEST_F(Geometry, ShiftWrapsItsPosition) {
  s().pos_gen = 0;
  s().pos_x = -1;
  s().pos_y = 48 + 2;
  ramp(frame());
  run("shift");
  EXPECT_EQ(s().pos_x, 63);
  EXPECT_EQ(s().pos_y, 2);
  // Right by 63 (left by one), up by 2.
  EXPECT_EQ(at(frame(), 0, 0), xy(1, 2));
  // Both axes wrap: column 63 + 1 = 64 becomes 0 and row 47 + 2 = 49 becomes 1.
  EXPECT_EQ(at(frame(), 63, 47), xy(0, 1));
}

// The lens map entry of window pixel (x, y) at strength l, straight from
// its formula.
int32_t lens_entry(int x, int y, int l) {
  const int dx = 220 - x, dy = 220 - y;
  const float r = std::sqrt(float(dx * dx + dy * dy));
  // Cells outside the circle map to themselves. Inside it the squared distance stays below 221 x
  // 221 = 48841, so the root below never gets a negative argument.
  if (int(r) > 220) return y * 440 + x;
  const double k = l / 255.0 * 4;
  const double den = std::sqrt(double(60500 - (dx * dx + dy * dy))) * k * (311 - int(r)) / 311 + 221;
  // den is at least 221, so s is below 1 and the source lies nearer the centre, which magnifies.
  // For l = 200 and cell (120, 220), dx = 100, s is about 0.315 and the source column is 220 - 31
  // = 189.
  const double s = 220 / den;
  return (220 - int(dy * s)) * 440 + (220 - int(dx * s));
}

class Lens : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    size(640, 480);
    for (int d = 0; d < PFX_DECKS; ++d) {
      s(d).lens_twirl = 1;
      // Strength 1.0 lies between whole levels (63.75 of 255), so a run at level 200 or 64 has to
      // rebuild the map before it can match lens_entry.
      pfx_distort_table_build(pfx.pfx_lens_table[d], 0, 1.0);
      pfx_distort_table_build(pfx.pfx_twirl_table[d], 1, 2.0);
    }
  }
  // The strength is a plain int32_t shared by all decks; atomic_ref makes this store atomic
  // without changing the field's type.
  static void level(int32_t& l, int32_t v) { std::atomic_ref<int32_t>(l).store(v); }
};

TEST_F(Lens, MapsFollowTheStrengthOnEveryDeck) {
  for (int l : {200, 64}) {
    // One store serves both decks, so deck 0 rebuilding its map must not hide the change from deck
    // 1.
    level(pfx.lens_level, l);
    for (int d : {0, 1}) {
      run("lens_twirl", d);
      int bad = 0;
      for (int y = 0; y < 440; ++y)
        for (int x = 0; x < 440; ++x) bad += pfx.pfx_lens_table[d][y * 440 + x] != lens_entry(x, y, l);
      EXPECT_EQ(bad, 0) << "deck " << d << " level " << l;
    }
  }
  // Twirl at 128 turns nothing.
  level(pfx.twirl_level, 128);
  s(2).lens_twirl_mode = 1;
  ramp(frame(2));
  pointer(2).x = 300;
  pointer(2).y = 200;
  const auto before = copy(frame(2));
  run("lens_twirl", 2);
  for (int i = 0; i < PFX_DISTORT_CELLS; ++i) ASSERT_EQ(pfx.pfx_twirl_table[2][i], i);
  EXPECT_EQ(copy(frame(2)), before);
}

TEST_F(Lens, WindowAtTheCornerHoldsOneQuarter) {
  level(pfx.lens_level, 200);
  ramp(frame());
  const auto before = copy(frame());
  run("lens_twirl");
  const uint32_t* window = *pfx_deck_swap_frame(0);
  int bad = 0;
  for (int y = 0; y < 440; ++y)
    for (int x = 0; x < 440; ++x) {
      // The window is centred on the frame's corner, so cell (220, 220) holds pixel (0, 0) and
      // cells off the frame are 0.
      const uint32_t want = x >= 220 && y >= 220 ? xy(x - 220, y - 220) : 0;
      bad += window[y * 440 + x] != want;
    }
  EXPECT_EQ(bad, 0);
  // The frame's corner takes the remapped window; the rest is untouched.
  const int32_t* map = pfx.pfx_lens_table[0];
  for (auto [x, y] : {std::pair{0, 0}, {219, 219}, {100, 7}})
    EXPECT_EQ(at(frame(), x, y), window[map[(220 + y) * 440 + 220 + x]]) << x << "," << y;
  EXPECT_EQ(at(frame(), 220, 5), before[5 * 640 + 220]);
  EXPECT_EQ(at(frame(), 5, 220), before[220 * 640 + 5]);
}

TEST_F(Lens, SmallFramesAreLeftAlone) {
  size(64, 48);
  s().lens_twirl = 1;
  level(pfx.lens_level, 200);
  ramp(frame());
  const auto before = copy(frame());
  run("lens_twirl");
  EXPECT_EQ(copy(frame()), before);
}

}  // namespace
