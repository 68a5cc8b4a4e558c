#include "core/base/bands.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plat/cpus.h"

namespace {

// Each row written once, by the thread that drew its band.
struct band_log {
  std::vector<int> writes;
  std::vector<std::thread::id> by;
};

void draw(band_log& log, int32_t h) {
  log.writes.assign(size_t(h), 0);
  log.by.assign(size_t(h), std::thread::id());
  row_bands_split(h, [&log](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      ++log.writes[size_t(r)];
      log.by[size_t(r)] = std::this_thread::get_id();
    }
  });
}

TEST(RowBands, EveryRowOnceTheLowerHalfOnTheHelper) {
  const bool helper = cpus_usable() > 1;
  for (int32_t h : {1, 2, 7, 1080}) {
    band_log log;
    for (int round = 0; round < 3; ++round) {  // the kept helper takes later jobs too
      draw(log, h);
      for (int32_t r = 0; r < h; ++r) {
        ASSERT_EQ(log.writes[size_t(r)], 1) << h << " row " << r;
        const bool own = log.by[size_t(r)] == std::this_thread::get_id();
        // A frame of one row stays whole.
        EXPECT_EQ(own, r < h / 2 || h == 1 || !helper) << h << " row " << r;
      }
    }
  }
  EXPECT_EQ(row_bands.thread.joinable(), helper);
  row_bands_reset();
  EXPECT_FALSE(row_bands.thread.joinable());
}

TEST(RowBands, WholeKeepsEveryRowOnTheCallingThread) {
  row_bands.whole = true;
  band_log log;
  draw(log, 100);
  for (const std::thread::id& id : log.by) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_FALSE(row_bands.thread.joinable());
  row_bands_reset();
  EXPECT_FALSE(row_bands.whole);
}

}  // namespace
