// The gridconnect source's entry, state lines and panel, and its render:
// the grid projected in six placements that accumulate from one to the
// next, then joined vertex by vertex.
#include "sources/3d/gridconnect/gridconnect.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "sources/3d/sources.h"
#include "sources/picture/fields.h"

// Fills the frame with a flat colour, then draws lines between matching vertices of one mesh
// placed six times. For each placement the render writes the matrix into the shared object,
// projects it and copies the screen points out; only after the sixth are the points joined.
// Loading sizes the point arrays, so it has to come before a render that should show lines. The
// panel's widgets point into the template held in this global, while a render reads the state of
// its own call record.
gridconnect_module gridconnect;

namespace {

// Decks holding the source share the mesh's matrix and vertices and the
// point arrays: their renders and the load take turns.
std::mutex gridconnect_lock;

constexpr float k_two_pi = 6.283185306f;
constexpr double k_pi = 3.141592653;
constexpr float k_quarter = 1.5707964f;
constexpr uint8_t k_alpha = 64;
// Placements joined by the struts, and the loop's order.
constexpr int32_t k_struts[3][2] = {{0, 1}, {2, 3}, {4, 5}};
// One placement from each opposite pair, then their partners, so no step of the loop joins
// opposite placements: the pairs are 0 and 1, 2 and 3, 4 and 5.
constexpr int32_t k_loop[GRIDCONNECT_PLACEMENTS] = {0, 2, 4, 1, 3, 5};

#define GC_I(n, lo, hi) {#n, offsetof(gridconnect_state, n), 0, lo, hi}
// In the order they are written.
const field_line gridconnect_lines[] = {
    GC_I(type, 0, 1),        GC_I(col_bg_r, 0, 255),  GC_I(col_bg_g, 0, 255),       GC_I(col_bg_b, 0, 255),
    GC_I(col_pen_r, 0, 255), GC_I(col_pen_g, 0, 255), GC_I(col_pen_b, 0, 255),      GC_I(distance, -1000, 1000),
    {nullptr, 0, 0, 0, 0},
};
#undef GC_I

// ---- panel ---------------------------------------------------------------------

gridconnect_state& gt = gridconnect.templ;
wt_colour_def bg_pick{&gt.col_bg_r, &gt.col_bg_g, &gt.col_bg_b, -1, "^HELP^", 0, {}, 0, 0};
wt_colour_def pen_pick{&gt.col_pen_r, &gt.col_pen_g, &gt.col_pen_b, -1, "^HELP^", 0, {}, 0, 0};
wt_bar_def distance_bar = panel_bar("dist", 2052, -1000, 1000, &gt.distance);
wt_int_def type_int = panel_int("#0e#~169~~170~TYPE", 0, 1, &gt.type);

const gui_placement gridconnect_rows[] = {
    {wt_colour, 1, 0, &bg_pick},   {wt_colour, 7, 0, &pen_pick},        {wt_bar, 1, 12, &distance_bar},
    {wt_int, 1, 10, &type_int},    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void gridconnect_defaults(gridconnect_state* st) {
  *st = gridconnect_state{};
  st->col_pen_b = st->col_pen_g = st->col_pen_r = 192;
  st->distance = -150;
}

// Callers hold gridconnect_lock. Emptying the list after the free makes a second call harmless
// instead of freeing twice.
void gridconnect_release_mesh() {
  mesh_list& l = gridconnect.mesh;
  for (int32_t k = 0; k < l.object_count && l.objects; ++k) r3d_object_release(&l.objects[k]);
  std::free(l.objects);
  l = mesh_list{};
}

mesh_object* gridconnect_object() {
  const mesh_list& l = gridconnect.mesh;
  return l.object_count > 0 && l.objects ? &l.objects[0] : nullptr;
}

// The screen positions of the object's position vertices in vertex order;
// the number written.
int32_t gridconnect_collect(const mesh_object* obj, std::vector<gridconnect_point>& out) {
  // Only kind 0 counts as a position vertex, the same test gridconnect_load sizes the arrays by;
  // the room check keeps the writes inside the array should the two differ.
  int32_t c = 0;
  const int32_t room = int32_t(out.size());
  for (int32_t i = 0; i < obj->vertex_count && c < room; ++i) {
    const mesh_vertex& v = obj->vertices[i];
    if (v.kind == 0) out[size_t(c++)] = {float(v.sx), float(v.sy)};
  }
  return c;
}

void gridconnect_connect(uint32_t* frame, const gridconnect_state* st, int32_t c) {
  const uint8_t pen[3] = {uint8_t(st->col_pen_r), uint8_t(st->col_pen_g), uint8_t(st->col_pen_b)};
  const auto& p = gridconnect.grid_points;
  if (st->type == 0) {
    for (const auto& pair : k_struts) {
      const gridconnect_point* a = p[pair[0]].data();
      const gridconnect_point* b = p[pair[1]].data();
      for (int32_t u = 0; u < c; ++u) {
        // Each vertex runs 10 ms ahead of the one before, so the wobble travels along the grid.
        // The sum is 64-bit so that it can't overflow near the clock's upper end.
        const int64_t tau = int64_t(rec_clock) + 10 * int64_t(u);
        // The two ends move by the same amount in opposite directions, so the strut's middle stays
        // put. With a.x 100 and b.x 40, a factor of 0.5 gives 30 and both ends land on 70; a
        // factor of 1 swaps them.
        const double ox = periodic_sin(tau, 3000) * double(a[u].x - b[u].x);
        const double oy = periodic_sin(tau, 4000) * double(a[u].y - b[u].y);
        gridconnect.line(frame, trunc_i32(a[u].x - ox), trunc_i32(a[u].y - oy), trunc_i32(b[u].x + ox),
                         trunc_i32(b[u].y + oy), pen, k_alpha, 0);
      }
    }
    return;
  }
  for (int32_t u = 0; u < c; ++u)
    for (int32_t j = 0; j < GRIDCONNECT_PLACEMENTS; ++j) {
      const gridconnect_point& a = p[k_loop[j]][size_t(u)];
      const gridconnect_point& b = p[k_loop[(j + 1) % GRIDCONNECT_PLACEMENTS]][size_t(u)];
      gridconnect.line(frame, trunc_i32(a.x), trunc_i32(a.y), trunc_i32(b.x), trunc_i32(b.y), pen, k_alpha, 0);
    }
}

}  // namespace

void gridconnect_load() {
  std::lock_guard<std::mutex> hold(gridconnect_lock);
  gridconnect_release_mesh();
  load_mesh3d(GRIDCONNECT_MESH, &gridconnect.mesh);
  // Every position vertex of the mesh gets its point, however many there are.
  size_t n = 0;
  // With no object n stays 0 and the arrays end up empty.
  if (const mesh_object* obj = gridconnect_object())
    for (int32_t i = 0; i < obj->vertex_count; ++i) n += obj->vertices[i].kind == 0;
  for (auto& points : gridconnect.grid_points) points.assign(n, gridconnect_point{0.0f, 0.0f});
}

// One matrix is carried through all the steps, so each move acts in the axes left by those before
// it, and a change to one step shifts the placements after it. Each opposite pair lies 200 apart
// along the local y axis, with the body's centre midway.
void gridconnect_placements(int32_t t, float out[GRIDCONNECT_PLACEMENTS][16]) {
  float m[16];
  mat4_identity(m);
  mat4_translate(m, 0, 100, 0);
  mat4_rotate_x(m, float(periodic_sin(t, 50000) * k_pi));
  mat4_rotate_y(m, float(periodic_sin(t, 40000) * k_pi));
  mat4_rotate_z(m, float(periodic_sin(t, 30000) * k_pi));
  std::memcpy(out[0], m, sizeof m);
  mat4_translate(m, 0, -200, 0);
  std::memcpy(out[1], m, sizeof m);
  // Back 100 to the centre and 100 out along z; the quarter turn then lays local y along that
  // line, so the next move of 200 crosses to the opposite face.
  mat4_translate(m, 0, 100, -100);
  mat4_rotate_x(m, k_quarter);
  std::memcpy(out[2], m, sizeof m);
  mat4_translate(m, 0, 200, 0);
  std::memcpy(out[3], m, sizeof m);
  // From placement 3 the -100 returns to the centre and the 100 goes out along x; turning about z
  // points local y back through the centre.
  mat4_translate(m, 100, -100, 0);
  mat4_rotate_z(m, k_quarter);
  std::memcpy(out[4], m, sizeof m);
  mat4_translate(m, 0, 200, 0);
  std::memcpy(out[5], m, sizeof m);
}

void gridconnect_camera(const gridconnect_state* st, float* out) {
  mat4_identity(out);
  mat4_translate(out, 0, 100, float(st->distance));
}

void gridconnect_face_drawer(uint32_t* frame, int32_t, mesh_face* face) {
  static constexpr uint8_t white[3] = {255, 255, 255};
  gfx_wire_triangle_alpha(frame, face, white, 255);
}

void gridconnect_render(source_call* rec) {
  const gridconnect_state* st = static_cast<const gridconnect_state*>(rec->state);
  uint32_t* frame = *rec->frame;
  const uint8_t bg[3] = {uint8_t(st->col_bg_r), uint8_t(st->col_bg_g), uint8_t(st->col_bg_b)};
  gfx_fill_frame(frame, bg);
  // Held until the last line is drawn, because the joining step still reads the shared point
  // arrays.
  std::lock_guard<std::mutex> hold(gridconnect_lock);
  // Without a mesh there is nothing to place: the background alone.
  mesh_object* obj = gridconnect_object();
  if (!obj) return;
  const int32_t slot = rec->slot;
  r3d_set_near(slot, 10);
  r3d_set_far(slot, 2000);
  r3d_set_face_drawer(slot, gridconnect_face_drawer);
  float camera[16], placed[GRIDCONNECT_PLACEMENTS][16];
  gridconnect_camera(st, camera);
  gridconnect_placements(rec_clock, placed);
  int32_t c = 0;
  for (int32_t k = 0; k < GRIDCONNECT_PLACEMENTS; ++k) {
    std::memcpy(obj->matrix, placed[k], sizeof obj->matrix);
    r3d_cull(slot, obj, camera);
    r3d_transform_visible(obj, camera);
    r3d_project_visible(obj);
    // Copied out at once: the next placement projects the same vertices over these.
    c = gridconnect_collect(obj, gridconnect.grid_points[k]);
  }
  // The last count serves all six placements, because it depends on the vertex kinds and the array
  // size, not on where the object stands.
  gridconnect_connect(frame, st, c);
}

void src_gridconnect(uint8_t msg, source_call* rec) {
  gridconnect_state* st = static_cast<gridconnect_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      gridconnect_load();
      break;
    case MSG_ATTACH:
      gridconnect_defaults(&gridconnect.templ);
      break;
    case MSG_RENDER:
      if (st) gridconnect_render(rec);
      break;
    case MSG_WRITE_STATE:
      if (st) field_lines_write(rec, st, gridconnect_lines);
      break;
    case MSG_APPLY_LINE:
      if (st && rec->line) {
        state_fields f;
        state_split(rec->line, &f);
        field_lines_apply(&f, st, gridconnect_lines);
      }
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &gridconnect.panel, "BLACK", gridconnect_rows, false);
      break;
    default:
      break;
  }
  source_report(rec, &gridconnect.templ, sizeof(gridconnect_state));
}

void gridconnect_reset() {
  std::lock_guard<std::mutex> hold(gridconnect_lock);
  panel_release(&gridconnect.panel);
  gridconnect_release_mesh();
  for (auto& points : gridconnect.grid_points) std::vector<gridconnect_point>().swap(points);
  // All zeros, not the defaults: the pen and distance return with the next attach.
  gridconnect.templ = gridconnect_state{};
  gridconnect.line = gfx_line_aa;
}
