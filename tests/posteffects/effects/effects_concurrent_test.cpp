// Decks run their chains on their own threads: per-deck state only, apart
// from the lens and twirl strengths that script lines store meanwhile.
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "posteffects/script.h"
#include "tests/posteffects/effects/effect_fixture.h"

namespace {

class Concurrent : public EffectTest {
 protected:
  void line(int deck, const char* text) {
    source_call c = call(deck);
    c.line = text;
    posteffects_handler(MSG_APPLY_LINE, &c);
  }
  void render(int deck) {
    source_call c = call(deck);
    posteffects_handler(MSG_RENDER, &c);
  }
  void step(int deck) {
    source_call c = call(deck);
    c.time_step = 1;
    posteffects_handler(MSG_TIME_STEP, &c);
  }
};

TEST_F(Concurrent, LensStrengthChangesWhileTwoDecksRun) {
  size(640, 480);
  for (int d : {0, 1}) {
    s(d).lens_twirl = 1;
    pointer(d).x = 100 + 300 * d;
    pointer(d).y = 240;
    ramp(frame(d));
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> decks;
  for (int d : {0, 1})
    decks.emplace_back([this, d, &stop] {
      for (int i = 0; i < 20 && !stop; ++i) render(d);
    });
  for (int l = 70; l < 90; ++l) line(3, ("lens_level," + std::to_string(l)).c_str());
  for (std::thread& t : decks) t.join();
  // One more frame each: both maps follow the last strength.
  for (int d : {0, 1}) render(d);
  for (int d : {0, 1}) {
    EXPECT_EQ(pfx.lens_built[d], 89);
    std::vector<int32_t> want(PFX_DISTORT_CELLS);
    pfx_distort_table_build(want.data(), 0, 89 / 255.0 * 4);
    EXPECT_EQ(std::memcmp(want.data(), pfx.pfx_lens_table[d], want.size() * 4), 0) << d;
  }
}

// Feedback (down, cross), mirror and zoom2x on decks 1 and 2 for ten frames
// give the same bytes whether the decks run one after the other or each on
// its own thread.
TEST_F(Concurrent, ChainsGiveTheSameBytesOnOneOrManyThreads) {
  auto frames_of = [this](bool threads) {
    size(64, 48);
    for (int d : {1, 2})
      for (const char* l : {"feedback,200", "feedback_fader,cross", "feedback_level_dir,down", "mirror_hor",
                            "zoom2x,on", "zoom2x_mouse,off"})
        line(d, l);
    std::vector<std::vector<uint32_t>> out;
    for (int f = 0; f < 10; ++f) {
      for (int d : {1, 2}) {
        for (size_t i = 0; i < frame_pixels(); ++i) frame(d)[i] = uint32_t(i * 2654435761u + f * 40503u + d) & 0xFFFFFF;
        step(d);
      }
      if (threads) {
        std::thread a([this] { render(1); }), b([this] { render(2); });
        a.join();
        b.join();
      } else {
        render(1);
        render(2);
      }
      for (int d : {1, 2}) out.push_back(copy(frame(d)));
    }
    return out;
  };
  const auto one = frames_of(false);
  const auto many = frames_of(true);
  ASSERT_EQ(one.size(), many.size());
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i], many[i]) << "frame " << i / 2 << " deck " << 1 + i % 2;
  // The chain did its work: the right half mirrors the left.
  const auto& last = one.back();
  EXPECT_EQ(last[0], last[63]);
  EXPECT_NE(last[0], last[2]);  // 2 x 2 squares of different pixels
}

}  // namespace
