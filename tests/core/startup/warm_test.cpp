// The start-up's page toucher over several frame buffers: the pages of all
// of them counted together, the values kept, and a raised stop ends it.
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "core/startup/warm.h"

TEST(frames_touch, EveryBufferEveryPageValuesKept) {
  const size_t bytes = (size_t(1) << 20) + 8;  // 257 pages: past a run of a megabyte
  std::vector<std::vector<uint32_t>> frames(3, std::vector<uint32_t>(bytes / 4));
  for (size_t f = 0; f < frames.size(); ++f)
    for (size_t i = 0; i < frames[f].size(); ++i) frames[f][i] = uint32_t(i * 2654435761u + f);
  const std::vector<std::vector<uint32_t>> before = frames;
  uint32_t* buffers[] = {frames[0].data(), frames[1].data(), frames[2].data()};
  std::atomic<bool> stop{false};
  EXPECT_EQ(frames_touch(buffers, 3, bytes, stop), 3 * 257u);
  EXPECT_EQ(frames_touch(buffers, 2, bytes, stop), 2 * 257u);
  EXPECT_EQ(frames, before);
  stop = true;
  EXPECT_EQ(frames_touch(buffers, 3, bytes, stop), 0u);
}
