// The slider on four decks rendered at once at 1280 x 720: three banks of
// wide and tall pictures, one in random order, each with its own blend,
// with bank keys, a copy, a swap and a rotation between frames. Every
// picture a deck dropped on the way was released (the leak check).
#include "tests/sources/picture/slider_fixture.h"

namespace {

using namespace src_test;

class SliderAtOnce : public SliderTest {
 protected:
  void SetUp() override { start(1280, 720); }
};

TEST_F(SliderAtOnce, FourDecksOnFourThreads) {
  bank("wide", 2);
  for (int k = 0; k < 2; ++k) slide("slider\\tall\\t" + std::to_string(k) + ".tga", 640, 960, 20 + k);
  list_file("tall", "t0.tga\nt1.tga\n");
  ready("1 wide 200 200\n2 tall 200 200 rand\n3 wide 300 100\n");
  slider.banks[2].blend = 1;
  slider.banks[3].blend = 2;
  const char keys[4] = {'1', '2', '3', '2'};
  for (int d = 0; d < 4; ++d) {
    attach(d, "slider");
    key(d, keys[d]);
  }
  constexpr int FRAMES = at_once_frames(600, 20);
  render_at_once(FRAMES, [&](int f) {
    for (int d = 0; d < 4; ++d) step(d, 20);
    if (f % 40 == 13) key(f / 40 % 4, keys[(f / 40 + 1) % 4]);
    if (f == FRAMES / 4) slot_copy(1, 2, 0);
    if (f == FRAMES / 2) slot_swap(0, 3, 0);
    if (f == 3 * FRAMES / 4) decks_rotate(1, 0);
    if (f == FRAMES / 3) {
      // Deck 1's state pasted over deck 0 (which let go of its own first):
      // deck 1's pictures stay deck 1's.
      source_call rec;
      slot_call(0, MSG_LEAVE, &rec);
      std::memcpy(st(0), st(1), sizeof(slider_state));
      slot_call(0, MSG_PASTED, &rec);
    }
  });
  for (int d = 0; d < 4; ++d) {
    EXPECT_NE(st(d)->bank, -1);
    EXPECT_NE(st(d)->cur_index, -1);
  }
}

}  // namespace
