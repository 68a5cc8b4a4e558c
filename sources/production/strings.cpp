// The strings source: histories fed from the spectrum, splines rebuilt every
// render, the five strings or the single string over its wave field.
#include "sources/production/strings.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/mesh.h"
#include "gfx/frames.h"
#include "gfx/gl/glgpu.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/raster_ops.h"
#include "sources/clock_since.h"
#include "sources/production/sources.h"

strings_module strings;

namespace {

constexpr double k_pi = 3.141592653;
constexpr double k_two_pi = 6.283185306;
const uint8_t k_white[3] = {255, 255, 255};
const uint8_t k_black[3] = {0, 0, 0};

// The panel has no widgets, so the list is the end row alone.
const gui_placement k_panel_rows[] = {{GUI_PLACEMENT_END, 0, 0, nullptr}};

// Screen coordinates: far-off points (a needle grown for hours reaches
// behind the eye and projects to about 1e10) are held well inside the i32
// range before conversion, so the raster routines' differences cannot
// overflow; every point near the frame converts as plain truncation.
constexpr int32_t k_coord_limit = 1 << 30;
int32_t coord(float v) { return gfx_trunc_clamp(v, -k_coord_limit, k_coord_limit); }

// The low byte of a truncated value, as the alphas take it.
uint8_t low_byte(double v) { return uint8_t(gfx_trunc_clamp(float(v), INT32_MIN, INT32_MAX) & 0xFF); }

// The size falls with distance: z 16 gives 96, z 128 gives 12.
int32_t circle_radius(float z) { return gfx_trunc_clamp(float(1536.0 / double(z)), INT32_MIN, INT32_MAX); }

struct point3 {
  float x, y, z;
};

// The whole part of t picks the segment and the fraction runs along it: t = 3.25 uses q[6], q[7]
// and q[8] at 0.25. t must be at least 0 and below c.segments, or the reads leave the curve's
// points; walk_start begins the walks just inside that limit.
point3 curve_point(const string_curve& c, float t) {
  const int32_t j = int32_t(t);
  const float f = t - float(j);
  const float* a = c.q[2 * j];
  const float* b = c.q[2 * j + 1];
  const float* d = c.q[2 * j + 2];
  return {gfx_bezier2(a[0], b[0], d[0], f), gfx_bezier2(a[1], b[1], d[1], f), gfx_bezier2(a[2], b[2], d[2], f)};
}

point3 projected(point3 p, float focal) {
  gfx_project_point(&p.x, &p.y, &p.z, focal);
  return p;
}

// The first parameter of a walk down a curve.
float walk_start(const string_curve& c) { return float(double(c.segments) - 0.01); }

void feed_histories(strings_state* st, const float* spectrum) {
  if (st->type != 0) {
    float* h = st->string_history[0];
    // The old values move up first, and the lowest eight still hold the last frame's values, which
    // the blend below needs. After a value of 1.0, silence gives 0.7, then 0.49.
    std::memmove(h + 8, h, sizeof(float) * (STRINGS_HISTORY - 8));
    for (int j = 0; j < 8; ++j) h[j] = float(0.3 * double(spectrum[j]) + 0.7 * double(h[j]));
    return;
  }
  // String s takes four bins of its own, unsmoothed: string 2 reads bins 8 to 11. The history
  // moves once a render, so its pace follows the frame rate.
  for (int s = 0; s < STRINGS_COUNT; ++s) {
    float* h = st->string_history[s];
    std::memmove(h + 4, h, sizeof(float) * (STRINGS_HISTORY - 4));
    for (int j = 0; j < 4; ++j) h[j] = spectrum[4 * s + j];
  }
}

// One point of the wave grid, before projection.
point3 wave_point(float gx, float gy, float cx, float cy, int64_t c, int32_t W, bool columns) {
  const double s1 = std::sin(double(gy / 100.0f));
  // Grid position and clock add up to one phase, so the ripple travels across the grid. The
  // remainder is taken in integers before the sine, which keeps the angle within one turn however
  // large the clock is.
  const int64_t T = int64_t(gy + (gx + 1.0f)) + c;
  const double s2 = std::sin(double(T % 16000) * k_two_pi / 16000.0);
  const double s3 = std::sin(double((int64_t((gx + 1.0f) + gx + 3.0f * gy) + c) % 8000) * k_two_pi / 8000.0);
  const double s4 = std::sin(double(T % 15000) * k_two_pi / 15000.0);
  const double c1 = std::cos(double(gx / 1000.0f));
  const double X = (s1 + s3) * 64.0 + s2 * 32.0 + (double(gx) / 2.5 - double(cx) + double(gx));
  const double Y = c1 * 8.0 + s4 * 32.0 +
                   ((double(gy) - 100.0 - double(cy)) - double((float(W) - gx) / 10.0f) + 0.5 * double(gy));
  const double dx = double(gx) - double(cx), dy = double(gy) - double(cy);
  const double d = std::sqrt(dx * dx + dy * dy);
  // On the column pass depth falls away from the frame's centre, so points 590 pixels or more from
  // it fail the Z > 10 test in wave_step. On the row pass depth grows towards the lower right.
  const double Z = columns ? 600.0 - d : d / 50.0 + (double(gx) + double(gy)) / 7.0;
  return {float(X), float(Y), float(Z)};
}

// The last point of a grid line; down means that point was in front of the eye and can start a
// stroke.
struct pen {
  bool down = false;
  int32_t x = 0, y = 0;
};

void wave_step(uint32_t* frame, point3 p, pen* pn) {
  // The depth is kept before the projection, which gets p.z by pointer; both the test and the fade
  // use this value.
  const float Z = p.z;
  p = projected(p, 256.0f);
  const int32_t x = coord(p.x), y = coord(p.y);
  // A stroke needs both its ends beyond depth 10. It fades with depth: Z 235 gives 255 - 100 =
  // 155, and Z near 600 gives about 0.
  if (pn->down && Z > 10.0f)
    gfx_line_aa_dotted(frame, pn->x, pn->y, x, y, 2, k_white, low_byte(255.0 - double(Z) / 2.35), 1);
  if (Z > 10.0f) {
    pn->x = x, pn->y = y, pn->down = true;
  } else {
    // Lifting the pen stops the next visible point from being joined across the gap.
    pn->down = false;
  }
}

}  // namespace

void strings_wave_field(uint32_t* frame) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  const float cx = float(W / 2), cy = float(H / 2);
  // The clock is read once, so every point of the field belongs to the same moment.
  const int64_t c = rec_clock;
  for (float gx = 0.0f; gx < float(W); gx += 32.0f) {
    // A new pen for each grid line, or the end of one column would be joined to the start of the
    // next.
    pen pn;
    for (float gy = 0.0f; gy < float(H); gy += 32.0f) wave_step(frame, wave_point(gx, gy, cx, cy, c, W, true), &pn);
  }
  for (float gy = 0.0f; gy < float(H); gy += 32.0f) {
    pen pn;
    for (float gx = 0.0f; gx < float(W); gx += 32.0f) wave_step(frame, wave_point(gx, gy, cx, cy, c, W, false), &pn);
  }
}

namespace {

void draw_five_strings(const strings_state* st, uint32_t* frame) {
  for (int s = 0; s < STRINGS_COUNT; ++s) {
    const string_curve& c = st->curves[s];
    bool first = true;
    int32_t px = 0, py = 0;
    // Walks from the end of the curve back to its start, about a hundred steps to a segment.
    for (float t = walk_start(c); t >= 0.0f; t = float(double(t) - 0.01)) {
      const point3 p = projected(curve_point(c, t), 1024.0f);
      const int32_t x = coord(p.x), y = coord(p.y);
      // The first point has no predecessor to draw a line from, so it only sets px and py.
      if (!first) {
        gfx_line_aa(frame, px, py, x, y, k_white, 255, 0);
        gfx_circle(frame, x, y, circle_radius(p.z), k_white, strings_circle_alpha(p.y));
      }
      first = false;
      px = x, py = y;
    }
  }
}

void fill_needle(uint32_t* frame, uint8_t slot, const point3& r1, const point3& r2, const point3& tip) {
  // Only the screen corners are filled in, the rest stays zero. The face points at these local
  // vertices, so it must not outlive the call.
  mesh_vertex v[3] = {};
  const point3* corners[3] = {&r1, &r2, &tip};
  for (int i = 0; i < 3; ++i) v[i].sx = coord(corners[i]->x), v[i].sy = coord(corners[i]->y);
  mesh_face face{};
  face.a = &v[0], face.b = &v[1], face.c = &v[2];
  gfx_fill_triangle(frame, slot % GFX_RENDER_SLOTS, &face, k_black);
}

void draw_single_string(const strings_state* st, uint32_t* frame, uint8_t slot) {
  const string_curve& c = st->curves[0];
  crt_srand(291);  // the needles turn alike every frame
  // Before the start (the clock set back) the needles hold their first look.
  const int64_t e = clock_since(rec_clock, st->start_ms);
  const bool fading = st->fade != 0;
  // A screen x that moves right by 3 pixels per millisecond: 200 at 100 ms. Without fade, a needle
  // shows once this passes its base.
  const float reveal = float(3 * e - 100);
  // The needle length: with fade it grows from 0, reaches the fixed 5 at 800 ms and goes on
  // growing.
  const float k = fading ? float(e) / 160.0f : 5.0f;

  bool first = true;
  // A black bed for the string, laid at half the step of the white pass. It has to be complete
  // before that pass begins, or its circles would cover white parts already drawn.
  for (float t = walk_start(c); t >= 0.0f; t = float(double(t) - 0.005)) {
    const point3 p = projected(curve_point(c, t), 1024.0f);
    if (!first) gfx_circle(frame, coord(p.x), coord(p.y), circle_radius(p.z), k_black, 255);
    first = false;
  }

  first = true;
  // The previous point is kept twice: in space for the string's direction, on the screen for the
  // line.
  point3 prev{}, prev_s{};
  for (float t = walk_start(c); t >= 0.0f; t = float(double(t) - 0.01)) {
    const point3 p = curve_point(c, t);
    const point3 s = projected(p, 1024.0f);
    if (!first) {
      gfx_line_aa(frame, coord(prev_s.x), coord(prev_s.y), coord(s.x), coord(s.y), k_white, 64, 0);
      // Drawn for every step, before the reveal test, so that a needle gets the same number
      // whether or not its neighbours are visible yet.
      const float r = float(crt_rand() * 0.001);
      const float dx = p.x - prev.x, dy = p.y - prev.y, dz = p.z - prev.z;
      const float wx = float(1.5 * std::sin(double(r))), wy = float(1.5 * std::cos(double(r)));
      float nx = 0, ny = 0, nz = 0;
      // The normal to both the string's direction and a vector turned by r in the xy plane, so the
      // needle stands off the string at a varied angle.
      gfx_triangle_normal(&nx, &ny, &nz, 0.0f, 0.0f, 0.0f, dx, dy, dz, wx, wy, 0.0f);
      const point3 B{float(p.x + 1.5 * nx), float(p.y + 1.5 * ny), float(p.z + 1.5 * nz)};
      const point3 Tp{float(B.x + double(k) * nx), float(B.y + double(k) * ny), float(B.z + double(k) * nz)};
      // The two base corners come from B and the tip by equal and opposite angles of 0.03, at the
      // depth of B, which gives the needle its width.
      point3 R1{0, 0, B.z}, R2{0, 0, B.z};
      gfx_rotate2d(&R1.x, &R1.y, B.x, B.y, Tp.x, Tp.y, 0.03f);
      gfx_rotate2d(&R2.x, &R2.y, B.x, B.y, Tp.x, Tp.y, -0.03f);
      const point3 Bs = projected(B, 1024.0f), Ts = projected(Tp, 1024.0f);
      const point3 R1s = projected(R1, 1024.0f), R2s = projected(R2, 1024.0f);
      if (fading || reveal > Bs.x) {
        // The black body goes down before its two white edges, so it hides what lies behind
        // without covering them.
        fill_needle(frame, slot, R1s, R2s, Ts);
        const uint8_t a = low_byte(255.0 - double(R1s.x) / 12.0);
        gfx_line_aa(frame, coord(R1s.x), coord(R1s.y), coord(Ts.x), coord(Ts.y), k_white, a, 0);
        gfx_line_aa(frame, coord(R2s.x), coord(R2s.y), coord(Ts.x), coord(Ts.y), k_white, a, 0);
      }
      gfx_circle(frame, coord(s.x), coord(s.y), circle_radius(s.z), k_white, strings_circle_alpha(s.y));
    }
    first = false;
    prev = p, prev_s = s;
  }
}

void strings_apply(const source_call* rec, strings_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "type")) {
    st->type = crt_atoi(f.value);
    // A new type restarts the clock, so the reveal or the growth of the needles begins again; a
    // change of fade keeps the running start time. Other names are ignored.
    st->start_ms = rec_clock;
  } else if (!std::strcmp(f.name, "fade")) {
    st->fade = crt_atoi(f.value);
  }
}

}  // namespace

// Scaled to a fixed height of 1080, not to the frame's: y 540 gives 63 and y 1080 gives 127, the
// highest value the halving allows.
uint8_t strings_circle_alpha(float y) { return uint8_t(low_byte(double(y) * 255.0 / 1080.0) >> 1); }

void strings_build_curve(string_curve* curve, float base_x, float base_y, const float* history, float factor,
                         int32_t mode) {
  const float A = float(double(factor) * 100.0);
  float P[STRING_SEGMENTS + 2][3];
  for (int k = 0; k < STRING_SEGMENTS + 2; ++k) {
    // The x swing reads the history at half the pace of y: point 6 takes entry 3 for x and entry 6
    // for y. The sine makes the swing 0 at values 0 and 1 and largest at 0.5.
    const double sx = double(A) * std::sin(k_pi * double(history[k / 2]));
    const double sy = double(A) * std::sin(k_pi * double(history[k]));
    if (mode == 0) {
      P[k][0] = float(double(base_x) + sx);
      P[k][1] = float(-100.0 + 10.0 * k + sy);
      P[k][2] = float(60.0 + 16.0 * k);
    } else {
      P[k][0] = float(5.0 * k + double(base_x) + sx);
      P[k][1] = float(double(k) + double(base_y) + sy);
      P[k][2] = float(10.0 + 3.0 * k);
    }
  }
  // The points become a chain of quadratic curves: each inner point is a control point, and
  // neighbouring segments meet halfway between two of them, which keeps the joint smooth. Resting
  // points at y -90 and -80 meet at -85. The last segment also needs the point after its control
  // point, hence STRING_SEGMENTS + 2.
  std::memcpy(curve->q[0], P[0], sizeof P[0]);
  for (int c = 0; c < STRING_SEGMENTS; ++c) {
    std::memcpy(curve->q[2 * c + 1], P[c + 1], sizeof P[0]);
    for (int i = 0; i < 3; ++i) curve->q[2 * c + 2][i] = (P[c + 1][i] + P[c + 2][i]) * 0.5f;
  }
  curve->segments = float(STRING_SEGMENTS);
}

void strings_render(strings_state* st, uint32_t* frame, uint8_t slot) {
  // The histories move first, since the curves below are built from them.
  feed_histories(st, spectrum_bins());
  if (st->type != 0) {
    strings_build_curve(&st->curves[0], -30.0f, -7.0f, st->string_history[0], 0.2f, 1);
  } else {
    // The strings stand at x -100, -50, 0 and so on, and each later one swings wider: factors 0.3,
    // 0.9, 1.5.
    for (int s = 0; s < STRINGS_COUNT; ++s)
      strings_build_curve(&st->curves[s], float(50 * s - 100), 0.0f, st->string_history[s], float(0.3 + 0.6 * s), 0);
  }
  gfx_clear_frame(frame);
  if (st->type != 0) {
    // The wave field goes down first, so the string and its needles lie over it.
    strings_wave_field(frame);
    draw_single_string(st, frame, slot);
    return;
  }
  draw_five_strings(st, frame);
  glgpu_select(gpu_option ? 2 : 4);
}

void src_strings(uint8_t msg, source_call* rec) {
  auto* st = static_cast<strings_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      // Zeroing the template also empties its histories, so the strings start at rest.
      std::memset(&strings.templ, 0, sizeof strings.templ);
      strings.templ.type = 0;
      strings.templ.start_ms = rec_clock;
      break;
    case MSG_RENDER:
      if (st) strings_render(st, *rec->frame, rec->slot);
      break;
    case MSG_APPLY_LINE:
      if (st && rec->line) strings_apply(rec, st);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &strings.panel, "BLACK", k_panel_rows, false);
      break;
    default:
      break;
  }
  // Reached by every message, including those the switch does not handle.
  source_report(rec, &strings.templ, sizeof(strings_state));
}

void strings_reset() {
  // The panel is released before the memset wipes the record of it.
  panel_release(&strings.panel);
  std::memset(static_cast<void*>(&strings), 0, sizeof strings);
}
