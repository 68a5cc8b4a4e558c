// The particles source on render threads: its canvas size holds for its own
// render only, while another thread draws a deck frame at the output size,
// and two decks holding it render one after the other.
#include <atomic>
#include <thread>

#include "gfx/raster/blit.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/pixel.h"
#include "tests/sources/production/particles_fixture.h"

namespace {

using namespace particles_test;

class ParticlesAtOnce : public ParticlesTest {
 protected:
  // Attaches to the decks and plays the first seconds, to a frame where
  // particles stick and the reveal has begun.
  void play(std::initializer_list<int> decks) {
    pack_pictures();
    ready(decks, 0);
    for (int32_t ms = 700; ms <= 13400; ms += 700) {
      rec_clock = ms;
      step(0, 35);
    }
  }
};

TEST_F(ParticlesAtOnce, AnotherThreadDrawsAtTheOutputSize) {
  play({0});
  render(0);
  const std::vector<uint32_t> alone = frame_of();

  constexpr int ROUNDS = at_once_frames(6, 3);
  std::vector<uint32_t> other(size_t(W) * (H + 1));
  const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  const float cover[8] = {-50, -50, 500, -50, 500, 400, -50, 400};
  std::vector<uint32_t> big_px(size_t(4 * W) * 4 * H, 0xFF00FF00u);
  const picture big = {PIC_32BIT, 4 * W, 4 * H, reinterpret_cast<uint8_t*>(big_px.data()), nullptr, nullptr, 0};
  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  bool exact = true;
  std::thread drawer([&] {
    while (!stop.load()) {
      std::fill(other.begin(), other.end(), 0xA5A5A5u);
      gfx_fill_frame(other.data(), red);
      bool ok = other[size_t(W) * H - 1] == 0xFF0000u;
      gfx_fill_polygon(other.data(), blue, cover, 4, 255);
      ok = ok && other[size_t(W) * H - 1] == 0x0000FFu;
      gfx_blit_alpha(other.data(), 0, 0, -1, -1, &big, 0, 0, 1, 0, 255);
      for (int32_t i = 0; i < W * H; ++i) ok = ok && (other[i] & 0xFFFFFF) == 0x00FF00u;
      for (int32_t x = 0; x < W; ++x) ok = ok && other[size_t(W) * H + x] == 0xA5A5A5u;  // the spare row
      exact = exact && ok;
      ++drawn;
    }
  });
  for (int r = 0; r < ROUNDS; ++r) {
    render(0);
    EXPECT_TRUE(frame_of() == alone) << r;
  }
  while (drawn.load() < 2) std::this_thread::yield();  // the drawer ran beside a render
  stop = true;
  drawer.join();
  EXPECT_TRUE(exact);
}

TEST_F(ParticlesAtOnce, TwoDecksRenderInTurn) {
  play({0, 1});
  render(0);
  render(1);
  const std::vector<uint32_t> first = frame_of(0), second = frame_of(1);
  EXPECT_TRUE(first == second);
  render_at_once(at_once_frames(4, 2), [](int) {});
  EXPECT_TRUE(frame_of(0) == first);
  EXPECT_TRUE(frame_of(1) == second);
}

}  // namespace
