// The page toucher of the start-up's wait: every page once, values kept,
// and a raised stop ends it between runs of pages.
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "core/startup/warm.h"

TEST(frames_touch, EveryPageOnceValuesKept) {
  struct touch_case {
    size_t bytes;      // each buffer's length
    size_t pages;      // pages of one buffer touched
  };
  const touch_case cases[] = {
      {4, 1},                      // less than a page
      {4096, 1},                   // exactly one
      {4100, 2},                   // a page and a word
      {(size_t(1) << 20) + 8, 257},  // past a run of a megabyte
  };
  for (const touch_case& c : cases) {
    std::vector<std::vector<uint32_t>> frames(3, std::vector<uint32_t>(c.bytes / 4));
    for (size_t f = 0; f < frames.size(); ++f)
      for (size_t i = 0; i < frames[f].size(); ++i) frames[f][i] = uint32_t(i * 2654435761u + f);
    const std::vector<std::vector<uint32_t>> before = frames;
    uint32_t* buffers[] = {frames[0].data(), frames[1].data(), frames[2].data()};
    std::atomic<bool> stop{false};
    EXPECT_EQ(frames_touch(buffers, 3, c.bytes, stop), 3 * c.pages) << c.bytes;
    EXPECT_EQ(frames, before) << c.bytes;
    stop = true;
    EXPECT_EQ(frames_touch(buffers, 3, c.bytes, stop), 0u) << c.bytes;
  }
}
