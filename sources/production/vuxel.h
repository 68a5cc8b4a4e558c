#pragma once
// The vuxel source: a grid of 256 x 256 x 256 cells drawn as a field of
// isometric boxes, and the editor of that grid on its panel.
//
// The grid is module data shared by every deck that holds the source; each
// deck keeps its own scale, pan, palettes and editor fields in its state.
// Renders read the grid on the render workers while the engine thread
// writes it only between frames (load, attach, the editor and the grid
// files), so the grid has no lock. Every writer goes through the cell
// writers below, which keep a count of occupied cells per (y, z) row: the
// renderer, the searches and the saver skip the empty rows.
#include <cstdint>

#include "core/decks/source.h"
#include "sources/picture/frame.h"
#include "sources/production/vec.h"

constexpr int32_t VUXEL_SIDE = 256;
constexpr int32_t VUXEL_ROWS = VUXEL_SIDE * VUXEL_SIDE;    // (y, z) rows of 256 cells
constexpr int32_t VUXEL_CELLS = VUXEL_ROWS * VUXEL_SIDE;   // 16,777,216
constexpr int32_t VUXEL_DRAWN_LAYERS = 128;                // layers 128..255 are never drawn
constexpr int32_t VUXEL_COLOURS = 32;                      // palette entries a cell may name
constexpr int32_t VUXEL_WORK = 32;                         // the working colour's entry
constexpr int32_t VUXEL_OBJECTS = 33;                      // objects 1..33 are edited and saved

struct vuxel_cell {
  uint32_t reserved;
  float size_x;  // towards the upper right on screen, cell units
  float size_y;  // towards the upper left
  float size_z;  // height
  int32_t col;
  int32_t obj;  // 0: empty, never drawn
  int32_t shade;
  int32_t id;
};
static_assert(sizeof(vuxel_cell) == 32);

struct vuxel_state {
  float scale;
  int32_t red_level, green_level, blue_level;
  int32_t pan_x, pan_y;
  vuxel_cell edit_cell;  // what the cell under the cursor held before the brush
  int32_t cursor_x, cursor_y, cursor_z;
  int32_t brush_sx, brush_sy, brush_sz;
  int32_t cursor_index;
  int32_t brush_obj;  // also the editor's current object
  int32_t item;
  int32_t brush_col;
  int32_t brush_id;
  int32_t brush_shade;
  uint8_t copy_dir;  // 0..5: x-, x+, y-, y+, z-, z+
  int32_t copy_dist;
  int32_t palette_index;
  int32_t picker_a[3], picker_b[3], picker_c[3];
  uint8_t palette_a[33][3];  // right faces
  uint8_t palette_b[33][3];  // left faces
  uint8_t palette_c[33][3];  // tops
  int32_t obj_src;
  int32_t obj_dst;
  uint8_t step8;
};

struct vuxel_module {
  vuxel_cell* grid;  // null until loaded, and after a failed allocation
  int32_t row_cells[VUXEL_ROWS];   // occupied cells of row y + 256 z
  uint8_t row_written[VUXEL_ROWS]; // a writer has touched the row since it was last cleared
  uint8_t plain_walk;              // render every row, empty or not (tests, benchmarks)
  vuxel_state templ;
  source_panel panel;
};

extern vuxel_module vuxel;

constexpr int32_t vuxel_index(int32_t x, int32_t y, int32_t z) { return x + VUXEL_SIDE * y + VUXEL_ROWS * z; }

// ---- the grid's writers (engine thread, between frames) ----
void vuxel_cell_put(int32_t index, const vuxel_cell& cell);
void vuxel_obj_set(int32_t index, int32_t obj);
// Empties every cell a writer has touched.
void vuxel_grid_clear();
// Calls fn(index, cell) for every cell whose obj is obj, in index order.
// The grid may change under fn only at the cell fn is given.
template <class Fn>
void vuxel_each_of(int32_t obj, Fn fn) {
  for (int32_t row = 0; row < VUXEL_ROWS; ++row) {
    if (obj != 0 && vuxel.row_cells[row] == 0) continue;
    vuxel_cell* c = vuxel.grid + int64_t(row) * VUXEL_SIDE;
    for (int32_t x = 0; x < VUXEL_SIDE; ++x)
      if (c[x].obj == obj) fn(row * VUXEL_SIDE + x, c[x]);
  }
}

// ---- the source ----
void vuxel_seed_grid(source_call* rec);
void vuxel_init_template();
void vuxel_render(vuxel_state* st, uint32_t* frame);
// The corners of a box's three visible faces (right, left, top), its front
// bottom corner at (X, Y), extents W, D and H in pixels.
void vuxel_box_faces(int32_t X, int32_t Y, float W, float D, float H, vec2 faces[3][4]);
void vuxel_draw_box(vuxel_state* st, uint32_t* frame, int32_t X, int32_t Y, float W, float D, float H,
                    int32_t entry);
void vuxel_outline_box(vuxel_state* st, uint32_t* frame, int32_t X, int32_t Y, float W, float D, float H,
                       const uint8_t rgb[3]);
// Walks from (x, y, z) to the first cell of object; the index, or -1 when the
// walk leaves the grid or takes *steps steps without a hit (no caller).
int32_t vuxel_ray_walk(int32_t object, int32_t x, int32_t y, int32_t z, int32_t step_a, int32_t step_b,
                       int32_t step_z, int32_t* steps);
// The unit cube of the template's face outlines, scaled by scale / 100 and
// moved to (x, y) (no caller).
void vuxel_draw_template_cube(vuxel_state* st, uint32_t* frame, float x, float y, float scale, uint8_t rgb[3]);

// ---- the grid files ----
void izo_save();
void izo_load();

// ---- the editor (panel callbacks on the template) ----
enum : int32_t { VUXEL_AXIS_X, VUXEL_AXIS_Y, VUXEL_AXIS_Z };
enum : int32_t { VUXEL_BRUSH_SX, VUXEL_BRUSH_SY, VUXEL_BRUSH_SZ, VUXEL_BRUSH_COL, VUXEL_BRUSH_SHADE, VUXEL_BRUSH_ID };
void vuxel_cursor_set(int32_t axis, int32_t v);
void vuxel_brush_set(int32_t field, int32_t v);
int32_t vuxel_palette_get();
void vuxel_palette_select(int32_t v);
void vuxel_pick_object(int32_t v);
void vuxel_pick_item(int32_t n);
void vuxel_menu_edit(int32_t index);
void vuxel_menu_object(int32_t index);
void vuxel_menu_move(int32_t index);
// Message 11: the editor's one window over the template.
void vuxel_panel_build(source_call* rec);
