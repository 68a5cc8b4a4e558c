// Decks 0 and 1 hold the m42 source and render at once on their own
// threads, as the render workers do, over a minute of a 2,000-event score
// with letter keys between frames: the decks take turns on the shared
// events, channels and figures.
#include "tests/sources/3d/m42/m42_fixture.h"

namespace {

using namespace m42_test;

class M42AtOnce : public M42Test {
 protected:
  void SetUp() override {
    start(160, 120);
    m42_reset();
  }
};

TEST_F(M42AtOnce, TwoDecksPlayOneScore) {
  std::vector<m42_event> score;
  for (int32_t i = 0; i < 2000; ++i)
    score.push_back({i * 30, (i * 7) % 16, i % 3 != 0, i % 5 != 0, i, i % 30});
  event_file(score);
  ready({0, 1});
  constexpr int FRAMES = at_once_frames(3000, 300);
  constexpr int32_t MS = 60000 / FRAMES;
  render_at_once(FRAMES, [&](int f) {
    rec_clock += MS;
    for (int d = 0; d < 2; ++d) step(d, uint8_t(MS / 20 - 1));
    if (f % 23 == 0) key(f % 2, char('B' + f % 13));
  });
  EXPECT_EQ(m42.event_cursor, M42_EVENTS);  // the score, then the zero records
  EXPECT_GT(lit(0) + lit(1), 0);
}

}  // namespace
