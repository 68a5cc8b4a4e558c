/*
 * Counts the processors in the calling thread's affinity mask, then tries the hardware count,
 * where 0 means unknown.
 */
#include "plat/cpus.h"

#include <sched.h>

#include <thread>

unsigned cpus_usable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return unsigned(n);
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine ? machine : 1;
}
