/*
 * Fills in the current local time, or all zeros when the conversion fails.
 */
#include "plat/localtime.h"

#include <time.h>

#include <cstring>

void local_time_now(std::tm* out) {
  const time_t now = time(nullptr);
  if (!localtime_r(&now, out)) std::memset(out, 0, sizeof *out);
}
