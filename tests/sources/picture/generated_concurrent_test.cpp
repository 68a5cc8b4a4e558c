// Copper, plasma, scratch and curves on four decks rendered at once, as the
// render workers do, with state lines and map requests between frames; two
// copper decks sharing the mixer's time distortion.
#include <algorithm>
#include <string>
#include <vector>

#include "gfx/raster/line.h"
#include "mixer/mixer.h"
#include "mixer/timedistort.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

struct plasma_head {  // the start of plasma's state, up to the request flags
  int32_t cols[6], periods[4];
  float waves[16];
  uint8_t gen1, gen2;
};

class GeneratedAtOnce : public SourceTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    gfx_row_table_init();
    mixer_reset();
    time_distort_reset();
    ring_.assign(size_t(gfx_frame_width) * gfx_frame_height * TD_RING, 0);
    map_.assign(size_t(gfx_frame_width) * gfx_frame_height, 0);
    mixer_bufs.td_ring = ring_.data();
    mixer_bufs.td_map = map_.data();
    load({"copper", "plasma", "scratch", "curves"});
  }
  void TearDown() override {
    mixer_bufs.td_ring = nullptr;
    mixer_bufs.td_map = nullptr;
    time_distort_reset();
    mixer_reset();
    SourceTest::TearDown();
  }
  std::vector<uint32_t> frame_of(int d) const {
    return {out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height};
  }
  bool black(int d) const {
    const std::vector<uint32_t> f = frame_of(d);
    return std::all_of(f.begin(), f.end(), [](uint32_t p) { return p == 0; });
  }
  std::vector<uint32_t> ring_;
  std::vector<uint8_t> map_;
};

TEST_F(GeneratedAtOnce, FourSourcesOnFourThreads) {
  const char* decks[4] = {"copper", "plasma", "scratch", "curves"};
  for (int d = 0; d < 4; ++d) attach(d, decks[d]);
  for (const char* l : {"time_ds,1", "shade,1", "dir_v,1", "ax,200", "aw,300"}) apply(0, l);
  mixer.time_distort_type = 1;
  mixer.time_distort = 64;
  constexpr int FRAMES = at_once_frames(600, 20);
  std::vector<uint32_t> strokes;
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 20;
    for (int d = 0; d < 4; ++d) step(d, 20);
    apply(0, "bar_size," + std::to_string(8 + f % 40));
    apply(0, "levels," + std::to_string(f * 13 % 256));
    apply(1, "plasma2_tx," + std::to_string(f % 7 * 500));
    if (f == FRAMES - 5) strokes = frame_of(3);  // they move from sample to sample, 0.05 segments
  });
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(black(d)) << decks[d];
  EXPECT_NE(frame_of(3), strokes);  // the strokes crawled on
}

TEST_F(GeneratedAtOnce, TwoCopperAndTwoPlasmaDecks) {
  const char* decks[4] = {"copper", "copper", "plasma", "plasma"};
  for (int d = 0; d < 4; ++d) attach(d, decks[d]);
  for (const char* l : {"time_ds,1", "keep_bg,1", "levels,200"}) apply(0, l);
  for (const char* l : {"time_ds,1", "dir_v,1", "bar_cnt,3"}) apply(1, l);
  mixer.time_distort_type = 3;  // the frame's own luma as the map
  mixer.time_distort = 100;

  // Deck 1's framemap distortion leaves deck 0's work frame, which holds
  // deck 0's kept picture, as it was.
  render(0);
  uint32_t* work0 = *slot_frame(FRAME_ROLE_WORK, 0);
  const std::vector<uint32_t> kept(work0, work0 + size_t(gfx_frame_width) * gfx_frame_height);
  render(1);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), work0));

  constexpr int FRAMES = at_once_frames(600, 20);
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 20;
    apply(2, "plasma1_p1x," + std::to_string(0.01 + f % 5 * 0.003));
    apply(3, "plasma2_s1y," + std::to_string(1.0 + f % 3));
    if (f == FRAMES / 3) state<plasma_head>(2)->gen1 = 1;
    if (f == FRAMES / 2) state<plasma_head>(3)->gen2 = 1;
    apply(1, "bar_size," + std::to_string(16 + f % 64));
  });
  EXPECT_EQ(state<plasma_head>(2)->gen1, 0);
  EXPECT_EQ(state<plasma_head>(3)->gen2, 0);
  EXPECT_GE(td.td_written, 2);
}

}  // namespace
