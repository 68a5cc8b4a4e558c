#pragma once
// The "spectrum" source: the engine's sound spectrum as mirrored white line
// patterns (mode 0), a brightness stripe through the pointer (mode 1) or a
// wireframe mesh pushed out by spectrum bands (mode 4). Modes 2, 3, 5 and
// 6 draw nothing; their settings still follow the keys and encoders.
#include <cstdint>
#include <mutex>

#include "core/decks/source.h"
#include "gfx/3d/model.h"

void src_spectrum(uint8_t msg, source_call* rec);

constexpr int32_t SPECTRUM_VALUES = 1024;
constexpr int32_t SPECTRUM_HISTORY = 32;
constexpr int32_t SPECTRUM_SLOTS = 6;
constexpr int32_t SPECTRUM_MESHES = 10;
constexpr int32_t SPECTRUM_WAVE_BYTES = 65556;

struct spectrum_state {
  uint8_t mode;
  int32_t x, y;         // centre, stripe position (pointer)
  uint8_t clear;
  float floor;          // subtracted from every value
  int32_t wire_alpha;   // mode 4 wireframe, 1..127
  int32_t speed;        // added to offset every step
  int32_t offset;       // window into the values, 0..1023
  uint8_t style;        // mode 0: bits 1..64
  uint8_t random_style;
  float spin;
  uint8_t spin_reverse;
  int32_t gain;         // mode 0: pixels per unit of the root, 0..4000
  uint8_t bars;         // mode 1: 1 vertical, 2 horizontal
  uint8_t blue, green, red;
  uint8_t snapshot;
  int32_t m3_level;
  int32_t m3_size;
  uint8_t m3_switch[4];
  uint8_t m3_pick;
  float phase_a, phase_b;
  float scale;          // mode 4 deformation, 0.1..1000
  uint8_t m4_near, m4_mirror, m4_geosph, m4_flip, m4_turn_z, m4_turn_x, m4_pyramid, m4_twist;
  float m5_gain;
  float m5_angle;
  int32_t m5_count;
  uint8_t m5_switch[3];
  uint8_t history;      // keep the history scrolling
  float m5_level;
  float m5_shift;
  uint8_t m5_v;
};

struct spectrum_module {
  // sphere, sphere, geosph, geosph, pyramid, pyramid, line_128, line_128,
  // plane, plane; the first of each pair is the shape every deformation
  // starts from.
  mesh_list meshes[SPECTRUM_MESHES];
  // The deformed copies of sphere, geosph and pyramid, one set per slot, so
  // that decks deform and draw at the same time.
  mesh_list drawn[SPECTRUM_SLOTS][3];
  float camera[16];
  // Row 0 is the current window of values. Every render writes it, so it is
  // updated and read under the lock.
  float history[SPECTRUM_HISTORY][SPECTRUM_VALUES];
  std::mutex lock;
  uint8_t* wave_ring;
  int32_t wave_pos;
  uint32_t* snapshot;   // the frame at load: gfx_width() x gfx_height()
  int32_t snapshot_bytes;
  uint8_t loaded;
  // The wireframe alpha of the slot being drawn, read by the face drawer.
  int32_t wire_alpha[SPECTRUM_SLOTS];
};
extern spectrum_module spectrum;
extern spectrum_state spectrum_template;
inline float (&spectrum_history)[SPECTRUM_HISTORY][SPECTRUM_VALUES] = spectrum.history;
inline float (&spectrum_camera)[16] = spectrum.camera;

// Mode 0 into a frame of gfx_width() x gfx_height() from a window of 1024
// values (row 0).
void spectrum_lines(spectrum_state* st, uint32_t* frame, const float* row);
// The widening after the lines: every lit pixel lights its right neighbour
// white, walking each row leftwards.
void spectrum_thicken(uint32_t* frame);
// The same on one row of pixels 0 .. from + 1, one pixel at a time.
void spectrum_thicken_row_scalar(uint32_t* row, int32_t from);
// Mode 1.
void spectrum_stripes(const spectrum_state* st, uint32_t* frame, const float* row);
// Mode 4 for the slot.
void spectrum_mesh(const spectrum_state* st, uint32_t* frame, const float* row, uint8_t slot);
// The mode-4 face drawer.
void spectrum_wire_face(uint32_t* frame, int32_t thread, mesh_face* face);
// Appends the high bytes of n bytes of 16-bit samples to the wave ring.
void spectrum_wave_write(const uint8_t* samples, int32_t n);
// Message 2 on a slot state.
void spectrum_step(spectrum_state* st, int32_t t);

void spectrum_source_reset();
