// Anaglyph and block swap on four decks rendered at once: each works on its
// own deck's frames, leaves gfx_frame alone and gives what one thread gives.
#include <thread>

#include "tests/posteffects/effects/effect_fixture.h"

namespace {

class DecksAtOnce : public EffectTest {};

TEST_F(DecksAtOnce, AnaglyphAndBlockSwapStayOnTheirDeck) {
  std::vector<uint32_t> shared(frame_pixels() + size_t(gfx_frame_width), 0x00ABCDEFu);
  uint32_t* const saved = gfx_frame;
  gfx_frame = shared.data();
  auto render = [&](int d) {
    for (size_t i = 0; i < frame_pixels(); ++i) frame(d)[i] = uint32_t(i * 2654435761u) >> 8;
    for (int n = 0; n < 20; ++n) {
      run("anaglyph", d);
      run("block_swap", d);
    }
  };
  for (int d = 0; d < PFX_DECKS; ++d) {
    s(d).anaglyph = 1;
    s(d).anaglyph_level = 40 + 10 * d;
    s(d).block_swap = 1;
    s(d).block_swap_rand = 300;
    s(d).block_swap_size = 16;
    s(d).block_swap_rand_seed = 7 + d;
  }
  std::vector<std::vector<uint32_t>> alone;
  for (int d = 0; d < PFX_DECKS; ++d) {
    render(d);
    alone.push_back(copy(frame(d)));
  }
  std::vector<std::thread> workers;
  for (int d = 0; d < PFX_DECKS; ++d) workers.emplace_back(render, d);
  for (std::thread& t : workers) t.join();
  for (int d = 0; d < PFX_DECKS; ++d) EXPECT_EQ(copy(frame(d)), alone[size_t(d)]) << d;
  EXPECT_EQ(std::count(shared.begin(), shared.end(), 0x00ABCDEFu), int64_t(shared.size()));
  gfx_frame = saved;
}

}  // namespace
