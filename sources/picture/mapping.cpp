// The mapping source: up to 32 textured triangles on black, each corner
// placed in a small space in front of the viewer and projected about the
// frame's centre, each triangle filled with one picture of the cache by the
// perspective-correct triangle filler. The triangles are set up only in the
// panel, which edits the active one through an edit copy that every time
// step writes back.
#include "sources/picture/mapping.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gfx/3d/render.h"
#include "gfx/imgcache.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

mapping_module mapping = {{}, 0, 1, {}, {}};

namespace {

mapping_triangle default_triangle() {
  mapping_triangle t{};
  t.vertex1.x = -50.0f, t.vertex1.z = 1.0f;
  t.vertex2.x = 50.0f, t.vertex2.z = 1.0f, t.vertex2.u = 1.0f;
  t.vertex3.y = 50.0f, t.vertex3.z = 1.0f, t.vertex3.u = 0.5f, t.vertex3.v = 1.0f;
  return t;
}

void mapping_defaults(mapping_state* st) {
  for (mapping_triangle& t : st->triangles) t = default_triangle();
  st->active = 1, st->count = 1;
  st->edit = st->triangles[0];
}

bool in_range(int32_t n) { return n >= 1 && n <= MAPPING_TRIANGLES; }

// Screen positions are kept within the filler's limit, so that far corners
// cannot overflow its sums.
int32_t screen(float v) {
  const double l = R3D_SCREEN_LIMIT;
  return int32_t(std::trunc(v < -l ? -l : v > l ? l : double(v)));
}

// Projects a corner with the fixed perspective about the frame's centre, in
// single precision. False when the corner cannot be drawn.
bool project(mesh_vertex* c, float half_w, float half_h) {
  const float d = c->z == 0.0f ? 0.0001f : c->z;
  const float px = c->x * 256.0f / d + half_w, py = c->y * 256.0f / d + half_h;
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  c->sx = screen(px), c->sy = screen(py);
  c->cx = float(c->sx), c->cy = float(c->sy), c->cz = c->z;
  return true;
}

// Whether (px, py) lies strictly inside the triangle of screen positions,
// whichever way round its corners go.
bool strictly_inside(const mesh_vertex* v[3], int64_t px, int64_t py) {
  int sides = 0;
  for (int k = 0; k < 3; ++k) {
    const mesh_vertex *a = v[k], *b = v[(k + 1) % 3];
    const int64_t c = (int64_t(b->sx) - a->sx) * (py - a->sy) - (int64_t(b->sy) - a->sy) * (px - a->sx);
    if (c == 0) return false;
    sides += c > 0 ? 1 : -1;
  }
  return sides == 3 || sides == -3;
}

// A triangle covers the frame when it holds a rectangle two pixels larger
// all round: the filler then overwrites every pixel, and nothing drawn
// before it shows.
bool covers_frame(const mapping_triangle* t) {
  const mesh_vertex* v[3] = {&t->vertex1, &t->vertex2, &t->vertex3};
  const int64_t x0 = -2, y0 = -2, x1 = gfx_frame_width + 1, y1 = gfx_frame_height + 1;
  return strictly_inside(v, x0, y0) && strictly_inside(v, x1, y0) && strictly_inside(v, x0, y1) &&
         strictly_inside(v, x1, y1);
}

void mapping_render(source_call* rec, mapping_state* st) {
  uint32_t* F = *rec->frame;
  const float half_w = float(gfx_frame_width >> 1), half_h = float(gfx_frame_height >> 1);
  const int32_t count = st->count < MAPPING_TRIANGLES ? st->count : MAPPING_TRIANGLES;
  bool drawable[MAPPING_TRIANGLES] = {};
  int32_t first = 0;  // the last drawable triangle that covers the frame
  for (int32_t t = 0; t < count; ++t) {
    mapping_triangle* tri = &st->triangles[t];
    bool ok = true;
    for (mesh_vertex* c : {&tri->vertex1, &tri->vertex2, &tri->vertex3}) ok = project(c, half_w, half_h) && ok;
    // The filler divides by every corner's depth and needs them on one side
    // of the viewer; the picture must be one of the list.
    const float z1 = tri->vertex1.z, z2 = tri->vertex2.z, z3 = tri->vertex3.z;
    const bool one_side = (z1 > 0 && z2 > 0 && z3 > 0) || (z1 < 0 && z2 < 0 && z3 < 0);
    drawable[t] = ok && one_side && tri->pic >= 0 && tri->pic < mapping.picture_count;
    if (drawable[t] && covers_frame(tri)) first = t;
  }
  if (count <= 0 || !drawable[first] || !covers_frame(&st->triangles[first])) {
    first = 0;
    gfx_clear_frame(F);
  }
  for (int32_t t = first; t < count; ++t) {
    if (!drawable[t]) continue;
    mapping_triangle* tri = &st->triangles[t];
    mesh_face face{};
    face.a = &tri->vertex1, face.b = &tri->vertex2, face.c = &tri->vertex3;
    face.texture = mapping.pictures[tri->pic];
    r3d_fill_triangle_tex(F, rec->slot, &face, 0);
  }
}

// Every owner's 32-bit pictures among the first 256 cache entries, in cache
// order; the list never grows past 256.
void mapping_collect() {
  const int32_t n = imgcache_count();
  for (int32_t i = 0; i < n && i < MAPPING_PICTURES && mapping.picture_count < MAPPING_PICTURES; ++i) {
    picture* p = imgcache_picture(i);
    if (p && p->type == PIC_32BIT) mapping.pictures[mapping.picture_count++] = p;
  }
}

}  // namespace

int32_t mapping_get_active() { return mapping.templ.active; }

void mapping_set_active(int32_t v) {
  mapping.templ.active = v;
  if (in_range(v)) mapping.templ.edit = mapping.templ.triangles[v - 1];
}

const char* mapping_count_text() {
  std::snprintf(mapping.count_text, sizeof mapping.count_text, "%03d#02#~169~count", mapping.templ.count);
  return mapping.count_text;
}

// Item 0 ("add") adds a triangle while the state has room; "del" and "cpy"
// do nothing.
void mapping_gui_menu(int32_t item) {
  mapping_state& st = mapping.templ;
  if (item != 0 || st.count >= MAPPING_TRIANGLES) return;
  st.count = st.count < 0 ? 1 : st.count + 1;
  st.active = st.count;
  if (st.count > mapping.active_max) mapping.active_max = st.count;
  st.edit = st.triangles[st.count - 1];
}

void src_mapping(uint8_t msg, source_call* rec) {
  mapping_state* st = static_cast<mapping_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      mapping_defaults(&mapping.templ);
      break;
    case MSG_TIME_STEP:
      if (in_range(st->active)) st->triangles[st->active - 1] = st->edit;
      break;
    case MSG_RENDER:
      mapping_render(rec, st);
      break;
    case MSG_ALL_LOADED:
      mapping_collect();
      break;
    default:
      break;
  }
  source_report(rec, &mapping.templ, sizeof(mapping_state));
}

void mapping_reset() {
  mapping = mapping_module{};
  mapping.active_max = 1;
}
