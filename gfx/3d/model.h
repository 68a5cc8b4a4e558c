#pragma once
// The renderer's one mesh model, shared by the ".3d" and 3DS readers and by
// both drawing paths, and the ".3d" mesh file reader.
//
// ".3d" file (little-endian, no header beyond the count, no padding):
//   i32 object count N, then N blocks of
//   i32 V, i32 F, V x {f32 x, f32 y, f32 z (up), f32 u, f32 v},
//   F x {u16 a, u16 b, u16 c, u16 unused}.
// The file keeps its height axis third; it is loaded into y.
#include <cstdint>

#include "gfx/3d/mesh.h"

struct picture;

// At most this many entries in each of an object's cull lists.
constexpr int32_t R3D_LIST_MAX = 32768;

struct mesh_face_ref {
  mesh_face* face;
  mesh_face_ref* next;
};

struct mesh_object {
  float matrix[16];               // placement; identity after loading
  int32_t vertex_count;           // V position vertices, then one normal vertex per face
  int32_t face_count;
  mesh_vertex* vertices;
  mesh_face* faces;
  int32_t visible_vertex_count;   // counters of the last r3d_cull
  int32_t visible_normal_count;
  int32_t paint_face_count;
  int32_t clip_face_count;
  mesh_vertex** visible_vertices;
  mesh_vertex** visible_normals;
  mesh_face** paint_faces;
  // Entries the lists hold: a list never needs more than V + 2F (vertices)
  // or F (normals, faces) entries, so each is sized to that, at most
  // R3D_LIST_MAX.
  int32_t visible_vertex_room;
  int32_t face_list_room;
};

struct mesh_list {
  int32_t object_count;
  mesh_object* objects;           // C heap
  uint8_t reserved[76];           // read and written by no loader or drawer
  char name[128];                 // the file name as the loader was given it
};

// Reads the ".3d" data-pack entry name into list (all objects anew). 1 when
// read; 0 with "3D model fileread error %s" when the pack lacks the entry or
// the file does not hold what its counts and indices announce (the list then
// keeps everything but its name).
int32_t load_mesh3d(const char* name, mesh_list* list);

void r3d_face_normals(mesh_object* object);
void r3d_set_texture(mesh_object* object, picture* texture);
void r3d_set_face_colour(mesh_object* object, const uint8_t* rgb);
void r3d_set_face_tag(mesh_object* object, int32_t value);
void r3d_print_stats(const mesh_object* object);
// Every vertex's list of the faces that use it (earlier lists are dropped).
void r3d_build_vertex_faces(mesh_object* object);
// Releases the three cull lists; the object must not be culled afterwards.
void r3d_free_lists(mesh_object* object);
// Vertex indices of random walks from every corner of every face, steps
// entries per corner (one when steps <= 1): out holds 3 x F x max(steps, 1).
void r3d_random_walk(int32_t* out, const mesh_object* object, int32_t steps);

// The walk behind r3d_random_walk and the sources' mesh walks. One walk for
// corners 0, corner_step, ... (below 3) of faces 0, face_step, ..., each
// steps entries (one when steps <= 1), written one after another; the number
// of entries written is returned. At each step the walk draws one of the
// first R3D_WALK_FACES faces (in face order) holding its vertex, drawing
// again up to 7 times while that is the previous face, then draws corners of
// it until one is not the vertex. first_previous is the previous face at
// each walk's start: R3D_WALK_FROM_START (the start face), R3D_WALK_FROM_NONE
// or a face number. by_scan looks the faces up by scanning them all instead
// of through a vertex-to-faces index (the same walks, far slower).
constexpr int32_t R3D_WALK_FACES = 8;
constexpr int32_t R3D_WALK_FROM_START = -1;
constexpr int32_t R3D_WALK_FROM_NONE = -2;
int32_t r3d_walk(int32_t* out, const mesh_object* object, int32_t face_step, int32_t corner_step,
                 int32_t steps, int32_t first_previous, uint8_t by_scan);

// Mesh finishing shared by the readers. r3d_object_alloc sets the identity
// matrix and allocates V + F vertices and F faces (counted); 0 when the heap
// refuses (nothing is left allocated). r3d_object_finish links face j to its
// normal vertex V + j (vertex_count ends at V + F), computes the normals and
// allocates the cull lists; 0 when a list cannot be had (the object's blocks
// are then released by r3d_object_release, which also releases the
// vertex-to-face lists).
int32_t r3d_object_alloc(mesh_object* object, int32_t v, int32_t f);
int32_t r3d_object_finish(mesh_object* object);
void r3d_object_release(mesh_object* object);
