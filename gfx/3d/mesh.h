#pragma once
// The software renderer's mesh records. The raster fillers read only the
// corner pointers of a face and the screen positions of its corners.
#include <cstdint>

struct picture;
struct mesh_face;
struct mesh_face_ref;

struct mesh_vertex {
  float x, y, z;              // object coordinates (a normal vertex: the unit face normal)
  float cx, cy, cz;           // camera coordinates
  int32_t sx, sy;             // screen position
  float u, v;                 // texture coordinates, 0..1 across width and rows
  uint8_t kind;               // 0 position vertex, 1 face-normal vertex
  uint8_t outside;            // 1 when the last frustum test found it outside
  uint8_t level;              // 255 after loading; interpolated by clipping
  mesh_face_ref* face_refs;   // faces using this vertex (when built)
  int32_t face_ref_count;
  int32_t index;              // position in the object's vertex array
};

struct mesh_face {
  mesh_vertex* a;
  mesh_vertex* b;
  mesh_vertex* c;
  mesh_vertex* normal;        // the face's normal vertex (kind 1)
  float depth;                // largest camera z of the corners
  uint8_t colour[3];          // red, green, blue
  int32_t tag;
  picture* texture;           // 32-bit picture sampled by the textured filler
  uint8_t state;              // 0 hidden, 1 inside, 2 crossing the view volume
  int32_t index;              // position in the object's face array
};
