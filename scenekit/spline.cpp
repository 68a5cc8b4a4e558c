#include "scenekit/spline.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <locale>

#include "core/base/text.h"
#include "plat/fs.h"

namespace {

// The four point indices of a segment and the fraction within it.
struct segment {
  int64_t idx[4];
  float f;
};

int64_t wrap(int64_t i, int64_t n) { return ((i % n) + n) % n; }

// Inside the curve t is cut directly, at full resolution.
bool cut_inside(float t, int64_t n, int64_t& i, float& f) {
  if (!(static_cast<float>(n - 2) > t && t > 2.0f)) return false;
  i = static_cast<int64_t>(t);
  f = t - static_cast<float>(i);
  return true;
}

// The parameter a float index can count up to: beyond it, or not a number,
// t names no place on the curve, and cast to an index it would be undefined.
constexpr float INDEX_RANGE = 0x1p63f;

// Closed scheme: outside the curve's inner part t is moved up by n * 10000
// so every t above -10000 n wraps into [0, n), at the resolution of a float
// of that size. A t that names no place gives the first point.
segment locate_closed(float t, int64_t n) {
  int64_t i = 0;
  float f = 0.0f;
  const float u = t + static_cast<float>(n * 10000);
  if (!cut_inside(t, n, i, f) && std::fabs(u) < INDEX_RANGE) {
    const int64_t iu = static_cast<int64_t>(u);
    f = u - static_cast<float>(iu);
    i = iu % n;
  }
  return {{wrap(i - 1, n), wrap(i, n), wrap(i + 1, n), wrap(i + 2, n)}, f};
}

int64_t limit(int64_t i, int64_t n) { return i < 0 ? 0 : i > n - 1 ? n - 1 : i; }

// Open scheme: the ends are held, the indices limited to the points. A t
// that is not a number gives the first point.
segment locate_open(float t, int64_t n) {
  int64_t i = 0;
  float f = 0.0f;
  if (!std::isnan(t) && !cut_inside(t, n, i, f)) {
    const float whole = std::trunc(t);
    f = t < 0.0f ? 0.0f : t > static_cast<float>(n) ? 1.0f : t - whole;
    i = whole < 0.0f ? 0 : whole > static_cast<float>(n - 1) ? n - 1 : static_cast<int64_t>(whole);
  }
  return {{limit(i - 1, n), limit(i, n), limit(i + 1, n), limit(i + 2, n)}, f};
}

// The cubic Hermite segment with Catmull-Rom tangents, in this order.
float hermite(float p0, float p1, float p2, float p3, float f) {
  const float m1 = (p2 - p0) * 0.5f;
  const float m2 = (p3 - p1) * 0.5f;
  return (f * m1 + p1) + (-3.0f * p1 + 3.0f * p2 - m1 - m1 + f * (2.0f * p1 - 2.0f * p2 + m1 + m2) - m2) * (f * f);
}

void interpolate(const std::vector<tvec>& v, const segment& g, tvec& out) {
  const tvec& a = v[g.idx[0]];
  const tvec& b = v[g.idx[1]];
  const tvec& c = v[g.idx[2]];
  const tvec& d = v[g.idx[3]];
  out.x = hermite(a.x, b.x, c.x, d.x, g.f);
  out.y = hermite(a.y, b.y, c.y, d.y, g.f);
  out.z = hermite(a.z, b.z, c.z, d.z, g.f);
}

// In double: the square of a float distance passes the float range long
// before the distance does, and a length table that ends in infinity gives
// the resampler parameters that are not numbers.
double distance(const tvec& a, const tvec& b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A point file's coordinate: a token that is wholly a finite number, held to
// SPLINE_MAX_COORD; false for anything else, which ends the file's numbers
// as a failed stream read does.
bool read_coordinate(std::istream& in, float& v) {
  std::string token;
  if (!(in >> token)) return false;
  char* end = nullptr;
  const double whole = std::strtod(token.c_str(), &end);
  if (*end != '\0' || !std::isfinite(whole)) return false;
  v = static_cast<float>(atof_clamp(token.c_str(), -SPLINE_MAX_COORD, SPLINE_MAX_COORD, 0.0));
  return true;
}

void clear(spline& s) {
  s.points.clear();
  s.attrib1.clear();
  s.attrib2.clear();
  s.count = 0;
  s.length = 0.0;
  s.channels = 3;
}

}  // namespace

void spline_ctor(spline& s) { s = spline{}; }

void spline_dtor(spline& s) {
  std::vector<tvec>().swap(s.points);
  std::vector<tvec>().swap(s.attrib1);
  std::vector<tvec>().swap(s.attrib2);
}

void spline_eval(const spline& s, float t, tvec& pos, tvec& a1, tvec& a2) {
  if (s.points.empty()) {
    pos = a1 = a2 = tvec{TVEC_VALID, 100.0f, 0.0f, 0.0f};
    return;
  }
  if (s.count < 2) return;
  const segment g = locate_closed(t, s.count);
  interpolate(s.points, g, pos);
  const size_t n = static_cast<size_t>(s.count);
  if (s.channels > 2 && s.attrib2.size() >= n) interpolate(s.attrib2, g, a2);
  if (s.channels > 1 && s.attrib1.size() >= n) interpolate(s.attrib1, g, a1);
}

void spline_point(const spline& s, float t, tvec& out) {
  if (s.count <= 0) return;
  if (s.closed) {
    interpolate(s.points, locate_closed(t, s.count), out);
    return;
  }
  interpolate(s.points, locate_open(t, s.count), out);
  if (t > static_cast<float>(s.count)) out = s.points[static_cast<size_t>(s.count) - 1];
  if (t < 0.0f) out = s.points[0];
}

void spline_measure(spline& s) {
  s.length = 0.0;
  if (s.count <= 0) return;
  tvec a{TVEC_VALID, 0, 0, 0};
  spline_point(s, 0.0f, a);
  for (int32_t j = 0; j < s.count; ++j) {
    tvec b = a;
    spline_point(s, static_cast<float>(j), b);
    s.length += distance(a, b);
    a = b;
  }
}

void spline_resample(spline& s, int32_t n, int32_t k) {
  if (s.points.size() < 4 || k < 1) return;
  const int64_t cells = int64_t(s.count) * k;
  std::vector<double> table(static_cast<size_t>(cells) + 1, 0.0);
  for (int64_t j = 0; j < cells; ++j) {
    double step;
    if (k > 1) {
      tvec a{TVEC_VALID, 0, 0, 0}, b{TVEC_VALID, 0, 0, 0};
      spline_point(s, static_cast<float>(j) / static_cast<float>(k), a);
      spline_point(s, static_cast<float>(j + 1) / static_cast<float>(k), b);
      step = distance(a, b);
    } else {
      step = distance(s.points[static_cast<size_t>(j)], s.points[static_cast<size_t>((j + 1) % s.count)]);
    }
    table[static_cast<size_t>(j) + 1] = table[static_cast<size_t>(j)] + step;
  }
  const double total = table[static_cast<size_t>(cells)];
  std::vector<tvec> fresh;
  if (n > 0) fresh.reserve(static_cast<size_t>(n));
  int64_t j = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double at = (static_cast<double>(i) / n) * total;
    while (j < cells - 1 && at > table[static_cast<size_t>(j) + 1]) ++j;
    const double lo = table[static_cast<size_t>(j)];
    const double span = std::fmax(0.001, table[static_cast<size_t>(j) + 1] - lo);
    tvec p{TVEC_VALID, 0, 0, 0};
    spline_point(s, static_cast<float>((static_cast<double>(j) + (at - lo) / span) / k), p);
    p.state = TVEC_VALID;
    fresh.push_back(p);
  }
  clear(s);
  s.points = std::move(fresh);
  s.count = static_cast<int32_t>(s.points.size());
}

void spline_smooth_y(spline& s) {
  const size_t m = s.points.size();
  if (m <= 2) return;
  for (int pass = 0; pass < 10; ++pass)
    for (size_t i = 1; i + 1 < m; ++i) {
      const double prev = s.points[i - 1].y, next = s.points[i + 1].y, here = s.points[i].y;
      s.points[i].y = static_cast<float>(0.1 * (prev + next) + 0.8 * here);
    }
}

spline& spline_assign(spline& s, const spline& other) {
  if (&s == &other) return s;
  s.points = other.points;
  s.attrib1 = other.attrib1;
  s.attrib2 = other.attrib2;
  s.count = other.count;
  s.channels = other.channels;
  s.closed = other.closed;
  s.length = 0.0;
  return s;
}

void spline_load(spline& s, const std::string& name) {
  std::ifstream in(fs_path(name.c_str()));
  in.imbue(std::locale::classic());
  clear(s);
  unsigned long n = 0;
  in >> n;
  // A count beyond the spline's limit is a damaged file, not a request for
  // millions of zero points.
  if (n > static_cast<unsigned long>(SPLINE_MAX_LOAD)) n = SPLINE_MAX_LOAD;
  s.points.reserve(n);
  for (unsigned long i = 0; i < n; ++i) {
    float c[3] = {0.0f, 0.0f, 0.0f};
    for (float& v : c)
      if (!read_coordinate(in, v)) {
        v = 0.0f;
        in.setstate(std::ios::failbit);
      }
    s.points.push_back(tvec{TVEC_VALID, c[0], c[1], c[2]});
    s.count += 1;
  }
}

void spline_save(const spline& s, const std::string& name) {
  std::ofstream out(fs_path(name.c_str()));
  if (!out) return;
  out.imbue(std::locale::classic());
  out << s.count << '\n';
  for (int32_t i = 0; i < s.count; ++i) {
    const tvec& p = s.points[static_cast<size_t>(i)];
    out << p.x << ' ' << p.y << ' ' << p.z << '\n';
  }
}

int spline_inside(const spline& s, const spline& other) {
  if (s.count <= 0 || other.count <= 1) return 0;
  for (int32_t i = 0; i < s.count; ++i) {
    const tvec& p = s.points[static_cast<size_t>(i)];
    int crossings = 0;
    for (int32_t j = 0; j < other.count; ++j) {
      const tvec& a = other.points[static_cast<size_t>(j)];
      const tvec& b = other.points[static_cast<size_t>((j + 1) % other.count)];
      tvec d;
      tvec_sub(b, a, d);
      const double dx = d.x, dy = d.y;
      if (std::fabs(dy) <= 1e-7) continue;
      const double at = (static_cast<double>(p.y) - a.y) / dy;
      if (at >= 0.0 && at <= 1.0 && a.x + at * dx >= p.x) ++crossings;
    }
    if (crossings % 2 == 0) return 0;
  }
  return 1;
}
