/*
 * Generates pseudo-random numbers from per-thread state and parses decimal integers, with crt_atoi
 * simply running crt_atoi_n without a length bound.
 */
#include "core/base/crt.h"

#include <climits>
#include <cstdint>

namespace {
thread_local uint32_t t_rand_state = 1;
}

int crt_rand() {
  t_rand_state = t_rand_state * 214013u + 2531011u;
  return static_cast<int>((t_rand_state >> 16) & 0x7FFF);
}

void crt_srand(unsigned seed) { t_rand_state = seed; }

int crt_atoi(const char* s) { return crt_atoi_n(s, SIZE_MAX); }

int crt_atoi_n(const char* s, size_t len) {
  if (!s) return 0;
  size_t i = 0;
  while (i < len && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < len && (s[i] == '+' || s[i] == '-')) neg = (s[i++] == '-');
  int64_t v = 0;
  // The negative limit is 2147483648, one above INT_MAX, so "-2147483648" parses exactly.
  const int64_t limit = neg ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
  for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Clamping after each digit keeps v * 10 + 9 far inside int64_t.
    if (v > limit) v = limit;  // keep consuming digits; the value stays saturated
  }
  return static_cast<int>(neg ? -v : v);
}
