/*
 * Loads a 3DS model, from the data pack or else from a loose file, into a mesh_list. load_3ds sets
 * the bounds of the data in g_3ds and starts read_3ds_chunk, which walks the nested chunks and
 * calls the handler that chunk3ds_table gives for each known id. The handlers gather vertices,
 * faces and mappings in temporary rows, and build_objects turns the rows into mesh objects once
 * the whole file has been read. All steps share g_3ds, so only one load can run at a time. The
 * wire edge list kept there is separate from loading.
 */
#include "gfx/3d/load3ds.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "gfx/3d/le.h"
#include "gfx/3d/model.h"
#include "plat/fs.h"

namespace {

// u and v stay 0 until a "Mappings list" for the same row fills them.
struct chunk3ds_vertex {
  float x, y, z, u, v;
};

struct chunk3ds_face {
  uint16_t a, b, c, flags;
};

// One "Vertex list" chunk and what applies to it, until the objects are built.
struct chunk3ds_object_row {
  // Each count is set only after its array has been allocated, so a row does not claim entries it
  // lacks.
  int32_t vertex_count;
  int32_t face_count;
  chunk3ds_vertex* vertices;
  chunk3ds_face* faces;
};

struct chunk3ds_state {
  chunk3ds_object_row* rows;
  int32_t current;          // -1 before the first "Vertex list"
  // Kept at current + 1, which is also the index of the next free row.
  int32_t used;
  int64_t base;             // file offset of the 3DS data
  // The limit for each read and skip, whatever the size of the file around the data.
  int64_t size;             // bytes of 3DS data
  int32_t last_face_count;  // of the latest "Face list"
  // Nesting level of read_3ds_chunk, which bounds its recursion.
  int32_t depth;
  // Outlives a load: load_3ds does not touch it, and chunk3ds_reset sets it back to 0.
  int32_t wire_count;
  int32_t wire_edges[CHUNK3DS_WIRE_EDGES][2];
};

chunk3ds_state g_3ds{nullptr, -1, 0, 0, 0, 0, 0, 0, {}};

// Offset from the start of the 3DS data. It is negative when ftello fails, which read_bytes and
// skip_bytes check for.
int64_t position(FILE* f) { return int64_t(ftello(f)) - g_3ds.base; }

// Reads within the 3DS data only: a read that would pass its end falls short.
bool read_bytes(FILE* f, void* out, int64_t n) {
  const int64_t at = position(f);
  // Comparing with the bytes left avoids adding n to the position. Past the end the remainder is
  // negative, so even n = 0 is refused.
  if (at < 0 || n > g_3ds.size - at) return false;
  // fread returns 0 for a size of 0, so an empty read has to be accepted separately.
  return n == 0 || std::fread(out, size_t(n), 1, f) == 1;
}

// The bound is checked before seeking because fseeko can move past the end of a file without an
// error.
bool skip_bytes(FILE* f, int64_t n) {
  const int64_t at = position(f);
  if (at < 0 || n > g_3ds.size - at) return false;
  return fseeko(f, off_t(n), SEEK_CUR) == 0;
}

bool read_u16(FILE* f, uint16_t* v) {
  uint8_t b[2];
  if (!read_bytes(f, b, 2)) return false;
  *v = le_u16(b);
  return true;
}

// A name runs to its terminating zero, which must lie inside the data.
bool skip_name(FILE* f) {
  for (;;) {
    uint8_t c;
    if (!read_bytes(f, &c, 1)) return false;
    if (c == 0) return true;
  }
}

// Handlers answer 1 to go on; read_3ds_chunk takes any other value as failure and passes it up.
int32_t result(bool ok) { return ok ? 1 : -1; }

// The reader seeks to the chunk's end afterwards, so N matters in two ways: the bytes must exist,
// and in a chunk with children the skip must stop exactly at the first child. "Light" skips 12
// bytes for that reason.
template <int N>
int32_t h_skip(FILE* f) {
  return result(skip_bytes(f, N));
}

int32_t h_name(FILE* f) { return result(skip_name(f)); }

// A u16 count, then that many u16 values: a count of 10 skips 20 bytes.
int32_t h_counted_u16(FILE* f) {
  uint16_t n;
  return result(read_u16(f, &n) && skip_bytes(f, 2 * int64_t(n)));
}

int32_t h_face_material(FILE* f) { return skip_name(f) ? h_counted_u16(f) : -1; }

// This chunk is read without a count of its own, so it relies on the "Face list" before it: 12
// faces mean 48 bytes.
int32_t h_smoothings(FILE* f) { return result(skip_bytes(f, 4 * int64_t(g_3ds.last_face_count))); }

int32_t h_box_map(FILE* f) {
  for (int k = 0; k < 6; ++k)
    if (!skip_name(f)) return -1;
  return 1;
}

int32_t h_track_name(FILE* f) { return result(skip_name(f) && skip_bytes(f, 6)); }

// Keyframer tracks: a 14-byte header with the key count at offset 10, then
// per key u16 frame, u16, u16 spline flags, one f32 per flag bit set and the
// key's value (value_floats f32, or a name when value_floats is -1).
int32_t track(FILE* f, int value_floats) {
  uint8_t header[14];
  if (!read_bytes(f, header, 14)) return -1;
  const uint16_t keys = le_u16(header + 10);
  for (uint16_t k = 0; k < keys; ++k) {
    uint8_t key[6];
    if (!read_bytes(f, key, 6)) return -1;
    const uint16_t flags = le_u16(key + 4);
    // For example, flags 5 have two bits set, so 8 bytes of spline values follow. With a value of
    // 3 floats the whole key takes 6 + 8 + 12 = 26 bytes.
    int spline = 0;
    for (int bit = 0; bit < 16; ++bit) spline += (flags >> bit) & 1;
    if (!skip_bytes(f, 4 * spline)) return -1;
    if (value_floats < 0 ? !skip_name(f) : !skip_bytes(f, 4 * value_floats)) return -1;
  }
  return 1;
}

template <int N>
int32_t h_track(FILE* f) {
  return track(f, N);
}

// Same header as the other tracks, but each key is a flat 6 bytes with no spline values or key
// value after it.
int32_t h_hide_track(FILE* f) {
  uint8_t header[14];
  if (!read_bytes(f, header, 14)) return -1;
  return result(skip_bytes(f, int64_t(le_u16(header + 10)) * 6));
}

int32_t h_vertex_list(FILE* f) {
  if (g_3ds.used >= CHUNK3DS_OBJECTS) return -1;
  // The check above also bounds this index, since used is current + 1. The new row becomes the
  // target of later face and mapping lists.
  chunk3ds_object_row& row = g_3ds.rows[++g_3ds.current];
  g_3ds.used = g_3ds.current + 1;
  uint16_t n;
  if (!read_u16(f, &n)) return -1;
  // calloc of zero items may return null, which would look like a heap failure, so an empty list
  // still asks for one item.
  row.vertices = static_cast<chunk3ds_vertex*>(std::calloc(n ? n : 1, sizeof(chunk3ds_vertex)));
  if (!row.vertices) return -1;
  row.vertex_count = n;
  for (uint16_t i = 0; i < n; ++i) {
    uint8_t b[12];
    if (!read_bytes(f, b, 12)) return -1;
    row.vertices[i] = {le_f32(b), le_f32(b + 4), le_f32(b + 8), 0.0f, 0.0f};
  }
  return 1;
}

// Faces and mappings belong to the latest vertex list; a file that gives them
// before any, or names a vertex it does not have, is refused.
int32_t h_face_list(FILE* f) {
  uint16_t n;
  if (g_3ds.current < 0 || !read_u16(f, &n)) return -1;
  // Kept for the "Smoothings" chunk, which h_smoothings sizes from it.
  g_3ds.last_face_count = n;
  chunk3ds_object_row& row = g_3ds.rows[g_3ds.current];
  // A second face list for the same vertex list replaces the first one.
  std::free(row.faces);
  row.faces = static_cast<chunk3ds_face*>(std::calloc(n ? n : 1, sizeof(chunk3ds_face)));
  row.face_count = 0;
  if (!row.faces) return -1;
  row.face_count = n;
  for (uint16_t j = 0; j < n; ++j) {
    uint8_t b[8];
    if (!read_bytes(f, b, 8)) return -1;
    chunk3ds_face& face = row.faces[j];
    face = {le_u16(b), le_u16(b + 2), le_u16(b + 4), le_u16(b + 6)};
    // build_objects turns these indices into pointers without another check. With 8 vertices, 7 is
    // accepted and 8 fails the load.
    if (face.a >= row.vertex_count || face.b >= row.vertex_count || face.c >= row.vertex_count)
      return -1;
  }
  return 1;
}

// Both comparisons are false for NaN, so it is rejected along with infinities and values at or
// beyond either limit.
bool mapping_in_range(float t) { return t > -1048576.0f && t < 1048576.0f; }

int32_t h_mappings_list(FILE* f) {
  uint16_t n;
  if (g_3ds.current < 0 || !read_u16(f, &n)) return -1;
  chunk3ds_object_row& row = g_3ds.rows[g_3ds.current];
  int32_t next = 0;
  for (uint16_t k = 0; k < n; ++k) {
    uint8_t b[8];
    if (!read_bytes(f, b, 8)) return -1;
    const float u = le_f32(b), v = le_f32(b + 4);
    // A rejected pair uses up no vertex: if pair 1 is rejected, pair 2 goes to vertex 1.
    if (!mapping_in_range(u) || !mapping_in_range(v)) continue;
    // Only accepted pairs count against the vertices, so rejected ones at the end do not fail the
    // load.
    if (next >= row.vertex_count) return -1;
    row.vertices[next].u = u;
    row.vertices[next].v = v;
    ++next;
  }
  return 1;
}

void release_rows() {
  if (!g_3ds.rows) return;
  // Goes through all rows, used or not; calloc left the unused pointers null, which free accepts.
  // Clearing rows below makes a second call do nothing.
  for (int32_t k = 0; k < CHUNK3DS_OBJECTS; ++k) {
    std::free(g_3ds.rows[k].vertices);
    std::free(g_3ds.rows[k].faces);
  }
  std::free(g_3ds.rows);
  g_3ds.rows = nullptr;
}

// One object per used row; on a heap failure nothing is kept.
bool build_objects(mesh_list* list) {
  const int32_t n = g_3ds.used;
  // load_3ds calls this only with at least one used row, so n is not 0 here.
  auto* objects = static_cast<mesh_object*>(std::calloc(size_t(n), sizeof(mesh_object)));
  if (!objects) return false;
  for (int32_t k = 0; k < n; ++k) {
    const chunk3ds_object_row& row = g_3ds.rows[k];
    mesh_object* o = &objects[k];
    bool ok = r3d_object_alloc(o, row.vertex_count, row.face_count);
    if (ok) {
      for (int32_t i = 0; i < row.vertex_count; ++i) {
        const chunk3ds_vertex& s = row.vertices[i];
        mesh_vertex& v = o->vertices[i];
        v.x = s.x;
        // The file's y and z change places: (1, 2, 3) becomes (1, 3, 2).
        v.y = s.z;
        v.z = s.y;
        // Negative mappings are mirrored to positive ones: -0.25 becomes 0.25.
        v.u = std::fabs(s.u);
        v.v = std::fabs(s.v);
        v.level = 255;
        v.index = i;
      }
      for (int32_t j = 0; j < row.face_count; ++j) {
        const chunk3ds_face& s = row.faces[j];
        // The corners point into the object's own vertex array, so that array must not be moved
        // afterwards.
        o->faces[j].a = &o->vertices[s.a];
        o->faces[j].b = &o->vertices[s.b];
        o->faces[j].c = &o->vertices[s.c];
      }
      ok = r3d_object_finish(o);
    }
    if (!ok) {
      // Includes object k itself, which may have been allocated before its later step failed.
      for (int32_t i = 0; i <= k; ++i) r3d_object_release(&objects[i]);
      std::free(objects);
      return false;
    }
  }
  // The list is written only when every object is complete, and from here on it holds the array.
  list->object_count = n;
  list->objects = objects;
  return true;
}

}  // namespace

// clang-format off
const chunk3ds_row chunk3ds_table[CHUNK3DS_ROWS + 1] = {
  {0x0002, "Version", 0, h_skip<2>},
  {0x0010, "RGB float", 0, h_skip<12>},
  {0x0011, "RGB byte", 0, h_skip<3>},
  {0x0012, "RGB byte 2", 0, h_skip<3>},
  {0x0030, "Amount", 0, h_skip<2>},
  {0x0100, "Master scale", 0, h_skip<4>},
  {0xC23D, "Project", 1, nullptr},
  {0x3DAA, "Material Library", 1, nullptr},
  {0x3D3E, "Mesh version", 0, h_skip<2>},
  {0x4D4D, "Main", 1, nullptr},
  {0x3D3D, "Object Mesh", 1, nullptr},
  {0x1200, "Background color", 1, nullptr},
  {0x2100, "Ambient color", 1, nullptr},
  {0x4000, "Object Block", 1, h_name},
  {0x4100, "Tri-Mesh", 1, nullptr},
  {0x4110, "Vertex list", 0, h_vertex_list},
  {0x4111, "Vertex flags", 0, h_counted_u16},
  {0x4120, "Face list", 1, h_face_list},
  {0x4130, "Face material", 0, h_face_material},
  {0x4140, "Mappings list", 0, h_mappings_list},
  {0x4150, "Smoothings", 0, h_smoothings},
  {0x4160, "Matrix", 0, h_skip<48>},
  {0x4165, "Mesh Color", 0, h_skip<0>},
  {0x4170, "TxtInfo", 0, h_skip<0>},
  {0x4190, "BoxMap", 0, h_box_map},
  {0x4600, "Light", 1, h_skip<12>},
  {0x4610, "Spotlight", 0, h_skip<20>},
  {0x4700, "Camera", 0, h_skip<32>},
  {0x4F00, "Hierarchy", 1, nullptr},
  {0x7001, "Viewport info", 0, h_skip<0>},
  {0xAFFF, "Material", 1, nullptr},
  {0xA000, "Material name", 0, h_name},
  {0xA010, "Ambient color", 1, nullptr},
  {0xA020, "Diffuse color", 1, nullptr},
  {0xA030, "Specular color", 1, nullptr},
  {0xA040, "Shiness", 1, nullptr},
  {0xA041, "Shiness strength", 1, nullptr},
  {0xA050, "Transparency", 1, nullptr},
  {0xA052, "Falloff", 1, nullptr},
  {0xA053, "Reflection blur", 1, nullptr},
  {0xA084, "Self illumination", 1, nullptr},
  {0xA081, "Twosided", 0, h_skip<0>},
  {0xA083, "TransAdd", 0, h_skip<0>},
  {0xA085, "Wire On", 0, h_skip<0>},
  {0xA087, "Wire Size", 0, h_skip<4>},
  {0xA08C, "Soften", 0, h_skip<0>},
  {0xA100, "Shading", 0, h_skip<2>},
  {0xA200, "Texture map", 1, nullptr},
  {0xA220, "Reflection map", 1, nullptr},
  {0xA230, "Bump map", 1, nullptr},
  {0xA252, "Bump amount", 0, h_skip<2>},
  {0xA300, "Map filename", 0, h_name},
  {0xA351, "Map flags", 0, h_skip<2>},
  {0xA353, "Map blurring", 0, h_skip<4>},
  {0xA354, "Map U scale", 0, h_skip<4>},
  {0xA356, "Map V scale", 0, h_skip<4>},
  {0xA358, "Map U offset", 0, h_skip<4>},
  {0xA35A, "Map V offset", 0, h_skip<4>},
  {0xA35C, "Map rot angle", 0, h_skip<4>},
  {0xB000, "Keyframer data", 1, nullptr},
  {0xB001, "Ambient key", 1, nullptr},
  {0xB002, "Track info", 1, nullptr},
  {0xB008, "Frames", 0, h_skip<8>},
  {0xB010, "Track obj. name", 0, h_track_name},
  {0xB011, "Dummy name", 0, h_name},
  {0xB013, "Pivot point", 0, h_skip<12>},
  {0xB020, "Position keys", 0, h_track<3>},
  {0xB025, "Color track", 0, h_track<3>},
  {0xB021, "Rotation keys", 0, h_track<4>},
  {0xB022, "Scale keys", 0, h_track<3>},
  {0xB026, "Morph track", 0, h_track<-1>},
  {0xB029, "Hide track", 0, h_hide_track},
  {0xB030, "Object number", 0, h_skip<2>},
  {0xB003, "Camera track", 1, nullptr},
  {0xB004, "Camera target track", 1, nullptr},
  {0xB005, "Pointlight track", 1, nullptr},
  {0xB006, "Pointlight target track", 1, nullptr},
  {0xB007, "Spotlight track", 1, nullptr},
  {0xB023, "FOV track", 0, h_track<1>},
  {0xB024, "Roll track", 0, h_track<1>},
  {0xFFFF, nullptr, 0, nullptr},
};
// clang-format on

int32_t chunk3ds_find(uint16_t id) {
  // Stops before the table's closing row, so 0xFFFF is not found and counts as unknown.
  for (int32_t k = 0; k < CHUNK3DS_ROWS; ++k)
    if (chunk3ds_table[k].id == id) return k;
  return -1;
}

// Reads sibling chunks up to end, an offset within the 3DS data, and calls itself for the
// children. Returns 1 only if every chunk was accepted.
int32_t read_3ds_chunk(FILE* f, int64_t end) {
  // A container may hold nothing after its own payload, which is not an error.
  if (position(f) >= end) return 1;
  for (;;) {
    const int64_t start = position(f);
    uint8_t header[6];
    if (!read_bytes(f, header, 6)) {
      log_line("3DS ChunkReader error 1");
      return -1;
    }
    const uint16_t id = le_u16(header);
    // The length counts the 6-byte header: a chunk at 100 with length 30 has its payload at 106 to
    // 129, and the next chunk starts at 130.
    const int64_t length = le_u32(header + 2);
    if (length == 0) {
      log_line("234234");
      return -1;
    }
    // A chunk shorter than its header or longer than what holds it is refused.
    if (length < 6 || length > end - start) {
      log_line("3DS ChunkReader error 1");
      return -1;
    }
    const int32_t k = chunk3ds_find(id);
    // An unknown id is no error; its chunk, with anything nested in it, is passed over by the seek
    // below.
    if (k >= 0) {
      const chunk3ds_row& row = chunk3ds_table[k];
      if (row.handler) {
        const int32_t r = row.handler(f);
        if (r != 1) {
          log_line("3DS ChunkReader error 2");
          return r;
        }
      }
      if (row.has_children) {
        // Stays -1 when the nesting limit is reached, so a file nested too deeply fails.
        int32_t r = -1;
        if (g_3ds.depth < CHUNK3DS_MAX_DEPTH) {
          ++g_3ds.depth;
          // Children start where the handler stopped and may not reach past their parent's end.
          r = read_3ds_chunk(f, start + length);
          --g_3ds.depth;
        }
        if (r != 1) {
          log_line("3DS ChunkReader error 3");
          return r;
        }
      }
    }
    // Seeks from the chunk's start, so it does not matter how much of the payload the handler
    // read.
    if (fseeko(f, off_t(g_3ds.base + start + length), SEEK_SET) != 0 || std::ferror(f)) return -1;
    // One to five bytes left before end cannot hold a chunk, so they make the next pass fail.
    if (position(f) >= end) return 1;
  }
}

// Returns 0 only when the file cannot be opened. A file that opens but does not parse is logged
// and still gives 1, with the list's objects and count as they were, so the result alone does not
// show that a model was loaded.
int32_t load_3ds(const char* name, mesh_list* list) {
  const int32_t offset = pack_entry_offset(name);
  std::string path;
  if (offset != 0) {
    path = pack_path();
  } else {
    log_printf("Datapack 3ds not found: %s", name);
    // The data folder is lower case.
    path = "dat\\";
    for (const char* c = name; *c; ++c) path += char(char_lower(*c));
  }
  std::snprintf(list->name, sizeof list->name, "%s", name);
  FILE* f = fs_fopen(path.c_str(), "rb");
  if (!f) {
    log_printf("3DS model fileread error %s", name);
    return 0;
  }
  if (offset != 0) {
    // The entry offset counts back from the end of the pack: with a pack of 1000 bytes, offset 300
    // means the data starts at 700.
    g_3ds.base = pack_file_size() - offset;
    g_3ds.size = pack_entry_size(name);
  } else {
    fseeko(f, 0, SEEK_END);
    g_3ds.base = 0;
    g_3ds.size = ftello(f);
  }
  release_rows();
  // Zeroed rows let release_rows free them all, even after a load that stopped halfway.
  g_3ds.rows = static_cast<chunk3ds_object_row*>(std::calloc(CHUNK3DS_OBJECTS, sizeof(chunk3ds_object_row)));
  g_3ds.current = -1;
  g_3ds.used = 0;
  g_3ds.depth = 0;
  const bool positioned = fseeko(f, off_t(g_3ds.base), SEEK_SET) == 0;
  // The tests run in this order because the handlers write to rows without checking it for null.
  if (!g_3ds.rows || !positioned || read_3ds_chunk(f, g_3ds.size) != 1)
    log_line("error loading 3ds");
  else if (g_3ds.used == 0)
    log_line("0 error loading 3ds");
  else if (!build_objects(list))
    log_line("error loading 3ds");
  // The rows are only working storage; build_objects has copied what the mesh needs.
  release_rows();
  std::fclose(f);
  return 1;
}

// Edges are compared with their direction, so (1, 2) and (2, 1) are both kept, while a repeated
// (1, 2) is not. Once the table is full, new edges are ignored.
void wire_edge_add(int32_t a, int32_t b) {
  for (int32_t k = 0; k < g_3ds.wire_count; ++k)
    if (g_3ds.wire_edges[k][0] == a && g_3ds.wire_edges[k][1] == b) return;
  if (g_3ds.wire_count >= CHUNK3DS_WIRE_EDGES) return;
  g_3ds.wire_edges[g_3ds.wire_count][0] = a;
  g_3ds.wire_edges[g_3ds.wire_count][1] = b;
  ++g_3ds.wire_count;
}

int32_t wire_edge_count() { return g_3ds.wire_count; }

void chunk3ds_reset() {
  release_rows();
  g_3ds.current = -1;
  g_3ds.used = 0;
  g_3ds.base = 0;
  g_3ds.size = 0;
  g_3ds.last_face_count = 0;
  g_3ds.depth = 0;
  // The edges themselves stay in the array, but a count of 0 keeps them from being read.
  g_3ds.wire_count = 0;
}
