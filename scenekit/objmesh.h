#pragma once
// The kit's light mesh object: a Wavefront OBJ file read in two passes over
// one stream (a counting pass that sizes every array, a reading pass that
// fills them) into one de-duplicated, interleaved vertex array with an index
// list, split into groups by the file's "o" records and drawn a group at a
// time from client arrays. The load makes no GL call; the draw runs on the
// GL context's thread.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "scenekit/tvec.h"

struct objmesh_vertex {
  float pos[3];
  float uv[2];
  float normal[3];
  float tangent[3];
  float handedness;
  float bitangent[3];
};
// The draw's strides and offsets rely on this layout.
static_assert(sizeof(objmesh_vertex) == 60);
static_assert(offsetof(objmesh_vertex, pos) == 0);
static_assert(offsetof(objmesh_vertex, uv) == 12);
static_assert(offsetof(objmesh_vertex, normal) == 20);

struct objmesh_material {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float shininess;
  float opacity;  // runs are ordered by it, highest first
  std::string name;
  std::string aux_name;    // not read by the kit
  std::string normal_map;  // non-empty: the load builds tangents
};

// A maximal stretch of consecutive triangles of one material.
struct objmesh_run {
  uint32_t first_index;  // position in indices of its first triangle
  uint32_t triangles;
  uint32_t material;  // index into materials (an index stays valid when materials grows)
};

// Corner positions of a "%d//%d" face: corners 0, 1, 2 and its last corner.
struct objmesh_quad {
  uint32_t a, b, c, d;
};

struct objmesh_spare {
  uint8_t bytes[16];
};

// Called with 0.02 every 1,500th token of the counting pass and every
// 2,000th of the reading pass; null unless a user sets it.
extern void (*objmesh_progress)(double);

// The mesh read instead of the caller's path while use_test_file is set.
inline constexpr const char* OBJMESH_TEST_MESH = "dat/demos/pelja/test_mesh.obj";

struct objmesh {
  std::vector<uint32_t> groups;  // start triangle of each "o" group, then the total
  std::vector<objmesh_quad> quads;
  std::vector<objmesh_spare> spare_list;  // nothing fills it
  std::vector<tvec> corner_points;        // three per triangle, from objmesh_build_normals
  uint8_t loaded = 0;
  uint8_t scatter = 1;  // mirror about half the positions (only with use_test_file)
  uint8_t use_test_file = 0;
  uint8_t has_positions = 0;
  uint8_t has_texcoords = 0;
  uint8_t has_normals = 0;
  uint8_t has_tangents = 0;
  int32_t position_count = 0;
  int32_t texcoord_count = 0;
  int32_t normal_count = 0;
  int32_t triangle_count = 0;
  int32_t material_count = 0;  // material-library records
  int32_t run_count = 0;
  float bounds_centre[3] = {};
  float bounds_size[3] = {};
  float bounds_largest = 0.0f;
  std::string folder;  // the load's path up to its last '\' (else '/'), else empty
  std::vector<objmesh_run> runs;
  std::vector<objmesh_material> materials;
  std::vector<objmesh_vertex> vertices;
  std::vector<uint32_t> indices;  // three per counted triangle
  std::vector<uint32_t> triangle_materials;
  std::vector<float> positions;
  std::vector<float> texcoords;
  std::vector<float> normals;
  std::map<std::string, int32_t> material_ids;
  std::map<int32_t, std::vector<uint32_t>> corner_map;  // position index -> vertices made from it
  // What the last load refused: faces with an index outside the records read
  // so far, fewer than three corners, a corner missing numbers, or
  // triangles beyond the counted ones; and records beyond the counted ones.
  int32_t skipped_faces = 0;
  int32_t dropped_records = 0;
};

void objmesh_ctor(objmesh& m);
void objmesh_clear(objmesh& m);
// Prints "Obj Load: " and the path; false when the file cannot be opened
// (the object is then unchanged but for scatter). A load replaces whatever
// an earlier one left.
bool objmesh_load(objmesh& m, const std::string& path, bool recompute_normals);
void objmesh_parse_a(objmesh& m, FILE* f);
void objmesh_parse_b(objmesh& m, FILE* f);
void objmesh_add_triangle_v(objmesh& m, int32_t t, uint32_t material, const int32_t p[3]);
void objmesh_add_triangle_vt(objmesh& m, int32_t t, uint32_t material, const int32_t p[3], const int32_t uv[3]);
void objmesh_add_triangle_vn(objmesh& m, int32_t t, uint32_t material, const int32_t p[3], const int32_t n[3]);
void objmesh_add_triangle_vtn(objmesh& m, int32_t t, uint32_t material, const int32_t p[3], const int32_t uv[3],
                              const int32_t n[3]);
// The index of a vertex byte-equal to r made from position p, appending r
// when there is none.
uint32_t objmesh_add_vertex(objmesh& m, int32_t p, const objmesh_vertex& r);

// Geometry.
void objmesh_build_runs(objmesh& m);
bool objmesh_run_before(const objmesh& m, const objmesh_run& a, const objmesh_run& b);
void objmesh_build_normals(objmesh& m);
void objmesh_build_tangents(objmesh& m);
void objmesh_fit(objmesh& m, float size, bool centre);
void objmesh_transform(objmesh& m, float scale, const float offset[3]);
void objmesh_flip(objmesh& m);
void objmesh_get_bounds(const objmesh& m, float centre[3], float& size_x, float& size_y, float& size_z,
                        float& largest);
// Mean of the centroids (corner sum times 0.33333) of the group's triangles;
// {1, 0, 0, 0} when unloaded, empty or out of range.
tvec objmesh_group_centre(const objmesh& m, int32_t group);

// Draws group (all groups when negative) from client arrays; nothing while
// unloaded or without vertices. GL context thread.
void objmesh_draw(const objmesh& m, int32_t group);
