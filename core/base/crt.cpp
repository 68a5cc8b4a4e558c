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

int crt_atoi(const char* s) {
  if (!s) return 0;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = (*s++ == '-');
  int64_t v = 0;
  const int64_t limit = neg ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > limit) {
      v = limit;
      // keep consuming digits; the value stays saturated
    }
  }
  return static_cast<int>(neg ? -v : v);
}
