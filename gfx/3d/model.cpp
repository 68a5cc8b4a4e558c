/*
 * Reads ".3d" files into mesh objects and supplies the upkeep both mesh readers share: allocation,
 * normals, cull lists, release, face attributes and random walks over the surface. A load checks
 * the whole file first, then takes each object through r3d_object_alloc, the filling of vertices
 * and corners, and r3d_object_finish. Faces point straight into their object's vertex block, whose
 * tail holds one normal vertex per face, so that block must stay in place while the faces are in
 * use. The walks step from vertex to vertex through shared faces, drawing from crt_rand, and write
 * vertex indices.
 */
#include "gfx/3d/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "gfx/3d/le.h"
#include "gfx/3d/matrix.h"
#include "gfx/picture.h"

namespace {

// Record sizes in the file, not of the structs in memory: five 4-byte floats for a vertex, four
// u16 for a face.
constexpr int64_t MESH3D_VERTEX_BYTES = 20;
constexpr int64_t MESH3D_FACE_BYTES = 8;

// Largest V + F whose vertex block ALLOC_MEM can still be asked for.
bool fits_alloc(int64_t v, int64_t f) {
  // Worked out in 64 bits because r3d_object_alloc casts these same products to int32_t, where a
  // large count would wrap.
  return (v + f) * int64_t(sizeof(mesh_vertex)) <= INT32_MAX &&
         f * int64_t(sizeof(mesh_face)) <= INT32_MAX;
}

// Walks the file once before anything is built: every count must be
// non-negative and fit the bytes left, every corner index must name one of
// the object's vertices.
bool mesh3d_valid(const uint8_t* p, int64_t size) {
  if (size < 4) return false;
  const int32_t n = le_i32(p);
  if (n < 0) return false;
  int64_t at = 4;
  for (int32_t k = 0; k < n; ++k) {
    if (size - at < 8) return false;
    const int32_t v = le_i32(p + at), f = le_i32(p + at + 4);
    at += 8;
    if (v < 0 || f < 0 || !fits_alloc(v, f)) return false;
    // Both counts are known to be non-negative here and the sum is 64-bit. With V = 4 and F = 2
    // the object needs 80 + 16 = 96 bytes after its counts.
    if (size - at < v * MESH3D_VERTEX_BYTES + f * MESH3D_FACE_BYTES) return false;
    at += v * MESH3D_VERTEX_BYTES;
    for (int32_t j = 0; j < f; ++j, at += MESH3D_FACE_BYTES)
      for (int c = 0; c < 3; ++c)
        if (le_u16(p + at + 2 * c) >= v) return false;
  }
  // Bytes left over after the last object are accepted. Each object takes at least 8 bytes, so a
  // file that passes also bounds the object count by its size.
  return true;
}

// Drops the sign, then caps at 1 without wrapping: -0.25 becomes 0.25 and 1.5 becomes 1. A NaN
// also becomes 1, as fmin returns its other argument.
float unit_fold(float t) { return std::fmin(std::fabs(t), 1.0f); }

void release_objects(mesh_object* objects, int32_t count) {
  for (int32_t k = 0; k < count; ++k) r3d_object_release(&objects[k]);
  std::free(objects);
}

mesh_vertex** alloc_list(int32_t entries) {
  mesh_vertex** list = nullptr;
  ALLOC_MEM(&list, entries * int32_t(sizeof(void*)), 1);
  return list;
}

}  // namespace

int32_t r3d_object_alloc(mesh_object* object, int32_t v, int32_t f) {
  *object = mesh_object{};
  mat4_identity(object->matrix);
  // Counts only the position vertices for now, though the block has room for V + F;
  // r3d_object_finish raises it as it hands out the normal slots.
  object->vertex_count = v;
  object->face_count = f;
  if (!ALLOC_MEM(&object->vertices, (v + f) * int32_t(sizeof(mesh_vertex)), 1)) return 0;
  if (!ALLOC_MEM(&object->faces, f * int32_t(sizeof(mesh_face)), 1)) {
    std::free(object->vertices);
    object->vertices = nullptr;
    return 0;
  }
  return 1;
}

// Call once per object, after the corners of its faces are set: the normals are computed from
// them, and another call would take F more slots beyond the block.
int32_t r3d_object_finish(mesh_object* object) {
  const int32_t f = object->face_count;
  for (int32_t j = 0; j < f; ++j) {
    mesh_face& face = object->faces[j];
    face.index = j;
    // Takes the next free slot behind the positions. With V = 8 and F = 12 the normals get slots 8
    // to 19 and vertex_count ends at 20.
    face.normal = &object->vertices[object->vertex_count++];
  }
  r3d_face_normals(object);
  const int32_t v = object->vertex_count - f;
  // Summed in 64 bits before the cap. V = 8 and F = 12 give 32 entries; V = 30000 and F = 5000
  // would give 40000 and are cut to 32768.
  object->visible_vertex_room = int32_t(std::min<int64_t>(R3D_LIST_MAX, int64_t(v) + 2 * int64_t(f)));
  object->face_list_room = std::min(R3D_LIST_MAX, f);
  object->visible_vertices = alloc_list(object->visible_vertex_room);
  object->visible_normals = alloc_list(object->face_list_room);
  object->paint_faces = reinterpret_cast<mesh_face**>(alloc_list(object->face_list_room));
  // When one list is missing the others stay allocated, so the caller must still pass the object
  // to r3d_object_release.
  return object->visible_vertices && object->visible_normals && object->paint_faces;
}

void r3d_object_release(mesh_object* object) {
  // The reference chains go first, because their heads are stored in the vertex block freed below.
  // The test on vertices also lets an object that was already released pass through again.
  for (int32_t i = 0; object->vertices && i < object->vertex_count; ++i) {
    mesh_face_ref* ref = object->vertices[i].face_refs;
    for (int32_t k = 0; ref && k < object->vertices[i].face_ref_count; ++k) {
      mesh_face_ref* next = ref->next;
      std::free(ref);
      ref = next;
    }
  }
  std::free(object->vertices);
  std::free(object->faces);
  r3d_free_lists(object);
  object->vertices = nullptr;
  object->faces = nullptr;
}

int32_t load_mesh3d(const char* name, mesh_list* list) {
  char* buf = nullptr;
  const int32_t size = load_file(name, &buf, 0);
  // Written before the outcome is known, so a failed load changes the name too. Longer names are
  // cut to 127 characters.
  std::snprintf(list->name, sizeof list->name, "%s", name);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(buf);
  // The build loop below reads without bounds checks and relies on this test having covered each
  // count and corner index.
  if (size < 0 || !mesh3d_valid(p, size)) {
    std::free(buf);
    log_printf("3D model fileread error %s", name);
    return 0;
  }
  const int32_t n = le_i32(p);
  mesh_object* objects = n ? static_cast<mesh_object*>(std::calloc(size_t(n), sizeof(mesh_object))) : nullptr;
  // A file with zero objects is a success that leaves a null object array in the list.
  bool ok = n == 0 || objects;
  int64_t at = 4;
  int32_t built = 0;
  // On leaving the loop, built is the number of objects that own memory and must be released if
  // the load failed.
  for (; ok && built < n; ++built) {
    mesh_object* o = &objects[built];
    const int32_t v = le_i32(p + at), f = le_i32(p + at + 4);
    at += 8;
    // The failed object holds nothing, so it is not counted in built.
    if (!r3d_object_alloc(o, v, f)) {
      ok = false;
      break;
    }
    for (int32_t i = 0; i < v; ++i, at += MESH3D_VERTEX_BYTES) {
      mesh_vertex& vx = o->vertices[i];
      vx.index = i;
      vx.x = le_f32(p + at);
      // The second float goes to z and the third to y: a file vertex (1, 2, 3) is stored as x = 1,
      // y = 3, z = 2.
      vx.z = le_f32(p + at + 4);
      vx.y = le_f32(p + at + 8);
      vx.u = unit_fold(le_f32(p + at + 12));
      vx.v = unit_fold(le_f32(p + at + 16));
      vx.level = 255;
    }
    for (int32_t j = 0; j < f; ++j, at += MESH3D_FACE_BYTES) {
      mesh_face& face = o->faces[j];
      face.a = &o->vertices[le_u16(p + at)];
      face.b = &o->vertices[le_u16(p + at + 2)];
      face.c = &o->vertices[le_u16(p + at + 4)];
    }
    if (!r3d_object_finish(o)) {
      // Unlike a failed allocation, a failed finish leaves the vertex and face blocks behind, so
      // this object counts for the release.
      ++built;
      ok = false;
      break;
    }
  }
  std::free(buf);
  if (!ok) {
    release_objects(objects, built);
    log_printf("3D model fileread error %s", name);
    return 0;
  }
  // The list is touched only once all the objects are complete; it then owns the array, and each
  // object its own blocks.
  list->object_count = n;
  list->objects = objects;
  return 1;
}

// Normalises (b - a) x (c - a) in loaded coordinates, so the corner order decides the side: a at
// the origin, b on +x and c on +z give (0, -1, 0). A face without area divides zero by zero and
// gets NaN. It can be run again after vertices move, as long as the normal links are set.
void r3d_face_normals(mesh_object* object) {
  for (int32_t j = 0; j < object->face_count; ++j) {
    mesh_face& f = object->faces[j];
    const float e1x = f.b->x - f.a->x, e1y = f.b->y - f.a->y, e1z = f.b->z - f.a->z;
    const float e2x = f.c->x - f.a->x, e2y = f.c->y - f.a->y, e2z = f.c->z - f.a->z;
    const float nx = e1y * e2z - e1z * e2y;
    const float ny = e1z * e2x - e1x * e2z;
    const float nz = e1x * e2y - e1y * e2x;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    f.normal->x = nx / len;
    f.normal->y = ny / len;
    f.normal->z = nz / len;
    f.normal->kind = 1;
  }
}

// The faces only borrow the picture; r3d_object_release does not free it.
void r3d_set_texture(mesh_object* object, picture* texture) {
  for (int32_t j = 0; j < object->face_count; ++j) object->faces[j].texture = texture;
}

void r3d_set_face_colour(mesh_object* object, const uint8_t* rgb) {
  for (int32_t j = 0; j < object->face_count; ++j)
    for (int k = 0; k < 3; ++k) object->faces[j].colour[k] = rgb[k];
}

void r3d_set_face_tag(mesh_object* object, int32_t value) {
  for (int32_t j = 0; j < object->face_count; ++j) object->faces[j].tag = value;
}

void r3d_print_stats(const mesh_object* object) {
  int32_t clipped = 0;
  for (int32_t j = 0; j < object->face_count; ++j) clipped += object->faces[j].state == 2;
  // After finishing, vertex_count includes the normal vertices, so a mesh of 8 positions and 12
  // faces prints 20.
  log_line("face_num: %d vertex_num: %d\n", object->face_count, object->vertex_count);
  log_line("face_paint: %d face_clip: %d vertex_rot: %d\n", object->paint_face_count, clipped,
           object->visible_vertex_count + object->visible_normal_count);
}

void r3d_build_vertex_faces(mesh_object* object) {
  for (int32_t i = 0; i < object->vertex_count; ++i) {
    object->vertices[i].face_refs = nullptr;
    object->vertices[i].face_ref_count = 0;
  }
  for (int32_t j = 0; j < object->face_count; ++j) {
    mesh_face* face = &object->faces[j];
    mesh_vertex* corners[3] = {face->a, face->b, face->c};
    for (mesh_vertex* v : corners) {
      mesh_face_ref* ref = nullptr;
      // When memory runs out only this one reference is left out; the count stays in step with the
      // chain.
      if (!ALLOC_MEM(&ref, int32_t(sizeof(mesh_face_ref)), 1)) continue;
      ref->face = face;
      if (v->face_ref_count == 0) {
        v->face_refs = ref;
      } else {
        mesh_face_ref* last = v->face_refs;
        // Walks to the tail by count, so the chain keeps face order. A face that names a vertex
        // twice adds two references to it.
        for (int32_t k = 1; k < v->face_ref_count; ++k) last = last->next;
        last->next = ref;
      }
      ++v->face_ref_count;
    }
  }
}

void r3d_free_lists(mesh_object* object) {
  std::free(object->visible_vertices);
  std::free(object->visible_normals);
  std::free(object->paint_faces);
  object->visible_vertices = nullptr;
  object->visible_normals = nullptr;
  object->paint_faces = nullptr;
  object->visible_vertex_room = 0;
  object->face_list_room = 0;
}

namespace {

mesh_vertex* corner(const mesh_face& f, int k) { return k == 0 ? f.a : k == 1 ? f.b : f.c; }

bool all_corners_are(const mesh_face& f, const mesh_vertex* v) {
  return f.a == v && f.b == v && f.c == v;
}

}  // namespace

namespace {

// The faces the walk may step to from each vertex: the first R3D_WALK_FACES
// faces in face order that hold it, each face once. Built once per call in
// place of a scan over every face at every step; an object whose faces
// name vertices outside its own array keeps the scan.
struct walk_index {
  // Flat table: vertex i owns the slots from 8 * i, of which the first count[i] are filled.
  std::vector<int32_t> faces;  // R3D_WALK_FACES a vertex
  std::vector<uint8_t> count;
  bool build(const mesh_object* object) {
    const int32_t nv = object->vertex_count;
    if (nv <= 0) return false;
    faces.assign(size_t(nv) * R3D_WALK_FACES, 0);
    count.assign(size_t(nv), 0);
    for (int32_t j = 0; j < object->face_count; ++j) {
      const mesh_face& f = object->faces[j];
      for (int k = 0; k < 3; ++k) {
        const mesh_vertex* v = corner(f, k);
        // The slot number comes from the pointer's offset in this object's array, so a foreign
        // vertex makes build fail and r3d_walk falls back to scanning.
        if (v < object->vertices || v >= object->vertices + nv) return false;
        if ((k >= 1 && v == f.a) || (k == 2 && v == f.b)) continue;  // this face counted already
        const size_t i = size_t(v - object->vertices);
        // Faces arrive in ascending order and those past the eighth are dropped, which is the same
        // list faces_by_scan gives. Both ways therefore use up the same random numbers and produce
        // the same walk.
        if (count[i] < R3D_WALK_FACES) faces[i * R3D_WALK_FACES + count[i]++] = j;
      }
    }
    return true;
  }
};

// noted must have room for R3D_WALK_FACES entries; the scan stops once they are filled.
int32_t faces_by_scan(const mesh_object* object, const mesh_vertex* v, int32_t* noted) {
  int32_t count = 0;
  for (int32_t j = 0; j < object->face_count && count < R3D_WALK_FACES; ++j) {
    const mesh_face& f = object->faces[j];
    if (f.a == v || f.b == v || f.c == v) noted[count++] = j;
  }
  return count;
}

}  // namespace

int32_t r3d_walk(int32_t* out, const mesh_object* object, int32_t face_step, int32_t corner_step,
                 int32_t steps, int32_t first_previous, uint8_t by_scan) {
  const int32_t nf = object->face_count;
  const mesh_face* faces = object->faces;
  // Steps below 1 are raised to 1, since otherwise the loops over faces and corners would not
  // advance.
  face_step = std::max(face_step, 1);
  corner_step = std::max(corner_step, 1);
  walk_index index;
  const bool indexed = !by_scan && index.build(object);
  int32_t total = 0;
  for (int32_t i = 0; i < nf; i += face_step) {
    for (int k = 0; k < 3; k += corner_step) {
      const mesh_vertex* v = corner(faces[i], k);
      int32_t previous = first_previous == R3D_WALK_FROM_START ? i : first_previous;
      int32_t written = 0;
      // Written before steps is looked at, hence one entry even for steps of 0 or less.
      out[written++] = v->index;
      while (written < steps) {
        int32_t scanned[R3D_WALK_FACES];
        const int32_t* noted = scanned;
        int32_t count;
        if (indexed) {
          const size_t at = size_t(v - object->vertices);
          noted = &index.faces[at * R3D_WALK_FACES];
          count = index.count[at];
        } else {
          count = faces_by_scan(object, v, scanned);
        }
        // count is never 0 here: the vertex is a corner of the start face or of the face drawn
        // last, so at least one face holds it.
        int32_t drawn = noted[crt_rand() % count];
        // The limit on redraws lets a walk turn back where a vertex has a single face. The redraws
        // still consume random numbers in that case.
        for (int d = 0; d < 7 && drawn == previous; ++d) drawn = noted[crt_rand() % count];
        // A face whose corners are all this vertex leads nowhere: the walk
        // of this corner stays on the vertex.
        if (all_corners_are(faces[drawn], v)) {
          while (written < steps) out[written++] = v->index;
          break;
        }
        // The loop below ends because the check above made sure that at least one corner differs
        // from v.
        const mesh_vertex* next = v;
        while (next == v) next = corner(faces[drawn], crt_rand() % 3);
        v = next;
        out[written++] = v->index;
        previous = drawn;
      }
      // Moves on by max(steps, 1), so the walks lie back to back. With 5 faces, face_step 2 and
      // corner_step 2, faces 0, 2, 4 and corners 0, 2 give 6 walks.
      out += written;
      total += written;
    }
  }
  return total;
}

void r3d_random_walk(int32_t* out, const mesh_object* object, int32_t steps) {
  r3d_walk(out, object, 1, 1, steps, R3D_WALK_FROM_START, 0);
}
