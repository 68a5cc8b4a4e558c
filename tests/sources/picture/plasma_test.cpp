// The plasma source: the maps, the drifting windows, the gradient, map
// rebuilds on request and the state lines.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/raster/kernels.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct plasma_waves {
  float s1x, s2x, s1y, s2y, p1x, p2x, p1y, p2y;
};
struct plasma_state {
  int32_t col1_b, col1_g, col1_r;
  int32_t col2_b, col2_g, col2_r;
  int32_t plasma1_tx, plasma1_ty, plasma2_tx, plasma2_ty;
  plasma_waves plasma1, plasma2;
  uint8_t gen1, gen2;
};

constexpr int32_t MAP = 1920;

class Plasma : public SourceTest {
 protected:
  void SetUp() override { start(1280, 720); }
  void ready() {
    load({"plasma"});
    attach(1, "plasma");
  }
  static plasma_state& st(int d = 1) { return *state<plasma_state>(d); }
  static uint8_t* map(int m) { return plasma_map_pixels(m); }
  static uint8_t map_at(int m, int32_t x, int32_t y) { return map(m)[size_t(y) * MAP + x]; }
  static std::vector<uint8_t> copy(int m) { return {map(m), map(m) + size_t(MAP) * MAP}; }
  // Gradient entry i from colour 1 to colour 2, one channel.
  static uint32_t ramp(int32_t c1, int32_t c2, int32_t i) { return uint32_t(c1 + ((i * (c2 - c1)) >> 8)) & 255; }
  // Every 37th pixel of deck d against the windows' origins.
  void expect_windows(int d, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    const plasma_state& s = st(d);
    for (int32_t y = 0; y < gfx_frame_height; y += 37)
      for (int32_t x = 0; x < gfx_frame_width; x += 37) {
        const int32_t i = map_at(0, c1 + x, r1 + y) + map_at(1, c2 + x, r2 + y);
        const uint32_t want = ramp(s.col1_r, s.col2_r, i) << 16 | ramp(s.col1_g, s.col2_g, i) << 8 |
                              ramp(s.col1_b, s.col2_b, i);
        ASSERT_EQ(at(d, x, y), want) << x << "," << y;
      }
  }
  void fill_maps(uint8_t a, uint8_t b) {
    std::memset(map(0), a, size_t(MAP) * MAP);
    std::memset(map(1), b, size_t(MAP) * MAP);
  }
};

// The maps are work pictures: lists loaded before that filled the picture
// ceiling leave the source its maps, and it loads and draws.
TEST_F(Plasma, MapsStayWhenListsBeforeFilledTheCeiling) {
  picture_pixels_set_ceiling(picture_pixels_held());
  ready();
  EXPECT_FALSE(logged("source > plasma < skipping due to error"));
  ASSERT_NE(map(0), nullptr);
  ASSERT_NE(map(1), nullptr);
  fill_maps(10, 20);
  render(1);
  const plasma_state& s = st();
  EXPECT_EQ(at(1, 0, 0), ramp(s.col1_r, s.col2_r, 30) << 16 | ramp(s.col1_g, s.col2_g, 30) << 8 |
                             ramp(s.col1_b, s.col2_b, 30));
}

TEST_F(Plasma, WindowsStartAtTheirOriginsAndDriftWithTheClock) {
  ready();
  render(1);
  expect_windows(1, 480, 1200, 640, 900);
  // A period line acts on the next frame: at 250 ms map 1's window is a
  // quarter period on with 1000 ms, a twelfth with the default 3000.
  rec_clock = 250;
  apply(1, "plasma1_tx,1000");
  render(1);
  expect_windows(1, int32_t(480 + 160 * std::sin(6.283185306 * 250 / 1000)),
                 int32_t(900 + 300 * std::cos(6.283185306 * 250 / 4000)),
                 int32_t(480 + 160 * std::cos(6.283185306 * 250 / 2000)),
                 int32_t(900 + 300 * std::sin(6.283185306 * 250 / 5000)));
}

TEST_F(Plasma, AFrameAsWideAsTheMapsDoesNotDriftSideways) {
  finish();
  start(1920, 64);
  ready();
  rec_clock = 700;
  render(1);
  const int32_t FY = (MAP - 64) / 2;
  expect_windows(1, 0, int32_t(FY + FY / 2 + (FY / 2) * std::cos(6.283185306 * 700 / 4000)), 0,
                 int32_t(FY + FY / 2 + (FY / 2) * std::sin(6.283185306 * 700 / 5000)));
}

// Rows are made sixteen pixels a step where the processor allows (colours
// by the gradient's rule, or looked up when they lie far apart), the rest
// one by one: every way gives the same frame.
TEST_F(Plasma, EveryPathGivesTheSameFrame) {
  finish();
  start(100, 30);
  ready();
  rec_clock = 333;
  const int32_t colours[][6] = {{250, 3, 100, 5, 200, 255}, {1000, -7, 0, -9000, 30000, 255}};
  for (const auto& c : colours) {
    plasma_state& s = st();
    s.col1_r = c[0], s.col1_g = c[1], s.col1_b = c[2], s.col2_r = c[3], s.col2_g = c[4], s.col2_b = c[5];
    std::vector<uint32_t> frames[2];
    for (uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2}) {
      pix_path_set(path);
      render(1);
      frames[path == PIX_PATH_SSE2].assign(out_ptr[1], out_ptr[1] + 100 * 30);
    }
    pix_kernels_reset();
    EXPECT_EQ(frames[1], frames[0]) << c[0];
  }
  // Both maps at 128: the 257th entry, colour 2.
  std::memset(map(0), 128, size_t(MAP) * MAP);
  std::memset(map(1), 128, size_t(MAP) * MAP);
  render(1);
  EXPECT_EQ(at(1, 50, 10), uint32_t((-9000 & 255) << 16 | (30000 & 255) << 8 | 255));
  plasma_state& s = st();
  s.col1_r = s.col1_g = s.col1_b = 0;
  s.col2_r = s.col2_g = s.col2_b = 255;
  call(src_plasma, MSG_LOAD);  // the load-time maps again
  render(1);
  const std::vector<uint32_t> fast(out_ptr[1], out_ptr[1] + 100 * 30);
  const int32_t FX = 910, FY = 945;
  const int32_t c1 = int32_t(FX + FX / 2 + (FX / 2) * std::sin(6.283185306 * 333 / 3000));
  const int32_t r1 = int32_t(FY + FY / 2 + (FY / 2) * std::cos(6.283185306 * 333 / 4000));
  const int32_t c2 = int32_t(FX + FX / 2 + (FX / 2) * std::cos(6.283185306 * 333 / 2000));
  const int32_t r2 = int32_t(FY + FY / 2 + (FY / 2) * std::sin(6.283185306 * 333 / 5000));
  for (int32_t x : {0, 15, 16, 95, 96, 99})
    EXPECT_EQ(fast[size_t(29) * 100 + x],
              uint32_t(map_at(0, c1 + x, r1 + 29) + map_at(1, c2 + x, r2 + 29)) * 255 / 256 * 0x010101u)
        << x;
}

TEST_F(Plasma, LoadTimeMapsFollowTheirWavesInTheirPrecisions) {
  ready();
  // Map 1's waves, the odd columns' phases from their stored starts.
  const float p1x = 0.02f, p2x = 0.011f, p1y = 0.009f, p2y = 0.019f;
  float r1 = 0.785398f, r2 = 4.86239f;
  for (int32_t y = 0; y < MAP; ++y) {
    if (y == 0 || y == 1 || y == 977 || y == MAP - 1) {
      const double R = 16.0 * double(sinf(r1)) + 16.0 * double(sinf(r2));
      for (int odd = 0; odd < 2; ++odd) {
        float c = odd ? 1.5407959f : 1.5407959f - p1x, d = odd ? 3.1525929f : 3.1525929f - p2x;
        for (int32_t x = odd; x < MAP; x += 2) {
          const int v = int(64.0 + 16.0 * std::sin(double(c)) + 16.0 * std::sin(double(d)) + R);
          ASSERT_EQ(map_at(0, x, y), v) << x << "," << y;
          c += 2 * p1x, d += 2 * p2x;
        }
      }
    }
    r1 += p1y, r2 += p2y;
  }
  for (int m = 0; m < 2; ++m)
    for (size_t i = 0; i < size_t(MAP) * MAP; ++i) ASSERT_LE(map(m)[i], 128) << m << " " << i;
}

TEST_F(Plasma, Gradient) {
  ready();
  struct row {
    const char* what;
    int32_t col1, col2;
    uint8_t a, b;     // both maps' values everywhere
    uint32_t want;    // every channel
  } rows[] = {
      {"black to white: the brightest sum", 0, 255, 127, 127, 253},
      {"equal colours: flat", 90, 90, 17, 100, 90},
      {"shifts are arithmetic", 255, 0, 1, 0, 254},
      {"two values of 128 reach the 257th entry", 0, 255, 128, 128, 255},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    plasma_state& s = st();
    s.col1_r = s.col1_g = s.col1_b = r.col1;
    s.col2_r = s.col2_g = s.col2_b = r.col2;
    fill_maps(r.a, r.b);
    render(1);
    for (int32_t y : {0, 719})
      for (int32_t x : {0, 640, 1279}) ASSERT_EQ(at(1, x, y), r.want * 0x010101u);
  }
}

TEST_F(Plasma, WaveLinesActOnlyThroughARequestedRebuild) {
  ready();
  attach(2, "plasma");
  const std::vector<uint8_t> before = copy(0);
  apply(1, "plasma1_s1x,0.5");
  apply(1, "plasma1_p2y,0.003");
  render(1);
  EXPECT_EQ(copy(0), before);

  plasma_gen_menu(0);
  const plasma_state* templ = static_cast<plasma_state*>(call(src_plasma, MSG_NONE_12).default_state);
  EXPECT_EQ(templ->gen1, 1);
  EXPECT_EQ(templ->gen2, 0);
  plasma_gen_menu(7);  // no such entry
  EXPECT_EQ(templ->gen2, 0);

  // The engine carries the template's flag to deck 1; deck 2's frame does
  // not rebuild.
  st(1).gen1 = 1;
  render(2);
  EXPECT_EQ(copy(0), before);
  render(1);
  EXPECT_EQ(st(1).gen1, 0);
  const std::vector<uint8_t> rebuilt = copy(0);
  const plasma_waves& w = st(1).plasma1;
  plasma_build_map(0, w.s1x, w.s2x, w.s1y, w.s2y, w.p1x, w.p2x, w.p1y, w.p2y);
  EXPECT_EQ(copy(0), rebuilt);
  EXPECT_NE(rebuilt, before);
  EXPECT_EQ(map_at(0, 0, 0), int(64 + 16 * std::sin(double(0.5f)) + 16 * std::sin(double(3.1415927f)) +
                                  16 * double(sinf(0.7853982f)) + 16 * double(sinf(4.712389f))));
}

TEST_F(Plasma, AttachKeepsColourOneAndTheRequests) {
  ready();
  plasma_state* templ = static_cast<plasma_state*>(call(src_plasma, MSG_ATTACH).default_state);
  templ->col1_r = 12;
  templ->col2_g = 3;
  templ->gen2 = 1;
  templ->plasma2.p1y = 9;
  call(src_plasma, MSG_ATTACH);
  EXPECT_EQ(templ->col1_r, 12);
  EXPECT_EQ(templ->gen2, 1);
  EXPECT_EQ(templ->col2_g, 255);
  EXPECT_EQ(templ->plasma2.p1y, 0.00023f);
}

TEST_F(Plasma, StateLinesRoundTrip) {
  ready();
  for (const char* l : {"plasma1_s1x,1.234567", "plasma2_p2y,0.0000004", "plasma2_s2y,-3.5", "plasma2_ty,-7"})
    apply(1, l);
  const std::vector<std::string> lines = write(1);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "plasma1_s1x,1.234567");
  EXPECT_EQ(lines[15], "plasma2_p2y,0.000000");
  EXPECT_EQ(lines[19], "plasma2_ty,-7");
  attach(2, "plasma");
  for (const std::string& l : lines) apply(2, l);
  const float* a = &st(1).plasma1.s1x;
  const float* b = &st(2).plasma1.s1x;
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(a[k], b[k], 5e-7) << lines[k];
  EXPECT_EQ(st(2).plasma2_ty, -7);
  EXPECT_EQ(write(2), lines);
}

// A period of 0 from a state line renders without drift on that axis.
TEST_F(Plasma, ZeroPeriodsHaveNoDrift) {
  ready();
  for (const char* l : {"plasma1_tx,0", "plasma1_ty,0", "plasma2_tx,0", "plasma2_ty,0"}) apply(1, l);
  rec_clock = 1234;
  render(1);
  expect_windows(1, 480, 1200, 640, 900);
}

// Wave parameters held to a million radians either way, or read as their
// defaults when they are no finite number, still give map values in 0..128.
TEST_F(Plasma, BadWaveParametersKeepTheMapInRange) {
  ready();
  const struct {
    const char* value;
    float s1x, p1y;
  } rows[] = {{"nan", 1.5707964f, 0.0013f}, {"inf", 1.5707964f, 0.0013f}, {"1e30", 1e6f, 1e6f},
              {"-5", -5, -5},               {"-1e300", -1e6f, -1e6f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    apply(1, std::string("plasma1_s1x,") + r.value);
    apply(1, std::string("plasma1_p1y,") + r.value);
    EXPECT_EQ(st(1).plasma1.s1x, r.s1x);
    EXPECT_EQ(st(1).plasma1.p1y, r.p1y);
    st(1).gen1 = 1;
    render(1);
    for (size_t i = 0; i < size_t(MAP) * MAP; i += 7) ASSERT_LE(map(0)[i], 128) << i;
  }
}

TEST_F(Plasma, FramesLargerThanTheMapsOrNoMapsSkipTheRow) {
  finish();
  for (const auto& size : {std::pair{1921, 64}, std::pair{64, 1921}}) {
    start(size.first, size.second);
    load({"plasma"});
    EXPECT_TRUE(logged("source > plasma < skipping due to error")) << size.first << "x" << size.second;
    EXPECT_EQ(source_rows[row_of("plasma")].state, SOURCE_OFF);
    finish();
  }
  start(64, 48);
  alloc_fail_next(1);
  EXPECT_EQ(call(src_plasma, MSG_LOAD).error, 1);
  EXPECT_EQ(map(0), nullptr);
}

}  // namespace
