// The quorlin source's entry: the load of the mask and the layouts, the
// template's attach values, the state lines with the scene set-ups, and the
// per-frame motion of the five scenes.
#include "sources/3d/quorlin/quorlin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "sources/3d/quorlin/quorlin_lock.h"
#include "sources/3d/sources.h"
#include "sources/clock_since.h"
#include "sources/picture/frame.h"

// Turns messages into the motion of one shared field: the load fills a layout for each scene, the
// attach prepares the template state, a state line picks the scene, and the time step rewrites the
// points' current x, y and z from that scene's layout. The scene number doubles as the index into
// the layout arrays, so the set-up table, the load and the step must agree on it. Points, needles
// and particles belong to the module and not to a deck's state, which is why steps and state lines
// run under quorlin_lock.
quorlin_point quorlin_points[QUORLIN_POINTS];
quorlin_needle quorlin_needles[QUORLIN_NEEDLES];
quorlin_particle quorlin_particles[QUORLIN_PARTICLES];
quorlin_state quorlin_template;
picture quorlin_picture;
float quorlin_wave_amp;
int32_t quorlin_facet_toggle;
quorlin_pair quorlin_pairs[QUORLIN_POINTS];
source_panel quorlin_panel;
std::mutex quorlin_lock;

namespace {

constexpr size_t NAME_MAX_LEN = 31;    // the name field holds 32 bytes
constexpr size_t VALUE_MAX_LEN = 127;  // the value field 128

// One scene's set-up. -1 in a flag leaves it unchanged.
struct scene_setup {
  // The -1 rule is applied to facet_mode and show_particles; show_needles is copied as it stands.
  int32_t show_needles, facet_mode, show_particles;
  // Called last by scene_select, so it can override what the flags set. Fields it does not write,
  // such as the rotations in most scenes, carry over from the scene before.
  void (*more)(quorlin_state* st);
};

const scene_setup k_setups[QUORLIN_SLOTS] = {
    {1, 1, 1, [](quorlin_state* st) {
       st->pos_z = -2048.0f;
       st->rot_x = float(-M_PI / 3.0);
     }},
    {1, 1, 1, [](quorlin_state* st) {
       st->pos_y = -30000.0f;
       // Lasts only until the first step: step_scene1 sets pos_z itself on every call.
       st->pos_z = -14500.0f;
       // step_scene1 slows this by 0.0011 per time unit, so with small steps the rise covers about
       // 8 * 8 / (2 * 0.0011) = 29,091 and comes to rest near -909, short of the clamp at 0.
       st->vel_y = 8.0f;
     }},
    {0, -1, 0, [](quorlin_state* st) {
       st->pos_z = -520.0f;
       st->type = 0;
     }},
    {0, 2, 0, [](quorlin_state* st) { st->pos_z = -1024.0f; }},
    {1, 0, -1, [](quorlin_state* st) {
       st->pos_y = 0.0f;
       st->pos_z = -14000.0f;
       st->vel_y = 8.0f;
       st->frame_count = 0;
     }},
};

void scene_select(quorlin_state* st, int32_t scene) {
  const scene_setup& s = k_setups[scene];
  st->scene = scene;
  st->show_needles = s.show_needles;
  if (s.facet_mode >= 0) st->facet_mode = s.facet_mode;
  if (s.show_particles >= 0) st->show_particles = s.show_particles;
  st->occluder = 0;
  s.more(st);
}

void particles_place(int32_t s) {
  for (quorlin_particle& q : quorlin_particles) {
    q.x = q.lx[s];
    q.y = q.ly[s];
    q.z = q.lz[s];
  }
}

// rem with the sign of k, over a 64-bit k so a wild camera position cannot
// overflow.
inline double wave(float c, float div, int32_t clock, int32_t period) {
  // The remainder may be negative, which still gives the right phase because the sine repeats each
  // period. With c = 0, clock 16000 and period 4000, k is 1000, a quarter period, and the result
  // is 1.
  const int64_t k = int64_t(trunc_i32(double(c / div))) + clock - 15000;
  return std::sin(6.283185306 * double(k % period) / double(period));
}

void step_scene0(quorlin_state* st, uint8_t t, int32_t e) {
  st->pos_z = float(double(st->pos_z) - 0.4 * t);
  st->pos_x = float(double(st->pos_x) + 0.1 * t);
  if (e > 4500) {
    // The divisor shrinks from 25 to its floor of 5 at d = 8000, so the swell speeds up: d = 400
    // gives 400 / 24, about 16.7, and d = 8000 gives 1600. Up to 4500 the amplitude keeps its last
    // value.
    const float d = float(e - 4500);
    quorlin_wave_amp = d / std::max(5.0f, 25.0f - d / 400.0f);
  }
  const double a = quorlin_wave_amp;
  const int32_t clock = rec_clock_load();
  for (quorlin_point& p : quorlin_points) {
    p.x = p.lx[0];
    p.y = p.ly[0];
    // The phase uses the camera-space cx and cy, which this step does not write, so it works with
    // the values they held before it. Three waves of different periods are summed, rounding to
    // float after each.
    p.z = float(a * wave(p.cx, 7.0f, clock, 4000));
    p.z = float(double(p.z) + a * wave(p.cy, 6.0f, clock, 5000));
    p.z = float(double(p.z) + a * wave(p.cx + p.cy, 6.0f, clock, 8000));
  }
}

void step_scene1(quorlin_state* st, uint8_t t, int32_t e) {
  const float ef = float(e);
  // The constant part of each rate outweighs its sine or cosine part, so the turn changes speed
  // but never direction: here the rate stays between 0.00015 and 0.00085.
  st->rot_y = float(st->rot_y + t * (0.0005 + 0.00035 * std::sin(ef / 1400.0f)));
  st->rot_x = float(st->rot_x + t * (0.0003 + 0.00013 * std::cos(ef / 900.0f)));
  st->rot_z = float(st->rot_z + t * (0.000175 + 0.0001 * std::sin(ef / 1250.0f)));
  st->pos_y = std::min(0.0f, st->pos_y + float(t) * st->vel_y);
  st->vel_y = std::max(0.0f, float(double(st->vel_y) - 0.0011 * t));
  float z = 1.0f;
  if (e <= 7000) {
    st->pos_z = -14000.0f;
  } else {
    const float d = float(e - 7000);
    z = 1.0f + d / 2200.0f;
    // The root equals about 4.47 * d, a steady retreat that starts from -14000 without a jump.
    st->pos_z = -14000.0f - std::sqrt(20.0f * d * d);
    st->shade = std::min((e - 7000) / 10, 255);
  }
  const float a = e > 7000 ? (ef - 7000.0f) / 50.0f : 0.0f;
  const float d = ef - 7000.0f;
  // The offset is zero until 7000 because a is. The divisors cannot reach zero: e is at least 0,
  // so the smallest are 168.25 here and 218.6 below.
  const float ox = a * std::sin(ef / (d / 4000.0f + 170.0f));
  const float oy = a * std::cos(ef / (d / 5000.0f + 220.0f));
  const float oz = float(a * std::sin(150.5 * double(ef)));
  const float q1 = std::max(24.0f, 70.0f - ef / 500.0f);
  // Bounds the ripple: each factor starts within 1/8 of 1 and widens to 1/4 once e reaches 20000.
  // Both factors stay positive, so no point is flipped through the origin.
  const float q2 = std::max(4.0f, 8.0f - ef / 5000.0f);
  const float ae = std::fabs(ef);
  for (quorlin_point& p : quorlin_points) {
    const float fa = 1.0f + std::sin(float(p.ang_xy[1]) / q1 + ae / 700.0f) / q2;
    const float fb = 1.0f + std::sin(float(p.ang_yz[1]) / q1 + ae / 1200.0f) / q2;
    const float m = z * fa * fb;
    p.x = m * p.lx[1] + ox;
    p.y = m * p.ly[1] + oy;
    p.z = m * p.lz[1] + oz;
  }
}

void step_scene2(const quorlin_state* st, int32_t e) {
  const float ef = float(e);
  const int32_t f = st->fade_time;
  for (int32_t i = 0; i < QUORLIN_POINTS; ++i) {
    quorlin_point& p = quorlin_points[i];
    const float fi = float(i);
    float g;
    // From fade_time on, the layout spreads outwards, higher indices slightly ahead: at f + 2000
    // point 0 has g = 2 and point 600 has 2.01. Before that, type 0 contracts from 1.3 to rest;
    // point 0 arrives at e = 600.
    if (f <= e)
      g = 1.0f + (fi / 30.0f + float(int64_t(e) - f)) / 2000.0f;
    else if (st->type == 0)
      g = std::max(1.0f, float(1.3 - double((fi / 30.0f + ef) / 2000.0f)));
    else
      g = 1.0f;
    p.x = g * p.lx[2];
    p.y = g * p.ly[2];
    p.z = p.lz[2];
  }
}

void step_scene3(quorlin_state* st, uint8_t t) {
  st->pos_z = float(double(st->pos_z) + 0.11 * t);
  const float* bins = spectrum_bins();
  float mn, mx, rg;
  spectrum_range(&mn, &mx, &rg);
  for (int32_t i = 0; i < QUORLIN_POINTS; ++i) {
    quorlin_point& p = quorlin_points[i];
    if (!(rg != 0.0f) || !std::isfinite(rg)) {
      // A flat spectrum (silent in this build) leaves the points on the layout.
      p.x = p.lx[3];
      p.y = p.ly[3];
      p.z = 0.0f;
      continue;
    }
    // Here a is 1 / rg, the radius of a small circle around the layout position, and the point's
    // bin picks the angle on it. The zero test above protects this division.
    const float k = 512.0f / rg, a = k / 512.0f;
    const float b = bins[i % spectrum_count];
    p.x = p.lx[3] + a * std::sin(10000.0f * (b - mn));
    p.y = p.ly[3] + a * std::cos(10000.0f * (b - mn));
    // Height goes by distance from the origin, in rings 32 wide that wrap around the bins: a point
    // 640 out takes bin 20 if there are that many.
    const int32_t r = trunc_i32(std::sqrt(p.x * p.x + p.y * p.y) / 32.0f) % spectrum_count;
    p.z = bins[std::abs(r)] * k / 10.0f;
  }
}

void step_scene4(quorlin_state* st, uint8_t t, int32_t e) {
  const float ef = float(e);
  // Same scheme as step_scene1 with the signs turned, so this scene rotates the other way and
  // never reverses either.
  st->rot_y = float(st->rot_y + t * (-0.0004 - 0.00025 * std::sin(ef / 1400.0f)));
  st->rot_x = float(st->rot_x + t * (-0.0002 - 0.00007 * std::cos(ef / 900.0f)));
  st->rot_z = float(st->rot_z + t * (-0.000075 - 0.00005 * std::sin(ef / 1250.0f)));
  // Grows from half size to 1.5 at e = 3000, then holds.
  const float scale = std::min(1.5f, 0.5f + ef / 3000.0f);
  const float ae = std::fabs(ef);
  for (quorlin_point& p : quorlin_points) {
    const float fa = 1.0f + 0.25f * std::sin(float(p.ang_xy[4]) / 16.0f + ae / 700.0f);
    const float fb = 1.0f + 0.25f * std::sin(float(p.ang_yz[4]) / 16.0f + ae / 1200.0f);
    const float m = scale * fa * fb;
    p.x = m * p.lx[4];
    p.y = m * p.ly[4];
    p.z = m * p.lz[4];
  }
}

}  // namespace

void quorlin_load() {
  std::memset(&quorlin_picture, 0, sizeof quorlin_picture);
  load_picture(QUORLIN_MASK, &quorlin_picture, -1, -1);
  // The order is part of the result. Generators C and D place their points with whatever random
  // sequence the call before left behind, so moving a call changes the later layouts. C also needs
  // the mask loaded above.
  quorlin_field_init_a(0);
  quorlin_field_init_d(1);
  quorlin_field_init_b(2);
  quorlin_field_init_c(3);
  quorlin_field_init_d(4);
}

void quorlin_attach() {
  std::memset(&quorlin_template, 0, sizeof quorlin_template);
  quorlin_template.start_time = rec_clock_load();
  quorlin_template.scene = 1;
  quorlin_template.focal = 512.0f;
  // Lies above the 777777 that a state line can set, so by default scene 2 stays unfaded for a
  // very long time.
  quorlin_template.fade_time = 7777777;
}

void quorlin_apply_line(quorlin_state* st, const char* line) {
  state_fields f;
  state_split(line, &f);
  if (std::strlen(f.name) > NAME_MAX_LEN) return;
  f.value[VALUE_MAX_LEN] = '\0';
  if (!std::strcmp(f.name, "scene")) {
    // The clamp lets through 5 to 255, which select nothing; the particles are revived all the
    // same.
    const int32_t v = atoi_clamp(f.value, 0, 255);
    if (v < QUORLIN_SLOTS) scene_select(st, v);
    for (quorlin_particle& q : quorlin_particles) q.state = 0;
  } else if (!std::strcmp(f.name, "crash")) {
    st->crash = 1;
    st->crash_time = rec_clock_load();
  } else if (!std::strcmp(f.name, "type")) {
    st->type = atoi_clamp(f.value, 0, 255);
  } else if (!std::strcmp(f.name, "fade_time")) {
    st->fade_time = atoi_clamp(f.value, 0, 777777);
  }
}

void quorlin_step(quorlin_state* st, uint8_t t) {
  const int32_t s = st->scene;
  // The scene indexes fixed arrays of five slots, so a value outside them must stop here.
  if (s < 0 || s >= QUORLIN_SLOTS) return;
  // Scene time since the attach; a clock set back before it holds the
  // attach's moment (a negative time drives the scenes' ramps past their ends).
  const int32_t e = int32_t(clock_since(rec_clock_load(), st->start_time));
  switch (s) {
    case 0: step_scene0(st, t, e); break;
    case 1: step_scene1(st, t, e); break;
    // Leaves before the needle and particle updates; the set-up of scene 2 turns both off.
    case 2: step_scene2(st, e); return;
    case 3: step_scene3(st, t); break;
    case 4: step_scene4(st, t, e); break;
  }
  // Must follow the scene's motion, since centroids and normals are taken from the points' current
  // positions.
  quorlin_needle_update(s);
  // Generator C gives slot 3 no particle layout, so there is nothing to copy.
  if (s != 3) particles_place(s);
}

void src_quorlin(uint8_t msg, source_call* rec) {
  quorlin_state* st = static_cast<quorlin_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      quorlin_load();
      break;
    case MSG_ATTACH:
      quorlin_attach();
      break;
    case MSG_TIME_STEP:
      if (st) {
        // quorlin_step takes no lock itself, so the caller has to hold it while the shared arrays
        // change.
        std::lock_guard<std::mutex> hold(quorlin_lock);
        quorlin_step(st, rec->time_step);
      }
      break;
    case MSG_RENDER:
      if (st) quorlin_render(rec);
      break;
    case MSG_APPLY_LINE:
      if (st && rec->line) {
        std::lock_guard<std::mutex> hold(quorlin_lock);
        quorlin_apply_line(st, rec->line);
      }
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &quorlin_panel, "BLACK", nullptr, false);
      break;
    default:
      break;
  }
  // Runs for every message, after the switch, so that an attach has refilled the template before
  // it is reported.
  source_report(rec, &quorlin_template, sizeof(quorlin_state));
}

void quorlin_reset() {
  std::memset(quorlin_points, 0, sizeof quorlin_points);
  std::memset(quorlin_needles, 0, sizeof quorlin_needles);
  std::memset(quorlin_particles, 0, sizeof quorlin_particles);
  std::memset(&quorlin_template, 0, sizeof quorlin_template);
  std::memset(quorlin_pairs, 0, sizeof quorlin_pairs);
  // The picture cache never holds the mask: its pixels are ours to free.
  picture_read_undo(&quorlin_picture);
  std::memset(&quorlin_picture, 0, sizeof quorlin_picture);
  quorlin_wave_amp = 0.0f;
  quorlin_facet_toggle = 0;
  panel_release(&quorlin_panel);
}
