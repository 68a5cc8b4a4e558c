#include "core/base/bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "plat/cpus.h"

namespace {

// Each row written once, by the thread that drew its band.
struct band_log {
  std::vector<int> writes;
  std::vector<std::thread::id> by;
};

void mark(band_log& log, int32_t first, int32_t end) {
  for (int32_t r = first; r < end; ++r) {
    ++log.writes[size_t(r)];
    log.by[size_t(r)] = std::this_thread::get_id();
  }
}

// True when the rows were split.
bool draw(band_log& log, int32_t h) {
  log.writes.assign(size_t(h), 0);
  log.by.assign(size_t(h), std::thread::id());
  return row_bands_split(h, [&log](int32_t first, int32_t end) { mark(log, first, end); });
}

TEST(RowBands, EveryRowOnceTheLowerHalfOnTheHelper) {
  const bool helper = cpus_usable() > 1;
  for (int32_t h : {1, 2, 7, 1080}) {
    band_log log;
    for (int round = 0; round < 3; ++round) {  // the kept helper takes later jobs too
      EXPECT_EQ(draw(log, h), h > 1 && helper) << h;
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
  EXPECT_FALSE(draw(log, 100));
  for (const std::thread::id& id : log.by) EXPECT_EQ(id, std::this_thread::get_id());
  // A pair runs its helper's part first, then the caller's.
  std::vector<int> order;
  row_bands_pair([&order] { order.push_back(1); }, [&order] { order.push_back(2); });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(row_bands.thread.joinable());
  row_bands_reset();
  EXPECT_FALSE(row_bands.whole);
}

// A pair whose two sides take chunks of the same rows, the caller's after a
// wait of its own: each row once, in chunks of the size asked for, and the
// helper's side on the helper.
TEST(RowBands, PairSidesShareChunksOfRows) {
  const bool helper = cpus_usable() > 1;
  for (int32_t h : {0, 1, 16, 17, 1080}) {
    band_log log;
    log.writes.assign(size_t(h), 0);
    log.by.assign(size_t(h), std::thread::id());
    row_chunks rows(h, 16);
    std::thread::id helper_side;
    std::vector<int32_t> firsts[2];
    auto take = [&](int side) {
      rows.take([&](int32_t first, int32_t end) {
        EXPECT_EQ(end - first, std::min(16, h - first)) << h;
        firsts[side].push_back(first);
        mark(log, first, end);
      });
    };
    row_bands_pair(
        [&] {
          helper_side = std::this_thread::get_id();
          take(0);
        },
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          take(1);
        });
    EXPECT_EQ(helper_side != std::this_thread::get_id(), helper) << h;
    for (int32_t r = 0; r < h; ++r) EXPECT_EQ(log.writes[size_t(r)], 1) << h << " row " << r;
    for (const auto& f : firsts)
      for (int32_t first : f) EXPECT_EQ(first % 16, 0) << h;
  }
  row_bands_reset();
}

}  // namespace
