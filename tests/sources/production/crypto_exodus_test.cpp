// The crypto source's shooter, called directly: its seeded start, enemies
// entering and bombing on their phases, the script's first shot, the
// explosion frames, the stage end, and small frames and late clocks, all on
// the record clock.
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/startup/clock.h"
#include "tests/sources/production/crypto_fixture.h"

namespace {

class CryptoExodus : public crypto_test::CryptoTest {
 protected:
  // The game runs on the record clock; the free-running frame clock stands
  // far from it, so a read of the wrong one shows.
  void SetUp() override {
    start_at(1920, 1080);
    clock_vars_reset();
    frame_clock = 987654;
  }
  void TearDown() override {
    clock_vars_reset();
    stop();
  }
  // Loads the source and its sprites and starts the game on the template.
  void begin() {
    ready();
    exodus_init();
    templ().exodus_start = 0;
  }
  exodus_game& game() { return templ().exodus; }
  // Steps of 20 ms from the record clock's 0, each at the clock's time;
  // played counts the milliseconds stepped so far.
  int32_t played = 0;
  void run_until(int32_t ms, const std::function<void()>& each = [] {}) {
    for (; rec_clock < ms; rec_clock += 20) {
      exodus_update(&templ(), 20);
      played += 20;
      each();
    }
  }
  uint32_t colour_at(int32_t x, int32_t y) const { return out[0][size_t(y) * gfx_frame_width + x] & src_test::RGB; }
  void draw() {
    std::fill(out[0].begin(), out[0].end(), 0u);
    exodus_render(out[0].data(), &templ());
  }
};

TEST_F(CryptoExodus, TheStartIsSeededAndEnemiesEnterOnePerSecond) {
  begin();
  const exodus_game first = game();
  exodus_init();
  EXPECT_EQ(std::memcmp(&first, &game(), sizeof first), 0);
  EXPECT_EQ(game().move_count, 12);
  EXPECT_EQ(game().ship_x, 960.0f);
  EXPECT_EQ(game().moves[12].dir, -2);
  for (int32_t e = 0; e < 7; ++e) {
    const exodus_enemy& n = game().enemies[e];
    const float shift = e == 3 ? -100.0f : e == 5 ? 150.0f : 0.0f;
    EXPECT_GE(n.x - shift, 480.0f) << e;
    EXPECT_LE(n.x - shift, float(1920 - 545)) << e;
    EXPECT_EQ(n.y, -32.0f);
    EXPECT_EQ(n.dir[0], 0);
    EXPECT_EQ(n.dir[9], 0);
    for (int32_t p = 1; p < 9; ++p) EXPECT_NE(n.dir[p], n.dir[p - 1]) << e << " " << p;
  }

  std::vector<int32_t> entered(7, -1);
  run_until(7000, [&] {
    for (int32_t e = 0; e < 7; ++e)
      if (game().enemies[e].active && entered[size_t(e)] < 0) entered[size_t(e)] = rec_clock;
  });
  for (int32_t e = 0; e < 7; ++e) EXPECT_EQ(entered[size_t(e)], 1000 * e) << e;
}

// A jump of the timeline moves the record clock alone: the game goes with
// it, both the enemies due by the new time entering on the next step and
// the explosion drawn at its age on the record clock, whatever the frame
// clock reads.
TEST_F(CryptoExodus, TheGameFollowsTheRecordClockWhenTheTimelineJumps) {
  begin();
  frame_clock = 0;
  run_until(2500, [&] { frame_clock += 20; });
  for (int32_t e = 0; e < 7; ++e) EXPECT_EQ(game().enemies[e].active, int32_t(e <= 2)) << e;
  clock_set(6000);
  exodus_update(&templ(), 20);
  for (int32_t e = 0; e < 7; ++e) EXPECT_EQ(game().enemies[e].active, 1) << e;
  exodus_enemy& n = game().enemies[0];
  n.x = 500.0f, n.y = 500.0f, n.destroyed = 1, n.destroy_time = 6000 - 100;
  for (exodus_debris& d : n.debris) d = {0, 0, 6000 + 1000};
  n.debris[4].start = 6000 - 100;
  draw();
  EXPECT_EQ(colour_at(476, 436), CryptoTest::sprite_colour(9 + 7)) << "100 ms into the explosion";
}

TEST_F(CryptoExodus, EnemyOneBombsOnItsPhasesAndTheFirstShotOpensMoveTwo) {
  begin();
  std::vector<int32_t> bomb_phases;
  uint8_t seen = 0;
  int32_t shot_at = -1, shot_move = -1, shot_time = -1;
  run_until(6000, [&] {
    const exodus_enemy& n = game().enemies[1];
    for (int32_t b = 0; b < 8; ++b)
      if (n.bombs[b].active && !(seen >> b & 1)) seen |= uint8_t(1 << b), bomb_phases.push_back(n.phase);
    if (game().shot_active && shot_at < 0) shot_at = played, shot_move = game().move_index, shot_time = game().fire_time;
  });
  EXPECT_EQ(bomb_phases, (std::vector<int32_t>{1, 2, 3, 5, 8}));
  EXPECT_EQ(shot_move, 2);
  EXPECT_GE(shot_at, 2200);
  EXPECT_EQ(shot_time, shot_at - 20);  // the clock of that step
}

TEST_F(CryptoExodus, ExplosionFramesRunOverTwoHundredMilliseconds) {
  begin();
  rec_clock = 10000;
  exodus_enemy& n = game().enemies[0];
  n.active = 1, n.x = 500.0f, n.y = 500.0f, n.destroyed = 1, n.destroy_time = rec_clock;
  struct age_case {
    int32_t age;
    int32_t frame;  // -1: none
  };
  for (const age_case c : {age_case{0, 0}, age_case{100, 7}, age_case{199, 15}, age_case{200, -1}}) {
    for (exodus_debris& d : n.debris) d = {0, 0, rec_clock + 1000};
    n.debris[4].start = rec_clock - c.age;
    draw();
    if (c.frame >= 0) {
      EXPECT_EQ(colour_at(476, 436), CryptoTest::sprite_colour(9 + c.frame)) << c.age;
      continue;
    }
    for (int32_t f = 0; f < 16; ++f) EXPECT_NE(colour_at(476, 436), CryptoTest::sprite_colour(9 + f)) << f;
  }
  // The ship itself shows for 200 ms after the hit.
  EXPECT_EQ(colour_at(468, 420), CryptoTest::sprite_colour(4 + ((500 >> 4) & 1)));
  rec_clock += 201;
  draw();
  EXPECT_NE(colour_at(468, 420), CryptoTest::sprite_colour(4));
  EXPECT_NE(colour_at(468, 420), CryptoTest::sprite_colour(5));
}

TEST_F(CryptoExodus, AfterSevenKillsTheShipRisesAndTheStageEndFadesIn) {
  begin();
  rec_clock = 20000;
  game().kills = 7;
  exodus_update(&templ(), 20);
  EXPECT_EQ(game().ship_y, 10.0f);
  // The picture's pixel at (641, 509) against the same frame without it.
  const auto stage_pixel = [&](int32_t since_kill) {
    game().kills = 0;
    draw();
    const uint32_t plain = colour_at(641, 509);
    game().kills = 7;
    game().last_kill_time = rec_clock - since_kill;
    draw();
    return std::pair{plain, colour_at(641, 509)};
  };
  auto [plain, shown] = stage_pixel(150);
  EXPECT_EQ(shown, plain) << "not within 200 ms of the kill";
  std::tie(plain, shown) = stage_pixel(1000);
  EXPECT_NE(shown, plain);
  // Hours after the kill the product needs 64 bits.
  rec_clock = 11000000;
  std::tie(plain, shown) = stage_pixel(11000000);
  EXPECT_NE(shown, plain);
}

TEST_F(CryptoExodus, NarrowFramesPlayWithoutFault) {
  stop();
  start_at(640, 480);
  begin();
  for (int32_t e = 0; e < 7; ++e)
    EXPECT_EQ(game().enemies[e].x, e == 3 ? 380.0f : e == 5 ? 630.0f : 480.0f) << e;
  // The terrain sweeps through negative rows in its second half.
  run_until(3000, [&] {
    if (rec_clock % 200 == 0) draw();
  });
  EXPECT_GT(game().move_index, 0);
}

}  // namespace
