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

mapping_module mapping;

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

// ---- panel ---------------------------------------------------------------------

namespace {

mapping_triangle& me = mapping.templ.edit;

const char* count_line(uintptr_t, uint8_t*) { return mapping_count_text(); }

#define MAP_XYZ(v, f) wt_float_def{"#02#~169~" #f, -1000.0f, 1000.0f, 0.01f, &me.v.f, -1, "", 0, 0}
#define MAP_UV(v, f) wt_float_def{"#02#~169~" #f, 0.0f, 1.0f, 0.001f, &me.v.f, -1, "", 0, 0}
wt_int_cb_def active_field{"#02#~169~active", 1, 1, mapping_get_active, mapping_set_active, -1, "^HELP^"};
wt_text_line_def count_text{{}, count_line, 0, nullptr, "^HELP^", 10};
wt_text_menu_of<3> triangle_menu{{3, mapping_gui_menu},
                                 {{0, 0, "#09#~133~add~134~", "^HELP^"},
                                  {6, 0, "#09#~133~del~134~", "^HELP^"},
                                  {12, 0, "#09#~133~cpy~134~", "^HELP^"}}};
wt_label_def vertex_heads{"#0e#VERTEX 1   VERTEX 2   VERTEX 3"};
wt_float_def vertex_fields[15] = {
    MAP_XYZ(vertex1, x), MAP_XYZ(vertex1, y), MAP_XYZ(vertex1, z), MAP_UV(vertex1, u), MAP_UV(vertex1, v),
    MAP_XYZ(vertex2, x), MAP_XYZ(vertex2, y), MAP_XYZ(vertex2, z), MAP_UV(vertex2, u), MAP_UV(vertex2, v),
    MAP_XYZ(vertex3, x), MAP_XYZ(vertex3, y), MAP_XYZ(vertex3, z), MAP_UV(vertex3, u), MAP_UV(vertex3, v),
};
#undef MAP_XYZ
#undef MAP_UV
wt_int_def pic_field = panel_int("", 0, 0, &me.pic);

// Vertex columns at cells 1, 12 and 23: x, y, z in rows 5-7, u and v two
// cells further right in rows 8 and 9.
#define MAP_VERTEX(k, col)                                                                              \
  {wt_float, col, 5, &vertex_fields[5 * k]}, {wt_float, col, 6, &vertex_fields[5 * k + 1]},             \
      {wt_float, col, 7, &vertex_fields[5 * k + 2]}, {wt_float, col + 2, 8, &vertex_fields[5 * k + 3]}, \
      {wt_float, col + 2, 9, &vertex_fields[5 * k + 4]}
const gui_placement mapping_rows[] = {
    {wt_int_cb, 1, 1, &active_field}, {wt_text_line, 12, 1, &count_text}, {wt_text_menu, 23, 1, &triangle_menu},
    {wt_label, 1, 3, &vertex_heads},   MAP_VERTEX(0, 1),                  MAP_VERTEX(1, 12),
    MAP_VERTEX(2, 23),                 {wt_int, 1, 11, &pic_field},       {GUI_PLACEMENT_END, 0, 0, nullptr},
};
#undef MAP_VERTEX

// Built once: later messages report the same window. The picture number
// reaches the last list entry (0 with an empty list, which draws nothing).
void mapping_panel(source_call* rec) {
  if (!mapping.panel.win[0].widgets) {
    active_field.max = mapping.active_max;
    pic_field.max = mapping.picture_count > 0 ? mapping.picture_count - 1 : 0;
    panel_single_build(rec, &mapping.panel, "MAPPING", mapping_rows, false);
  }
  rec->panel = &mapping.panel.win[0];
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
  active_field.max = mapping.active_max;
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
    case MSG_BUILD_GUI:
      mapping_panel(rec);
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
  panel_release(&mapping.panel);
  mapping = mapping_module{};
}
