// The five point-field layouts: best-candidate placement in a disc, a
// rectangle, the zero bytes of a mask and a sphere shell, six neighbours a
// point, needle triangles around random spots, their winding and lengths,
// the particles and the direction angles of the sphere layouts. Every layout
// comes from fixed seeds, so the field is the same at every start.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "gfx/3d/matrix.h"
#include "sources/3d/quorlin/quorlin.h"
#include "sources/picture/frame.h"

namespace {

// Builds one layout slot at a time: points first, then neighbours, needle corners, winding and
// lengths, and lastly centroids and normals, each stage reading what the earlier ones stored. The
// random draws form one running sequence across all stages, and some generators start without
// seeding, so the number and order of draws decide every later result. Distance queries share
// quorlin_pairs as scratch space: each sort overwrites the last, and its records must be used
// before the next one.
constexpr int32_t CANDIDATES = 33;  // the counter runs 32 down to 0
constexpr int32_t ATTEMPTS = 17;    // 16 down to 0
constexpr int32_t SLOPE_RECORDS = 400;

// Distance order with the point index breaking ties: a total order, so a
// partial selection gives the same leading records as a whole sort.
inline bool pair_less(const quorlin_pair& a, const quorlin_pair& b) {
  return a.dist < b.dist || (a.dist == b.dist && a.index < b.index);
}

inline float dist3(float ax, float ay, float az, float bx, float by, float bz) {
  const float dx = ax - bx, dy = ay - by, dz = az - bz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline float layout_dist(int32_t a, int32_t b, int32_t s) {
  const quorlin_point& p = quorlin_points[a];
  const quorlin_point& q = quorlin_points[b];
  return dist3(p.lx[s], p.ly[s], p.lz[s], q.lx[s], q.ly[s], q.lz[s]);
}

// The smallest distance to points 0 .. i - 1, truncated; 7777777 for i = 0.
int32_t min_score(int32_t s, int32_t i, float x, float y, float z) {
  // Any value above -1 would do: it lets the first candidate win when there is nothing to compare
  // with.
  if (i == 0) return 7777777;
  float best = INFINITY;
  for (int32_t k = 0; k < i; ++k) {
    const quorlin_point& p = quorlin_points[k];
    const float dx = p.lx[s] - x, dy = p.ly[s] - y, dz = p.lz[s] - z;
    // Squares are enough to find the nearest point, so the root is taken once at the end.
    best = std::min(best, dx * dx + dy * dy + dz * dz);
  }
  return trunc_i32(std::sqrt(best));
}

// The distances to points 0 .. i - 1 summed into an integer, fraction
// dropped at every addition, over i.
int32_t mean_score(int32_t s, int32_t i, float x, float y, float z) {
  int32_t sum = 0;
  for (int32_t k = 0; k < i; ++k) {
    const quorlin_point& p = quorlin_points[k];
    // Three distances of 1.9 add up to 1, 2 and 3, not to 5.
    sum = trunc_i32(double(float(sum) + dist3(p.lx[s], p.ly[s], p.lz[s], x, y, z)));
  }
  // Needs i of at least 1; place_points gives generator B's point 0 a fixed position and never
  // scores it.
  return sum / i;
}

struct candidate {
  float x, y, z;
};

// Disc of radius up to 260,100 about the origin: draws r1, r2, r3.
candidate disc_spot() {
  // Separate declarators fix the order of the draws; calls written as function arguments could run
  // in any order and change the layout.
  const int r1 = crt_rand(), r2 = crt_rand(), r3 = crt_rand();
  // Squaring the sum crowds spots towards the centre: a middling sum of 255 gives 65,025, a
  // quarter of the largest radius.
  const double r = double((r2 % 256) + (r3 % 256)) * double((r2 % 256) + (r3 % 256));
  const double a = quorlin_theta(r1);
  return {float(r * std::sin(a)), float(r * std::cos(a)), 0.0f};
}

// Sphere shell of radius from `radius`: the point (radius, 0, 0) turned by
// three drawn angles.
candidate sphere_spot(float radius) {
  const int r1 = crt_rand(), r2 = crt_rand(), r3 = crt_rand();
  candidate c{};
  // A rotation keeps the length, so the spot lies at `radius` from the origin whatever the angles.
  gfx_rotate3d(&c.x, &c.y, &c.z, radius, 0.0f, 0.0f, float(quorlin_theta(r1)), float(quorlin_theta(r2)),
               float(quorlin_theta(r3)));
  return c;
}

// One candidate of generator C: redraws while the mask byte is not 0. An
// unusable mask counts as all zero (one pair a candidate).
candidate mask_spot(bool usable) {
  for (;;) {
    const int c = crt_rand() % QUORLIN_MASK_W;
    const int w = crt_rand() % QUORLIN_MASK_H;
    // An unusable mask is never read, because the test stops at the first condition. A usable one
    // holds a zero byte, without which this loop could not end. Row 0 maps to y = 540 and column 0
    // to x = -960.
    if (!usable || quorlin_picture.pixels[size_t(w) * QUORLIN_MASK_W + size_t(c)] == 0)
      return {float(c - 960), float(540 - w), 0.0f};
  }
}

enum gen_kind { GEN_A, GEN_B, GEN_C, GEN_D };

void place_points(int32_t s, gen_kind g) {
  // Asked once per layout, since the check may scan the whole mask; the other generators skip it.
  const bool usable = g == GEN_C && quorlin_mask_usable();
  for (int32_t i = 0; i < QUORLIN_POINTS; ++i) {
    candidate keep{};
    if (g == GEN_B && i == 0) {
      // This corner uses no random draws and gives mean_score its first point to measure from.
      keep = {-960.0f, -540.0f, 0.0f};
    } else {
      int32_t best = -1;
      for (int32_t n = 0; n < CANDIDATES; ++n) {
        candidate c{};
        switch (g) {
          case GEN_A: c = disc_spot(); break;
          case GEN_B: {
            const int r1 = crt_rand(), r2 = crt_rand();
            c = {float((r1 % 1920) - 960), float((r2 % 1080) - 540), 0.0f};
            break;
          }
          case GEN_C: c = mask_spot(usable); break;
          case GEN_D: {
            // The first draw sets the radius, 10240 to 10359, and the next three the angles; the
            // separate statements keep that order.
            const int r1 = crt_rand();
            const int r2 = crt_rand(), r3 = crt_rand(), r4 = crt_rand();
            gfx_rotate3d(&c.x, &c.y, &c.z, float(10240 + r1 % 120), 0.0f, 0.0f, float(quorlin_theta(r2)),
                         float(quorlin_theta(r3)), float(quorlin_theta(r4)));
            break;
          }
        }
        // The smallest distance spreads points evenly, while the mean distance favours candidates
        // far from the crowd. Every candidate is measured against all earlier points, which comes
        // to 33 * 2048 * 2047 / 2 = 69,172,224 distances a layout.
        const int32_t score = g == GEN_B ? mean_score(s, i, c.x, c.y, c.z) : min_score(s, i, c.x, c.y, c.z);
        // Strictly greater, so the earliest candidate wins a tie. Ties are real because scores are
        // whole numbers: 12.2 and 12.9 both count as 12.
        if (score > best) {
          best = score;
          keep = c;
        }
      }
    }
    quorlin_point& p = quorlin_points[i];
    p.lx[s] = keep.x;
    p.ly[s] = keep.y;
    p.lz[s] = keep.z;
  }
}

void place_particles(int32_t s, bool sphere) {
  for (quorlin_particle& q : quorlin_particles) {
    int r[6];
    // All six draws are taken in index order before use, so both branches consume the same amount
    // of the random sequence.
    for (int& v : r) v = crt_rand();
    q.state = 0;
    if (sphere) {
      q.lx[s] = float(2 * ((r[0] % 18600) - 9300));
      q.ly[s] = float(2 * ((r[1] % 18600) - 9300));
      q.lz[s] = float(2 * (r[2] % 20960));
    } else {
      q.lx[s] = float(5 * ((r[0] % 60000) - 15000));
      q.ly[s] = float(2 * ((r[1] % 20960) + 3000));
      q.lz[s] = float(-2 * ((r[2] % 3000) + 2500));
    }
    // Puts the orbit centre within 2560 of the particle on each axis, from -2560 to +2559.
    q.ox[s] = q.lx[s] - 2560.0f + float(r[3] % 5120);
    q.oy[s] = q.ly[s] - 2560.0f + float(r[4] % 5120);
    q.oz[s] = q.lz[s] - 2560.0f + float(r[5] % 5120);
  }
}

}  // namespace

// 32768 is a full turn, so 8192 gives a quarter turn, and arguments up to 65535 cover two turns.
double quorlin_theta(int r) { return double(r % 65536) * (2.0 * M_PI / 32768.0); }

int pair_cmp_second_float(const void* a, const void* b) {
  float fa, fb;
  // Copying the bytes reads the field at offset 4 without assuming the record's type or alignment;
  // in quorlin_pair that is dist.
  std::memcpy(&fa, static_cast<const char*>(a) + 4, 4);
  std::memcpy(&fb, static_cast<const char*>(b) + 4, 4);
  if (fa > fb) return 1;
  if (fa == fb) return 0;
  return -1;
}

void quorlin_sort_from_position(int32_t slot, float x, float y, float z, int32_t keep) {
  for (int32_t i = 0; i < QUORLIN_POINTS; ++i) {
    const quorlin_point& p = quorlin_points[i];
    quorlin_pairs[i] = {i, dist3(p.lx[slot], p.ly[slot], p.lz[slot], x, y, z)};
  }
  // Keeps at least one record ordered, so record 0 is the nearest point whatever the caller asks
  // for.
  keep = std::clamp(keep, 1, QUORLIN_POINTS);
  std::partial_sort(quorlin_pairs, quorlin_pairs + keep, quorlin_pairs + QUORLIN_POINTS, pair_less);
}

void quorlin_sort_from_point(int32_t p, int32_t slot, int32_t keep) {
  const quorlin_point& q = quorlin_points[p];
  quorlin_sort_from_position(slot, q.lx[slot], q.ly[slot], q.lz[slot], keep);
}

void quorlin_find_neighbours(int32_t slot) {
  for (int32_t p = 0; p < QUORLIN_POINTS; ++p) {
    // One record more than needed: record 0 is taken as the point itself at distance 0, and the
    // neighbours are read from record 1 on.
    quorlin_sort_from_point(p, slot, QUORLIN_NEAR + 1);
    for (int k = 0; k < QUORLIN_NEAR; ++k) {
      quorlin_points[p].near[k][slot] = quorlin_pairs[k + 1].index;
      quorlin_points[p].near_dist[k][slot] = quorlin_pairs[k + 1].dist;
    }
  }
}

void quorlin_orient_needles(int32_t slot, int32_t mode) {
  for (quorlin_needle& nd : quorlin_needles) {
    const quorlin_point& a = quorlin_points[nd.v[slot][0]];
    const quorlin_point& b = quorlin_points[nd.v[slot][1]];
    const quorlin_point& c = quorlin_points[nd.v[slot][2]];
    const float e1x = b.lx[slot] - a.lx[slot], e1y = b.ly[slot] - a.ly[slot], e1z = b.lz[slot] - a.lz[slot];
    const float e2x = c.lx[slot] - a.lx[slot], e2y = c.ly[slot] - a.ly[slot], e2z = c.lz[slot] - a.lz[slot];
    const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
    bool swap;
    if (mode == 0) {
      // Leaves the normal pointing towards negative z. Corners (0,0), (1,0), (0,1) give nz = 1 and
      // are swapped, which makes it -1.
      swap = nz > 0.0f;
    } else {
      const float ix = a.lx[slot] - 100.0f * nx, iy = a.ly[slot] - 100.0f * ny, iz = a.lz[slot] - 100.0f * nz;
      const float ox = a.lx[slot] + 100.0f * nx, oy = a.ly[slot] + 100.0f * ny, oz = a.lz[slot] + 100.0f * nz;
      // Steps 100 normals to either side of corner a and compares the distances from the origin.
      // If the backward step ends farther out, the normal points inwards and the swap turns it
      // outwards.
      swap = ix * ix + iy * iy + iz * iz > ox * ox + oy * oy + oz * oz;
    }
    // Exchanging two corners reverses the cross product, so quorlin_needle_update, which uses the
    // same edge order, gets the flipped normal.
    if (swap) std::swap(nd.v[slot][1], nd.v[slot][2]);
    const int r = crt_rand();
    // Runs from 1000 for a remainder of 0 to about 1249 for 255, and stick_len takes the rest of
    // 2500. The lengths are not kept per slot, so the slot oriented last sets them for every
    // scene.
    nd.base_len = float((double(r % 256) / 1280.0 + 0.8) * 1250.0);
    nd.stick_len = 2500.0f - nd.base_len;
  }
}

void quorlin_needle_update(int32_t slot) {
  for (quorlin_needle& nd : quorlin_needles) {
    const quorlin_point& a = quorlin_points[nd.v[slot][0]];
    const quorlin_point& b = quorlin_points[nd.v[slot][1]];
    const quorlin_point& c = quorlin_points[nd.v[slot][2]];
    // Reads the current positions, not the layout. The centroid is stored per slot, but the normal
    // has one place only and belongs to the latest update.
    nd.mx[slot] = (a.x + b.x + c.x) / 3.0f;
    nd.my[slot] = (a.y + b.y + c.y) / 3.0f;
    nd.mz[slot] = (a.z + b.z + c.z) / 3.0f;
    const float e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
    const float e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
    const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Coinciding or collinear corners (every corner at the origin while
    // loading) have no direction.
    if (len > 0.0f && std::isfinite(len)) {
      nd.nx = nx / len;
      nd.ny = ny / len;
      nd.nz = nz / len;
    } else {
      nd.nx = nd.ny = nd.nz = 0.0f;
    }
  }
}

void quorlin_point_angles(int32_t slot) {
  for (quorlin_point& p : quorlin_points) {
    // Works on whole-number coordinates. Scenes 1 and 4 read these angles as the phase of their
    // ripples, so the slots they use need this call.
    p.ang_xy[slot] = angle512(0, 0, trunc_i32(p.lx[slot]), trunc_i32(p.ly[slot]));
    p.ang_yz[slot] = angle512(0, 0, trunc_i32(p.ly[slot]), trunc_i32(p.lz[slot]));
  }
}

// The nearest three of a spot, when the nearest lies farther than 50.
void quorlin_needles_nearest(int32_t s, bool sphere) {
  for (quorlin_needle& nd : quorlin_needles) {
    for (int32_t a = 0; a < ATTEMPTS; ++a) {
      const candidate p = sphere ? sphere_spot(10240.0f) : disc_spot();
      // Three ordered records suffice, as only the triangle's corners are read.
      quorlin_sort_from_position(s, p.x, p.y, p.z, 3);
      // A spot too close to a point is dropped and another drawn, so the number of draws a needle
      // uses varies.
      if (quorlin_pairs[0].dist > 50.0f) {
        for (int j = 0; j < 3; ++j) nd.v[s][j] = quorlin_pairs[j].index;
        break;
      }
    }
  }
}

// Generator A's slope rule over the 400 nearest records of a spot.
void quorlin_needles_slope(int32_t s) {
  for (quorlin_needle& nd : quorlin_needles) {
    for (int32_t a = 0; a < ATTEMPTS; ++a) {
      const candidate spot = disc_spot();
      quorlin_sort_from_position(s, spot.x, spot.y, spot.z, SLOPE_RECORDS);
      const int32_t c0 = quorlin_pairs[0].index;
      // Fallback corner, the farthest of the 400 ordered records, used when none lies more than
      // 100 from c0. In that case the search for a third corner is skipped and the attempt counts
      // as failed.
      int32_t c1 = quorlin_pairs[SLOPE_RECORDS - 1].index;
      bool far1 = false;
      for (int32_t k = 1; k < SLOPE_RECORDS; ++k)
        if (layout_dist(quorlin_pairs[k].index, c0, s) > 100.0f) {
          c1 = quorlin_pairs[k].index;
          far1 = true;
          break;
        }
      const quorlin_point& p0 = quorlin_points[c0];
      const quorlin_point& p1 = quorlin_points[c1];
      // An infinite or NaN slope is allowed: it fails the tests below.
      const float s1 = (p1.lx[s] - p0.lx[s]) / (p1.ly[s] - p0.ly[s]);
      int32_t c2 = quorlin_pairs[SLOPE_RECORDS - 1].index;
      bool found = false;
      if (far1)
        for (int32_t k = 1; k < SLOPE_RECORDS && !found; ++k) {
          const int32_t q = quorlin_pairs[k].index;
          // Skipping c1 avoids a slope of 0 / 0, and the distance test keeps the third corner away
          // from c0.
          if (q == c1 || !(layout_dist(q, c0, s) > 100.0f)) continue;
          const quorlin_point& pq = quorlin_points[q];
          const float slope = (pq.lx[s] - p1.lx[s]) / (pq.ly[s] - p1.ly[s]);
          // A point in line with c0 and c1 would show the same slope, so a difference above 0.5
          // keeps the triangle from being flat: with s1 = 2.0, a slope of 2.3 is passed over and
          // 2.6 is taken.
          if (slope > s1 + 0.5f || slope < s1 - 0.5f) {
            c2 = q;
            found = true;
          }
        }
      // Written on failed attempts too, so a needle that never succeeds ends with the last
      // attempt's corners, unlike in quorlin_needles_nearest.
      nd.v[s][0] = c0;
      nd.v[s][1] = c1;
      nd.v[s][2] = c2;
      if (found) break;
    }
  }
}

int quorlin_mask_usable() {
  const picture& m = quorlin_picture;
  const int64_t need = int64_t(QUORLIN_MASK_W) * QUORLIN_MASK_H;
  if (!m.pixels || m.type != PIC_8BIT || m.width <= 0 || m.height <= 0) return 0;
  // Tests the area, not the exact sides: mask_spot can index up to 1920 * 1080 = 2,073,600 bytes,
  // and the search below covers that same range.
  if (int64_t(m.width) * m.height < need) return 0;
  return std::memchr(m.pixels, 0, size_t(need)) != nullptr;
}

void quorlin_field_init_a(int32_t slot) {
  crt_srand(0xDEADBEEF);
  // Neighbours and needles measure distances between the placed points, so placement has to come
  // first. Particles draw before the needles here, and swapping the two would change both.
  place_points(slot, GEN_A);
  quorlin_find_neighbours(slot);
  place_particles(slot, false);
  quorlin_needles_slope(slot);
  quorlin_orient_needles(slot, 0);
  quorlin_needle_update(slot);
}

void quorlin_field_init_b(int32_t slot) {
  crt_srand(0x39186644);
  place_points(slot, GEN_B);
  quorlin_find_neighbours(slot);
  quorlin_needles_nearest(slot, false);
  quorlin_orient_needles(slot, 0);
  quorlin_needle_update(slot);
}

void quorlin_field_init_c(int32_t slot) {
  // Only reports; placement goes on and treats the mask as all zero.
  if (!quorlin_mask_usable())
    log_line("quorlin: mask %s is not an 8-bit 1920 x 1080 picture with a zero byte", QUORLIN_MASK);
  // No seed is set here, so the points depend on the draws made by the generator that ran before.
  place_points(slot, GEN_C);
  quorlin_find_neighbours(slot);
  quorlin_needles_nearest(slot, false);
  quorlin_orient_needles(slot, 0);
  quorlin_needle_update(slot);
}

void quorlin_field_init_d(int32_t slot) {
  place_points(slot, GEN_D);
  quorlin_find_neighbours(slot);
  // Seeding after the placement lets slots 1 and 4 have different points, while their particles
  // start from the same sequence and come out identical.
  crt_srand(0xF1C0);
  place_particles(slot, true);
  quorlin_needles_nearest(slot, true);
  quorlin_orient_needles(slot, 1);
  quorlin_needle_update(slot);
  quorlin_point_angles(slot);
}
