#pragma once
// Start-up tables of the pixel kernels.
#include <cstdint>

#include "gfx/tables.h"  // gfx_bilinear_weights, bilinear_weights_init

// The graphics library's bilinear weights, under the kernels' name.
inline uint8_t (&pfx_bilinear_weights)[256][4] = gfx_bilinear_weights;

// Start-up builders of the other kernel tables, called once by the
// post-effects start-up in this order: emboss_light_load, diff_table_init,
// sphere_tables_init, box_divide_tables_init, then mosaic_weights_init,
// vec_init and bilinear_weights_init.
void emboss_light_load();
void diff_table_init();
void sphere_tables_init();
// sphere_tables_init in two steps: the allocations, then the contents, which
// touch nothing but those tables (the start-up fills them on a helper
// thread while it goes on loading).
void sphere_tables_alloc();
void sphere_tables_fill();
void box_divide_tables_init();
void mosaic_weights_init();
// The vectorize work arrays for up to max points in the rectangle (x0, y0) -
// (x1, y1); 0 when an allocation failed.
int vec_init(int max, int x0, int y0, int x1, int y1);
// Releases the vectorize work arrays (their point capacity becomes 0).
void vec_free();

// ---- the tables the builders fill -------------------------------------------
constexpr int PFX_KERNEL_DECKS = 4;
constexpr int BOX_DIVIDE_RADII = 16;
constexpr int SPHERE_HALF_W = 320, SPHERE_HALF_H = 240;
constexpr int SPHERE_RAYS = 512, SPHERE_RAYS_HALF = 256;
constexpr int SPHERE_HEIGHT_BYTES = 1048576;
constexpr int VEC_POOL_POINTS = 3072;

struct vec_point {
  float x, y;
};
struct vec_edge {
  int32_t a, b;  // (-1, -1): removed
};
struct vec_triangle {
  int32_t k1, k2, k3;  // corners in the deck's points
  float xc, yc, r2;    // circumcircle; r2 = -1 until computed
  uint32_t colour;
};
// One deck's vectorize work arrays: decks triangulate on their own render
// threads, so each has its own set and its own read position in the pool.
struct vec_set {
  vec_point* vec_points;        // 73 x max + 3
  vec_edge* vec_edges;          // 3 x max
  uint8_t* vec_complete;        // 18 x max
  vec_triangle* vec_triangles;  // 18 x max
  int32_t vec_pool_pos;
};

struct pfx_kernel_tables {
  // Table r (1..16) has 1,024 x r x r entries s / (4 r r); index 0 unused.
  uint8_t* box_divide_tables[BOX_DIVIDE_RADII + 1];
  int32_t* sphere_angle;       // W x H: angle512 from the centre x 512
  int32_t* sphere_dist;        // W x H: truncated distance from the centre
  int32_t* sphere_angle_half;  // 320 x 240 grid about (160, 120)
  int32_t* sphere_dist_half;
  uint8_t* sphere_heights[PFX_KERNEL_DECKS];
  int32_t* sphere_polar;  // direction x 512 + radius: pixel index or -1
  int32_t sphere_ray_len[SPHERE_RAYS];
  int32_t* sphere_polar_half;  // 256 x 256 on a 640-wide frame
  int32_t sphere_ray_len_half[SPHERE_RAYS_HALF];
  vec_point* vec_pool;  // 2,048 random points, then entries 0..1,023 again
  vec_set vec[PFX_KERNEL_DECKS];
  int32_t vec_max;  // point capacity of each set; 0 while unallocated
  int32_t vec_x0, vec_y0, vec_x1, vec_y1;
  vec_point vec_corners[3];  // the enclosing triangle
};
extern pfx_kernel_tables pfx_ktab;

// Releases every kernel table built above (tests; the engine keeps them).
void kernel_tables_reset();
