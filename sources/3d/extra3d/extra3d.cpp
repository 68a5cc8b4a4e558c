// The extra3d source's entry: the load of the meshes, walks and stamp
// arrays, the attach, the time step and the "type" and "phase" lines.
#include "sources/3d/extra3d/extra3d.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/3d/load3ds.h"
#include "gfx/3d/matrix.h"
#include "sources/3d/sources.h"

extra3d_module extra3d;
std::mutex extra3d_lock;

// The position here is the mesh number, so the order must match the EXTRA3D_HEAD to EXTRA3D_TITLES
// values.
const char* const extra3d_mesh_files[EXTRA3D_MESHES] = {
    "demos\\quorlin\\head.3ds",         "demos\\quorlin\\human_angle.3ds",  "demos\\quorlin\\human_angle2.3ds",
    "demos\\quorlin\\human_angle3.3ds", "demos\\quorlin\\human_angle4.3ds", "demos\\quorlin\\head2.3ds",
    "demos\\quorlin\\titles.3ds",
};

namespace {

// 3 corners x 32 indices x 4 bytes = 384 bytes a face.
constexpr int32_t WALK_BYTES = 3 * EXTRA3D_WALK * 4;  // one face's walks

// Zero marks a face as not yet covered. An array that was never allocated is skipped; callers hold
// extra3d_lock.
void clear_stamps(int32_t k) {
  if (extra3d.face_stamps[k]) std::memset(extra3d.face_stamps[k], 0, size_t(extra3d.max_faces) * 4);
}

// Face count wrap of a window position.
void wrap(float* pos, int32_t faces) {
  // Subtracts the count once at most: with 1000 faces 1005 becomes 5, while exactly 1000 stays.
  if (*pos > float(faces)) *pos -= float(faces);
}

}  // namespace

mesh_object* extra3d_object(int32_t m) {
  mesh_list& l = extra3d.meshes[m];
  if (l.object_count <= 0 || !l.objects || l.objects[0].face_count <= 0) return nullptr;
  return &l.objects[0];
}

int32_t extra3d_faces(int32_t m) {
  const mesh_object* o = extra3d_object(m);
  return o ? o->face_count : 0;
}

void extra3d_build_walks(int32_t* table, const mesh_object* object) {
  if (!table || !object || object->face_count <= 0) return;
  r3d_walk(table, object, 1, 1, EXTRA3D_WALK, R3D_WALK_FROM_NONE, 0);
}

void extra3d_load() {
  for (int32_t m = 0; m < EXTRA3D_MESHES; ++m) load_3ds(extra3d_mesh_files[m], &extra3d.meshes[m]);
  extra3d_build();
}

void extra3d_build() {
  for (int32_t m = 0; m < EXTRA3D_MESHES; ++m) {
    const int32_t f = extra3d_faces(m);
    // The bound keeps the byte count within int32_t, which allows 5592405 faces. A mesh that fails
    // the test gets no table, and extra3d_build_walks passes over a null one.
    if (f > 0 && f <= INT32_MAX / WALK_BYTES) ALLOC_MEM(&extra3d.walk_table[m], f * WALK_BYTES, 1);
  }
  extra3d.max_faces = 0;
  // Stamp arrays belong to windows rather than meshes, so each is sized for the largest mesh that
  // may use it. The title mesh is not counted.
  for (int32_t m = EXTRA3D_HEAD; m <= EXTRA3D_HEAD2; ++m) extra3d.max_faces = std::max(extra3d.max_faces, extra3d_faces(m));
  if (extra3d.max_faces > 0)
    for (int32_t*& s : extra3d.face_stamps) ALLOC_MEM(&s, extra3d.max_faces * 4, 1);
  for (int32_t m = 0; m < EXTRA3D_MESHES; ++m) extra3d_build_walks(extra3d.walk_table[m], extra3d_object(m));
  mat4_identity(extra3d.camera);
  mat4_translate(extra3d.camera, 0.0f, 0.0f, -70.0f);
}

void extra3d_attach() {
  std::memset(&extra3d.templ, 0, sizeof extra3d.templ);
  extra3d.templ.start_ms = rec_clock_load();
}

// Advances the scene by s milliseconds; types without a case here keep their state. In scene 2, 20
// ms adds 2 to each depth and 10 faces to each window start.
void extra3d_step(extra3d_state* st, int32_t s) {
  switch (st->type) {
    case 2:
      for (int32_t i = 0; i < 4; ++i) {
        st->depth[i] = float(st->depth[i] + s * 0.1);
        st->face_pos[i] = float(st->face_pos[i] + s * 0.5);
        wrap(&st->face_pos[i], extra3d_faces(EXTRA3D_FIGURE1 + i));
      }
      break;
    case 3:
      st->face_pos[0] += float(2 * s);
      wrap(&st->face_pos[0], extra3d_faces(EXTRA3D_HEAD2));
      break;
    case 4:
      for (float& p : st->face_pos) {
        p = float(p + s * 0.035);
        wrap(&p, extra3d_faces(EXTRA3D_HEAD));
      }
      break;
    case 5:
      // The flag sets the direction and flips only once swing has passed a limit, so the value
      // overshoots by up to one step. From its start at -100 it rises to 50 in about 3000 ms, then
      // moves between -50 and 50, about 2000 ms each way.
      st->swing = float(st->swing_down ? st->swing - s * 0.05 : st->swing + s * 0.05);
      if (st->swing < -50.0f) st->swing_down = 0;
      if (st->swing > 50.0f) st->swing_down = 1;
      break;
    default:
      break;
  }
}

void extra3d_apply_line(extra3d_state* st, const char* line) {
  state_fields f;
  state_split(line, &f);
  if (!std::strcmp(f.name, "phase")) {
    // Phase touches only this deck's state, so it returns before the lock is taken.
    st->phase = atoi_clamp(f.value, 0, 255);
    return;
  }
  if (std::strcmp(f.name, "type") != 0) return;
  st->type = atoi_clamp(f.value, 0, 255);
  // Another deck's scene may be drawing over the stamps being cleared.
  std::lock_guard<std::mutex> hold(extra3d_lock);
  // Runs on every "type" line, so naming the current scene again restarts it.
  switch (st->type) {
    case 2:
      for (int32_t i = 0; i < 4; ++i) {
        // The figures start 300 apart, at -75, -375, -675 and -975.
        st->depth[i] = -75.0f - 300.0f * float(i);
        // Starts each window a further quarter into its own figure's faces: with 1000 faces each,
        // 0, 250, 500 and 750. The product is formed in 64 bits so that it cannot overflow.
        st->face_pos[i] = float(int64_t(extra3d_faces(EXTRA3D_FIGURE1 + i)) * i / 4);
        clear_stamps(i);
      }
      break;
    case 3:
      clear_stamps(0);
      st->face_pos[0] = 0.0f;
      break;
    case 4:
      for (int32_t i = 0; i < 7; ++i) {
        // Seven windows spread evenly over one head: 700 faces give starts 0, 100, up to 600.
        st->face_pos[i] = float(int64_t(extra3d_faces(EXTRA3D_HEAD)) * i / 7);
        clear_stamps(i);
      }
      break;
    case 5:
      st->swing = -100.0f;
      st->swing_down = 0;
      break;
    default:
      break;
  }
}

void src_extra3d(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD:
      extra3d_load();
      break;
    case MSG_ATTACH:
      extra3d_attach();
      break;
    case MSG_TIME_STEP:
      if (rec->state) extra3d_step(static_cast<extra3d_state*>(rec->state), rec->time_step);
      break;
    case MSG_RENDER:
      if (rec->state) extra3d_render(rec);
      break;
    case MSG_APPLY_LINE:
      if (rec->state && rec->line) extra3d_apply_line(static_cast<extra3d_state*>(rec->state), rec->line);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &extra3d.panel, "EXTRA3D", nullptr, false);
      break;
    default:
      break;
  }
  // Reached after every message, handled or not, so an attach has refilled the template before it
  // is reported.
  source_report(rec, &extra3d.templ, sizeof(extra3d_state));
}

void extra3d_reset() {
  for (mesh_list& l : extra3d.meshes) {
    // Each object's own contents are released before the array that holds the objects.
    for (int32_t k = 0; k < l.object_count && l.objects; ++k) r3d_object_release(&l.objects[k]);
    std::free(l.objects);
  }
  for (int32_t* t : extra3d.walk_table) std::free(t);
  for (int32_t* s : extra3d.face_stamps) std::free(s);
  panel_release(&extra3d.panel);
  // Nulls the freed pointers and zeroes the counts, so a second reset frees nothing twice and a
  // later load starts from an empty module.
  std::memset(static_cast<void*>(&extra3d), 0, sizeof extra3d);
}
