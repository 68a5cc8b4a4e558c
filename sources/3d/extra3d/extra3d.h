#pragma once
// The extra3d source: eight fixed scenes over seven meshes of one
// production. White curves crawl over the meshes along random walks built
// at load, faces peel off along their normals, a title mesh is swept by
// light, and two scenes use spinning heads as a displacement map over deck
// down's picture. "type" picks the scene, "phase" turns scene 5's head.
//
// The meshes (their matrices and transformed vertices), walk tables, stamp
// arrays and the module-wide drawing values are shared by every deck that
// shows the source: renders take the module lock in turn.
#include <cstdint>
#include <mutex>

#include "core/decks/source.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/model.h"
#include "gfx/3d/render.h"
#include "sources/picture/frame.h"

constexpr int32_t EXTRA3D_MESHES = 7;
constexpr int32_t EXTRA3D_WALK = 32;       // indices of one walk
constexpr int32_t EXTRA3D_POINTS = 64;     // control points of one walk curve
constexpr float EXTRA3D_FOCAL = 4096.0f;

// The meshes in load order.
enum : int32_t {
  EXTRA3D_HEAD = 0,
  EXTRA3D_FIGURE1 = 1,  // figures 1 to 4 are 1..4
  EXTRA3D_HEAD2 = 5,
  EXTRA3D_TITLES = 6,
};

extern const char* const extra3d_mesh_files[EXTRA3D_MESHES];

// 17 words.
struct extra3d_state {
  int32_t type;        // scene 0..7; 8..255 draw nothing
  int32_t phase;       // scene 5: the head's base turn and place
  int32_t start_ms;    // record clock when the source entered the slot
  float depth[4];      // scene 2: distance travelled by each figure
  float face_pos[7];   // scenes 2, 3, 4: tendril window starts, in faces
  float swing;         // scene 5
  int32_t swing_down;  // scene 5: 1 while swing falls
  int32_t frame_count; // frames drawn by scenes 1 and 3
};
static_assert(sizeof(extra3d_state) == 68);

// What a scene sets before handing faces to its drawers, which receive only
// the frame, the render slot and the face.
struct extra3d_draw_params {
  mesh_object* object[R3D_SLOTS];
  const int32_t* walks[R3D_SLOTS];
  float spread[R3D_SLOTS];
  float sweep_depth;
  float sweep_x;
  int32_t* stamps;
  int32_t window_from;
  int32_t window_span;
  int32_t flight;  // ms
  int32_t shrink;
  // The clock's turn of the faces' normals as last worked out, and the
  // clock it is for (valid once turn_set is 1): every face drawn at one
  // clock turns by the same angles.
  gfx_rotation turn;
  int32_t turn_clock;
  int32_t turn_set;
};

struct extra3d_module {
  mesh_list meshes[EXTRA3D_MESHES];
  // Per mesh: face count x 3 walks of EXTRA3D_WALK indices; null for a mesh
  // without faces.
  int32_t* walk_table[EXTRA3D_MESHES];
  // Per window: the clock at which a tendril window first covered each face
  // (0 not yet), max_faces entries.
  int32_t* face_stamps[EXTRA3D_MESHES];
  int32_t max_faces;
  float camera[16];
  extra3d_draw_params draw;
  extra3d_state templ;
  source_panel panel;  // "EXTRA3D": the standard frame, no control
};

extern extra3d_module extra3d;
// Held by every render and by the "type" lines that clear stamp arrays.
extern std::mutex extra3d_lock;

// ---- shell -----------------------------------------------------------------
void extra3d_load();
// The load after its meshes: walk tables, stamp arrays, walks and camera.
void extra3d_build();
void extra3d_attach();
void extra3d_step(extra3d_state* st, int32_t ms);
void extra3d_apply_line(extra3d_state* st, const char* line);
// The walks of every face and corner of object into table.
void extra3d_build_walks(int32_t* table, const mesh_object* object);
// The first object of mesh m when it has faces, else null: a mesh that
// failed to load counts as one without faces.
mesh_object* extra3d_object(int32_t m);
int32_t extra3d_faces(int32_t m);

// ---- scenes ------------------------------------------------------------------
void extra3d_render(source_call* rec);

// ---- walk curves and face drawers ----------------------------------------------
struct extra3d_point {
  float x, y, z;
};
// A curve point on screen at the focal length, z as the projection left it.
struct extra3d_screen_point {
  int32_t x, y;
  float z;
};
// One point as gfx_project_point places it (z at or below 0.0001 taken as
// 0.00001), the coordinates through trunc_i32; and n points at once, with
// the same results.
extra3d_screen_point extra3d_project(extra3d_point p);
void extra3d_project_all(const extra3d_point* p, int32_t n, extra3d_screen_point* out);
// The control points of the first count entries of a walk (camera space,
// fanned out by spread; up to EXTRA3D_POINTS), their count, and the depth
// that picks the curve's sampling step.
int32_t extra3d_walk_points(extra3d_point* p, const mesh_object* object, const int32_t* walk, int32_t count,
                            float spread, float* depth);
float extra3d_walk_step(float depth);
// A walk curve's samples from *t on in steps of step while below segments,
// at most EXTRA3D_CURVE_BATCH, into curve (room for one entry more); *t is
// left at the first sample not taken. p holds the curve's control points,
// 2 x segments + 2 of them at least. Of a segment whose bit is set in
// hidden only the first and the last sample are taken (sometimes the
// second too). The AVX2 form gives the same points.
constexpr int32_t EXTRA3D_CURVE_BATCH = 64;
int32_t extra3d_curve_samples(const extra3d_point* p, float* t, float step, int32_t segments, uint32_t hidden,
                              extra3d_point* curve);
int32_t extra3d_curve_samples_avx2(const extra3d_point* p, float* t, float step, int32_t segments, uint32_t hidden,
                                   extra3d_point* curve);
// The segments (one bit each) of a curve whose lines all draw nothing at
// the frame's size: behind depth 40 or past one side of the frame.
uint32_t extra3d_hidden_segments(const extra3d_point* p, int32_t segments);
// A walk curve's lines in white at alpha a (0..255), segments from its
// control points p, sampled every step.
void extra3d_draw_curve(uint32_t* dest, const extra3d_point* p, int32_t segments, float step, uint8_t a);
void extra3d_draw_walk(uint32_t* dest, const mesh_object* object, const int32_t* walk, int32_t count,
                       int32_t alpha, float spread);
// Ask for the slot's three walks of face index ahead of their curves, and
// for the face's normal and the vertices the walks' first sixteen entries
// name (the face and the walks' entries are read, so they are best asked
// for a face earlier).
void extra3d_walks_prefetch(int32_t thread, int32_t index);
void extra3d_walk_vertices_prefetch(int32_t thread, int32_t index);
void extra3d_face_tendrils(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_title_sweep(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_title_flicker(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_lit_tendrils(uint32_t* dest, int32_t thread, mesh_face* face);

void extra3d_face_streaks(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_reveal(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_lit(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_dispmap(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_mask(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_contour(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_peel(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_peel_back(uint32_t* dest, int32_t thread, mesh_face* face);
void extra3d_face_arrows(uint32_t* dest, int32_t thread, mesh_face* face);

// A corner of a subdivided triangle: screen position and a value 0..255.
struct extra3d_corner {
  float x, y;
  int32_t w;
};
// Splits the triangle until depth (counted from d + 1) reaches 8 or max, then
// fills each piece flat in base x its first corner's value / 256.
void extra3d_tri_subdivide(uint32_t* dest, int32_t thread, extra3d_corner p0, extra3d_corner p1, extra3d_corner p2,
                           const uint8_t* base, int32_t d, int32_t max);
// A closed curve through the edge midpoints of the camera-space triangle
// a, b, c, pulled towards its corners; alpha's low byte is used.
void extra3d_contour(uint32_t* dest, extra3d_point a, extra3d_point b, extra3d_point c, int32_t alpha);
// The grey of a normal component: |q x 255| xor 255, scaled twice by 255/256.
int32_t extra3d_grey_level(float q);
