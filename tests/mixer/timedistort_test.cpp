// Time distortion: the ring, the map and its cache, the per-pixel step.
#include <random>

#include "gfx/frames.h"
#include "mixer/timedistort.h"
#include "tests/mixer/mixer_fixture.h"

namespace mixer_test {
namespace {

// Each test starts on a frame of 8 x 2, so 16 pixels, with an empty ring, type 1, level 128 and
// map 0 all zero. At level 128 a map value is scaled by 2 x 128 / 256, which is 1, so the values
// the tests write are the ones the step uses.
class TimeDistort : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    frame(8, 2);
    mixer_init();
    mixer_reset();
    time_distort_reset();
    tmp_.assign(8 * 3, 0);
    *slot_frame(FRAME_ROLE_WORK, 0) = tmp_.data();
    mixer.time_distort_type = 1;
    mixer.time_distort = 128;
    grey_map(0);
  }
  // The work slot only borrows tmp_'s memory, so it is cleared while the vector still lives and no
  // pointer to freed memory stays behind.
  void TearDown() override {
    *slot_frame(FRAME_ROLE_WORK, 0) = nullptr;
    MixerTest::TearDown();
  }
  // Fader map 0 of one grey value everywhere.
  static void grey_map(uint8_t v) {
    picture& m = fadermaps[0].map;
    // Allocated on the first call and refilled in place after that. The map cache does not notice
    // a refill, so a test must also change the level, or refill before its first feed, to see the
    // new value.
    if (!m.pixels) {
      ASSERT_TRUE(gfx_picture_alloc8(&m, gfx_frame_width, gfx_frame_height));
    }
    std::memset(m.pixels, v, size_t(gfx_frame_width) * gfx_frame_height);
    fadermap_count = 1;
  }
  // Frames of one value each, fed in order; returns the last output.
  std::vector<uint32_t> feed(std::initializer_list<uint32_t> values) {
    std::vector<uint32_t> f;
    for (const uint32_t v : values) {
      // Refilled for each value, since the apply writes its output over the frame. The ring and
      // its filled flag live on between calls, so one feed carries on where the last one stopped.
      f.assign(16, v);
      time_distort_apply(f.data(), &td.time_distort_filled);
    }
    return f;
  }
  std::vector<uint32_t> tmp_;
};

TEST_F(TimeDistort, ZeroMapShowsThePreviousFrame) {
  EXPECT_EQ(feed({0x10}), std::vector<uint32_t>(16, 0x10));  // seeded: the current picture
  EXPECT_EQ(feed({0x20}), std::vector<uint32_t>(16, 0x10));
  EXPECT_EQ(feed({0x30}), std::vector<uint32_t>(16, 0x20));
  // The ring's index moves one slot for each frame fed.
  EXPECT_EQ(td.td_index, 3);
}

TEST_F(TimeDistort, FullMapBlendsSixteenBackTowardsTheCurrent) {
  grey_map(255);  // scaled by 256: 255, so h = 15, f = 15
  // Frames 0 to 16, then 17 as the current one. Value 255 reads h + 1 = 16 frames back, which is
  // frame 1, and blends 15/16 of the way to the next slot of the ring, which has come round to the
  // current frame.
  for (uint32_t v = 0; v < 17; ++v) feed({v * 0x0F0F0F0Fu});
  const uint32_t old = 1 * 0x0F0F0F0Fu, cur = 17 * 0x0F0F0F0Fu;  // 16 back, current
  const std::vector<uint32_t> out = feed({cur});
  const uint32_t a = old & 255, c = cur & 255;
  // With a = 15 and c = 255 this is 15 + 240 * 15 / 16 = 240 in each byte.
  EXPECT_EQ(out[5], (a + (c - a) * 15 / 16) * 0x01010101u);
}

TEST_F(TimeDistort, SwitchingOnSeedsEverySlot) {
  // These leave 0x11, 0x22 and 0x33 in the ring, so 0x44 in all pixels below shows that no slot
  // the map reads kept an old picture.
  feed({0x11, 0x22, 0x33});
  td.time_distort_filled = 0;  // the mixer clears it while the type is 0
  grey_map(200);
  EXPECT_EQ(feed({0x44}), std::vector<uint32_t>(16, 0x44));
}

TEST_F(TimeDistort, AReseededRingShowsTheSeedForEveryAgeBeforeIt) {
  picture& m = fadermaps[0].map;
  // Multiples of 16 have no fraction, so no blend hides which frame was taken.
  for (int i = 0; i < 16; ++i) m.pixels[i] = uint8_t(i * 16);  // pixel i: exactly i + 1 frames back
  feed({0x11, 0x22, 0x33, 0x44});
  td.time_distort_filled = 0;  // seeded again in the ring's middle
  std::vector<uint32_t> fed;
  for (uint32_t t = 0; t < 20; ++t) {  // once round the ring and on
    fed.push_back(0x01010101u * (100 + t));
    const std::vector<uint32_t> out = feed({fed.back()});
    // An age that reaches back past the seed gives the seed: at t = 3 pixel 5 asks for 6 frames
    // back, and max(0, -3) picks fed[0].
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(out[i], fed[std::max(0, int(t) - (i + 1))]) << "frame " << t << ", " << i + 1 << " back";
  }
}

TEST_F(TimeDistort, FastTypeTakesWholeFramesAndNormBlends) {
  picture& m = fadermaps[0].map;
  for (int i = 0; i < 16; ++i) m.pixels[i] = uint8_t(i * 8);  // a smooth map, scaled by 1
  for (const int type : {1, 2}) {
    // Without the reset the second type would start on the ring the first one left.
    time_distort_reset();
    mixer.time_distort_type = type;
    std::vector<uint32_t> out;
    for (uint32_t v = 0; v < 20; ++v) out = feed({0x01010101u * (200 - 10 * v)});
    std::vector<uint32_t> frames;
    for (uint32_t v = 0; v < 20; ++v) frames.push_back(0x01010101u * (200 - 10 * v));
    for (int i = 0; i < 16; ++i) {
      const int v = i * 8, h = v >> 4, f = v & 15;
      const uint32_t a = frames[18 - h] & 255, c = frames[17 - h] & 255;  // h + 1 and h + 2 back
      // Pixel 1 has v = 8, so h = 0 and f = 8. Frame 18 holds 20 and frame 17 holds 30: type 1
      // gives 20 + 10 * 8 / 16 = 25, type 2 the whole frame's 20.
      const uint32_t want = type == 2 ? a : a + (int(c) - int(a)) * f / 16;
      EXPECT_EQ(out[i] & 255, want) << type << " " << i;
    }
  }
}

TEST_F(TimeDistort, FrameMapRebuildsEveryFrameAndClearsTheCache) {
  mixer.time_distort_type = 3;
  feed({0x00FFFFFF});
  // A key of -1 matches no level or map index, so a later switch to a cached type has to build its
  // map again.
  EXPECT_EQ(td.td_map_cache[0], -1);
  EXPECT_EQ(td.td_map_cache[1], -1);
  EXPECT_EQ(mixer_bufs.td_map[0], 253);  // luma 253, times 256 / 256
  feed({0});
  EXPECT_EQ(mixer_bufs.td_map[0], 0);
}

TEST_F(TimeDistort, CacheFollowsLevelAndMapOnly) {
  grey_map(100);
  feed({1});
  EXPECT_EQ(mixer_bufs.td_map[3], 100);
  EXPECT_EQ(td.td_map_cache[0], 128);
  grey_map(50);  // changed in place: not noticed
  feed({1});
  EXPECT_EQ(mixer_bufs.td_map[3], 100);
  // A new level rebuilds the map and so picks up the 50 as well: 50 * 128 / 256 = 25.
  mixer.time_distort = 64;
  feed({1});
  EXPECT_EQ(mixer_bufs.td_map[3], 25);
  // Above 128 the scaled map wraps (255 x 2 x 200 mod 65536, >> 8).
  grey_map(255);
  mixer.time_distort = 200;
  feed({1});
  // 102000 - 65536 = 36464, and 36464 >> 8 = 142.
  EXPECT_EQ(mixer_bufs.td_map[3], (255 * 400 % 65536) >> 8);
  // With the generator the level stays at most 127.
  mixer.time_distort_gen = 1;
  mixer.time_distort = 255;
  feed({1});
  EXPECT_EQ(td.td_map_cache[0], 127);
  // 255 * 254 = 64770, and 64770 >> 8 = 253, so the capped level cannot wrap.
  EXPECT_EQ(mixer_bufs.td_map[3], 253);
}

TEST_F(TimeDistort, MapIndexOutsideTheListIsKeptInIt) {
  grey_map(0);
  for (const int32_t index : {5, 99999, -7}) {
    mixer.time_distort_map = index;
    feed({1});
    // With one map in the list, index 0 is the one value the cache may hold.
    EXPECT_EQ(td.td_map_cache[1], 0) << index;
  }
}

TEST_F(TimeDistort, BothPathsAgree) {
  // 39 pixels leave three over after whole groups of four, so the SSE2 path has to deal with a
  // rest. The mixer is freed and started again because its buffers were made for 8 x 2.
  frame(13, 3);
  mixer_free();
  mixer_init();
  free_loaded(&fadermaps[0].map);
  fadermaps[0].map = picture{};
  ASSERT_TRUE(gfx_picture_alloc8(&fadermaps[0].map, 13, 3));
  fadermap_count = 1;
  std::mt19937 rng(5);
  for (int i = 0; i < 39; ++i) fadermaps[0].map.pixels[i] = uint8_t(rng());
  std::vector<std::vector<uint32_t>> frames(20, std::vector<uint32_t>(39));
  for (auto& f : frames)
    for (auto& v : f) v = rng();
  mixer.time_distort = 128;
  for (const int type : {1, 2}) {
    mixer.time_distort_type = type;
    std::vector<uint32_t> out[2];
    for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2}) {
      pix_path_set(path);
      time_distort_reset();
      for (auto f : frames) {
        time_distort_apply(f.data(), &td.time_distort_filled);
        // The path constants serve as indexes here, so they must be 0 and 1. The frames are copied
        // by the loop, so both paths start from the same input.
        out[path] = f;
      }
    }
    EXPECT_EQ(out[1], out[0]) << type;
  }
}

}  // namespace
}  // namespace mixer_test
