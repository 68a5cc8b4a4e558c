#include <GL/glew.h>

#include <cmath>

#include "scenekit/spline.h"

namespace {

constexpr int32_t RING_TABLE = 1000;
constexpr double TWO_PI = 6.283185307179586;

// The ring's sines and cosines for k = 0 .. sides, the angle step and its
// multiples in double.
void fill_ring(int32_t sides, float* sines, float* cosines) {
  const double step = -TWO_PI / sides;
  for (int32_t k = 0; k <= sides; ++k) {
    const double angle = k * step;
    sines[k] = static_cast<float>(std::sin(angle));
    cosines[k] = static_cast<float>(std::cos(angle));
  }
}

size_t clamp_index(double whole, size_t size) {
  if (whole <= 0.0) return 0;
  if (whole >= static_cast<double>(size - 1)) return size - 1;
  return static_cast<size_t>(whole);
}

bool is_whole(double t) { return std::fabs(t - std::trunc(t)) < 0.0001; }

// The curve point and radius at t: a whole t takes the point and attribute
// entries at its index, any other is interpolated.
void sample(spline& s, double t, tvec& centre, float& radius) {
  if (is_whole(t)) {
    centre = s.points[clamp_index(std::trunc(t), s.points.size())];
    radius = s.attrib1[clamp_index(std::trunc(t), s.attrib1.size())].x;
    return;
  }
  tvec a1{TVEC_VALID, 0, 0, 0}, a2{TVEC_VALID, 0, 0, 0};
  spline_eval(s, static_cast<float>(t), centre, a1, a2);
  radius = a1.x;
}

// A ring's unit pair (n, b) perpendicular to the direction from `from` to
// `to`, built from up.
void ring_frame(const tvec& from, const tvec& to, const tvec& up, tvec& n, tvec& b) {
  tvec dir;
  tvec_normalize(tvec_sub(to, from, dir));
  tvec_normalize(tvec_cross(dir, up, n));
  tvec_cross(dir, n, b);
  tvec_cross(b, dir, n);
  tvec_normalize(b);
  tvec_normalize(n);
}

// s b + c n.
tvec turn(const tvec& b, const tvec& n, float s, float c) {
  tvec sb, cn, out;
  tvec_scale(b, s, sb);
  tvec_scale(n, c, cn);
  return tvec_add(sb, cn, out);
}

}  // namespace

void spline_tube(spline& s, const tvec& up_dir, const double& t_begin, const double& t_end, int32_t segments,
                 int32_t sides) {
  const double begin = t_begin, end = t_end;
  if (s.points.size() < 2 || s.attrib1.size() < s.points.size()) return;
  if (sides > RING_TABLE - 1) sides = RING_TABLE - 1;
  float sines[RING_TABLE], cosines[RING_TABLE];
  if (sides > 0) fill_ring(sides, sines, cosines);

  // No segments, or t_end 0: the slice count is not a number.
  if (segments == 0 || end == 0.0) return;
  const double dt = (std::trunc(end) - std::trunc(begin)) / segments;
  const double slices = std::trunc(segments + (end - std::trunc(end)) * segments / end);
  if (!(slices > 0.0)) return;

  double t0 = begin, t1 = begin + dt, t2 = begin + 2 * dt;
  for (int64_t j = 0; j < static_cast<int64_t>(slices); ++j, t0 += dt, t1 += dt, t2 += dt) {
    s.channels = 2;
    tvec p0{TVEC_VALID, 0, 0, 0}, p1{TVEC_VALID, 0, 0, 0}, ahead{TVEC_VALID, 0, 0, 0};
    float r0 = 0.0f, r1 = 0.0f;
    sample(s, t0, p0, r0);
    sample(s, t1, p1, r1);
    if (is_whole(t2))
      ahead = s.points[clamp_index(std::trunc(t2), s.points.size())];
    else
      spline_point(s, static_cast<float>(t2), ahead);

    tvec n0, b0, n1, b1;
    ring_frame(p0, p1, up_dir, n0, b0);
    ring_frame(p1, ahead, up_dir, n1, b1);
    const tvec un0 = n0, ub0 = b0, un1 = n1, ub1 = b1;
    tvec_scale(b0, r0, b0);
    tvec_scale(n0, r0, n0);
    tvec_scale(b1, r1, b1);
    tvec_scale(n1, r1, n1);

    glBegin(GL_TRIANGLE_STRIP);
    // No sides (or fewer): an empty strip; a ring of 0 sides has no angle.
    for (int32_t k = 0; sides > 0 && k <= sides; ++k) {
      const float sn = sines[k], cs = cosines[k];
      tvec m0 = turn(ub0, un0, sn, cs), m1 = turn(ub1, un1, sn, cs), q0, q1;
      tvec_add(p0, turn(b0, n0, sn, cs), q0);
      tvec_add(p1, turn(b1, n1, sn, cs), q1);
      glNormal3f(m0.x, m0.y, m0.z);
      glVertex3f(q0.x, q0.y, q0.z);
      glNormal3f(m1.x, m1.y, m1.z);
      glVertex3f(q1.x, q1.y, q1.z);
    }
    glEnd();
  }
}
