#pragma once
// Runs the calling thread on the first `count` processors of its affinity
// mask while the object lives (a smaller machine, as taskset gives one);
// the old mask comes back afterwards. usable() is the mask's size; ok() is
// false where the system refused the smaller mask.
#include <sched.h>

class pinned_cpus {
 public:
  static int usable() {
    cpu_set_t s;
    return sched_getaffinity(0, sizeof s, &s) == 0 ? CPU_COUNT(&s) : 0;
  }
  explicit pinned_cpus(int count) {
    CPU_ZERO(&old_);
    if (sched_getaffinity(0, sizeof old_, &old_) != 0) return;
    cpu_set_t s;
    CPU_ZERO(&s);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < count; ++c)
      if (CPU_ISSET(c, &old_)) {
        CPU_SET(c, &s);
        ++taken;
      }
    ok_ = sched_setaffinity(0, sizeof s, &s) == 0;
  }
  bool ok() const { return ok_; }
  ~pinned_cpus() {
    if (ok_) sched_setaffinity(0, sizeof old_, &old_);
  }
  pinned_cpus(const pinned_cpus&) = delete;
  pinned_cpus& operator=(const pinned_cpus&) = delete;

 private:
  cpu_set_t old_;
  bool ok_ = false;
};
