#pragma once
// Runs the calling thread on the first `count` processors of its affinity
// mask while the object lives (a smaller machine, as taskset gives one);
// the old mask comes back afterwards. usable() is the mask's size.
#include <sched.h>

class pinned_cpus {
 public:
  static int usable() {
    cpu_set_t s;
    return sched_getaffinity(0, sizeof s, &s) == 0 ? CPU_COUNT(&s) : 0;
  }
  explicit pinned_cpus(int count) {
    sched_getaffinity(0, sizeof old_, &old_);
    cpu_set_t s;
    CPU_ZERO(&s);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < count; ++c)
      if (CPU_ISSET(c, &old_)) {
        CPU_SET(c, &s);
        ++taken;
      }
    sched_setaffinity(0, sizeof s, &s);
  }
  ~pinned_cpus() { sched_setaffinity(0, sizeof old_, &old_); }
  pinned_cpus(const pinned_cpus&) = delete;
  pinned_cpus& operator=(const pinned_cpus&) = delete;

 private:
  cpu_set_t old_;
};
