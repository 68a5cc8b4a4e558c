// The vuxel source: the shared grid, the template, input, state lines and
// the isometric renderer.
#include "sources/production/vuxel.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/decks/input_state.h"
#include "gfx/frames.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/fields.h"
#include "sources/production/levels.h"
#include "sources/production/sources.h"
#include "sources/production/vec.h"

// Answers the source's messages over one shared cell grid and a template state. Load has to
// succeed first: it allocates and seeds the grid, and while the grid is null other messages do
// nothing but report the template. Attach fills that template, and input changes its levels and
// the deck's pan. Render walks the grid into isometric boxes, copying each cell's palette colours
// to a working entry, shading them there and drawing from it. Writers go through vuxel_cell_put,
// whose row counts and written marks tell render and clear which rows to visit.
vuxel_module vuxel;

namespace {

constexpr double k_cos30 = 0.8660253964992068;   // the box axes' slopes
// A hair above one half, so truncation keeps the whole step for even extents: 216 gives
// 108.0000027 and so 108, where a value just below half would give 107.
constexpr double k_sin30 = 0.5000000126183913;

// The level lines are built from red_level's offset alone, and levels_input gets only its address,
// so the three levels must stay adjacent in red, green, blue order.
static_assert(offsetof(vuxel_state, blue_level) == offsetof(vuxel_state, red_level) + 8);
const level_lines k_levels = level_lines_at(offsetof(vuxel_state, red_level));

// Keys and encoders reach the template's levels only; the pointer pans the
// deck's own picture.
void vuxel_input(source_call* rec, vuxel_state* st) {
  levels_input(rec, &vuxel.templ.red_level);
  const input_state* in = rec->input;
  if (!in) return;
  if (in->type == 3 && in->left && st) {
    // The pan is set from the pointer's position, not accumulated: the frame's centre gives 0 and
    // ten pixels right of it gives 40.
    st->pan_x = (in->x - gfx_frame_width / 2) * 4;
    st->pan_y = (in->y - gfx_frame_height / 2) * 4;
  }
}

void vuxel_apply(const source_call* rec, vuxel_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  field_lines_apply(&f, st, k_levels.names);
}

// The shade modes' multiplier and offset at (x, y, z); modes 1..12 only,
// every other mode leaves the colours as they are.
bool shade_of(int32_t mode, int32_t x, int32_t y, int32_t z, int32_t* m, int32_t* o) {
  if (mode < 1 || mode > 12) return false;
  // Modes pair up by axis: 1 and 2 are x, 3 and 4 y, 5 and 6 z, and 7 to 12 repeat this with an
  // offset. Mode 8 at x = 100 gives multiplier 155 and offset 100, so a channel of 200 becomes 121
  // + 100 = 221. Multiplier plus offset never passes 255 for coordinates within the grid, so the
  // byte cannot wrap.
  const int32_t c = mode <= 6 ? (mode - 1) / 2 : (mode - 7) / 2;  // 0 x, 1 y, 2 z
  const int32_t v = c == 0 ? x : c == 1 ? y : z;
  const bool falling = (mode - 1) % 2 == 1;  // the even modes run the other way
  *m = falling ? 255 - v : v;
  *o = mode <= 6 ? 0 : falling ? v : 255 - v;
  return true;
}

// Scales the working entry in place, so the cell's palette colours must be copied there afresh
// before each call.
void shade_working(vuxel_state* st, int32_t mode, int32_t x, int32_t y, int32_t z) {
  int32_t m = 0, o = 0;
  if (!shade_of(mode, x, y, z, &m, &o)) return;
  for (uint8_t* c : {st->palette_a[VUXEL_WORK], st->palette_b[VUXEL_WORK], st->palette_c[VUXEL_WORK]})
    for (int k = 0; k < 3; ++k) c[k] = uint8_t(c[k] * m / 255 + o);
}

}  // namespace

void vuxel_box_faces(int32_t X, int32_t Y, float W, float D, float H, vec2 faces[3][4]) {
  // Both the extent and the product are truncated, so corners sit at whole-pixel offsets from the
  // anchor: W = 216 gives 187 across and 108 up.
  const int32_t dxW = trunc_i32(trunc_i32(W) * k_cos30), dyW = trunc_i32(trunc_i32(W) * -k_sin30);
  const int32_t dxD = trunc_i32(trunc_i32(-D) * k_cos30), dyD = trunc_i32(trunc_i32(-D) * k_sin30);
  const float x = float(X), y = float(Y), top = float(Y) - H;
  const vec2 corners[3][4] = {
      {{x, top}, {x + dxW, top + dyW}, {x + dxW, y + dyW}, {x, y}},
      {{x, top}, {x + dxD, top + dyD}, {x + dxD, y + dyD}, {x, y}},
      {{x, top}, {x + dxW, top + dyW}, {x + dxW + dxD, top + dyW + dyD}, {x + dxD, top + dyD}},
  };
  // The parameter is really a pointer, so the size has to come from the local array.
  std::memcpy(faces, corners, sizeof corners);
}

namespace {

void face_edges(uint32_t* frame, const vec2 face[4], const uint8_t* rgb) {
  for (int i = 0; i < 4; ++i) {
    // The modulo joins corner 3 back to corner 0 and closes the outline.
    const vec2 a = face[i], b = face[(i + 1) % 4];
    gfx_line_aa(frame, trunc_i32(a.x), trunc_i32(a.y), trunc_i32(b.x), trunc_i32(b.y), rgb, 255, 0);
  }
}

}  // namespace

// ---- the grid's writers --------------------------------------------------------

void vuxel_cell_put(int32_t index, const vuxel_cell& cell) {
  vuxel_cell& c = vuxel.grid[index];
  const int32_t row = index / VUXEL_SIDE;
  // The change is -1, 0 or +1 and needs the old cell, so it must come before the assignment: an
  // empty cell over an occupied one gives 0 - 1 = -1.
  vuxel.row_cells[row] += (cell.obj != 0) - (c.obj != 0);
  vuxel.row_written[row] = 1;
  c = cell;
}

// Changes only obj, so a cell emptied this way keeps its sizes and colour; going through
// vuxel_cell_put keeps the row count right.
void vuxel_obj_set(int32_t index, int32_t obj) {
  vuxel_cell c = vuxel.grid[index];
  c.obj = obj;
  vuxel_cell_put(index, c);
}

// Only rows a writer touched hold anything, so the rest of the block keeps
// its untouched (and unbacked) pages.
void vuxel_grid_clear() {
  for (int32_t row = 0; row < VUXEL_ROWS; ++row) {
    // The written mark decides, not the count: a row whose cells were all emptied counts 0 but can
    // still hold old sizes and colours.
    if (!vuxel.row_written[row]) continue;
    std::memset(vuxel.grid + int64_t(row) * VUXEL_SIDE, 0, sizeof(vuxel_cell) * VUXEL_SIDE);
    vuxel.row_written[row] = 0;
    vuxel.row_cells[row] = 0;
  }
}

// ---- load and attach --------------------------------------------------------------

void vuxel_seed_grid(source_call* rec) {
  std::free(vuxel.grid);  // a second load starts from fresh pages
  vuxel.grid = nullptr;
  std::memset(vuxel.row_cells, 0, sizeof vuxel.row_cells);
  std::memset(vuxel.row_written, 0, sizeof vuxel.row_written);
  // 32 bytes times 16,777,216 cells is 536,870,912, which still fits the int32_t size.
  if (!ALLOC_MEM(&vuxel.grid, int32_t(sizeof(vuxel_cell) * VUXEL_CELLS), 1)) {
    rec->error = 1;  // the row is skipped: nothing may touch the grid
    return;
  }
  // The fixed seed puts the boxes in the same places at every load. The two discarded draws in the
  // loop are part of that sequence, so removing them would move the boxes.
  crt_srand(0x1337);
  for (int i = 0; i < 200; ++i) {
    crt_rand();
    crt_rand();
    const int32_t x = crt_rand() % 256, y = crt_rand() % 256;
    const int32_t at = vuxel_index(x, y, 0);
    // A repeated position is skipped, not redrawn, so fewer than 200 boxes may result, all on
    // layer 0.
    if (vuxel.grid[at].obj == 1) continue;
    vuxel_cell c = vuxel.grid[at];
    c.obj = 1, c.size_x = 27.0f, c.size_y = 20.0f, c.size_z = 1.0f;
    vuxel_cell_put(at, c);
  }
}

void vuxel_init_template() {
  vuxel_state& t = vuxel.templ;
  t = vuxel_state{};
  t.scale = 8.0f;
  // Layer 128 is the first one never drawn, so no cursor outline shows until the cursor moves to a
  // lower layer.
  t.cursor_x = t.cursor_y = t.cursor_z = 128;
  t.cursor_index = vuxel_index(128, 128, 128);
  // Saved before the brush is written below, so that vuxel_cursor_set can put the old content back
  // when the cursor leaves.
  t.edit_cell = vuxel.grid[t.cursor_index];
  t.brush_sx = t.brush_sy = t.brush_sz = 1;
  vuxel_cell c = vuxel.grid[t.cursor_index];
  c.size_x = c.size_y = c.size_z = 1.0f;
  // The template was just zeroed, so brush_obj is still 0 here and the cell is written as empty;
  // the brush becomes object 1 only at the end.
  c.obj = t.brush_obj, c.col = t.brush_col, c.shade = t.brush_shade, c.id = t.brush_id;
  vuxel_cell_put(t.cursor_index, c);
  for (int e = 0; e < VUXEL_COLOURS; ++e) {
    const uint8_t a[3] = {255, 255, 255}, b[3] = {128, 128, 0}, top[3] = {255, 0, 0};
    std::memcpy(t.palette_a[e], a, 3), std::memcpy(t.palette_b[e], b, 3), std::memcpy(t.palette_c[e], top, 3);
  }
  // The pickers must match entry 0, the selected one: vuxel_palette_get copies them back into the
  // palette, and zeroed pickers would turn that entry black.
  for (int k = 0; k < 3; ++k)
    t.picker_a[k] = t.palette_a[0][k], t.picker_b[k] = t.palette_b[0][k], t.picker_c[k] = t.palette_c[0][k];
  t.obj_dst = t.obj_src = t.brush_obj = 1;
}

// ---- drawing ------------------------------------------------------------------------

void vuxel_draw_box(vuxel_state* st, uint32_t* frame, int32_t X, int32_t Y, float W, float D, float H,
                    int32_t entry) {
  vec2 faces[3][4];
  vuxel_box_faces(X, Y, W, D, H, faces);
  const uint8_t* colours[3] = {st->palette_a[entry], st->palette_b[entry], st->palette_c[entry]};
  for (int f = 0; f < 3; ++f) {
    // The four corners are passed as consecutive x, y floats, which relies on vec2 holding just
    // those two.
    gfx_fill_polygon(frame, colours[f], &faces[f][0].x, 4, 255);
    face_edges(frame, faces[f], colours[f]);
  }
}

void vuxel_outline_box(vuxel_state*, uint32_t* frame, int32_t X, int32_t Y, float W, float D, float H,
                       const uint8_t rgb[3]) {
  vec2 faces[3][4];
  vuxel_box_faces(X, Y, W, D, H, faces);
  for (const auto& face : faces) face_edges(frame, face, rgb);
}

// Layers 0..127 back to front: rows top to bottom, cells right to left, the
// anchor advanced by additions. Rows without a cell are skipped; sy still
// takes every row's step and sx restarts each row, so the picture is the
// one the plain walk over every cell draws.
void vuxel_render(vuxel_state* st, uint32_t* frame) {
  gfx_clear_frame(frame);
  crt_srand(123);
  if (!vuxel.grid) return;
  const float s = st->scale;
  // Cells in a row are one hexagon width apart and odd rows shift left by half of it: at scale 8
  // that is about 13.86 and 6.93 pixels.
  const float hexw = float(double(2.0f * s) * 0.8660254038335881);
  const float halfw = 0.5f * hexw;
  const float half = float(double(s) * 0.4999999999148707);
  const float first_x = float(gfx_frame_width) + float(st->pan_x) - s;
  const bool plain = vuxel.plain_walk;
  bool cursor_drawn = false;
  int32_t cursor_X = 0, cursor_Y = 0;
  for (int32_t z = 0; z < VUXEL_DRAWN_LAYERS; ++z) {
    float sy = float(st->pan_y) - 360.0f - float(z) * s;
    for (int32_t y = 0; y < VUXEL_SIDE; ++y) {
      const int32_t row = y + VUXEL_SIDE * z;
      if (plain || (vuxel.row_cells[row] && sy > 0.0f)) {
        const int32_t Y = trunc_i32(sy);
        float sx = y & 1 ? first_x - halfw : first_x;
        const vuxel_cell* c = vuxel.grid + int64_t(row) * VUXEL_SIDE;
        for (int32_t x = 0; x < VUXEL_SIDE; ++x, sx -= hexw) {
          // sx only falls while hexw is positive; with a zero or negative scale the walk must go
          // on to the row's end.
          if (!plain && !(sx > 0.0f) && hexw > 0.0f) break;  // only further left from here
          if (!c[x].obj || !(sy > 0.0f) || !(sx > 0.0f)) continue;
          const vuxel_cell& cell = c[x];
          std::memcpy(st->palette_a[VUXEL_WORK], st->palette_a[cell.col], 3);
          std::memcpy(st->palette_b[VUXEL_WORK], st->palette_b[cell.col], 3);
          std::memcpy(st->palette_c[VUXEL_WORK], st->palette_c[cell.col], 3);
          shade_working(st, cell.shade, x, y, z);
          const int32_t X = trunc_i32(sx);
          vuxel_draw_box(st, frame, X, Y, cell.size_x * s, cell.size_y * s, cell.size_z * s, VUXEL_WORK);
          // Only noted here and outlined after the walk, so later boxes cannot cover it. An empty
          // or off-screen cursor cell gets no outline.
          if (row * VUXEL_SIDE + x == st->cursor_index) cursor_drawn = true, cursor_X = X, cursor_Y = Y;
        }
      }
      // An even and an odd row together advance by s, even if half was rounded.
      sy += y & 1 ? s - half : half;
    }
  }
  if (!cursor_drawn) return;
  const vuxel_cell& c = vuxel.grid[st->cursor_index];
  const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
  // White goes first and two pixels larger, so the red outline lands over it from the same anchor.
  vuxel_outline_box(st, frame, cursor_X, cursor_Y, c.size_x * s + 2, c.size_y * s + 2, c.size_z * s + 2, white);
  vuxel_outline_box(st, frame, cursor_X, cursor_Y, c.size_x * s + 1, c.size_y * s + 1, c.size_z * s + 1, red);
}

int32_t vuxel_ray_walk(int32_t object, int32_t x, int32_t y, int32_t z, int32_t step_a, int32_t step_b,
                       int32_t step_z, int32_t* steps) {
  const int32_t limit = *steps;
  for (int32_t n = 0; n < limit; ++n) {
    if (step_b != 0) {
      y += step_b;
      // Odd rows sit half a cell to the left and x grows leftwards, so x changes on every other
      // row to keep the path straight. With step_b = 1, (10, 4) goes to (9, 5) and then (9, 6),
      // half a cell right each time; step_a = 1 gives (10, 5) and (11, 6), half a cell left. These
      // corrections suit steps of one row.
      if (y & 1 && step_b > 0) x -= 1;
      if (!(y & 1) && step_b < 0) x += 1;
    } else if (step_a != 0) {
      y += step_a;
      if (!(y & 1) && step_a > 0) x += 1;
      if (y & 1 && step_a < 0) x -= 1;
    } else {
      z += step_z;
    }
    // Must precede the lookup, since a coordinate outside the grid would index another row or
    // leave the array. The starting cell itself is never tested.
    if (x < 0 || x > 255 || y < 0 || y > 255 || z < 0 || z > 255) return -1;
    const int32_t at = vuxel_index(x, y, z);
    if (vuxel.grid[at].obj == object) {
      *steps = n + 1;
      return at;
    }
  }
  return -1;
}

// The attach of the original also wrote three face outlines of a unit cube
// into the template; nothing else reads them, so they are constants here.
void vuxel_draw_template_cube(vuxel_state*, uint32_t* frame, float x, float y, float scale, uint8_t rgb[3]) {
  static constexpr float k_faces[3][4][2] = {
      {{0.0f, 0.0f}, {86.60254f, -50.0f}, {86.60254f, 50.0f}, {0.0f, 100.0f}},
      {{0.0f, 0.0f}, {-86.60254f, -50.0f}, {-86.60254f, 50.0f}, {0.0f, 100.0f}},
      {{0.0f, 0.0f}, {86.60254f, -50.0f}, {0.0f, -100.0f}, {-86.60254f, -50.0f}},
  };
  uint8_t colour[3] = {rgb[0], rgb[1], rgb[2]};
  for (int f = 0; f < 3; ++f) {
    // The cleared channels add up: {200, 150, 100} becomes {0, 150, 100} for the second face and
    // {0, 150, 0} for the third. The caller's rgb is untouched.
    if (f == 1) colour[0] = 0;
    if (f == 2) colour[2] = 0;
    vec2 pts[4];
    for (int i = 0; i < 4; ++i) {
      vec2_ctor(&pts[i]);
      pts[i].x = k_faces[f][i][0] * scale / 100.0f + x;
      pts[i].y = k_faces[f][i][1] * scale / 100.0f + y;
    }
    gfx_fill_polygon(frame, colour, &pts[0].x, 4, 255);
  }
}

void src_vuxel(uint8_t msg, source_call* rec) {
  vuxel_state* st = static_cast<vuxel_state*>(rec->state);
  if (msg == MSG_LOAD) {
    vuxel_seed_grid(rec);
  } else if (vuxel.grid) {
    switch (msg) {
      case MSG_ATTACH:
        vuxel_init_template();
        break;
      case MSG_INPUT:
        vuxel_input(rec, st);
        break;
      case MSG_RENDER:
        if (st) vuxel_render(st, *rec->frame);
        break;
      case MSG_WRITE_STATE:
        if (st) field_lines_write(rec, st, k_levels.lines);
        break;
      case MSG_APPLY_LINE:
        if (st) vuxel_apply(rec, st);
        break;
      case MSG_BUILD_GUI:
        vuxel_panel_build(rec);
        break;
      default:
        break;
    }
  }
  // Runs for every message, even after a failed load, and hands over the template, not the deck's
  // state.
  source_report(rec, &vuxel.templ, sizeof(vuxel_state));
}

void vuxel_reset() {
  // The panel and the grid are released before the memset wipes their pointers. The null grid then
  // keeps the source idle until the next load.
  panel_release(&vuxel.panel);
  std::free(vuxel.grid);
  std::memset(static_cast<void*>(&vuxel), 0, sizeof vuxel);
}
