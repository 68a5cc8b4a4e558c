// Meshes of the show: the engine's own ".3d" files and one 3DS file from a
// small writer of our own. Every shape is a grid of rows x columns vertices
// with texture coordinates, closed or open, so that the morph sequence's
// shapes share one vertex order.
#include <cmath>
#include <cstring>
#include <functional>

#include "tools/assetgen/assetgen.h"

namespace {

constexpr double PI = 3.141592653589793;

struct vertex3 {
  float x, y, z;  // y is the height axis here; files keep height third
  float u, v;
};

struct shape {
  std::vector<vertex3> vertices;
  std::vector<uint16_t> faces;  // three corners a face
};

// A grid of rows x cols vertices from f(u, v) (u, v in 0..1), faces between
// neighbours; wrap_u joins the last column to the first.
shape grid_shape(int rows, int cols, bool wrap_u, const std::function<vertex3(double, double)>& f) {
  shape s;
  const int ucount = wrap_u ? cols : cols + 1;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c < ucount; ++c) {
      vertex3 v = f(double(c) / cols, double(r) / rows);
      v.u = float(double(c) / cols);
      v.v = float(double(r) / rows);
      s.vertices.push_back(v);
    }
  auto at = [&](int r, int c) { return uint16_t(r * ucount + (wrap_u ? c % cols : c)); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      s.faces.insert(s.faces.end(), {at(r, c), at(r + 1, c), at(r, c + 1)});
      s.faces.insert(s.faces.end(), {at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)});
    }
  return s;
}

void put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void putf(std::vector<uint8_t>& o, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(o, v);
}

// The ".3d" file of one object: counts, vertices (x, depth, height, u, v),
// faces (three corners and an unused word).
std::vector<uint8_t> mesh3d_file(const shape& s) {
  std::vector<uint8_t> o;
  put32(o, 1);
  put32(o, uint32_t(s.vertices.size()));
  put32(o, uint32_t(s.faces.size() / 3));
  for (const vertex3& v : s.vertices) {
    putf(o, v.x);
    putf(o, v.z);
    putf(o, v.y);
    putf(o, v.u);
    putf(o, v.v);
  }
  for (size_t i = 0; i < s.faces.size(); i += 3) {
    put16(o, s.faces[i]);
    put16(o, s.faces[i + 1]);
    put16(o, s.faces[i + 2]);
    put16(o, 0);
  }
  return o;
}

// A 3DS chunk: id, length including the six header bytes, body.
std::vector<uint8_t> chunk(uint16_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> o;
  put16(o, id);
  put32(o, uint32_t(body.size() + 6));
  o.insert(o.end(), body.begin(), body.end());
  return o;
}

// A 3DS file of one named triangle mesh: main, editor, object block,
// triangle mesh with vertex list, face list and mapping coordinates.
std::vector<uint8_t> mesh3ds_file(const shape& s, const char* name) {
  std::vector<uint8_t> verts, faces, maps;
  put16(verts, uint16_t(s.vertices.size()));
  put16(maps, uint16_t(s.vertices.size()));
  for (const vertex3& v : s.vertices) {
    putf(verts, v.x);
    putf(verts, v.z);
    putf(verts, v.y);
    putf(maps, v.u);
    putf(maps, v.v);
  }
  put16(faces, uint16_t(s.faces.size() / 3));
  for (size_t i = 0; i < s.faces.size(); i += 3) {
    put16(faces, s.faces[i]);
    put16(faces, s.faces[i + 1]);
    put16(faces, s.faces[i + 2]);
    put16(faces, 7);  // edge flags
  }
  std::vector<uint8_t> trimesh = chunk(0x4110, verts);
  const std::vector<uint8_t> f = chunk(0x4120, faces), m = chunk(0x4140, maps);
  trimesh.insert(trimesh.end(), f.begin(), f.end());
  trimesh.insert(trimesh.end(), m.begin(), m.end());
  std::vector<uint8_t> object(name, name + std::strlen(name) + 1);
  const std::vector<uint8_t> tm = chunk(0x4100, trimesh);
  object.insert(object.end(), tm.begin(), tm.end());
  std::vector<uint8_t> version;
  put32(version, 3);
  std::vector<uint8_t> editor = chunk(0x3D3E, version);
  const std::vector<uint8_t> ob = chunk(0x4000, object);
  editor.insert(editor.end(), ob.begin(), ob.end());
  std::vector<uint8_t> main_body = chunk(0x0002, version);
  const std::vector<uint8_t> ed = chunk(0x3D3D, editor);
  main_body.insert(main_body.end(), ed.begin(), ed.end());
  return chunk(0x4D4D, main_body);
}

vertex3 torus(double u, double v, double big, double small, double twist) {
  const double a = u * 2 * PI, b = v * 2 * PI + twist * a;
  const double r = big + small * std::cos(b);
  return {float(r * std::cos(a)), float(small * std::sin(b)), float(r * std::sin(a)), 0, 0};
}

// The morph sequence: three shapes on one 16 x 24 grid over a sphere's
// parameters.
constexpr int MORPH_ROWS = 16, MORPH_COLS = 24;

vertex3 sphere_point(double u, double v, double radius_of(double, double)) {
  const double a = u * 2 * PI, b = (v - 0.5) * PI;
  const double r = radius_of(a, b);
  return {float(r * std::cos(b) * std::cos(a)), float(r * std::sin(b)), float(r * std::cos(b) * std::sin(a)), 0, 0};
}

}  // namespace

std::vector<uint8_t> assetgen_mesh_torus() {
  return mesh3d_file(grid_shape(24, 48, true, [](double u, double v) { return torus(u, v, 60, 22, 0); }));
}

std::vector<uint8_t> assetgen_mesh_knot() {
  return mesh3d_file(grid_shape(16, 96, true, [](double u, double v) { return torus(u, v, 55, 18, 3); }));
}

std::vector<uint8_t> assetgen_mesh_morph_ball() {
  return mesh3d_file(grid_shape(MORPH_ROWS, MORPH_COLS, true,
                                [](double u, double v) { return sphere_point(u, v, [](double, double) { return 70.0; }); }));
}

std::vector<uint8_t> assetgen_mesh_morph_star() {
  return mesh3d_file(grid_shape(MORPH_ROWS, MORPH_COLS, true, [](double u, double v) {
    return sphere_point(u, v, [](double a, double b) { return 55 + 30 * std::pow(std::fabs(std::cos(a * 2.5) * std::cos(b * 2)), 2); });
  }));
}

std::vector<uint8_t> assetgen_mesh_morph_blob() {
  return mesh3d_file(grid_shape(MORPH_ROWS, MORPH_COLS, true, [](double u, double v) {
    return sphere_point(u, v, [](double a, double b) { return 60 + 15 * std::sin(a * 3 + b * 4) + 10 * std::cos(b * 5); });
  }));
}

std::vector<uint8_t> assetgen_mesh_shell_3ds() {
  return mesh3ds_file(grid_shape(20, 40, true,
                                 [](double u, double v) {
                                   const double a = u * 2 * PI, t = v * 3 * PI, r = 10 + 16 * v;
                                   return vertex3{float((r + 8 * std::cos(a)) * std::cos(t)), float(-40 + 70 * v + 8 * std::sin(a)),
                                                  float((r + 8 * std::cos(a)) * std::sin(t)), 0, 0};
                                 }),
                      "shell");
}

