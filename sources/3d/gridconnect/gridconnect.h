#pragma once
// The gridconnect source: one grid mesh placed six times on a tumbling body
// (for a flat grid, the faces of a cube). The mesh itself is never drawn:
// corresponding vertices of the six placements are joined by faint
// anti-aliased lines, as wobbling struts between opposite placements or as
// closed loops through all six.
//
// The mesh, its matrix and the projected points are module-wide, shared by
// every deck that holds the source; a module lock makes their renders take
// turns.
#include <cstdint>
#include <vector>

#include "core/decks/source.h"
#include "gfx/3d/model.h"
#include "gfx/raster/line.h"
#include "sources/picture/frame.h"

constexpr const char* GRIDCONNECT_MESH = "gridconnect\\grid.3d";
constexpr int32_t GRIDCONNECT_PLACEMENTS = 6;

// Per deck; each colour is stored blue, green, red.
struct gridconnect_state {
  int32_t type;  // 0 struts, 1 loops
  int32_t col_bg_b, col_bg_g, col_bg_r;
  int32_t col_pen_b, col_pen_g, col_pen_r;
  int32_t distance;  // z of the camera
};

struct gridconnect_point {
  float x, y;
};

struct gridconnect_module {
  gridconnect_state templ;
  mesh_list mesh;  // only the first object is used
  // One screen point per position vertex of the first object and placement,
  // sized when the mesh loads.
  std::vector<gridconnect_point> grid_points[GRIDCONNECT_PLACEMENTS];
  source_panel panel;
  // The lines the render draws (the graphics library's unless a test counts
  // them).
  void (*line)(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb, uint8_t alpha,
               uint8_t skip_first) = gfx_line_aa;
};
extern gridconnect_module gridconnect;

// Message 0: the grid mesh, and the point arrays sized to its first object.
void gridconnect_load();
// The six placement matrices of the object at record clock t, in order.
void gridconnect_placements(int32_t t, float out[GRIDCONNECT_PLACEMENTS][16]);
// The camera matrix of a state.
void gridconnect_camera(const gridconnect_state* st, float* out);
// Message 4.
void gridconnect_render(source_call* rec);
// Outlines a face in white; the render registers it for its slot.
void gridconnect_face_drawer(uint32_t* frame, int32_t slot, mesh_face* face);
