/*
 * Decides which parts of an object a camera sees and takes them into camera space and on to the
 * screen. The view planes are carried into object space, so vertices are tested as stored and
 * hidden ones need no transform. r3d_cull fills the object's lists, which r3d_transform_visible
 * and then r3d_project_visible walk in that order; r3d_classify leaves only flags and face states,
 * and r3d_transform_all reads the flags. Face state 0 is not drawn, 1 is whole and 2 is to be
 * clipped. Near, far and the planes live per slot in r3d.
 */
#include <cmath>
#include <cstdlib>

#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"
#include "gfx/raster/raster_ops.h"

r3d_state r3d;

namespace {

// Plane evaluation order of the view tests.
constexpr int32_t kTestOrder[6] = {R3D_NEAR, R3D_FAR, R3D_LEFT, R3D_RIGHT, R3D_BOTTOM, R3D_TOP};

// The assignment overwrites the sort_entries and texture_rows pointers without freeing them, so
// r3d_reset frees both first. Only slot 0 gets a near and far here; other slots keep the struct's
// own start values until set.
void thread_defaults(r3d_thread* t, int32_t slot) {
  *t = r3d_thread{};
  if (slot == 0) {
    t->near = 500;
    t->far = 2000;
  }
}

// A point on the plane counts as inside, as in r3d_clip_plane, where only a negative distance is
// outside.
bool inside(const r3d_plane& p, float x, float y, float z) { return p.a * x + p.b * y + p.c * z + p.d >= 0.0f; }

uint8_t outside_any(const r3d_plane* planes, const mesh_vertex& v) {
  for (int32_t k : kTestOrder)
    if (!inside(planes[k], v.x, v.y, v.z)) return 1;
  return 0;
}

// The slot's planes carried into the object's space: M = camera x
// inverse(object) maps camera space to object space.
void object_planes(r3d_thread* t, int32_t slot, const mesh_object* o, const float* camera) {
  float inv[16], m[16];
  invert_matrix(o->matrix, inv);
  mat4_multiply(inv, camera, m);
  r3d_plane cam[6];
  r3d_camera_planes(slot, cam);
  for (int k = 0; k < 6; ++k) {
    const float in[4] = {cam[k].a, cam[k].b, cam[k].c, cam[k].d};
    float out[4];
    mat4_transform_plane(in, out, m);
    // These fit this object alone; r3d_clip_and_project later overwrites them with camera-space
    // planes.
    t->planes[k] = {out[0], out[1], out[2], out[3]};
  }
}

// M = object x inverse(camera) maps object space to camera space.
void object_to_camera(const mesh_object* o, const float* camera, float* m) {
  float inv[16];
  invert_matrix(camera, inv);
  mat4_multiply(inv, o->matrix, m);
}

void position_rule(mesh_vertex* v, float x, float y, float z, const float* m) {
  // Row vector times matrix, so the translation is m[12] to m[14].
  v->cx = x * m[0] + y * m[4] + z * m[8] + m[12];
  v->cy = x * m[1] + y * m[5] + z * m[9] + m[13];
  v->cz = x * m[2] + y * m[6] + z * m[10] + m[14];
}

// A direction takes no translation, and its length is not restored if the matrix scales.
void normal_rule(mesh_vertex* v, const float* m) {
  v->cx = v->x * m[0] + v->y * m[4] + v->z * m[8];
  v->cy = v->x * m[1] + v->y * m[5] + v->z * m[9];
  v->cz = v->x * m[2] + v->y * m[6] + v->z * m[10];
}

template <class T>
void append(T** list, int32_t* count, int32_t room, T* item) {
  // A full list drops the item silently, so the count does not pass the room.
  if (*count < room) list[(*count)++] = item;
}

}  // namespace

void r3d_init() {
  for (int32_t s = 0; s < R3D_SLOTS; ++s) thread_defaults(&r3d.threads[s], s);
  r3d.scratch_face = mesh_face{};
  for (mesh_vertex& v : r3d.scratch_vertices) v = mesh_vertex{};
}

void r3d_reset() {
  for (r3d_thread& t : r3d.threads) {
    std::free(t.sort_entries);
    std::free(t.texture_rows);
  }
  r3d_init();
}

r3d_thread* r3d_slot(int32_t slot) { return slot >= 0 && slot < R3D_SLOTS ? &r3d.threads[slot] : nullptr; }

namespace {
// Slot 0's start values are in place before any caller runs.
struct r3d_start {
  // r3d is defined earlier in the same file, so it is constructed before this runs.
  r3d_start() { r3d_init(); }
} r3d_started;
}  // namespace

void r3d_set_near(int32_t slot, int32_t distance) {
  if (r3d_thread* t = r3d_slot(slot)) t->near = distance;
}

void r3d_set_far(int32_t slot, int32_t distance) {
  if (r3d_thread* t = r3d_slot(slot)) t->far = distance;
}

float r3d_half_angle_x() { return float(std::atan2(double(gfx_frame_width * 0.5f), 4096.0) - 0.001); }
float r3d_half_angle_y() { return float(std::atan2(double(gfx_frame_height * 0.5f), 4096.0) - 0.001); }

void r3d_camera_planes(int32_t slot, r3d_plane* out) {
  const r3d_thread* t = r3d_slot(slot);
  const float ax = r3d_half_angle_x(), ay = r3d_half_angle_y();
  const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
  out[R3D_LEFT] = {cx, 0.0f, sx, 0.0f};
  out[R3D_RIGHT] = {-cx, 0.0f, sx, 0.0f};
  out[R3D_BOTTOM] = {0.0f, cy, sy, 0.0f};
  out[R3D_TOP] = {0.0f, -cy, sy, 0.0f};
  // With slot 0's start values, z from 500 to 2000 passes both the near and far tests, ends
  // included.
  out[R3D_NEAR] = {0.0f, 0.0f, 1.0f, -float(t ? t->near : 0)};
  out[R3D_FAR] = {0.0f, 0.0f, -1.0f, float(t ? t->far : 0)};
}

void r3d_cull(int32_t slot, mesh_object* o, const float* camera) {
  r3d_thread* t = r3d_slot(slot);
  if (!t) return;
  o->visible_vertex_count = o->visible_normal_count = o->paint_face_count = o->clip_face_count = 0;
  object_planes(t, slot, o, camera);
  for (int32_t i = 0; i < o->vertex_count; ++i) {
    mesh_vertex* v = &o->vertices[i];
    if (v->kind == 1) continue;
    v->outside = outside_any(t->planes, *v);
    if (!v->outside) append(o->visible_vertices, &o->visible_vertex_count, o->visible_vertex_room, v);
  }
  for (int32_t j = 0; j < o->face_count; ++j) {
    mesh_face* f = &o->faces[j];
    // One bit per corner, relying on outside being 0 or 1. Code 7 drops the face, 0 keeps it
    // whole, and 5, with a and c outside, marks it for clipping.
    const int code = f->a->outside | f->b->outside << 1 | f->c->outside << 2;
    if (code == 7) {
      f->state = 0;
      continue;
    }
    if (code == 0) {
      append(o->paint_faces, &o->paint_face_count, o->face_list_room, f);
      f->state = 1;
    } else {
      mesh_vertex* corners[3] = {f->a, f->b, f->c};
      // Clipping needs the camera-space positions of the outside corners too, so they join the
      // list. A corner shared by two such faces goes in twice with the same result, as the
      // transform reads x, y, z and writes cx, cy, cz.
      for (mesh_vertex* c : corners)
        if (c->outside) append(o->visible_vertices, &o->visible_vertex_count, o->visible_vertex_room, c);
      f->state = 2;
      ++o->clip_face_count;
    }
    append(o->visible_normals, &o->visible_normal_count, o->face_list_room, f->normal);
  }
}

void r3d_classify(int32_t slot, mesh_object* o, const float* camera) {
  r3d_thread* t = r3d_slot(slot);
  if (!t) return;
  object_planes(t, slot, o, camera);
  // The last face_count vertices are taken to be face normals and are not tested: 20 vertices with
  // 12 faces leave 8 positions.
  const int32_t positions = o->vertex_count - o->face_count;
  for (int32_t i = 0; i < positions; ++i) o->vertices[i].outside = outside_any(t->planes, o->vertices[i]);
  for (int32_t j = 0; j < o->face_count; ++j) {
    mesh_face* f = &o->faces[j];
    // One outside corner is enough to reject the face here; nothing is marked for clipping.
    f->state = (f->a->outside | f->b->outside | f->c->outside) ? 0 : 1;
  }
}

void r3d_transform_visible(mesh_object* o, const float* camera) {
  float m[16];
  object_to_camera(o, camera, m);
  for (int32_t i = 0; i < o->visible_vertex_count; ++i) {
    mesh_vertex* v = o->visible_vertices[i];
    position_rule(v, v->x, v->y, v->z, m);
  }
  for (int32_t i = 0; i < o->visible_normal_count; ++i) normal_rule(o->visible_normals[i], m);
}

void r3d_transform_all(mesh_object* o, const float* camera, r3d_vertex_fn callback) {
  float m[16];
  object_to_camera(o, camera, m);
  for (int32_t i = 0; i < o->vertex_count; ++i) {
    mesh_vertex* v = &o->vertices[i];
    if (v->kind != 0 || v->outside != 0) continue;
    float x = v->x, y = v->y, z = v->z;
    // The callback may move the local copy; the stored position stays, and the outside flag is
    // still the one from before the move.
    if (callback) callback(v->index, &x, &y, &z, v->x, v->y, v->z);
    position_rule(v, x, y, z, m);
  }
  for (int32_t i = 0; i < o->vertex_count; ++i) {
    mesh_vertex* v = &o->vertices[i];
    if (v->kind == 1 && v->outside == 0) normal_rule(v, m);
  }
}

void r3d_project_vertex(mesh_vertex* v) {
  // Needs cx, cy and cz from a transform first, and divides by cz. Screen y grows downwards, hence
  // the subtraction below.
  const float x = v->cx * R3D_FOCAL / v->cz + gfx_frame_width * 0.5f;
  const float y = gfx_frame_height * 0.5f - v->cy * R3D_FOCAL / v->cz;
  v->sx = gfx_trunc_clamp(x, -R3D_SCREEN_LIMIT, R3D_SCREEN_LIMIT);
  v->sy = gfx_trunc_clamp(y, -R3D_SCREEN_LIMIT, R3D_SCREEN_LIMIT);
}

void r3d_project_visible(mesh_object* o) {
  for (int32_t i = 0; i < o->visible_vertex_count; ++i) r3d_project_vertex(o->visible_vertices[i]);
}

void r3d_project_all(mesh_object* o) {
  for (int32_t i = 0; i < o->vertex_count; ++i) r3d_project_vertex(&o->vertices[i]);
}
