// The "vectvid" source.
#include "sources/media/vectvid/vectvid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/pixel.h"

// Plays films of grey triangles over a turning 3D object and slowly pulls the triangles towards
// the object's faces. Loading keeps each film in memory and indexes where its frames begin, so the
// time step only moves a position and the render goes directly to that frame's records. The render
// projects the slot's own object copy first and then reads the projected corners as targets.
// restart sets the clock start from which turning, receding and gathering are all timed.
vectvid_module vectvid;

namespace {

const char* const video_files[2] = {"demos\\quorlin\\aviplay.vec", "demos\\quorlin\\aviplay3.vec"};
constexpr const char* OBJECT_FILE = "demos\\quorlin\\lotus.3d";
// At 0.05 a step of 20 ms moves the first video on by one frame, which is 50 frames a second;
// 0.035 makes 35.
constexpr float RATE[2] = {0.05f, 0.035f};  // frames per millisecond
constexpr int32_t MORPH_START = 5500, MORPH_SPAN = 17500, RECEDE_START = 7500;

bool is_end(const uint8_t* r) {
  for (int k = 0; k < VECTVID_RECORD; ++k)
    if (r[k] != 0xFF) return false;
  return true;
}

void release_list(mesh_list* list) {
  for (int32_t k = 0; k < list->object_count && list->objects; ++k) r3d_object_release(&list->objects[k]);
  std::free(list->objects);
  *list = mesh_list{};
}

void load_video(vector_video* v, const char* name) {
  char* data = nullptr;
  const int32_t size = load_file(name, &data, 0);
  if (size < 0) log_line("error loading vector video");
  v->data = reinterpret_cast<uint8_t*>(data);
  // A failed load counts as 0 bytes, so the index stays empty; vectvid_step then holds frame 0 and
  // render stops before the triangles.
  v->size = size < 0 ? 0 : size;
  vectvid_index(v);
  if (v->frame_count == 0) log_line("vectvid 0 frames - will crash on play");
}

void restart(vectvid_state* st, int32_t video) {
  st->video = video;
  st->frame = 0;
  st->position = 0.0f;
  st->start = rec_clock_load();
}

mesh_object* slot_object(uint8_t slot) {
  if (slot >= VECTVID_SLOTS) return nullptr;
  mesh_list& l = vectvid.object[slot];
  return l.object_count > 0 && l.objects ? &l.objects[0] : nullptr;
}

// The face a triangle of this shade morphs onto: the first visible face from
// shade mod the face count on, or null when no face is visible.
const mesh_face* target_face(const mesh_object* o, uint8_t shade) {
  if (!o || o->face_count <= 0) return nullptr;
  // Shade 200 with 48 faces starts at 200 % 48 = 8, goes on to 9, 10 and up to 47, then wraps to
  // 0. Each face is tried once at most, so the search ends.
  int32_t k = shade % o->face_count;
  for (int32_t n = 0; n < o->face_count; ++n, k = (k + 1) % o->face_count)
    if (o->faces[k].state == 1) return &o->faces[k];
  return nullptr;
}

void render(source_call* rec, const vectvid_state* st) {
  uint32_t* buf = *rec->frame;
  const int32_t slot = rec->slot;
  const int32_t t = rec_clock_load() - st->start;
  gfx_clear_frame(buf);

  mesh_object* o = slot_object(rec->slot);
  // The object comes first: the film is painted over it and aims at its projected corners, which
  // must belong to this render.
  if (o) {
    r3d_set_near(slot, 0);
    r3d_set_far(slot, 1000);
    mat4_identity(o->matrix);
    // The distance goes from 10 to 10 + 7500 / 500 = 25 at RECEDE_START, then grows by 1 every 500
    // in whole steps.
    mat4_translate(o->matrix, 0.0f, 0.0f, float(t >= RECEDE_START ? 10 + t / 500 : 10));
    mat4_rotate_x(o->matrix, float(M_PI / 2));
    mat4_rotate_y(o->matrix, float(t) / 5000.0f);
    r3d_classify(slot, o, vectvid.camera);
    r3d_transform_all(o, vectvid.camera, nullptr);
    r3d_project_all(o);
    r3d_draw_object_unclipped(buf, slot, o);
  }

  // At t = 14250 this is 8750 / 17500 = 0.5. The cap of 0.95, reached at t = 22125, stops the
  // triangles just short of the faces.
  const float m = t <= MORPH_START ? 0.0f : std::fmin(float(t - MORPH_START) / float(MORPH_SPAN), 0.95f);
  const int32_t video = st->video == 1 ? 1 : 0;
  const vector_video& v = vectvid.videos[video];
  if (st->frame < 0 || st->frame >= v.frame_count) return;
  const int32_t w = gfx_width(), h = gfx_height();
  const uint8_t* r = v.data + v.first[st->frame];
  mesh_vertex corner[3]{};
  mesh_face tri{};
  tri.a = &corner[0], tri.b = &corner[1], tri.c = &corner[2];
  for (int32_t i = 0; i < v.count[st->frame]; ++i, r += VECTVID_RECORD) {
    const uint8_t shade = r[6];
    // The second video is brightened: shade 100 gives sqrt(25000), about 158. The limit comes
    // before the cast because shades from 162 up would pass 255 and no longer fit a byte.
    const uint8_t g =
        video == 0 ? shade : uint8_t(std::fmin(255.0, std::sqrt(double(shade) * shade * 2.5)));
    const mesh_face* f = m > 0.0f ? target_face(o, shade) : nullptr;
    const mesh_vertex* to[3] = {f ? f->a : nullptr, f ? f->b : nullptr, f ? f->c : nullptr};
    for (int k = 0; k < 3; ++k) {
      int32_t x = r[2 * k] * w / 255, y = r[2 * k + 1] * h / 255;
      if (to[k]) {
        // With x at 100, the face's corner at 200 and m at 0.5, the corner is drawn at 150.
        x = int32_t(float(x) + float(to[k]->sx - x) * m);
        y = int32_t(float(y) + float(to[k]->sy - y) * m);
      }
      corner[k].sx = x, corner[k].sy = y;
    }
    const uint8_t rgb[3] = {g, g, g};
    gfx_fill_triangle(buf, slot, &tri, rgb);
  }
}

const gui_placement panel_rows[] = {{GUI_PLACEMENT_END, 0, 0, nullptr}};

}  // namespace

void vectvid_index(vector_video* v) {
  v->frame_count = 0;
  int32_t first = 0, count = 0;
  // Only whole records: a cut record at the end is never read.
  for (int32_t at = 0; at + VECTVID_RECORD <= v->size && v->frame_count < VECTVID_MAX_FRAMES;
       at += VECTVID_RECORD) {
    if (!is_end(v->data + at)) {
      ++count;
      continue;
    }
    // Two triangles, an end, one triangle and an end give first {0, 21} and count {2, 1}; the end
    // record at byte 14 is in neither frame. Two ends in a row make a frame without triangles,
    // which still takes its time.
    v->first[v->frame_count] = first;
    v->count[v->frame_count] = count;
    ++v->frame_count;
    first = at + VECTVID_RECORD, count = 0;
  }
}

void vectvid_step(vectvid_state* st, int32_t ms) {
  const int32_t video = st->video == 1 ? 1 : 0;
  const int32_t n = vectvid.videos[video].frame_count;
  // A video without frames has no position to wrap into.
  if (n == 0) {
    st->position = 0.0f, st->frame = 0;
    return;
  }
  // With 300 frames, 299.5 plus 1 wraps to 0.5. The loop below also covers a step longer than the
  // whole video.
  st->position += float(ms) * RATE[video];
  while (st->position >= float(n)) st->position -= float(n);
  st->frame = int32_t(st->position);
  if (st->frame >= n) st->frame = n - 1;  // a position just below n rounded up
}

void vectvid_reset() {
  // Files and objects are freed before the last assignment wipes the pointers to them.
  for (vector_video& v : vectvid.videos) std::free(v.data);
  for (mesh_list& l : vectvid.object) release_list(&l);
  panel_release(&vectvid.panel);
  vectvid = vectvid_module{};
}

void src_vectvid(uint8_t msg, source_call* rec) {
  auto* st = static_cast<vectvid_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      for (int k = 0; k < 2; ++k) load_video(&vectvid.videos[k], video_files[k]);
      for (mesh_list& l : vectvid.object) load_mesh3d(OBJECT_FILE, &l);
      mat4_identity(vectvid.camera);
      mat4_translate(vectvid.camera, 0.0f, 0.0f, -70.0f);
      break;
    case MSG_ATTACH: restart(&vectvid.templ, 0); break;
    case MSG_TIME_STEP:
      if (st) vectvid_step(st, rec->time_step);
      break;
    case MSG_INPUT: {
      const char k = source_key(rec);
      // Key '1' means video 0. The key of the video already playing starts it over, the object's
      // motion included.
      if (st && (k == '1' || k == '2')) restart(st, k - '1');
      break;
    }
    case MSG_RENDER:
      if (st) render(rec, st);
      break;
    case MSG_APPLY_LINE: {
      char name[STATE_FIELD_MAX], value[STATE_FIELD_MAX];
      if (!st || !rec->line) break;
      field_first(rec->line, name);
      field_second(rec->line, value);
      // Only two videos exist.
      if (!std::strcmp(name, "vid")) restart(st, atoi_clamp(value, 0, 1));
      break;
    }
    case MSG_BUILD_GUI: panel_single_build(rec, &vectvid.panel, "VETVID", panel_rows, false); break;
    default: break;
  }
  source_report(rec, &vectvid.templ, sizeof(vectvid_state));
}
