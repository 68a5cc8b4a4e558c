// Two decks show the one machine on two render threads while the engine
// thread hands keys over: every key typed reaches the screen, in order.
#include <atomic>
#include <thread>

#include "tests/sources/media/pcemu/msdos_fixture.h"

namespace {

using namespace msdos_test;

TEST_F(MsdosTest, TwoDecksRenderWhileKeysArrive) {
  write_file("bios", biosgen_image());
  load({"ms-dos"});
  attach(0, "ms-dos");
  attach(1, "ms-dos");
  const std::string typed = "lumen vortex";
  const int frames = at_once_frames(600, 20);
  std::atomic<bool> keys_done{false};
  auto deck = [&](int d) {
    for (int f = 0; f < frames || !keys_done.load(); ++f) render(d);
  };
  std::thread a(deck, 0), b(deck, 1);
  for (char c : typed) {
    // The next key once the machine has taken the last one.
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(pcemu_lock);
        if (!pcemu.key_pending) break;
      }
      std::this_thread::yield();
    }
    pcemu_key(c, 0, 0, 0);
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(pcemu_lock);
      if (!pcemu.key_pending) break;
    }
    std::this_thread::yield();
  }
  // A tick takes the key before the start program prints it: one more frame
  // each prints the last.
  keys_done = true;
  a.join();
  b.join();
  render(0);
  for (size_t i = 0; i < typed.size(); ++i) EXPECT_EQ(char(pcemu.mem[PCEMU_SCREEN + 160 + 2 * i]), typed[i]) << i;
}

}  // namespace
