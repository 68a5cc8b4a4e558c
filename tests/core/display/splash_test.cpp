#include <cstring>

#include "tests/core/display/splash_fixture.h"

namespace {

// The composition over explicit buffers: bits are bottom-up (index 0 is the
// bottom screen row's first pixel), the overlay upright.
struct compose_buffers {
  std::vector<uint8_t> bits = std::vector<uint8_t>(SPLASH_PIXELS * 3, 0x55);
  std::vector<uint8_t> background = std::vector<uint8_t>(SPLASH_PIXELS * 3, 0);
  std::vector<uint8_t> band = std::vector<uint8_t>(SPLASH_BAND_PIXELS * 3, 0);
  std::vector<uint32_t> pic = std::vector<uint32_t>(SPLASH_PIXELS, 0);
  std::vector<uint8_t> mask = std::vector<uint8_t>(SPLASH_PIXELS, 0);
  std::vector<uint8_t> overlay = std::vector<uint8_t>(SPLASH_PIXELS, 0);
  void run() { splash_compose(bits.data(), background.data(), band.data(), pic.data(), mask.data(), overlay.data()); }
  uint8_t at(int row, int x, int c) const { return bits[(static_cast<size_t>(row) * SPLASH_W + x) * 3 + c]; }
};

TEST(splash_compose, ReflectSaturateBandAndOrientation) {
  splash_clear.store(0);
  compose_buffers b;
  const int high = 100 * SPLASH_W;  // a pixel of bits row 100, above the band
  b.background[high * 3] = 200;
  b.pic[high] = 0x00000064;  // blue 100: 200 + 100 reflects to 211
  b.pic[5] = 0x00646464;     // band row 0: 100, then + (100 * 255 >> 8) = 199
  b.mask[5] = 255;
  b.pic[6] = 0x000000C8;     // band: 200 + (200 * 128 >> 8) = 300 reflects to 211
  b.mask[6] = 128;
  // The overlay's bottom row lands on bits row 0 (saturated), its top row on
  // bits row 255 (reflected); its rows 64..191 are cleared first.
  b.overlay[255 * SPLASH_W + 1] = 250;
  b.pic[1] = 0x00000064;
  b.overlay[0 * SPLASH_W + 2] = 250;
  b.background[(255 * SPLASH_W + 2) * 3] = 100;
  b.overlay[128 * SPLASH_W + 3] = 250;
  b.run();
  EXPECT_EQ(b.at(100, 0, 0), 211);
  EXPECT_EQ(b.at(100, 0, 1), 0);
  EXPECT_EQ(b.at(0, 5, 0), 199);
  EXPECT_EQ(b.at(0, 5, 2), 199);
  EXPECT_EQ(b.at(0, 6, 0), 211);
  EXPECT_EQ(b.at(0, 1, 0), 255);    // 100 + 250 saturated
  EXPECT_EQ(b.at(0, 1, 1), 250);
  EXPECT_EQ(b.at(255, 2, 0), 161);  // 100 + 250 = 350 reflects to 161
  EXPECT_EQ(b.overlay[128 * SPLASH_W + 3], 0);
  EXPECT_EQ(b.at(127, 3, 0), 0);
  // The band holds the picture's first 64 rows as B, G, R.
  EXPECT_EQ(b.band[5 * 3], 100);
  EXPECT_EQ(b.band[6 * 3], 200);
}

TEST(splash_compose, ClearZeroesTheBackgroundOnce) {
  compose_buffers b;
  std::fill(b.background.begin(), b.background.end(), 40);
  splash_clear.store(1);
  b.run();
  EXPECT_EQ(splash_clear.load(), 0);
  EXPECT_TRUE(std::all_of(b.background.begin(), b.background.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(b.at(200, 10, 1), 0);
}

class splash_test : public splash_fixture {};

TEST_F(splash_test, LoaderPauseFromThePriority) {
  struct row {
    const char* line;
    uint32_t pause;
  };
  for (const row r : {row{"loader_priority=0", 1}, row{"loader_priority=20", 501}, row{"loader_priority=30", 501},
                      row{nullptr, 26}}) {
    ini_reset();
    if (r.line) ini_add_line(r.line);
    EXPECT_EQ(loader_pause(), r.pause) << (r.line ? r.line : "absent");
  }
}

TEST_F(splash_test, StopBeforeTheFirstTickShowsNothing) {
  splash.loader_stop.store(1);
  EXPECT_EQ(loader_thread(), 0);
  EXPECT_EQ(splash.loader_done.load(), 1);
  EXPECT_EQ(display_fake_flips(), 0);
}

TEST_F(splash_test, UnfitPicturesMakeNoSplash) {
  struct row {
    const char* what;
    int pw, ph, mask_depth;
  };
  for (const row r : {row{"missing mask", SPLASH_W, SPLASH_H, 0}, row{"32-bit mask", SPLASH_W, SPLASH_H, 32},
                      row{"383 x 256 picture", 383, SPLASH_H, 8}}) {
    splash_reset();
    display_fake_reset();
    std::filesystem::remove_all("dat/lumenvortex");
    write_tga("splash.tga", r.pw, r.ph, 32);
    if (r.mask_depth) write_tga("splash_mask.tga", SPLASH_W, SPLASH_H, static_cast<uint8_t>(r.mask_depth));
    splash_show();
    EXPECT_EQ(splash.loader_running.load(), 0) << r.what;
    EXPECT_FALSE(splash.loader.joinable()) << r.what;
    EXPECT_EQ(count_of(calls(), "create"), 0) << r.what;
    splash_close();
    splash_close_now();
    EXPECT_EQ(calls().find("release"), std::string::npos) << r.what;
  }
}

}  // namespace
