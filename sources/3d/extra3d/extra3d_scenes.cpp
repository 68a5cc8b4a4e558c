// The eight extra3d scenes: each sets the drawing values its face drawers
// read, places its mesh by the clock and the slot state, projects it
// against the shared camera and hands the depth-sorted faces to its drawers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/frames.h"
#include "gfx/gl/glgpu.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "sources/3d/extra3d/extra3d.h"
#include "sources/clock_since.h"

namespace {

constexpr float PI = 3.14159265358979f;
// The head places of scenes 1 and 4, in drawing order.
constexpr int32_t HEAD_PLACES[7] = {-3, -2, -1, 3, 2, 1, 0};

struct scene {
  extra3d_state* st;
  uint32_t* frame;
  int32_t slot;
  int32_t now;
  float el;  // ms since the attach
};

void place(mesh_object* o, float x, float y, float z) {
  mat4_identity(o->matrix);
  mat4_translate(o->matrix, x, y, z);
}

void project(const scene& c, mesh_object* o, int32_t near, int32_t far) {
  r3d_set_near(c.slot, near);
  r3d_set_far(c.slot, far);
  r3d_classify(c.slot, o, extra3d.camera);
  r3d_transform_all(o, extra3d.camera, nullptr);
  r3d_project_all(o);
}

// One projection's faces, depth-sorted once for every drawer that follows.
class sorted_faces {
 public:
  sorted_faces(const scene& c, mesh_object* o)
      : slot_(c.slot), entries_(static_cast<r3d_sort_entry*>(std::malloc(size_t(o->face_count) * sizeof(r3d_sort_entry)))) {
    if (entries_) count_ = r3d_sort_unclipped(slot_, o, entries_);
  }
  ~sorted_faces() { std::free(entries_); }
  sorted_faces(const sorted_faces&) = delete;
  sorted_faces& operator=(const sorted_faces&) = delete;

  void draw(uint32_t* dest, r3d_face_drawer drawer) const {
    r3d_set_face_drawer(slot_, drawer);
    r3d_draw_sorted(dest, slot_, entries_, count_);
  }
  // A drawer of walk curves, a face at a time, what the next faces need
  // asked for meanwhile: the vertices of the face two on, the walks of the
  // face six on and the face eight on. The walk table is far larger than
  // the caches and the faces come in depth order; faces turned away take
  // no time, so the walks are asked for well ahead.
  void draw_walks(uint32_t* dest, r3d_face_drawer drawer) const {
    constexpr int32_t VERTICES = 2, WALKS = 6, FACES = 8;
    r3d_set_face_drawer(slot_, drawer);
    for (int32_t i = 0; i < std::min(count_, WALKS); ++i) extra3d_walks_prefetch(slot_, entries_[i].face->index);
    for (int32_t i = WALKS; i < std::min(count_, FACES); ++i) __builtin_prefetch(entries_[i].face);
    for (int32_t i = 0; i < std::min(count_, VERTICES); ++i)
      extra3d_walk_vertices_prefetch(slot_, entries_[i].face->index);
    for (int32_t i = 0; i < count_; ++i) {
      if (i + FACES < count_) __builtin_prefetch(entries_[i + FACES].face);
      if (i + WALKS < count_) extra3d_walks_prefetch(slot_, entries_[i + WALKS].face->index);
      if (i + VERTICES < count_) extra3d_walk_vertices_prefetch(slot_, entries_[i + VERTICES].face->index);
      r3d_draw_sorted(dest, slot_, entries_ + i, 1);
    }
  }

 private:
  int32_t slot_;
  r3d_sort_entry* entries_;
  int32_t count_ = 0;
};

void use(const scene& c, int32_t mesh, float spread) {
  extra3d.draw.object[c.slot] = extra3d_object(mesh);
  extra3d.draw.walks[c.slot] = extra3d.walk_table[mesh];
  extra3d.draw.spread[c.slot] = spread;
}

void window(int32_t stamps, float from, int32_t span, int32_t flight, int32_t shrink) {
  extra3d.draw.stamps = extra3d.face_stamps[stamps];
  extra3d.draw.window_from = trunc_i32(from);
  extra3d.draw.window_span = span;
  extra3d.draw.flight = flight;
  extra3d.draw.shrink = shrink;
}

// ---- scenes -------------------------------------------------------------------------

void head_sweep(const scene& c) {
  gfx_clear_frame(c.frame);
  extra3d.draw.sweep_depth = c.el / 200.0f;
  use(c, EXTRA3D_HEAD, extra3d.draw.spread[c.slot]);
  mesh_object* o = extra3d_object(EXTRA3D_HEAD);
  if (!o) return;
  place(o, 0.0f, -0.5f, 0.0f);
  mat4_rotate_x(o->matrix, 0.005f - c.el / 5000.0f);
  project(c, o, 0, 1000);
  const sorted_faces faces(c, o);
  faces.draw(c.frame, extra3d_face_streaks);
  faces.draw(c.frame, extra3d_face_reveal);
}

// Scenes 1 and 4: the seven heads into the slot's two work frames, then
// deck down's previous picture displaced by the first and the second added.
void seven_heads(const scene& c, bool peeling) {
  uint32_t** work_a = slot_frame(FRAME_ROLE_WORK, c.slot);
  uint32_t** work_b = slot_frame(FRAME_ROLE_AUX, c.slot);
  if (!work_a || !*work_a || !work_b || !*work_b) return;
  uint32_t* a = *work_a;
  uint32_t* b = *work_b;
  const size_t pixels = size_t(gfx_frame_width) * size_t(gfx_frame_height);
  std::memset(a, 0, pixels * 4);
  std::memset(b, 0, pixels * 4);
  if (c.slot < MIXER_DECKS) mixer.deck_input_request[c.slot][0] = 1;
  use(c, EXTRA3D_HEAD, extra3d.draw.spread[c.slot]);
  if (mesh_object* o = extra3d_object(EXTRA3D_HEAD)) {
    for (int32_t i = 0; i < 7; ++i) {
      const int32_t x = HEAD_PLACES[i], ax = std::abs(x);
      if (peeling) {
        use(c, EXTRA3D_HEAD, 0.25f * float(ax) + 0.25f);
        window(i, c.st->face_pos[i], 5, 200, 1);
      }
      place(o, 9.0f * float(x), 4.5f * float(ax) - 2.0f, 30.0f * float(ax) - 30.0f);
      mat4_rotate_y(o->matrix, float(x) * PI / 4.0f + float(c.now) * (PI / 16.0f) / float(100 * ax + 200));
      project(c, o, 0, 1000);
      const sorted_faces faces(c, o);
      if (ax <= 1) faces.draw(a, extra3d_face_dispmap);
      if (ax <= 2) faces.draw(b, extra3d_face_mask);
      if (peeling) {
        faces.draw(b, extra3d_face_peel);
        faces.draw_walks(b, extra3d_face_tendrils);
      } else {
        faces.draw(b, extra3d_face_contour);
      }
    }
  }
  // Scene 1's first frame keeps the deck's previous picture under the mix.
  if ((peeling || c.st->frame_count != 0) && deck_frames_prev[0]) pix_displace(c.frame, deck_frames_prev[0], a, 128);
  if (!peeling) c.st->frame_count += 1;
  pix_mix_add_fold(c.frame, b, 128, -1);
}

void figures(const scene& c) {
  gfx_clear_frame(c.frame);
  for (int32_t i = 3; i >= 0; --i) {
    const int32_t mesh = EXTRA3D_FIGURE1 + i;
    const float z = c.st->depth[i] - 75.0f;
    window(i, c.st->face_pos[i], 15, 60, 0);
    // A figure that has not started keeps its faces.
    if (z < -75.0f && extra3d.face_stamps[i]) std::memset(extra3d.face_stamps[i], 0, size_t(extra3d_faces(mesh)) * 4);
    float spread = 1.0f;
    if (z >= 0.0f) {
      const float s = std::sqrt(z / 250.0f) + 1.0f;
      spread = z <= 550.0f ? s : s + (s - 550.0f) / 100.0f;
    }
    use(c, mesh, spread);
    mesh_object* o = extra3d_object(mesh);
    if (!o) continue;
    place(o, 0.0f, -0.5f, z);
    mat4_rotate_y(o->matrix, PI);
    mat4_rotate_z(o->matrix, c.el / 10000.0f - PI / 8.0f);
    project(c, o, 0, 1000);
    sorted_faces(c, o).draw(c.frame, extra3d_face_peel);
    // Tendrils only on faces beyond distance 100.
    project(c, o, 100, 1000);
    sorted_faces(c, o).draw_walks(c.frame, extra3d_face_tendrils);
  }
}

void head_away(const scene& c) {
  gfx_clear_frame(c.frame);
  use(c, EXTRA3D_HEAD2, c.el / 10000.0f);
  window(0, c.st->face_pos[0], 15, 800, 0);
  if (mesh_object* o = extra3d_object(EXTRA3D_HEAD2)) {
    const float u = -(c.el + 4050.0f) / 2000.0f;
    place(o, 0.0f, -0.25f, c.el / 300.0f - 10.0f);
    mat4_rotate_y(o->matrix, 0.125f * std::sin(u));
    mat4_rotate_x(o->matrix, 0.0625f * std::sin(u + PI / 2.0f) + PI / 32.0f);
    project(c, o, 0, 1000);
    const sorted_faces faces(c, o);
    faces.draw(c.frame, extra3d_face_arrows);
    faces.draw(c.frame, extra3d_face_peel_back);
    faces.draw_walks(c.frame, extra3d_face_tendrils);
  }
  // A setting of the whole output, made again on every frame of the scene.
  glgpu_select(3);
  c.st->frame_count += 1;
}

void head_lit(const scene& c) {
  gfx_clear_frame(c.frame);
  extra3d.draw.sweep_x = c.st->swing;
  // The spread falls from 0 as the scene runs.
  use(c, EXTRA3D_HEAD, float(-clock_since(c.now, c.st->start_ms)) / 20.0f);
  mesh_object* o = extra3d_object(EXTRA3D_HEAD);
  if (!o) return;
  float offset = 0.0f, turn = 0.0f;
  switch (c.st->phase) {
    case 1: offset = -3.0f, turn = -PI / 2.0f; break;
    case 2: offset = 3.0f, turn = PI / 2.0f; break;
    case 3: turn = PI; break;
    default: break;
  }
  const float now = float(c.now);
  place(o, offset, -0.5f, 10.0f);
  mat4_rotate_x(o->matrix, std::sin(now / 1000.0f) / 24.0f + 0.005f);
  mat4_rotate_y(o->matrix, turn + float(std::sin(now / 1500.0f + PI / 2.0f)) / 24.0f);
  project(c, o, 0, 1000);
  const sorted_faces faces(c, o);
  faces.draw(c.frame, extra3d_face_lit);
  faces.draw_walks(c.frame, extra3d_face_lit_tendrils);
}

void title_flicker(const scene& c) {
  gfx_clear_frame(c.frame);
  use(c, EXTRA3D_TITLES, 0.0f);
  mesh_object* o = extra3d_object(EXTRA3D_TITLES);
  if (!o) return;
  place(o, -5.0f, -125.0f, 1000.0f);
  project(c, o, 0, 10000);
  sorted_faces(c, o).draw(c.frame, extra3d_face_title_flicker);
}

void title_sweep(const scene& c) {
  gfx_clear_frame(c.frame);
  extra3d.draw.sweep_x = float(c.now) / 100.0f - 75.0f;
  extra3d.draw.window_from = (c.now >> 4) % 255;
  extra3d.draw.window_span = 5;
  use(c, EXTRA3D_TITLES, 1.25f);
  mesh_object* o = extra3d_object(EXTRA3D_TITLES);
  if (!o) return;
  place(o, 0.0f, 0.0f, 155.0f);
  project(c, o, 0, 10000);
  sorted_faces(c, o).draw(c.frame, extra3d_face_title_sweep);
}

}  // namespace

void extra3d_render(source_call* rec) {
  extra3d_state* st = static_cast<extra3d_state*>(rec->state);
  if (st->type < 0 || st->type > 7) return;
  std::lock_guard<std::mutex> hold(extra3d_lock);
  const int32_t now = rec_clock_load();
  // A clock set back before the attach shows the scenes at the attach.
  const scene c{st, *rec->frame, rec->slot, now, float(int32_t(clock_since(now, st->start_ms)))};
  switch (st->type) {
    case 0: head_sweep(c); break;
    case 1: seven_heads(c, false); break;
    case 2: figures(c); break;
    case 3: head_away(c); break;
    case 4: seven_heads(c, true); break;
    case 5: head_lit(c); break;
    case 6: title_flicker(c); break;
    default: title_sweep(c); break;
  }
}
