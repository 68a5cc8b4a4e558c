#pragma once
// The particles source: one fixed, timed animation. A logo on white
// dissolves under growing white dust while 19,800 coloured particles burst
// from three emitters, swirl and sink; those that pass over the shape
// picture stick there and take its colours, until the shape itself is
// revealed through its mask and the particles fade out.
//
// Everything is drawn into a private canvas twice the output size each way
// and averaged 2 x 2 into the deck frame. The pools, the canvas and the
// pictures are module-wide, shared by every deck that holds the source;
// only the template (start_time) is per deck. Renders of several decks take
// the module lock in turn.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"
#include "sources/production/vec.h"

constexpr int32_t PARTICLES_COUNT = 19800;
constexpr int32_t PARTICLES_PER_EMITTER = 6600;
constexpr int32_t PARTICLES_DUST = 10240;

struct particles_state {
  int32_t r, g, b;     // panel bars; nothing reads them
  int32_t start_time;  // record clock (ms) at the last attach
};

struct particle {
  vec3 pos;   // canvas pixels, y down; z orders and sizes the drawing
  vec3 flow;  // u, v, w
  vec3 kick;  // vx, vy, vz: added into the flow each step, then damped
  float size;
  float phase;
  float angle_a, speed_a, amp_a;
  float angle_b, speed_b, amp_b;
  float rate;  // radians per second of elapsed time steering A and B
  float spare_angle;
  int32_t delay;       // ms after start_time before it moves
  int32_t stick_time;  // record clock when it stuck; 0 while free
  uint8_t stuck_rgb[3];
  uint8_t stuck;
  uint8_t hits_left;
};

void particle_ctor(particle* p);

// A particle's depth beside its index, so the sort reads no particle.
struct particle_depth {
  float z;
  int32_t index;
};

struct particles_module {
  particle particle_pool[PARTICLES_COUNT];
  particle dust_pool[PARTICLES_COUNT];    // the first PARTICLES_DUST used
  particle_depth order[PARTICLES_COUNT];  // the render's drawing order
  uint32_t* particles_canvas;             // 2W x 2H
  const uint32_t* white_canvas;           // the canvas while it is all white between renders
  int32_t width, height;                  // the output size W x H at load
  picture pic_colors, pic_years, pic_years_reveal, pic_years_mask, pic_logo;
  // The level table the reveal picture's alpha bytes were last made from
  // (valid while reveal_made is set; a load clears it).
  uint8_t reveal_table[256];
  uint8_t reveal_made;
  particles_state templ;
  source_panel panel;  // the "PARTICLES" pair: r, g, b bars
  uint8_t library_sines;  // set by tests: the library's sines everywhere
};

extern particles_module particles;

// The shape drawers the render calls (the source's own unless a test counts
// them).
struct particles_drawers {
  uint8_t (*quad)(uint32_t* canvas, int32_t shape, float x, float y, float size, const uint8_t rgb[3],
                  int32_t stick_time, uint8_t* stuck_rgb, float a1, float a2, float a3, uint8_t alpha);
  void (*ribbon)(uint32_t* canvas, int32_t index, const uint8_t rgb[3], float x, float y, float size, float a1,
                 float a2, float a3, uint8_t alpha);
};
extern particles_drawers particles_draw;

void particles_load();
// Message 1: the seed, the three emitters, start_time and the dust.
void particles_restart();
void particles_emitter_init(int32_t index, float x, float y, float vx, float vy, int32_t delay);
void particles_step(const particles_state* st, int32_t time_step);
// The step's near sines and cosines of four values, within 2^-50 of the
// true ones; false when one |x| is 65,536 or more (or not a number). Needs
// AVX2.
bool particles_sincos4(const double x[4], double s[4], double c[4]);
void particles_render(const particles_state* st, uint32_t* frame);

// Draws a square (shape 0) or rectangle (shape 1) into the canvas and
// tests it against the shape picture: 1 on a hit (the centre's colour then
// goes to stuck_rgb when given), else 0. Works at the size set for the
// canvas (gfx_width() x gfx_height()).
uint8_t particle_draw_quad(uint32_t* canvas, int32_t shape, float x, float y, float size, const uint8_t rgb[3],
                           int32_t stick_time, uint8_t* stuck_rgb, float a1, float a2, float a3, uint8_t alpha);
void particle_draw_ribbon(uint32_t* canvas, int32_t index, const uint8_t rgb[3], float x, float y, float size,
                          float a1, float a2, float a3, uint8_t alpha);
// Turns p by a2 about y, a1 about x, then a3 about z.
vec3 particle_rotate(vec3 p, float a1, float a2, float a3);
// -1 when particle *a is deeper (greater z) than *b, 0 when equal, else 1.
int particle_depth_cmp(const int32_t* a, const int32_t* b);
