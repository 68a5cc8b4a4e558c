#include "core/base/crt.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CrtRand, EachThreadHasItsOwnSequence) {
  crt_srand(1);
  int first = crt_rand();  // 41
  std::vector<int> other;
  std::thread t([&] {
    // A fresh thread starts from seed 1 whatever this thread did.
    other.push_back(crt_rand());
    crt_srand(12345);
    other.push_back(crt_rand());
  });
  t.join();
  EXPECT_EQ(first, 41);
  EXPECT_EQ(other[0], 41);
  EXPECT_EQ(crt_rand(), 18467);  // the other thread's srand left ours alone
}

