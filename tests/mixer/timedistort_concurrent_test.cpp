// The time distortion's ring warmed by its background worker while frames
// go through it: the worker writes each page back with the byte it held,
// under the ring's lock, so the frames and the ring come out as without it.
// Runs under ThreadSanitizer.
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "mixer/timedistort.h"
#include "tests/mixer/mixer_fixture.h"

namespace mixer_test {
namespace {

using TimeDistortWarm = MixerTest;

TEST_F(TimeDistortWarm, WarmingKeepsTheRingAndTheFrames) {
  frame(256, 160);  // a ring of 2.8 MB: three of the worker's chunks
  mixer_init();
  mixer_reset();
  mixer.time_distort_type = 1;
  mixer.time_distort = 100;
  const size_t n = size_t(256) * 160;
  std::mt19937 rng(3);
  std::vector<uint8_t> noise(n * 4 * TD_RING);
  for (auto& b : noise) b = uint8_t(rng());
  std::vector<std::vector<uint32_t>> frames(30, std::vector<uint32_t>(n));
  for (auto& f : frames)
    for (auto& v : f) v = rng();
  // Frames and ring without the worker, then with it running meanwhile.
  std::vector<uint32_t> out[2];
  std::vector<uint8_t> ring[2];
  for (int warm = 0; warm < 2; ++warm) {
    std::memcpy(mixer_bufs.td_ring, noise.data(), noise.size());
    time_distort_reset();
    if (warm) time_distort_warm_start();
    for (auto f : frames) {
      time_distort_apply(f.data(), &td.time_distort_filled);
      out[warm].insert(out[warm].end(), f.begin(), f.end());
    }
    if (warm)
      for (int i = 0; i < 2000 && !time_distort_warm_done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto* r = reinterpret_cast<const uint8_t*>(mixer_bufs.td_ring);
    ring[warm].assign(r, r + noise.size());
  }
  EXPECT_TRUE(time_distort_warm_done());
  time_distort_warm_start();  // a second worker over the same ring runs as well
  time_distort_warm_stop();
  EXPECT_EQ(out[1], out[0]);
  EXPECT_EQ(ring[1], ring[0]);
}

}  // namespace
}  // namespace mixer_test
