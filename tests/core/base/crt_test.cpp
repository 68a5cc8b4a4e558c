/*
 * Checks the seeded random sequence and the string-to-int parser against fixed tables of expected
 * results.
 */
#include "core/base/crt.h"

#include <gtest/gtest.h>


TEST(CrtRand, ClassicSequenceFromSeedOne) {
  crt_srand(1);
  const int expect[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expect) EXPECT_EQ(crt_rand(), e);
}

// Leading whitespace is skipped, one sign is taken and digits are read up to the first other
// character. Values out of range clamp: 99999999999 gives 2147483647.
TEST(CrtAtoi, Table) {
  struct {
    const char* in;
    int out;
  } cases[] = {
      {"12ab", 12},          {" -5", -5},           {"abc", 0},
      {"", 0},               {"+7", 7},             {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},            {"\t\n42", 42},
      {"- 5", 0},            {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},             {"2147483648", 2147483647},
  };
  for (auto& c : cases) EXPECT_EQ(crt_atoi(c.in), c.out) << '"' << c.in << '"';
  EXPECT_EQ(crt_atoi(nullptr), 0);
}
