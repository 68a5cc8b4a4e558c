/*
 * Runs ALLOC_MEM on four threads at once, first to check that the counted bytes add up exactly,
 * then that injected failures leave the total unchanged.
 */
#include "core/base/alloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "core/base/log.h"

namespace {
TEST(AllocConcurrent, CountedBytesAddUpAcrossThreads) {
  alloc_reset();
  log_reset();
  constexpr int threads = 4, blocks = 500;
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([t] {
      for (int i = 0; i < blocks; ++i) {
        void* p = nullptr;
        ASSERT_EQ(ALLOC_MEM(&p, t + 1 + i, 1), 1);
        std::free(p);
        ALLOC_MEM(&p, 64, 0);  // uncounted blocks leave the total alone
        std::free(p);
      }
    });
  for (auto& t : ts) t.join();
  int64_t want = 0;
  // For t = 0 the sizes run from 1 to 500; the four threads together give 504000, and std::free
  // does not lower the counter.
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < blocks; ++i) want += t + 1 + i;
  EXPECT_EQ(gfx_image_bytes.load(), want);

  // Failures on several threads set the shared flag and log without a race.
  alloc_fail_next(threads);
  // These threads are already joined, and joining one twice throws.
  ts.clear();
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([] {
      void* p = nullptr;
      EXPECT_EQ(ALLOC_MEM(&p, 16, 1), 0);
      EXPECT_EQ(p, nullptr);
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(alloc_error.load(), 1);
  EXPECT_EQ(gfx_image_bytes.load(), want);
  alloc_reset();
  log_reset();
}
}  // namespace
