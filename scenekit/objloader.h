#pragma once
// The rigid mesh's file reader: a Wavefront OBJ file and its MTL material
// libraries become a vertex list, one smoothed normal per vertex and a list
// of materials, each holding the triangles drawn with it. Every library
// yields one material named after the library file; the faces after a
// "mtllib" belong to it. One file's libraries are each parsed once.
#include <cstdint>
#include <string>
#include <vector>

#include "scenekit/movable.h"

struct obj_material {
  std::string name;
  std::vector<obj_face> faces;  // in drawing order
  // Colours that no record supplies keep these start values.
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float shininess = 0.0f;
  float alpha = 1.0f;  // for transparent drawing
};

class objloader : public movable {
 public:
  // objloader_load: reads folder + name, where folder is the file name up to
  // and including its last '/' (a backslash is part of the name). A file
  // that cannot be opened prints `file "<folder><name>" not found` and
  // throws fileNotFound; nothing is left allocated. verbose prints progress.
  explicit objloader(std::string file, bool verbose = false);
  ~objloader() override;  // frees the materials too
  void compute_bounds() override;  // objloader_centre

  std::string folder;
  obj_face face{};
  uint32_t component = 0;    // next colour component of the MTL reader
  uint32_t parse_state = 0;  // MTL reader state, 0 to 7
  uint8_t verbose = 0;
  std::vector<vector3> vertices;  // element i - 1 is vertex number i
  std::vector<vector3> normals;   // one per vertex
  std::vector<obj_material*> materials;
  vector3 centre;
  uint8_t transparent = 0;
  // Faces the reader refused: a vertex number 0 or above the count read so
  // far, or fewer than three corners.
  int32_t skipped_faces = 0;
  // Material library files parsed: a library the file names again, by any
  // path, is copied from its first reading instead.
  int32_t libraries_read = 0;
};

// Reads folder + file into one new material appended to materials; throws
// fileNotFound (after the not-found line) when it cannot be opened.
void objloader_read_mtl(objloader& o, const std::string& file);
// One token of a material library.
void mtl_parse(objloader& o, const std::string& token, obj_material& m);
void objloader_centre(objloader& o);
