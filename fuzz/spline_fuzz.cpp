// A spline point file through the kit's reader, then the curve measured,
// evaluated closed and open at points inside, between and beyond its
// control points, resampled, smoothed and tested against itself; saved and
// read back, it keeps its point count.
#include <cstdlib>

#include "fuzz/fuzz.h"
#include "scenekit/spline.h"

int fuzz_spline(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_write("p.txt", data, size);
  spline s;
  spline_load(s, "p.txt");
  spline_measure(s);
  const float n = float(s.count);
  for (uint8_t closed : {1, 0}) {
    s.closed = closed;
    for (float t : {-1.5f, 0.0f, 0.5f, n - 0.5f, n, n + 2.25f}) {
      tvec pos, a1, a2;
      spline_eval(s, t, pos, a1, a2);
      spline_point(s, t, pos);
    }
  }
  spline copy;
  spline_assign(copy, s);
  spline_resample(copy, 16, 4);
  spline_smooth_y(copy);
  spline_inside(copy, s);
  spline_save(s, "q.txt");
  spline back;
  spline_load(back, "q.txt");
  if (back.count != s.count) std::abort();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_spline)
