/*
 * Checks that a key with two rows stays findable while one thread removes the first row and three
 * others look it up. Readers may get the first row's empty value or the second's "again", nothing
 * else.
 */
#include "core/config/ini.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/base/log.h"

namespace {
// The engine thread removes "glgpu" while the main and loader threads keep
// reading the store.
TEST(IniConcurrent, RemoveWhileOthersRead) {
  ini_reset();
  ini_add_line("fastquit");
  ini_add_line("glgpu");
  ini_add_line("glgpu=again");
  std::atomic<bool> removed{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        // Read before the lookups: seeing true pairs with the release store, so the removal is
        // already visible and only "again" is acceptable.
        bool after = removed.load(std::memory_order_acquire);
        ASSERT_EQ(ini_has("fastquit"), 1);
        ASSERT_EQ(ini_has("glgpu"), 1);
        const char* v = ini_get_str("glgpu");
        if (after) {
          ASSERT_STREQ(v, "again");
        } else {
          ASSERT_TRUE(v[0] == 0 || std::string(v) == "again");
        }
      }
    });
  std::thread engine([&] {
    ini_remove("glgpu");
    removed.store(true, std::memory_order_release);
  });
  engine.join();
  for (auto& t : readers) t.join();
  EXPECT_STREQ(ini_get_str("glgpu"), "again");
  EXPECT_EQ(ini_count(), 3);
  ini_reset();
}
}  // namespace
