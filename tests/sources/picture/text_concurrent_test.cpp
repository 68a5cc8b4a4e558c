// The text sources on four decks rendered at once: two decks reveal one
// banner, one another, one shows the typer, while keys and "load" lines
// arrive between frames and the typer's panel renders new text meanwhile.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/startup/clock.h"
#include "tests/sources/picture/text_fixture.h"

namespace {

using namespace src_test;

class TextSourcesAtOnce : public TextSourceTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    ft_init();
  }
};

TEST_F(TextSourcesAtOnce, BannersAndTyperOnFourThreads) {
  pack_font("fonts\\sans.ttf");
  pack_font("fonts\\default.ttf");
  pack_text("banner\\one.txt", "The first banner\nrevealed line by line");
  pack_text("banner\\two.txt", "second");
  pack_text("banner\\list.txt", "a one.txt font=sans.ttf size=40\nb two.txt font=sans.ttf size=32\n");
  open_pack();
  load({"banner", "typer"});
  const char* decks[4] = {"banner", "banner", "banner", "typer"};
  for (int d = 0; d < 4; ++d) attach(d, decks[d]);
  for (int d = 0; d < 3; ++d) {
    key(d, d == 2 ? 'B' : 'A');
    apply(d, "time_show," + std::to_string(300 + 200 * d));
    apply(d, "time_cycle,1000");
    key(d, 'S');
  }
  std::snprintf(typer_line(1), TYPER_LINE_SIZE, "typed|");
  std::snprintf(typer_line(2), TYPER_LINE_SIZE, "text");
  typer_render_text();

  // The panel's size field, turned while the decks render.
  std::atomic<bool> stop{false};
  std::thread panel([&] {
    for (int32_t size = 16; !stop.load(); size = size % 64 + 16) {
      typer_set_size(size);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  constexpr int FRAMES = at_once_frames(600, 20);
  render_at_once(FRAMES, [&](int f) {
    rec_clock_store(rec_clock_load() + 16);
    if (f % 20 == 5) key(f % 3, 'H');
    if (f % 20 == 10) key(f % 3, 'S');
    if (f % 25 == 0)
      apply(2, "load,c two.txt font=sans.ttf size=" + std::to_string(12 + f % 40) + " name=c" + std::to_string(f));
  });
  stop = true;
  panel.join();

  key(0, 'S');
  rec_clock_store(rec_clock_load() + 999);
  render(0);
  render(3);
  EXPECT_GT(lit(shown(0)), 0);
  EXPECT_GT(lit(shown(3)), 0);
}

}  // namespace
