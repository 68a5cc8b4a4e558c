#pragma once
// The kit's curve: a uniform Catmull-Rom spline through control points,
// closed into a loop by default, with up to two attribute channels
// interpolated with the positions' weights. The parameter t counts points:
// t = i is point i. Single precision, with the lengths and the smoothing in
// double.
#include <cstdint>
#include <string>
#include <vector>

#include "scenekit/tvec.h"

// Longest spline a point file gives.
constexpr int32_t SPLINE_MAX_LOAD = 32767;
// Largest coordinate a point file gives, either sign. A point of the curve
// is its four points weighted by at most 9 in all (1.25 at the fractions
// 0..1, 9 at the closed scheme's fractions down to -1, far below its start),
// so the square of a distance between two of its points stays below
// 3 * (1.8e18)^2, about 1e37, inside the float range: the kit's float maths
// on directions and lengths stays finite.
constexpr double SPLINE_MAX_COORD = 1e17;

struct spline {
  std::vector<tvec> points;
  std::vector<tvec> attrib1;  // one entry per point; its x is the tube's radius
  std::vector<tvec> attrib2;
  int32_t channels = 3;  // spline_eval interpolates 1: positions, 2: also attrib1, 3: also attrib2
  uint8_t closed = 1;    // spline_point: a loop, or an open curve with held ends
  int32_t count = 0;     // kept equal to the length of points
  double length = 0.0;   // set by spline_measure
};

void spline_ctor(spline& s);
void spline_dtor(spline& s);
// Closed scheme always. Without points all three outputs become
// {1, 100, 0, 0}; with fewer than two nothing is written; otherwise only x, y
// and z are. An attribute channel is interpolated only when its array has an
// entry for every point.
void spline_eval(const spline& s, float t, tvec& pos, tvec& a1, tvec& a2);
// Positions only, closed or open by `closed`; out's state is kept (the open
// curve's held ends copy a whole point). No points: out is left alone.
void spline_point(const spline& s, float t, tvec& out);
// The polyline length from the first to the last point into `length`
// (measured in double, as the resampler's lengths are).
void spline_measure(spline& s);
// n points at equal arc-length spacing from a table of k samples per
// segment (k = 1: the chords, closing one included). Fewer than 4 points or
// k < 1 change nothing; n <= 0 empties the spline.
void spline_resample(spline& s, int32_t n, int32_t k);
// Ten passes of y[i] = 0.1 (y[i-1] + y[i+1]) + 0.8 y[i] over the inner points.
void spline_smooth_y(spline& s);
// Copies points, attributes, count, channels and closed; length becomes 0.
spline& spline_assign(spline& s, const spline& other);
// Point files: the count, then x y z per point, white-space separated, in
// the C locale. A coordinate is held to SPLINE_MAX_COORD; a word that is not
// wholly a finite number reads 0, and so does everything after it, as does
// what a short file lacks; a missing file leaves the spline empty.
void spline_load(spline& s, const std::string& name);
void spline_save(const spline& s, const std::string& name);
// 1 when every point of s lies inside other's closed polygon (x-y plane,
// crossing count), else 0.
int spline_inside(const spline& s, const spline& other);

// A tube around the spline from t_begin to t_end: slices of one triangle
// strip each between two rings of sides + 1 points, radius from attrib1's x,
// ring frames from the direction and up_dir. Sets channels to 2. Draws
// nothing without two points and an attrib1 entry for each; sides is at
// most 999, and 0 or less gives empty strips. GL context thread.
void spline_tube(spline& s, const tvec& up_dir, const double& t_begin, const double& t_end, int32_t segments,
                 int32_t sides);
