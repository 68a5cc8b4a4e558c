// The vuxel editor: the cursor, the brush and the edit buffer, the object
// operations and the panel that drives them. Everything works on the
// template (the GUI loads the shown deck's state into it around each pass)
// and on the shared grid, on the engine thread.
#include <utility>
#include <vector>

#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "sources/production/vuxel.h"

namespace {

vuxel_state& ed = vuxel.templ;

// The brush into the grid cell at index; its reserved word stays.
void brush_into(int32_t index) {
  vuxel_cell c = vuxel.grid[index];
  c.size_x = float(ed.brush_sx), c.size_y = float(ed.brush_sy), c.size_z = float(ed.brush_sz);
  c.obj = ed.brush_obj, c.col = ed.brush_col, c.shade = ed.brush_shade, c.id = ed.brush_id;
  vuxel_cell_put(index, c);
}

// The cursor onto cell i, the brush and the edit buffer from it; the grid
// is not written, not even the cell the cursor leaves.
void pick_up(int32_t i) {
  const vuxel_cell& c = vuxel.grid[i];
  ed.cursor_x = i & 255, ed.cursor_y = (i >> 8) & 255, ed.cursor_z = (i >> 16) & 255;
  ed.cursor_index = i;
  ed.brush_sx = trunc_i32(c.size_x), ed.brush_sy = trunc_i32(c.size_y), ed.brush_sz = trunc_i32(c.size_z);
  ed.brush_col = c.col, ed.brush_shade = c.shade, ed.brush_id = c.id;
  ed.edit_cell = c;
}

// The index of the n-th cell (from 0) of obj in index order, or -1.
int32_t nth_cell(int32_t obj, int32_t n) {
  if (n < 0) return -1;
  for (int32_t row = 0; row < VUXEL_ROWS; ++row) {
    if (obj != 0 && vuxel.row_cells[row] == 0) continue;
    const vuxel_cell* c = vuxel.grid + int64_t(row) * VUXEL_SIDE;
    for (int32_t x = 0; x < VUXEL_SIDE; ++x)
      if (c[x].obj == obj && n-- == 0) return row * VUXEL_SIDE + x;
  }
  return -1;
}

void pick_first_or_stay(int32_t obj) {
  const int32_t i = nth_cell(obj, 0);
  pick_up(i >= 0 ? i : ed.cursor_index);
}

// The source cells are gathered before any is written: a copy that
// overlaps its own object, or another object's cells that it is turning
// into, copies each source cell once, as it was.
void copy_object(int32_t src, int32_t dst, int32_t offset) {
  std::vector<std::pair<int32_t, vuxel_cell>> cells;
  vuxel_each_of(src, [&](int32_t i, const vuxel_cell& c) { cells.emplace_back(i, c); });
  for (auto& [i, c] : cells) {
    c.obj = dst;
    vuxel_cell_put(int32_t((int64_t(i) + offset) & (VUXEL_CELLS - 1)), c);
  }
}

// Moves every cell of obj by step along axis (0 x, 1 y, 2 z) in direction
// dir (-1 or +1): the moving coordinate runs away from the side the cells
// move to, so no cell moves twice; moves along one axis never meet cells of
// another line, so the lines may go in any order.
void move_object(int32_t obj, int32_t axis, int32_t dir, int32_t step) {
  const int32_t stride = axis == 0 ? 1 : axis == 1 ? VUXEL_SIDE : VUXEL_ROWS;
  const int32_t first = dir < 0 ? step : 255 - step, last = dir < 0 ? 256 : -1;
  for (int32_t v = first; v != last; v -= dir) {
    for (int32_t p = 0; p < VUXEL_SIDE; ++p)
      for (int32_t q = 0; q < VUXEL_SIDE; ++q) {
        const int32_t coords[3][3] = {{v, p, q}, {p, v, q}, {p, q, v}};
        const int32_t* xyz = coords[axis];
        if (obj != 0 && vuxel.row_cells[xyz[1] + VUXEL_SIDE * xyz[2]] == 0) continue;
        const int32_t from = vuxel_index(xyz[0], xyz[1], xyz[2]);
        if (vuxel.grid[from].obj != obj) continue;
        vuxel_cell_put(from + dir * step * stride, vuxel.grid[from]);
        vuxel_obj_set(from, 0);
      }
  }
}

}  // namespace

// Coordinates outside the grid are taken at its edge: the index must name a
// cell.
void vuxel_cursor_set(int32_t axis, int32_t v) {
  if (!vuxel.grid || axis < 0 || axis > 2) return;
  vuxel_cell_put(ed.cursor_index, ed.edit_cell);
  int32_t* coord[3] = {&ed.cursor_x, &ed.cursor_y, &ed.cursor_z};
  *coord[axis] = v < 0 ? 0 : v > 255 ? 255 : v;
  ed.cursor_index = vuxel_index(ed.cursor_x, ed.cursor_y, ed.cursor_z);
  ed.edit_cell = vuxel.grid[ed.cursor_index];
  brush_into(ed.cursor_index);
}

void vuxel_brush_set(int32_t field, int32_t v) {
  if (!vuxel.grid) return;
  int32_t* fields[6] = {&ed.brush_sx, &ed.brush_sy, &ed.brush_sz, &ed.brush_col, &ed.brush_shade, &ed.brush_id};
  if (field < 0 || field > 5) return;
  *fields[field] = v;
  brush_into(ed.cursor_index);
}

int32_t vuxel_palette_get() {
  const int32_t e = ed.palette_index;
  if (e >= 0 && e < VUXEL_COLOURS)
    for (int k = 0; k < 3; ++k)
      ed.palette_a[e][k] = uint8_t(ed.picker_a[k]), ed.palette_b[e][k] = uint8_t(ed.picker_b[k]),
      ed.palette_c[e][k] = uint8_t(ed.picker_c[k]);
  return e;
}

void vuxel_palette_select(int32_t v) {
  if (v < 0 || v >= VUXEL_COLOURS) return;
  for (int k = 0; k < 3; ++k)
    ed.picker_a[k] = ed.palette_a[v][k], ed.picker_b[k] = ed.palette_b[v][k], ed.picker_c[k] = ed.palette_c[v][k];
  ed.palette_index = v;
}

void vuxel_pick_object(int32_t v) {
  if (!vuxel.grid) return;
  ed.brush_obj = v;
  ed.item = 0;
  pick_first_or_stay(v);
}

void vuxel_pick_item(int32_t n) {
  if (!vuxel.grid) return;
  int32_t i = nth_cell(ed.brush_obj, n);
  if (i < 0) i = nth_cell(ed.brush_obj, 0), n = 0;
  pick_up(i >= 0 ? i : ed.cursor_index);
  ed.item = n;
}

void vuxel_menu_edit(int32_t index) {
  if (!vuxel.grid) return;
  switch (index) {
    case 0: {  // add: the brush stays when the cursor leaves
      vuxel_cell& c = ed.edit_cell;
      c.size_x = float(ed.brush_sx), c.size_y = float(ed.brush_sy), c.size_z = float(ed.brush_sz);
      c.col = ed.brush_col, c.obj = ed.brush_obj, c.shade = ed.brush_shade, c.id = ed.brush_id;
      break;
    }
    case 1:  // del
      vuxel_obj_set(ed.cursor_index, 0);
      pick_first_or_stay(ed.brush_obj);
      ed.item = 0;
      break;
    case 2:  // edit: the cell is left empty
      ed.edit_cell.obj = 0;
      break;
    case 3:
      izo_save();
      break;
    case 4:
      izo_load();
      break;
    case 5:  // set col
      vuxel_each_of(ed.brush_obj, [](int32_t i, vuxel_cell c) {
        c.col = ed.brush_col;
        vuxel_cell_put(i, c);
      });
      break;
    case 6:  // all
      vuxel_each_of(ed.brush_obj, [](int32_t i, vuxel_cell c) {
        c.shade = ed.brush_shade;
        vuxel_cell_put(i, c);
      });
      break;
    default:
      break;
  }
}

void vuxel_menu_object(int32_t index) {
  if (!vuxel.grid) return;
  const int32_t src = ed.obj_src, dst = ed.obj_dst;
  switch (index) {
    case 0: {
      const int32_t d = ed.copy_dist;
      const int32_t unit[6] = {-1, 1, -VUXEL_SIDE, VUXEL_SIDE, -VUXEL_ROWS, VUXEL_ROWS};
      if (ed.copy_dir < 6) copy_object(src, dst, int32_t(int64_t(unit[ed.copy_dir]) * d % VUXEL_CELLS));
      break;
    }
    case 1:
      if (src != dst) vuxel_each_of(src, [dst](int32_t i, const vuxel_cell&) { vuxel_obj_set(i, dst); });
      break;
    case 2:
      if (src != 0) vuxel_each_of(src, [](int32_t i, const vuxel_cell&) { vuxel_obj_set(i, 0); });
      break;
    default:
      break;
  }
}

void vuxel_menu_move(int32_t index) {
  if (!vuxel.grid || index < 0 || index > 5) return;
  move_object(ed.obj_src, index / 2, index % 2 ? 1 : -1, ed.step8 ? 8 : 1);
}

// ---- the panel -------------------------------------------------------------------

namespace {

template <int32_t vuxel_state::*F>
int32_t field_get() {
  return vuxel.templ.*F;
}
template <int32_t A>
void cursor_to(int32_t v) {
  vuxel_cursor_set(A, v);
}
template <int32_t B>
void brush_to(int32_t v) {
  vuxel_brush_set(B, v);
}

wt_bar_cb_def bar(const char* label, int32_t min, int32_t (*get)(), void (*set)(int32_t)) {
  return wt_bar_cb_def{0, label, 1, 8, min, 255, get, set, -1, "^HELP^", 0, nullptr, {}};
}
wt_int_cb_def int_cb(const char* label, int32_t min, int32_t max, int32_t (*get)(), void (*set)(int32_t)) {
  return wt_int_cb_def{label, min, max, get, set, -1, "^HELP^"};
}
#define VUXEL_ITEM(x, y, name) {x, y, "~175~" name "~134~", "^HELP^"}

wt_bar_cb_def cursor_bars[3] = {
    bar("x", 0, field_get<&vuxel_state::cursor_x>, cursor_to<VUXEL_AXIS_X>),
    bar("y", 0, field_get<&vuxel_state::cursor_y>, cursor_to<VUXEL_AXIS_Y>),
    bar("z", 0, field_get<&vuxel_state::cursor_z>, cursor_to<VUXEL_AXIS_Z>),
};
wt_bar_cb_def brush_bars[3] = {
    bar("x", 1, field_get<&vuxel_state::brush_sx>, brush_to<VUXEL_BRUSH_SX>),
    bar("y", 1, field_get<&vuxel_state::brush_sy>, brush_to<VUXEL_BRUSH_SY>),
    bar("z", 1, field_get<&vuxel_state::brush_sz>, brush_to<VUXEL_BRUSH_SZ>),
};
wt_int_cb_def col_field = int_cb("#02#~169~col", 0, 31, field_get<&vuxel_state::brush_col>, brush_to<VUXEL_BRUSH_COL>);
wt_int_cb_def shade_field =
    int_cb("#02#~169~shade", 0, 31, field_get<&vuxel_state::brush_shade>, brush_to<VUXEL_BRUSH_SHADE>);
wt_int_cb_def id_field = int_cb("#02#~169~id", 0, 255, field_get<&vuxel_state::brush_id>, brush_to<VUXEL_BRUSH_ID>);
wt_text_menu_of<7> edit_menu{{7, vuxel_menu_edit},
                             {VUXEL_ITEM(0, 0, "add"), VUXEL_ITEM(6, 0, "del"), VUXEL_ITEM(12, 0, "edit"),
                              VUXEL_ITEM(19, 0, "save"), VUXEL_ITEM(27, 0, "l"), VUXEL_ITEM(8, 4, "set col"),
                              VUXEL_ITEM(10, 5, "all")}};
wt_int_cb_def colour_field = int_cb("#02#~169~color", 0, 31, vuxel_palette_get, vuxel_palette_select);
wt_int_cb_def obj_field = int_cb("#02#~169~obj", 1, 33, field_get<&vuxel_state::brush_obj>, vuxel_pick_object);
wt_int_cb_def item_field = int_cb("#02#~169~item", 0, 9999, field_get<&vuxel_state::item>, vuxel_pick_item);
wt_int_def src_field = panel_int("#02#~169~os", 1, 33, &vuxel.templ.obj_src);
wt_int_def dst_field = panel_int("#02#~169~oe", 1, 33, &vuxel.templ.obj_dst);
wt_text_menu_of<3> object_menu{
    {3, vuxel_menu_object},
    {VUXEL_ITEM(0, 0, "copy"), VUXEL_ITEM(7, 0, "merge"), VUXEL_ITEM(0, 2, "obj-del")}};
wt_cycle_of<6> dir_cycle{{6, &vuxel.templ.copy_dir, -1},
                         {{"x-", "^HELP^"},
                          {"x+", "^HELP^"},
                          {"y-", "^HELP^"},
                          {"y+", "^HELP^"},
                          {"z-", "^HELP^"},
                          {"z+", "^HELP^"}}};
wt_int_def dist_field = panel_int("-size", 0, 128, &vuxel.templ.copy_dist);
wt_text_menu_of<6> move_menu{{6, vuxel_menu_move},
                             {VUXEL_ITEM(0, 0, "x-"), VUXEL_ITEM(6, 0, "x+"), VUXEL_ITEM(0, 2, "y-"),
                              VUXEL_ITEM(6, 2, "y+"), VUXEL_ITEM(0, 4, "z-"), VUXEL_ITEM(6, 4, "z+")}};
wt_toggle_def step_toggle = panel_toggle(&vuxel.templ.step8, "8x", "~8~X");
wt_float_def scale_field{"scale", 0.1f, 320.0f, 0.1f, &vuxel.templ.scale, -1, "^HELP^", 0, 0};
wt_colour_def pickers[3] = {
    {&ed.picker_a[0], &ed.picker_a[1], &ed.picker_a[2], -1, "^HELP^", 0, {}, 0, 0},
    {&ed.picker_b[0], &ed.picker_b[1], &ed.picker_b[2], -1, "^HELP^", 0, {}, 0, 0},
    {&ed.picker_c[0], &ed.picker_c[1], &ed.picker_c[2], -1, "^HELP^", 0, {}, 0, 0},
};
#undef VUXEL_ITEM

// After the standard frame at (0, 0).
const gui_placement vuxel_rows[] = {
    {wt_bar_cb, 1, 0, &cursor_bars[0]},  {wt_bar_cb, 3, 0, &cursor_bars[1]},   {wt_bar_cb, 5, 0, &cursor_bars[2]},
    {wt_bar_cb, 7, 0, &brush_bars[0]},   {wt_bar_cb, 9, 0, &brush_bars[1]},    {wt_bar_cb, 11, 0, &brush_bars[2]},
    {wt_int_cb, 13, 5, &col_field},      {wt_int_cb, 13, 6, &shade_field},     {wt_int_cb, 13, 8, &id_field},
    {wt_text_menu, 13, 1, &edit_menu},   {wt_int_cb, 1, 10, &colour_field},    {wt_int_cb, 13, 3, &obj_field},
    {wt_int_cb, 21, 3, &item_field},     {wt_int, 30, 7, &src_field},          {wt_int, 38, 7, &dst_field},
    {wt_text_menu, 30, 9, &object_menu}, {wt_cycle, 38, 3, &dir_cycle},        {wt_int, 35, 5, &dist_field},
    {wt_text_menu, 34, 14, &move_menu},  {wt_toggle, 42, 12, &step_toggle},    {wt_float, 37, 20, &scale_field},
    {wt_colour, 1, 12, &pickers[0]},     {wt_colour, 7, 12, &pickers[1]},      {wt_colour, 13, 12, &pickers[2]},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

void vuxel_panel_build(source_call* rec) { panel_single_build(rec, &vuxel.panel, "BLACK", vuxel_rows, false); }
