#include "mixer/finish/overlays.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/crt.h"
#include "gfx/imgcache.h"
#include "gfx/tables.h"
#include "gfx/text/font.h"
#include "tests/mixer/control/control_fixture.h"

namespace {

std::vector<int32_t> levels;  // what the recording draw saw
void record_draw(uint32_t*, uint32_t*, int32_t level, int32_t) { levels.push_back(level); }

class OverlayTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    fx_overlays_reset();
    spectrum_reset();
    imgcache_reset();
    levels.clear();
    size(64, 32);
  }
  // The shared tables the blits read; built once, as they are slow to make.
  static void SetUpTestSuite() { gfxlib_init(); }
  static void TearDownTestSuite() { gfxlib_reset(); }
  void TearDown() override {
    fx_overlays[0].draw = ovl_fade;
    fx_overlays_reset();
    spectrum_reset();
    imgcache_reset();
    ControlTest::TearDown();
  }
  void size(int w, int h, uint32_t fill = 0) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    frame.assign(size_t(w) * h, fill);
  }
  uint32_t& at(int x, int y) { return frame[size_t(y) * gfx_frame_width + x]; }
  // The "fade" row with a recording draw, run at the given clock times; its
  // command plays in the frame of the first, as the engine's frame plays
  // the records and then the mixer at one record clock.
  std::vector<int32_t> fade_levels(const char* args, const std::vector<int32_t>& times) {
    fx_overlays[0].draw = record_draw;
    rec_clock = times.front();
    command("fx_overlay", args);
    std::vector<int32_t> out;
    for (int32_t t : times) {
      levels.clear();
      fx_overlays_frame(frame.data(), t);
      out.push_back(levels.empty() ? -1 : levels[0]);
    }
    return out;
  }
  std::vector<uint32_t> frame;
};

TEST_F(OverlayTest, EnvelopeRisesHoldsFallsAndEnds) {
  EXPECT_EQ(fade_levels("1000-2000-1000,0-100,fade,0", {0, 500, 1000, 2999, 3500, 4000, 4100}),
            (std::vector<int32_t>{0, 1023, 2047, 2047, 1024, -1, -1}));
  EXPECT_EQ(fx_overlay_count, 0);
  EXPECT_EQ(fx_overlays[0].active, 0);
}

TEST_F(OverlayTest, EnvelopeEdges) {
  struct row {
    const char* args;
    std::vector<int32_t> times, want;
  } rows[] = {
      {"0-100-50,20-80,fade,0", {7, 106, 132, 157}, {1637, 1637, 1023, -1}},             // no fade-in: the peak at once
      {"100-100-0,0-100,fade,0", {7, 206, 207}, {0, 2047, -1}},               // no fade-out: ends after the hold
      {"0-0-0,0-100,fade,0", {7}, {-1}},                                      // all zero: ends unseen
      {"0-20000000-0,0-500,fade,0", {0, 9999998, 9999999}, {2047, 2047, -1}},  // clamped
      {"9999999-0-0,0-100,fade,0", {0, 5000000}, {0, 1023}},                  // no 32-bit overflow
  };
  for (const row& r : rows) {
    fx_overlays_reset();
    EXPECT_EQ(fade_levels(r.args, r.times), r.want) << r.args;
  }
}

// The record clock jumps back before a running overlay's start (a loop):
// it ends as its end would, whatever its levels, and its record starts it
// again when the clock gets there.
TEST_F(OverlayTest, AClockJumpBeforeTheStartEndsTheOverlay) {
  struct row {
    const char* args;
    std::vector<int32_t> times, want;
  } rows[] = {
      {"400-800-400,0-50,fade,0", {30720, 30920, 20000, 30720}, {0, 511, -1, -1}},
      {"400-800-400,60-0,fade,0", {30720, 30920, 20000}, {1228, 614, -1}},  // falling: no level past the start's
      {"400-800-400,60-0,fade,0", {INT32_MAX, INT32_MIN}, {1228, -1}},
  };
  for (const row& r : rows) {
    fx_overlays_reset();
    EXPECT_EQ(fade_levels(r.args, r.times), r.want) << r.args;
    EXPECT_EQ(fx_overlay_count, 0) << r.args;
    levels.clear();
    rec_clock = 30720;
    command("fx_overlay", r.args);  // its record, played again
    fx_overlays_frame(frame.data(), 30720);
    EXPECT_EQ(levels.size(), 1u) << r.args;
  }
}

TEST_F(OverlayTest, ControlCommandsKeepTheClock) {
  fx_overlays[5].draw = record_draw;
  rec_clock = 1000;
  command("fx_overlay", "100-1000-100,0-100,flash,0");
  fx_overlays_frame(frame.data(), 1000);
  command("fx_overlay", "0-0-0,0-0,flash,0");  // running: ignored
  EXPECT_EQ(fx_overlays[5].total_ms, 1200);
  command("fx_overlay", "off,flash");
  fx_overlays_frame(frame.data(), 1050);
  EXPECT_EQ(levels, (std::vector<int32_t>{0}));  // hidden, the envelope runs on
  command("fx_overlay", "on,flash");
  fx_overlays_frame(frame.data(), 1050);
  EXPECT_EQ(levels.back(), 1023);
  command("fx_overlay", "end,flash");
  EXPECT_EQ(fx_overlay_count, 0);
  fx_overlays_frame(frame.data(), 1060);
  EXPECT_EQ(levels.size(), 2u);
  command("fx_overlay", "100-0-0,0-100,nosuch,0");
  EXPECT_EQ(fx_overlay_count, 0);
}

TEST_F(OverlayTest, FadeAndFlashScaleAndAdd) {
  size(8, 2, 0x80402010);
  ovl_fade(frame.data(), nullptr, 0, 0);
  EXPECT_EQ(at(3, 1), 0u);
  size(8, 2, 0x80402010);
  ovl_fade(frame.data(), nullptr, 2047, 0);
  EXPECT_EQ(at(3, 1), 0x003f1f0fu);  // x 255 / 256, fourth byte cleared
  ovl_flash(frame.data(), nullptr, 2047, 0);
  EXPECT_EQ(at(0, 0), 0x00ffffffu);
}

TEST_F(OverlayTest, RgbSplitMovesTwoChannelsWithMirroredEdges) {
  EXPECT_EQ(ovl_rgb_split_param("rnd"), 0x20);
  EXPECT_EQ(ovl_rgb_split_param("2"), 2);
  const int w = 600;
  size(w, 2);
  auto orig = [](int x) { return uint32_t(x * 7 % 251) | uint32_t(x * 3 % 241) << 8 | uint32_t(x % 256) << 16; };
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < w; x++) at(x, y) = orig(x);
  ovl_rgb_split(frame.data(), nullptr, 2047, 1);  // blue left, green right by 255
  auto b = [&](int x) { return at(x, 1) & 0xff; };
  auto g = [&](int x) { return (at(x, 1) >> 8) & 0xff; };
  EXPECT_EQ(b(0), orig(255) & 0xff);
  EXPECT_EQ(b(344), orig(599) & 0xff);
  EXPECT_EQ(b(345), orig(599) & 0xff);  // mirrored edge on the right
  EXPECT_EQ(g(599), (orig(344) >> 8) & 0xff);
  EXPECT_EQ(g(255), (orig(0) >> 8) & 0xff);
  EXPECT_EQ(g(254), (orig(0) >> 8) & 0xff);  // mirrored edge on the left
  for (int x = 0; x < w; x++) ASSERT_EQ(at(x, 1) >> 16, orig(x) >> 16) << x;  // red stays
  std::vector<uint32_t> before = frame;
  ovl_rgb_split(frame.data(), nullptr, 2047, 3);  // no such mode
  EXPECT_EQ(frame, before);
  size(16, 1);
  ovl_rgb_split(frame.data(), nullptr, 2047, 2);  // a frame narrower than the shift stays in its row
}

TEST_F(OverlayTest, OsciOnSilenceIsOneLineThroughTheCentre) {
  EXPECT_EQ(ovl_fft_osci_param("640-360-line-circ"), 640 | 360 << 10 | 0x3000000);
  EXPECT_EQ(ovl_fft_osci_param(" 5 - 2 - circ"), 5 | 2 << 10 | 0x2000000);
  size(640, 48);
  ovl_fft_osci(frame.data(), nullptr, 2047, 0);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 640; x++)
      if (y < 23 || y > 25) {
        ASSERT_EQ(at(x, y), 0u) << x << "," << y;
      }
  const auto lum = [&](int x) { return at(x, 24) & 0xff; };
  EXPECT_GT(lum(322), lum(500));
  EXPECT_GT(lum(500), lum(630));
  EXPECT_GT(at(317, 25) & 0xff, at(100, 25) & 0xff);  // the left half, one row lower
}

TEST_F(OverlayTest, SpectrumOverlaysStayWithinTheSpectrum) {
  size(640, 480);
  float* s = spectrum_bins();
  for (int i = 0; i < spectrum_count; i++) s[i] = 0.002f * float(i % 7);
  const std::vector<uint32_t> blank = frame;
  for (auto draw : {ovl_fft_osci, ovl_fft_hex, ovl_fft_lines}) {
    draw(frame.data(), nullptr, 0, 0x3000000);  // level 0: nothing drawn, nothing divided
    EXPECT_EQ(frame, blank);
  }
  ovl_fft_osci(frame.data(), nullptr, 2047, 320 | 240 << 10 | 0x3000000);  // circles read 512 bins
  ovl_fft_hex(frame.data(), nullptr, 2047, 0);                              // prints 511 values
  ovl_fft_lines(frame.data(), nullptr, 2047, 0);                            // walks read 512 bins
  EXPECT_NE(frame, blank);
}

TEST_F(OverlayTest, HexPrintsZerosAndLinesDrawNothingOnSilence) {
  size(320, 400);
  ovl_fft_hex(frame.data(), nullptr, 200, 8 | 4 << 10);  // 50 values: 48 in the first column
  std::vector<uint32_t> want(frame.size(), 0);
  for (int i = 0; i < 50; i++) font_printf(want.data(), 8 + 128 * (i / 48), 4 + 8 * (i % 48), 1, "%s", "0.0000000");
  EXPECT_EQ(frame, want);
  EXPECT_NE(frame, std::vector<uint32_t>(frame.size(), 0));
  std::fill(frame.begin(), frame.end(), 0u);
  ovl_fft_lines(frame.data(), nullptr, 2047, 0);
  EXPECT_EQ(frame, std::vector<uint32_t>(frame.size(), 0u));
}

TEST_F(OverlayTest, PicDrawsTheNamedPictureTinted) {
  std::vector<uint32_t> px(4 * 4, 0xffffffffu);
  picture logo{PIC_32BIT, 4, 4, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 2};
  ASSERT_EQ(imgcache_add(&logo, "logo", "test"), 1);
  command("fx_overlay", "0-100-0,100-100,pic,logo+col:ff0000");
  EXPECT_EQ(ovl_pic_picture, &logo);
  EXPECT_EQ(fx_overlays[6].param, 0xff0000);
  fx_overlays_frame(frame.data(), 0);
  EXPECT_GT(at(1, 1) >> 16, 0u);
  EXPECT_EQ(at(1, 1) & 0xffff, 0u);
  EXPECT_EQ(at(5, 5), 0u);
  EXPECT_EQ(ovl_pic_param("+col:ff0000"), 0);  // the whole text is the name
  EXPECT_EQ(ovl_pic_picture, nullptr);
  fx_overlays_reset();
  size(64, 32);
  command("fx_overlay", "50-50-50,0-100,pic,nosuch");
  for (int t = 0; t < 160; t += 10) fx_overlays_frame(frame.data(), t);
  EXPECT_EQ(frame, std::vector<uint32_t>(frame.size(), 0u));
}

}  // namespace
