// Four decks of the swfplay source render on their workers while the
// engine thread moves the pointer and zooms; the host's slots are drawn
// while another thread works on them.
#include <thread>

#include "tests/sources/media/swfplay/swfplay_fixture.h"

namespace swf_test {
namespace {

class SwfConcurrent : public SwfTest {};

TEST_F(SwfConcurrent, FourDecksPlayThroughTheCallProtocol) {
  load_row("1 a a.swf\n1 b b.swf\n1 c c.swf\n1 d d.swf\n");
  const char letters[] = "ABCD";
  for (int d = 0; d < 4; ++d) {
    attach(d, "swfplay");
    key(d, letters[d]);
    ASSERT_EQ(state<swfplay_state>(d)->entry, d);
  }
  const int frames = at_once_frames(600, 20);
  render_at_once(frames, [&](int f) {
    for (int d = 0; d < 4; ++d) {
      // The movie moves on every third frame only, so renders meet both new and unchanged frames.
      flash_fake_advance(d, f % 3 == 0 ? 1 : 0);
      slot_pointer(d, f % W, (f * 7) % H, uint8_t(f & 1));
      // Z goes out at frames 0, 10, 20 and X at 5, 15, 25.
      if (f % 5 == 0) slot_ctrl_key(d, f % 10 ? 'X' : 'Z');
      step(d, 20);
    }
  });
  // The fake's pixels carry the slot number from bit 20 up, so a deck showing another slot's
  // picture would fail here.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(at(d, 0, 0) >> 20, uint32_t(d));
  for (int d = 0; d < 4; ++d) slot_clear(d);
  sources_free();
  // Taken after sources_free so that the record includes the destroy calls.
  const strs calls = take();
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(flash_fake_players.created[d], 0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "destroy " + std::to_string(d)), calls.end());
  }
  EXPECT_EQ(flash_host.up, 0);
}

TEST_F(SwfConcurrent, ASlotDrawsWhileAnotherThreadMovesZoomsAndPansIt) {
  ASSERT_TRUE(flash_init(0x40000, W, H, nullptr));
  ASSERT_EQ(flash_open_movie(0, "a.swf"), 1);
  const int rounds = at_once_frames(2000, 200);
  std::thread engine([&] {
    for (int i = 0; i < rounds; ++i) {
      flash_mouse(0, i, i, 1);
      flash_zoom(0, 100 + i % 50);
      flash_pan(0, 1, -1);
      // Cycles through play, stop, back and forward, so the frame changes under the drawing
      // thread.
      flash_frame_control(0, i % 4);
    }
  });
  for (int i = 0; i < rounds; ++i) flash_draw(0);
  engine.join();
  // Pointer input forces the last draw even if the frame was already drawn. With the other thread
  // joined, the frame can no longer move between that draw and the comparison.
  flash_mouse(0, 0, 0, 0);
  flash_draw(0);
  EXPECT_EQ(flash_slot_pixels(0)[0], flash_fake_pixel(0, flash_fake_players.frame[0], 0));
  flash_shutdown();
}

}  // namespace
}  // namespace swf_test
