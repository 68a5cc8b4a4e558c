// The loader thread against the engine thread's close.
#include <chrono>
#include <thread>

#include "tests/core/display/splash_fixture.h"

namespace {

class splash_threads : public splash_fixture {
 protected:
  static void wait_flips(int n) {
    for (int i = 0; i < 2000 && display_fake_flips() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(splash_threads, ShowsCentredUprightAndCloses) {
  write_pictures();
  splash_show();
  ASSERT_EQ(splash.loader_running.load(), 1);
  wait_flips(2);
  splash_clear.store(1);
  splash_close();
  EXPECT_EQ(splash.loader_running.load(), 0);
  EXPECT_EQ(splash.loader_done.load(), 1);
  const std::string c = calls();
  EXPECT_NE(c.find("create 0 384x256 at 448,384"), std::string::npos) << c;
  EXPECT_NE(c.find("surfaces_release\nrelease\n"), std::string::npos) << c;
  const int flips = display_fake_flips();
  EXPECT_GE(flips, 2);

  // The picture's first stored row is the bottom row on screen.
  int w = 0, h = 0, pitch = 0;
  const uint8_t* last = display_fake_last(&w, &h, &pitch);
  ASSERT_NE(last, nullptr);
  const uint8_t* first_row = splash.splash_picture.pixels;
  const uint8_t* last_row = splash.splash_picture.pixels + static_cast<size_t>(SPLASH_H - 1) * SPLASH_W * 4;
  EXPECT_EQ(last[static_cast<size_t>(SPLASH_H - 1) * pitch], first_row[0]);
  EXPECT_EQ(last[0], last_row[0]);
  EXPECT_NE(first_row[0], last_row[0]);

  // Nothing is shown after the close.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(display_fake_flips(), flips);
}

TEST_F(splash_threads, CloseNowReturnsAtOnceAndTheLoaderEnds) {
  write_pictures();
  splash_show();
  wait_flips(1);
  splash_close_now();
  EXPECT_EQ(splash.loader_running.load(), 0);
  EXPECT_EQ(splash.loader_done.load(), 1);
  EXPECT_FALSE(splash.loader.joinable());
  // The loader was left to end by itself: it ends, having shown at most the
  // picture it was handing over at the close.
  const int flips = display_fake_flips();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (splash.loader_alive.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(splash.loader_alive.load(), 0);
  EXPECT_LE(display_fake_flips(), flips + 1);
}

}  // namespace
