// The eleven figures of the m42 source and the recursive routines they draw
// with. Every figure reacts to its start flag first, then advances by the
// frame's steps, then draws, and returns the channel's new shown flag.
//
// Points at angle a and distance d from a centre are (cx + sin(a) d,
// cy + cos(a) d) in double precision, truncated toward zero; angle 0 points
// down. Random numbers come from the engine's per-thread generator, never
// seeded here, in the order each figure gives.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/base/crt.h"
#include "gfx/picture.h"
#include "gfx/raster/pixel.h"
#include "sources/3d/m42/m42.h"
#include "sources/picture/frame.h"

namespace {

constexpr uint8_t k_white[3] = {255, 255, 255};
constexpr uint8_t k_amber[3] = {255, 192, 0};
constexpr uint8_t k_blue[3] = {0, 104, 208};
constexpr uint8_t k_pink[3] = {255, 0, 132};
constexpr uint8_t k_yellow[3] = {255, 255, 0};
constexpr uint8_t k_green[3] = {128, 255, 0};

struct polar {
  int32_t x, y;
};
polar at(int32_t cx, int32_t cy, double a, double d) {
  return {trunc_i32(cx + std::sin(a) * d), trunc_i32(cy + std::cos(a) * d)};
}
polar at(const m42_state* st, double a, double d) { return at(st->centre_x, st->centre_y, a, d); }

// Lines, dots and circles go through m42_draw, so replaced drawers see them; the burst's single
// pixels go to the graphics library directly.
void line(uint32_t* f, polar a, polar b, const uint8_t* rgb) { m42_draw.line(f, a.x, a.y, b.x, b.y, rgb, 255, 0); }
void dotted(uint32_t* f, polar a, polar b, int32_t step, const uint8_t* rgb) {
  m42_draw.dotted(f, a.x, a.y, b.x, b.y, step, rgb, 255, 0);
}
void circle(uint32_t* f, polar c, int32_t r, const uint8_t* rgb) { m42_draw.circle(f, c.x, c.y, r, rgb, 255); }

}  // namespace

// ---- channel 1: the runner along the path ---------------------------------
int32_t m42_draw_path(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  // n must be at least 299 for the single wrap of the window below; m42_setup builds 5461 points.
  const int32_t n = st->path_total;
  if (start) {
    // A start jumps the runner 200 points on instead of putting it back to the beginning, and
    // relights it for 32 steps.
    m42.path_cursor = (m42.path_cursor + 200) % n;
    m42.path_flash = 32;
  }
  for (int32_t s = 0; s < steps; ++s) {
    if (m42.path_flash > 0) --m42.path_flash;
    m42.path_cursor = (m42.path_cursor + 1) % n;
  }
  // The red fits a byte: at most 6 * 32 = 192. In the last frame the flash is 0, so the runner is
  // painted black over what lies beneath before the channel goes off.
  const uint8_t rgb[3] = {uint8_t(6 * m42.path_flash), 0, 0};
  // The window wraps: the segment from the last point joins the first.
  polar end{};
  // The cursor is below n, so one subtraction is enough: with n = 5461 and the cursor at 5400, i =
  // 5461 reads point 0.
  for (int32_t i = m42.path_cursor; i < m42.path_cursor + 300; ++i) {
    const int32_t j = i < n ? i : i - n;
    const m42_point a = m42.path[j], b = m42.path[(j + 1) % n];
    line(frame, {a.x, a.y}, {b.x, b.y}, rgb);
    end = {b.x, b.y};
  }
  // New rings in m42_draw_rings start here. While the runner is off, its last end stays in use.
  st->path_end_x = end.x;
  st->path_end_y = end.y;
  return m42.path_flash != 0;
}

// ---- channel 3: rings flying out from the runner's end ---------------------
int32_t m42_draw_rings(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height, cx = st->centre_x, cy = st->centre_y;
  // A ring on the centre line of an axis would never leave it.
  if (st->path_end_x == cx) ++st->path_end_x;
  if (st->path_end_y == cy) --st->path_end_y;
  if (start) {
    // The search for a free slot begins at a random one and goes round once; with all 64 taken the
    // start is dropped.
    const int32_t s = crt_rand() % 64;
    for (int32_t j = s; j < s + 64; ++j) {
      const int32_t k = j % 64;
      if (st->ring_age[k] != -1) continue;
      st->ring_x[k] = st->path_end_x;
      st->ring_y[k] = st->path_end_y;
      st->ring_age[k] = 0;
      // A large circle marks the start for one frame; the same ring is drawn again below at its
      // normal size, h / 120 when young.
      circle(frame, {st->path_end_x, st->path_end_y}, h / 15, k_white);
      break;
    }
  }
  for (int32_t k = 0; k < 64; ++k)
    if (st->ring_age[k] != -1) st->ring_age[k] += steps;
  for (int32_t k = 0; k < 64; ++k) {
    if (st->ring_age[k] == -1) continue;
    // The offset from the centre is scaled by (age + 256) / 256 once per draw, whatever the number
    // of steps, and the age keeps growing, so a ring speeds up. An offset of 100 at age 64 becomes
    // 100 * 320 / 256 = 125. Truncation holds an offset of 1 in place until age 256.
    const int64_t f = int64_t(st->ring_age[k]) + 256;
    const int64_t x = cx + (int64_t(st->ring_x[k]) - cx) * f / 256, y = cy + (int64_t(st->ring_y[k]) - cy) * f / 256;
    if (x < 0 || x >= w || y < 0 || y >= h) {
      st->ring_age[k] = -1;
      continue;
    }
    st->ring_x[k] = int32_t(x);
    st->ring_y[k] = int32_t(y);
  }
  bool any = false;
  polar prev{};
  for (int32_t k = 0; k < 64; ++k) {
    if (st->ring_age[k] == -1) continue;
    const polar p{st->ring_x[k], st->ring_y[k]};
    circle(frame, p, (st->ring_age[k] / 8 + 4) * h / 480, k_white);
    if (any) line(frame, prev, p, k_amber);
    prev = p;
    any = true;
  }
  // The channel does not switch itself off, even with no ring left; an event has to clear its
  // shown flag.
  return 1;
}

// ---- channel 5: the fading spiral ---------------------------------------------
int32_t m42_draw_spiral(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  if (start) m42.spiral_level = 32;
  for (int32_t s = 0; s < steps; ++s) m42.spiral_phase = float(double(m42.spiral_phase) - 0.11);
  for (int32_t s = 0; s < steps; ++s)
    if (m42.spiral_level != 0) {
      // Truncation takes at least 1 off per step, so the level does reach 0: 32, 29, 26, 23 and so
      // on, gone after 20 steps.
      m42.spiral_level = m42.spiral_level * 233 / 255;
      if (m42.spiral_level <= 0) m42.spiral_level = 0;
    }
  const int32_t r0 = gfx_frame_width * 100 / 640, dr = gfx_frame_height / 160;
  const uint8_t rgb[3] = {uint8_t(4 * m42.spiral_level), 0, uint8_t(5 * m42.spiral_level)};
  const float p = m42.spiral_phase;
  line(frame, at(st, p, r0), {st->centre_x, st->centre_y}, rgb);
  float a = p, r = float(r0);
  // Five turns in steps of 0.2 radians. A segment ends k beyond its own radius, but the next
  // starts only dr further out. With dr = 3 at 480 lines the first one meets its follower and
  // later ones overshoot by 1, 2, 3 and more, which gives the spiral its teeth.
  for (int32_t k = 3; double(a) < double(p) + 31.41592653; ++k) {
    const double a2 = double(a) + 0.2;
    line(frame, at(st, a, r), at(st, a2, double(r + float(k))), rgb);
    a = float(a2);
    r += float(dr);
  }
  return m42.spiral_level != 0;
}

// ---- channel 6: bubbles rising from the bottom ---------------------------------
int32_t m42_draw_bubbles(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  const int32_t r = h / 120, m = w / 64, rise = h / 60;
  if (start) {
    // The slots form a ring: once all 64 have been used, a start overwrites the oldest.
    const int32_t k = st->bubble_next;
    st->bubble_x[k] = m + crt_rand() % (w - 2 * m);
    st->bubble_y[k] = h - h / 48;
    st->bubble_next = (k + 1) % 64;
  }
  // A bubble stops moving as soon as y is negative. At 480 lines it starts at 470, rises 8 per
  // step and is gone after 59 steps.
  for (int32_t k = 0; k < 64; ++k)
    for (int32_t s = 0; s < steps && st->bubble_y[k] >= 0; ++s) st->bubble_y[k] -= rise;
  bool any = false;
  polar prev{};
  for (int32_t i = 1; i <= 64; ++i) {
    // Apart from the slot due for reuse, which comes last, the walk goes from older to newer. The
    // older bubble is higher up, so the link runs from its lower rim to the upper rim of the next.
    const int32_t k = (st->bubble_next + i) % 64;
    if (st->bubble_y[k] < 0) continue;
    const polar p{st->bubble_x[k], st->bubble_y[k]};
    circle(frame, p, r, k_pink);
    if (any) dotted(frame, {prev.x, prev.y + r}, {p.x, p.y - r}, 2, k_pink);
    prev = p;
    any = true;
  }
  return 1;
}

// ---- channel 9: pulses drifting from the middle to both edges -------------------
int32_t m42_fig_drift(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height, rc = h / 120;
  if (start) {
    // The 240 slots are 16 batches of 15, and the slot's place in its batch sets the row: at 480
    // lines y runs from 16 to 478 in steps of 33.
    m42_drift_pulse& p = st->drift_pulses[m42.drift_next];
    p.x = st->centre_x - 32;
    p.y = h / 30 + ((h + 16) / 15) * (m42.drift_next % 15);
    p.speed = crt_rand() % 5 + 1;
    m42.drift_next = (m42.drift_next + 1) % 240;
  }
  // Only the left half is simulated, at 1 to 5 pixels per step for w = 640; a negative x frees the
  // slot.
  for (int32_t s = 0; s < steps; ++s)
    for (m42_drift_pulse& p : st->drift_pulses)
      if (p.x >= 0) p.x -= w * p.speed / 640;
  // Links stay inside a batch, or the bottom row of one would be tied to the top row of the next.
  // The right side is the mirror image w - x - 1: for w = 640, 100 gives 539.
  for (int32_t g = 0; g < 16; ++g) {
    const m42_drift_pulse* prev = nullptr;
    for (int32_t k = 15 * g; k < 15 * g + 15; ++k) {
      const m42_drift_pulse& p = st->drift_pulses[k];
      if (p.x < 0) continue;
      if (prev) {
        dotted(frame, {prev->x, prev->y + rc}, {p.x, p.y - rc}, 2, k_pink);
        dotted(frame, {w - prev->x - 1, prev->y + rc}, {w - p.x - 1, p.y - rc}, 2, k_pink);
      }
      circle(frame, {p.x, p.y}, rc, k_pink);
      circle(frame, {w - p.x - 1, p.y}, rc, k_pink);
      prev = &p;
    }
  }
  return 1;
}

// ---- channel 2: zigzag web rings growing from the centre -------------------------
int32_t m42_draw_web(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  // A start within 8 steps of the last ring is ignored and not kept for later, since m42_render
  // clears the flag. web_age counts only steps in which the channel is drawn and begins at 0, so
  // the first ring has to wait as well.
  if (start && m42.web_age > 8) {
    m42_web& ring = st->webs[m42.web_next];
    for (int32_t k = 0; k < 16; ++k) {
      // Sixteen points, 22.5 degrees apart. Shifting the index by web_next puts the long points,
      // 15, at the odd steps in every ring, so the shapes differ only by web_phase, a quarter step
      // per ring, while the point numbers move round by one. That shift gives the spokes below
      // their slant.
      const double angle = (k - m42.web_next) * 0.392699081625 + double(m42.web_phase);
      const double radius = (m42.web_next + k) % 2 ? 15 : 10;
      ring.x[k] = float(std::sin(angle) * radius);
      ring.y[k] = float(std::cos(angle) * radius);
    }
    ring.active = 1;
    ring.scale = 1.0f;
    ring.speed = 0.15f;
    m42.web_next = (m42.web_next + 1) % 16;
    m42.web_phase = float(double(m42.web_phase) + 0.09817477040625);
    m42.web_age = 0;
  }
  m42.web_age += steps;
  const float margin = float(h * 256 / 480);
  const float cx = float(st->centre_x), cy = float(st->centre_y);
  int32_t live = 0;
  for (m42_web& ring : st->webs) {
    for (int32_t s = 0; s < steps; ++s) ring.scale = ring.scale + float(h) * ring.speed / 480.0f;
    for (int32_t k = 0; k < 16; ++k) {
      const float px = cx + ring.x[k] * ring.scale, py = cy + ring.y[k] * ring.scale;
      // One point past the margin ends the whole ring. The margin, 256 at 480 lines, lets its
      // lines cross the frame a while longer.
      if (px < -margin || px >= float(w) + margin || py < -margin || py >= float(h) + margin) ring.active = 0;
    }
    live += ring.active != 0;
  }
  // n is both the dot spacing and the measure for thinning. Up to 6 live rings it is 3 and nothing
  // is dropped; 7 rings give 4, and a line falls out 2 times in 8; 16 rings give 8, and 6 times in
  // 8.
  int32_t n = (live + 1) / 2;
  if (n <= 2) n = 3;
  const int32_t drop = n - 3;
  // A dropped edge or spoke: with more rings alive, more of them fall out.
  auto dropped = [&] { return n > 3 && crt_rand() % 8 <= drop; };
  const m42_web* prev = nullptr;
  polar pp[16], p[16];
  // From web_next on, the rings come oldest first, so prev is the next older live ring.
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t index = (m42.web_next + i) % 16;
    const m42_web& ring = st->webs[index];
    if (!ring.active) continue;
    for (int32_t k = 0; k < 16; ++k)
      p[k] = {trunc_i32(cx + ring.x[k] * ring.scale), trunc_i32(cy + ring.y[k] * ring.scale)};
    // Only edges from a long point to the following short one are candidates, which leaves every
    // other edge open.
    for (int32_t j = 0; j < 16; ++j)
      if ((index + j) % 2 && !dropped()) dotted(frame, p[j], p[(j + 1) % 16], n, k_blue);
    if (prev)
      for (int32_t k = 0; k < 16; ++k) {
        while (k < 16 && dropped()) ++k;
        // The inner loop can skip past the last spoke, and p[16] must not be read.
        if (k == 16) break;
        dotted(frame, pp[(k + 1) % 16], p[k], n, k_blue);
      }
    std::copy(std::begin(p), std::end(p), std::begin(pp));
    prev = &ring;
  }
  return 1;
}

// ---- channel 12: the turning star ----------------------------------------------
int32_t m42_draw_star(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t value_d) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height, cx = st->centre_x, cy = st->centre_y;
  // The size wraps as 32-bit arithmetic does; a size of 0 is taken as 1, so
  // the points sit at the cube's corner.
  const int32_t scaled = int32_t(uint32_t(value_d) * 4u + 1u);
  int32_t size = int32_t(uint32_t(scaled) * uint32_t(h)) / 480;
  if (size == 0) size = 1;
  if (start) {
    // Only the positions are new; the angles run on from the last star.
    for (m42_star_point& q : st->star_points) {
      q.x = crt_rand() % size;
      q.y = crt_rand() % size;
      q.z = crt_rand() % size;
    }
    m42.star_timer = 64;
  }
  int32_t t = m42.star_timer;
  if (steps > 0) {
    // Each point turns at its own rate, 0.005 to 0.08 radians per step, so the figure keeps
    // changing shape.
    for (int32_t i = 0; i < 16; ++i) st->star_points[i].angle += steps * (i + 1) * 0.005;
    // t falls from 64 in twos, 32 steps in all; being even, it meets the test for 0 exactly.
    for (int32_t s = 0; s < steps && t != 0; ++s) t -= 2;
  }
  const double k = t * 0.015625;
  polar p[16], q[16];
  for (int32_t i = 0; i < 16; ++i) {
    m42_star_point& s = st->star_points[i];
    const double sn = std::sin(s.angle), cs = std::cos(s.angle);
    // Three turns in a row by the same angle, each in another plane. The depth left over is
    // dropped, so there is no perspective; k shrinks the star from full size to nothing.
    const double u = s.x * sn + s.y * cs, v = s.x * cs - s.y * sn, wz = s.z * cs + u * sn;
    s.dx = (sn * wz + cs * v) * k;
    s.dy = (u * cs - s.z * sn) * k;
    p[i] = {trunc_i32(cx + s.dx), trunc_i32(cy + s.dy)};
    q[i] = {trunc_i32(cx - s.dx), trunc_i32(cy - s.dy)};
  }
  const int32_t m = 2 * t;
  const polar centre{cx, cy};
  const polar corners[4] = {{m, m}, {w - m - 1, m}, {m, h - m - 1}, {w - m - 1, h - m - 1}};
  line(frame, centre, p[0], k_white);
  // Since 3 shares no factor with 16, the first 16 passes take each point once and the other 11 go
  // over some again. Point a is tied to a + 4 in the star p and in its mirror image q; the first
  // four passes also tie a corner to p[0], p[3], p[6] and p[9].
  for (int32_t i = 0; i <= 78; i += 3) {
    const int32_t a = i % 16, b = (i + 4) % 16;
    line(frame, p[a], p[b], k_white);
    dotted(frame, q[a], p[b], 2, k_amber);
    line(frame, q[a], q[b], k_white);
    dotted(frame, p[a], q[b], 2, k_amber);
    if (i <= 9) dotted(frame, corners[i / 3], p[i], 2, k_amber);
  }
  const polar edges[4] = {{cx, m}, {cx, h - m - 1}, {m, cy}, {w - m - 1, cy}};
  if (t < 32)
    for (const polar edge : edges) dotted(frame, edge, centre, 2, k_amber);
  m42.star_timer = t;
  return t != 0;
}

// ---- channel 7: the sunburst -------------------------------------------------------
int32_t m42_fig_burst(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t value_d) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height, cx = st->centre_x, cy = st->centre_y;
  // A start is ignored while the last burst is still at 32 or above, so a bright burst is not cut
  // short.
  if (start && m42.burst_level < 32) {
    float curl[8], curl_step[8];
    for (int32_t i = 0; i < 8; ++i) {
      curl[i] = float((crt_rand() % 256) * 0.001953125);
      curl_step[i] = float((crt_rand() % 128) / 3200.0 - 0.02);
    }
    for (int32_t i = 0; i < 32; ++i) {
      m42_burst_arm& arm = st->burst_arms[i];
      arm.angle = float(i) * 0.19634955f;
      arm.turn = m42.burst_count % 2 ? -0.005f : 0.005f;
      // Curls repeat every 8 arms, a quarter turn, and their steps every 4, so the arms bend alike
      // all round and only their lengths differ freely.
      arm.curl = curl[i % 8];
      arm.curl_step = curl_step[i % 4];
      arm.length = float(crt_rand() % 50 + 80);
    }
    ++m42.burst_count;
    m42.burst_radius = float(h / 8);
    // Falls by 4 per step, so a burst lasts 64 steps.
    m42.burst_level = 256;
  }
  if (steps > 0) {
    for (int32_t s = 0; s < steps; ++s) {
      m42.burst_level -= 4;
      if (m42.burst_level < 1) m42.burst_level = 0;
    }
    for (m42_burst_arm& arm : st->burst_arms)
      for (int32_t s = 0; s < steps; ++s) {
        arm.angle += arm.turn;
        arm.curl += arm.curl_step;
      }
  }
  m42_draw.broken(frame, cx, cy, int32_t(m42.burst_radius), m42.burst_level, k_white, 255);
  // An arm ends where its points and its tip circle leave the frame for
  // good: a long arm would otherwise step on until r + 0.2 no longer changes
  // r.
  const float reach = float(std::sqrt(double(w) * w + double(h) * h) / 2 + h / 120 + 2);
  const int32_t tip = h / 120;
  for (const m42_burst_arm& arm : st->burst_arms) {
    // The arms flicker out: a new roll for each one in each frame draws it with a chance of level
    // / 255, about half of them at 128 and all from 255 up.
    if (m42.burst_level <= crt_rand() % 255) continue;
    const float da = float(std::sin(double(arm.curl)) / (h * 500 / 480));
    // At 480 lines with value_d 112, an arm of length 100 ends at 100 + 64 + 60 = 224; with
    // value_d 0, as from a letter key, only 64 beyond the inner circle remain.
    const float end = float(h) * (arm.length * float(value_d) / 112.0f) / 480.0f + float(h * 64 / 480) +
                      m42.burst_radius;
    float t = arm.angle, r = m42.burst_radius;
    while (r < end && r <= reach) {
      const double x = cx + std::sin(double(t)) * r, y = cy + std::cos(double(t)) * r;
      const int32_t x0 = int32_t(x), y0 = int32_t(y);
      const double fx = x - x0, fy = y - y0;
      // Each sample is shared among four pixels by nearness. With fx = 0.25 and fy = 0.5 the
      // alphas are 47, 15, 47 and 15. Samples lie 0.2 apart, so several add up on one pixel.
      gfx_blend_pixel(frame, x0, y0, 0xFFFFFF, uint8_t(int32_t((1 - fy) * (1 - fx) * 127)));
      gfx_blend_pixel(frame, x0 + 1, y0, 0xFFFFFF, uint8_t(int32_t((1 - fy) * fx * 127)));
      gfx_blend_pixel(frame, x0, y0 + 1, 0xFFFFFF, uint8_t(int32_t((1 - fx) * 127 * fy)));
      gfx_blend_pixel(frame, x0 + 1, y0 + 1, 0xFFFFFF, uint8_t(int32_t(fx * 127 * fy)));
      t += da;
      r = float(double(r) + 0.2);
    }
    // The circle's centre lies one radius past the end and a further 20 steps round, which carries
    // on the arm's bend.
    circle(frame, at(st, t + 20 * da, r + float(tip)), tip, k_yellow);
  }
  return m42.burst_level > 0;
}

// ---- channel 8: the triangle ring ----------------------------------------------
void m42_draw_flower(m42_state* st, uint32_t* frame, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                     float start_angle, float ratio, int32_t n, int32_t depth) {
  if (depth == 0 || !(ratio > 0)) return;
  circle(frame, {cx, cy}, r, rgb);
  // A child touches its parent from inside: r = 200 and ratio 4 give radius 50 at distance 150.
  const float rr = float(r) / ratio;
  const int32_t child = int32_t(rr);
  const float d = float(r) - rr;
  const float step = float(6.283185306 / n);
  // With n = 3 the float steps add up to 6.2831855, just over the limit, so there is no fourth
  // child.
  for (float theta = 0; double(theta) < 6.283185306; theta += step) {
    const float a = theta + start_angle;
    const polar c = at(cx, cy, a, d);
    st->flower_x = c.x;
    st->flower_y = c.y;
    m42_draw_flower(st, frame, c.x, c.y, child, rgb, start_angle, ratio, n, depth - 1);
    // The recursion moves both flower points. At the innermost level it returns at once and this
    // is a real line to c; further out it has left the two points equal, so the line has no
    // length. The polyline therefore visits the innermost centres only.
    line(frame, {st->flower_prev_x, st->flower_prev_y}, {st->flower_x, st->flower_y}, k_white);
    st->flower_prev_x = st->flower_x;
    st->flower_prev_y = st->flower_y;
  }
}

int32_t m42_fig_triangles(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  const int32_t h = gfx_frame_height;
  if (start) {
    // The angle is kept, so the ring goes on from its last position, turning the other way.
    m42.tri_radius = 0;
    m42.tri_speed = 8;
    m42.tri_factor = 4;
    m42.tri_turn ^= 1;
  }
  if (steps > 0) {
    for (int32_t s = 0; s < steps; ++s) {
      if (m42.tri_factor > 2) m42.tri_factor -= 0.025f;
      m42.tri_radius += m42.tri_speed;
      if (m42.tri_speed > 5) m42.tri_speed -= 0.5f;
    }
    for (int32_t s = 0; s < steps; ++s) m42.tri_angle += m42.tri_turn ? -0.005f : 0.005f;
  }
  const int32_t r = int32_t(float(h) * m42.tri_radius / 480.0f);
  st->flower_prev_x = st->centre_x;
  st->flower_prev_y = st->centre_y;
  circle(frame, {st->centre_x, st->centre_y}, r, k_green);
  // The nests take their ratio from a start: a ring an event file shows
  // before it ever started has none, and draws its ring and triangle alone.
  const float r_in = m42.tri_factor > 0 ? float(r) / m42.tri_factor : 0.0f, vr = float(r) - r_in;
  for (float t = 0; double(t) < 6.283185306; t += 2.094395102f) {
    const polar c = at(st, m42.tri_angle + t, vr);
    st->flower_x = c.x;
    st->flower_y = c.y;
    m42_draw_flower(st, frame, c.x, c.y, int32_t(r_in), k_green, m42.tri_angle, m42.tri_factor, 3, 5);
    // A nest leaves the two points equal; only with a ratio of 0, when it returns at once, does
    // this draw the triangle.
    line(frame, {st->flower_prev_x, st->flower_prev_y}, {st->flower_x, st->flower_y}, k_white);
    st->flower_prev_x = st->flower_x;
    st->flower_prev_y = st->flower_y;
  }
  // With the speed falling from 8 to 5, the radius passes 400 after 78 steps, when the factor is
  // about 2.05.
  return m42.tri_radius < 400;
}

// ---- channel 10: the tree --------------------------------------------------------
void m42_grow_branches(m42_state* st, int32_t x, int32_t y, float angle, float length, int32_t depth) {
  // Depths 0 to 11 with two children each make at most 2^12 - 1 = 4095 branches, exactly
  // M42_BRANCHES; a deeper limit needs a bigger table.
  if (depth == 12) return;
  const double s = std::sin(double(angle)), c = std::cos(double(angle));
  const int32_t x1 = trunc_i32(x + s * length), y1 = trunc_i32(y + c * length);
  m42.branches[st->branch_count++] = {
      x, y, x1, y1, trunc_i32(x + s * double(length + 4)), trunc_i32(y + c * double(length + 4)), depth};
  const float child = length * 1.1f;
  // A child grows with a chance of 3 in 4 and turns off by 0.04 to 1.02 radians. The first child's
  // whole subtree takes its random numbers before the second is rolled.
  if (depth == 0 || crt_rand() % 4 != 0)
    m42_grow_branches(st, x1, y1, float(angle - (crt_rand() % 64) * 0.015625 - 0.04), child, depth + 1);
  if (depth == 0 || crt_rand() % 4 != 0)
    m42_grow_branches(st, x1, y1, float(angle + (crt_rand() % 64) * 0.015625 + 0.04), child, depth + 1);
}

int32_t m42_fig_tree(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  const int32_t h = gfx_frame_height;
  if (start) {
    st->branch_count = 0;
    const float theta = float((crt_rand() % 512) * 0.0078125);
    const float len = float(h / 24);
    const polar end = at(st, theta, len), tip = at(st, theta, double(len + 4));
    // The trunk and its two children are laid down without the roll, so a tree has at least 3
    // branches.
    m42.branches[0] = {st->centre_x, st->centre_y, end.x, end.y, tip.x, tip.y, 0};
    st->branch_count = 1;
    m42_grow_branches(st, end.x, end.y, float(theta - (crt_rand() % 64) * 0.015625 - 0.04), len * 1.1f, 1);
    m42_grow_branches(st, end.x, end.y, float(theta + (crt_rand() % 64) * 0.015625 + 0.04), len * 1.1f, 1);
    st->branch_total = st->branch_count;
    m42.tree_ticks = 0;
  }
  if (steps > 0) m42.tree_ticks += steps;
  // The newest level is solid with a circle at each tip; the two below it
  // fade through finer and coarser dots.
  const int32_t n = m42.tree_ticks / 2;
  for (int32_t i = 0; i < st->branch_total; ++i) {
    const m42_branch& b = m42.branches[i];
    if (b.depth == n - 2) dotted(frame, {b.x1, b.y1}, {b.x2, b.y2}, 3, k_yellow);
    else if (b.depth == n - 1) dotted(frame, {b.x1, b.y1}, {b.x2, b.y2}, 2, k_yellow);
    else if (b.depth == n) {
      line(frame, {b.x1, b.y1}, {b.x2, b.y2}, k_yellow);
      circle(frame, {b.tip_x, b.tip_y}, h / 120, k_yellow);
    }
  }
  // The deepest level, 11, is last drawn at n = 13, ticks 26 and 27; from 28 on nothing is left to
  // draw.
  return m42.tree_ticks <= 27;
}

// ---- channel 13: crosshair targets near the corners ------------------------------
int32_t m42_fig_targets(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t, int32_t) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  if (start) {
    // Rolls again until the quarter differs from the last target's. target_last starts at 0, so
    // the very first target is not top left.
    int32_t x, y, q;
    do {
      const int32_t sx = crt_rand() % 2;
      x = sx == 0 ? crt_rand() % (w / 8) + w / 64 : (w - w / 8 - w / 64) + crt_rand() % (w / 8);
      const int32_t sy = crt_rand() % 2;
      y = sy == 0 ? crt_rand() % (h / 8) + h / 48 : (h - h / 8 - h / 48) + crt_rand() % (h / 8);
      q = sx + 2 * sy;
    } while (q == m42.target_last);
    st->targets[m42.target_next] = {x, y, 0};
    m42.target_next = (m42.target_next + 1) % 16;
    m42.target_last = q;
  }
  // At 480 lines a target lives 32 steps; once t reaches life the slot is spent.
  const int32_t life = h / 15, half = life / 2;
  for (m42_target& t : st->targets)
    for (int32_t s = 0; s < steps && t.t < life; ++s) ++t.t;
  const m42_target* prev = nullptr;
  for (int32_t i = 0; i < 16; ++i) {
    const m42_target& t = st->targets[(m42.target_next + i) % 16];
    if (t.t >= life) continue;
    // The lines open out to half, jump out to the full distance and close in.
    const int32_t e = t.t < half ? t.t : life - (t.t - half);
    // At 480 lines e runs from 0 to 15, then from 32 down to 17.
    dotted(frame, {t.x - e, 0}, {t.x - e, h - 1}, 2, k_yellow);
    dotted(frame, {t.x + e, 0}, {t.x + e, h - 1}, 2, k_yellow);
    dotted(frame, {0, t.y - e}, {w - 1, t.y - e}, 2, k_yellow);
    dotted(frame, {0, t.y + e}, {w - 1, t.y + e}, 2, k_yellow);
    // The walk begins at the oldest slot, so the white line follows the order of the starts.
    if (prev) line(frame, {prev->x, prev->y}, {t.x, t.y}, k_white);
    circle(frame, {t.x, t.y}, h / 60, k_white);
    prev = &t;
  }
  return 1;
}
