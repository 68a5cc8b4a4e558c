#pragma once
// The quorlin source: a field of 2,048 points, 400 needles on triangles of
// those points and 256 particles in five scenes. Each scene has its own
// layout (built once at load), its own motion (the time step) and its own
// drawing options (the render).
//
// The records are module-level and shared by every deck slot that holds the
// source: one deck at a time shows it cleanly. A module lock makes two
// decks' steps and renders take turns.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int32_t QUORLIN_POINTS = 2048;
constexpr int32_t QUORLIN_NEEDLES = 400;
constexpr int32_t QUORLIN_PARTICLES = 256;
constexpr int32_t QUORLIN_SLOTS = 5;
constexpr int32_t QUORLIN_NEAR = 6;
constexpr int32_t QUORLIN_DRAW = QUORLIN_POINTS + QUORLIN_NEEDLES + QUORLIN_PARTICLES + 1;  // 2,705
constexpr int32_t QUORLIN_SORTED = QUORLIN_DRAW - 1;                                        // 2,704
constexpr int32_t QUORLIN_MASK_W = 1920, QUORLIN_MASK_H = 1080;
constexpr const char* QUORLIN_MASK = "demos\\quorlin\\test_2.tga";

struct quorlin_point {
  float lx[5], ly[5], lz[5];  // layout position per scene slot
  float x, y, z;              // current position
  float cx, cy, cz;           // camera space; cz is the depth
  float sx, sy;               // screen position (whole numbers)
  int32_t ang_xy[5];          // direction of (lx, ly) in 512ths of a turn (slots 1 and 4)
  int32_t ang_yz[5];          // the same for (ly, lz)
  int32_t near[6][5];         // six nearest other points per slot, nearest first
  float near_dist[6][5];
};

struct quorlin_needle {
  float mx[5], my[5], mz[5];  // centroid of the three points per slot
  float cmx, cmy, cmz;        // centroid in camera space
  float smx, smy;             // centroid on the screen
  float base_len;             // foot below the centroid along the normal
  float stick_len;            // reach out of the surface
  float head_r;
  float nx, ny, nz;           // unit normal
  float cnx, cny, cnz;        // normal in camera space
  int32_t v[5][3];            // the three point indices per slot, in winding order
};

struct quorlin_particle {
  int32_t state;  // 0 alive, 1 hit, 2 gone
  int32_t hit_time;
  float lx[5], ly[5], lz[5];
  float x, y, z;
  float ox[5], oy[5], oz[5];  // orbit centres
  float cx, cy, cz;
  float sx, sy;
};

// kind: 0 point, 1 needle, 2 particle, 3 the deck mix of scene 4.
struct quorlin_draw_item {
  float depth;
  int32_t index;
  int32_t kind;
};

struct quorlin_pair {
  int32_t index;
  float dist;
};

struct quorlin_state {
  int32_t scene;
  int32_t start_time;
  int32_t show_needles;
  int32_t facet_mode;
  int32_t shade;
  int32_t show_particles;
  float rot_x, rot_y, rot_z;
  float pos_x, pos_y, pos_z;
  float focal;
  float z_far;
  float vel_y;
  int32_t crash;
  int32_t crash_time;
  int32_t type;
  int32_t occluder;
  quorlin_draw_item draw[QUORLIN_DRAW];
  int32_t fade_time;
  int32_t frame_count;
};

extern quorlin_point quorlin_points[QUORLIN_POINTS];
extern quorlin_needle quorlin_needles[QUORLIN_NEEDLES];
extern quorlin_particle quorlin_particles[QUORLIN_PARTICLES];
extern quorlin_state quorlin_template;
extern picture quorlin_picture;
extern float quorlin_wave_amp;
extern int32_t quorlin_facet_toggle;
extern quorlin_pair quorlin_pairs[QUORLIN_POINTS];
// The "BLACK" window of message 11: the standard frame and nothing else.
extern source_panel quorlin_panel;

// ---- entry, state lines, time step ------------------------------------------
void quorlin_load();
void quorlin_attach();
void quorlin_apply_line(quorlin_state* st, const char* line);
void quorlin_step(quorlin_state* st, uint8_t t);
void quorlin_render(source_call* rec);

// ---- layouts ------------------------------------------------------------------
// Compares the f32 after each 8-byte record's first 4-byte field: 1 when a's
// is greater, 0 when equal, -1 otherwise (also with a NaN).
int pair_cmp_second_float(const void* a, const void* b);
// Depth order of draw items, largest first: 1 when b is deeper, 0 equal,
// -1 otherwise (also with a NaN).
int quorlin_draw_cmp(const void* a, const void* b);

// (r % 65536) turns of 2 pi / 32768.
double quorlin_theta(int r);

// Fill quorlin_pairs with every point's distance from (x, y, z) in the
// slot's layout and order it by distance, ties by point index. Only the
// first `keep` records are ordered (the rest follow in no order).
void quorlin_sort_from_position(int32_t slot, float x, float y, float z, int32_t keep = QUORLIN_POINTS);
void quorlin_sort_from_point(int32_t p, int32_t slot, int32_t keep = QUORLIN_POINTS);
void quorlin_find_neighbours(int32_t slot);
void quorlin_orient_needles(int32_t slot, int32_t mode);
// Centroids of the slot and unit normals from the current positions; a
// degenerate triangle gets the normal (0, 0, 0).
void quorlin_needle_update(int32_t slot);
void quorlin_point_angles(int32_t slot);
// The needle triangles of a slot around drawn spots, 17 attempts a needle:
// the nearest three when the nearest lies farther than 50 (a needle whose
// attempts all fail keeps its triple), on sphere spots for the sphere
// layouts; or generator A's slope rule over the 400 nearest records.
void quorlin_needles_nearest(int32_t slot, bool sphere);
void quorlin_needles_slope(int32_t slot);
void quorlin_field_init_a(int32_t slot);
void quorlin_field_init_b(int32_t slot);
void quorlin_field_init_c(int32_t slot);
void quorlin_field_init_d(int32_t slot);
// 1 when quorlin_picture can serve as the mask: 8-bit, at least 1920 x 1080
// bytes, with a zero among them.
int quorlin_mask_usable();
