#pragma once
// Preset transitions: the table of named transitions and the one request
// that the mixer frame runs.
#include <cstdint>

#include "gfx/3d/mesh.h"
#include "mixer/state.h"

struct xfmotion_row {
  const char* name;  // null ends the table
  void (*start)(uint32_t* old);
  uint32_t capture;  // the old frame is copied from the output first
  void (*frame)(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration,
                int32_t param);
  int32_t (*param_fn)(const char* text);  // or null
};

extern xfmotion_row xfmotion[];

// The request the mixer frame runs: xf_request (mixer/state.h).

constexpr int XF_GRID_COLS = 40;  // cells of the blow mesh
constexpr int XF_GRID_ROWS = 30;
constexpr int XF_FACES = 2 * XF_GRID_COLS * XF_GRID_ROWS;
constexpr int XF_BLOCK_COLS = 40;  // blocks of "block_move"
constexpr int XF_BLOCK_ROWS = 30;
constexpr int XF_BLOCKS = XF_BLOCK_COLS * XF_BLOCK_ROWS;
constexpr int XF_MOTION_MAX = 70;
// The renderer slot of the lower band of "blow" (no deck draws in it).
constexpr int32_t XF_BAND_SLOT = 8;

// One triangle of "blow": speed in pixels per millisecond, rotation centre
// and spin in radians per millisecond.
struct xf_particle {
  float vx, vy;
  float cx, cy;
  float spin;
};

// The blow mesh: 41 x 31 vertices over the frame, two faces a cell, and
// each face's corners where the frame being drawn puts them (x, y).
struct xf_blow_mesh_state {
  mesh_vertex grid[(XF_GRID_ROWS + 1) * (XF_GRID_COLS + 1)];
  mesh_face faces[XF_FACES];
  xf_particle particles[XF_FACES];
  int32_t moved[XF_FACES][3][2];
};
extern xf_blow_mesh_state xf_blow_mesh;

// The frames "motion" records and replays.
struct xf_motion_store_state {
  int32_t capacity;  // 1..70; lowered to the frames allocated
  int32_t count;
  uint32_t* frames[XF_MOTION_MAX];
  int32_t times[XF_MOTION_MAX];  // elapsed ms of each recorded frame
};
extern xf_motion_store_state xf_motion_store;

extern uint8_t xf_block_dirs[XF_BLOCKS];             // 0..7 a block, row-major
extern const int8_t xf_block_offsets[8][2];          // (dx, dy) of each direction

// Mixer start: the blow mesh, the motion store's capacity from
// "preset_xfmotion_frames" (1..70) and its frames.
void xfmotion_init();

// The mixer frame's two steps. At its start: a pending request of a
// capturing row keeps the output in old. After time distortion: a request
// starts (start function once), then the running transition draws into
// *dst, which is exchanged with *out, until its duration has passed.
void xf_request_capture(uint32_t* old, const uint32_t* out);
void xf_request_run(uint32_t* old, uint32_t** dst, uint32_t** out, int32_t now);
// The "fx_scene_fade" command: requests the transition of exactly that name
// for duration_ms with its parameter text (through the row's converter, a
// number otherwise), starting at start_ms on the record clock (-1: at its
// first frame). An unknown name leaves the request as it is.
void xf_request_start(const char* name, int32_t duration_ms, const char* param, int32_t start_ms);

// Start and frame functions of the rows.
void xf_cross(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t param);
void xf_adds(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t param);
void xf_adds_blur(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t param);
void xf_blow_start(uint32_t* old);
void xf_blow(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t param);
void xf_stripe_shift_start(uint32_t* old);
void xf_stripe_shift(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t param);
// 0 for "hor" or "0" (horizontal stripes), else 1.
int32_t xf_stripe_shift_aux(const char* text);
void xf_block_move_start(uint32_t* old);
void xf_block_move(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t param);
void xf_motion_start(uint32_t* old);
void xf_motion(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration, int32_t param);

// Noise forms no row uses.
void xf_cross_noise(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration);
void xf_noise_fold(uint32_t* buf, int32_t elapsed, int32_t duration);
void xf_noise_table(uint32_t* buf, int32_t elapsed, int32_t duration);

// Tests: the motion frames released, store, request and directions zeroed.
void xfmotion_reset();
