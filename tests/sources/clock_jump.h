#pragma once
// Shared by the sources' tests: a value a source times from a start on the
// record clock, followed over a run from its start, a jump of the clock back
// before the start (a goto, a loop's next pass) and the run again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace clock_jump {

// One timed value: value(now) sets the record clock to now, runs the frame
// there as the source does and reads the value; the value's start lies at
// start, [lo, hi] is the range straight play keeps it in.
struct timed {
  std::string what;
  int32_t start, run;  // the run: the frames after the start looked at
  double lo, hi;
  std::function<double(int32_t now)> value;
  double tolerance = 1e-6;
  int32_t steps = 16;  // frames over the run and over the jump's span (fewer for costly frames)
};

// Frames from the start over the run, then from `back` ms before the start up
// to it, then over the run again: the value stays in range in every frame,
// holds its start value in every frame before the start, and once the clock
// passes the start again runs as it did the first time.
inline void expect_held_before_start(const timed& t, int32_t back = 30000) {
  // The step before the start is a little over back / steps, so that its
  // frames fall on other phases of a periodic value than the run's.
  const int32_t step = std::max(t.run / t.steps, 1), back_step = back / t.steps + 7;
  const double tol = t.tolerance;
  std::vector<double> first;
  for (int32_t now = t.start; now <= t.start + t.run; now += step) first.push_back(t.value(now));
  ASSERT_FALSE(first.empty());
  const double at_start = first[0];
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_TRUE(first[i] >= t.lo - tol && first[i] <= t.hi + tol)
        << t.what << ": " << first[i] << " at start + " << i * step << " ms";
  for (int32_t now = t.start - back; now < t.start; now += back_step) {
    const double v = t.value(now);
    EXPECT_NEAR(v, at_start, tol) << t.what << " " << t.start - now << " ms before its start";
  }
  EXPECT_NEAR(t.value(t.start - 1), at_start, tol) << t.what << " 1 ms before its start";
  size_t i = 0;
  for (int32_t now = t.start; now <= t.start + t.run; now += step, ++i)
    EXPECT_NEAR(t.value(now), first[i], tol) << t.what << " at start + " << i * step << " ms after the jump";
}

// A frame as one value for the check, for a timed value that only its
// drawing shows: the FNV-1a hash of its pixels, cut to the 53 bits a double
// holds exactly. A frame has no range (lo and hi -inf and inf, tolerance 0).
inline double frame_value(const uint32_t* px, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ px[i]) * 1099511628211ull;
  return double(h >> 11);
}

}  // namespace clock_jump
