#pragma once
// The m42 source: line-art figures on a black frame, each on a numbered
// channel, driven by a timed event file and the letter keys.
//
// The event table, the channel table, the path ring, the branch table and
// the figures' own variables are module-wide, shared by every deck that
// holds the source; only m42_state is per deck. Renders of several decks
// take the module lock in turn, so the decks step the shared figures one
// after another.
#include <cstdint>

#include "core/decks/source.h"

constexpr int32_t M42_EVENTS = 11677;
constexpr int32_t M42_CHANNELS = 64;
constexpr int32_t M42_PATH_MAX = 6000;
constexpr int32_t M42_BRANCHES = 4095;
constexpr const char* M42_EVENT_FILE = "demos\\m42\\inst.dat";

// One record of the event file: six little-endian i32, 24 bytes.
struct m42_event {
  int32_t time;     // ms after the source entered its slot
  int32_t channel;  // 0..63; others are skipped
  int32_t start;
  int32_t shown;
  int32_t value_c;
  int32_t value_d;
};
static_assert(sizeof(m42_event) == 24);

struct m42_channel {
  int32_t start;  // a new figure begins at the next draw
  int32_t shown;  // the channel is drawn
  int32_t value_c;
  int32_t value_d;
};

struct m42_point {
  int32_t x, y;
};

struct m42_drift_pulse {
  int32_t x, y, speed;  // x -1: free
};

struct m42_star_point {
  double x, y, z;  // position in the cube [0, R) at the last start
  double dx, dy;   // screen offsets from the centre, written each frame
  double angle;
  double unused;
};

struct m42_web {
  int32_t active;
  float x[16], y[16];  // point offsets at scale 1
  float scale;
  float speed;  // scale growth per step in units of a 480-line frame
};

struct m42_burst_arm {
  float angle, turn, curl, curl_step, length;
};

struct m42_target {
  int32_t x, y, t;
};

struct m42_branch {
  int32_t x1, y1, x2, y2, tip_x, tip_y, depth;
};

// Per deck. The template is set up by message 1 and copied into the slot.
struct m42_state {
  int32_t steps;  // animation steps of this frame: time step + 1
  m42_drift_pulse drift_pulses[240];
  m42_star_point star_points[16];
  int32_t path_count;  // points appended while the path is built
  int32_t path_total;  // points of the path ring
  int32_t path_end_x, path_end_y;  // end of the runner's last segment
  m42_web webs[16];
  int32_t ring_x[64], ring_y[64], ring_age[64];  // age -1: free
  m42_burst_arm burst_arms[32];
  int32_t bubble_x[64], bubble_y[64];  // y < 0: spent
  int32_t bubble_next;
  int32_t flower_prev_x, flower_prev_y, flower_x, flower_y;
  int32_t branch_count, branch_total;
  m42_target targets[16];
  int32_t centre_x, centre_y;
  int32_t start_ms;  // record clock when the source entered the slot
};

// Module-wide data; all zero at process start.
struct m42_module {
  m42_event events[M42_EVENTS];
  int32_t event_cursor;  // m42_event_cursor: next event not yet applied
  m42_channel channels[M42_CHANNELS];
  m42_point path[M42_PATH_MAX];  // m42_path
  // runner (channel 1)
  int32_t path_cursor, path_flash;
  // sweep spiral (channel 5)
  int32_t spiral_level;
  float spiral_phase;
  // expanding web rings (channel 2)
  int32_t web_next, web_age;
  float web_phase;
  // sunburst (channel 7)
  int32_t burst_level, burst_count;
  float burst_radius;
  // triangle ring (channel 8)
  float tri_radius, tri_speed, tri_factor;
  int32_t tri_turn;
  float tri_angle;
  // drift chains (channel 9)
  int32_t drift_next;
  // tree (channel 10)
  int32_t tree_ticks;
  m42_branch branches[M42_BRANCHES];  // m42_branches
  // targets (channel 13)
  int32_t target_next, target_last;
  // turning star (channel 12)
  int32_t star_timer;
  m42_state templ;
};

extern m42_module m42;

// A figure: (state, frame, start, steps, value_c, value_d) -> the channel's
// new shown flag.
using m42_figure_fn = int32_t(m42_state* st, uint32_t* frame, int32_t start, int32_t steps, int32_t value_c,
                              int32_t value_d);
using m42_figure = m42_figure_fn*;

struct m42_draw_row {
  int32_t channel;
  m42_figure figure;
};
constexpr int32_t M42_DRAWN = 11;
extern const m42_draw_row m42_draw_order[M42_DRAWN];

// The drawing primitives the figures use (the graphics library's own
// unless a test counts them).
struct m42_drawers {
  void (*line)(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb, uint8_t alpha,
               uint8_t skip_first);
  void (*dotted)(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step, const uint8_t* rgb,
                 uint8_t alpha, uint8_t skip_first);
  void (*circle)(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t alpha);
  void (*broken)(uint32_t* buf, int32_t cx, int32_t cy, int32_t r, int32_t density, const uint8_t* rgb,
                 int32_t alpha);
};
extern m42_drawers m42_draw;

// ---- entry ------------------------------------------------------------------
void m42_load();
// Message 1 on the template; sets the call's fixed_tick.
void m42_setup(source_call* rec);
void m42_subdivide(m42_state* st, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth);
void m42_input(source_call* rec);
// Message 4: clear, apply the due events, draw the channels in order.
void m42_render(source_call* rec);
// Copies every due event into the channel table.
void m42_apply_events(const m42_state* st);

// ---- figures ----------------------------------------------------------------
// Channels 1, 2, 3, 5 and 6, then 7, 8, 9, 10, 12 and 13.
m42_figure_fn m42_draw_path, m42_draw_web, m42_draw_rings, m42_draw_spiral, m42_draw_bubbles;
m42_figure_fn m42_fig_burst, m42_fig_triangles, m42_fig_drift, m42_fig_tree, m42_draw_star, m42_fig_targets;

// Circles nested n to a level, depth levels deep, joined by one white
// polyline through the state's flower points; nothing for a ratio not above
// 0.
void m42_draw_flower(m42_state* st, uint32_t* frame, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb,
                     float start_angle, float ratio, int32_t n, int32_t depth);
// Appends a branch at branch_count and grows its children, up to depth 11.
void m42_grow_branches(m42_state* st, int32_t x, int32_t y, float angle, float length, int32_t depth);
