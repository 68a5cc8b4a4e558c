#pragma once
// The mapping source's state, module data and panel callbacks, shared with
// its panel and its tests.
#include <cstdint>

#include "gfx/3d/mesh.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int32_t MAPPING_TRIANGLES = 32;
constexpr int32_t MAPPING_PICTURES = 256;

struct mapping_triangle {
  mesh_vertex vertex1, vertex2, vertex3;
  int32_t pic;  // entry of mapping_pictures
};

struct mapping_state {
  int32_t active;  // the triangle the panel edits, 1..32
  int32_t count;   // triangles 1 .. count are drawn
  mapping_triangle edit;  // the panel's copy of the active triangle
  mapping_triangle triangles[MAPPING_TRIANGLES];  // numbered 1..32
};

struct mapping_module {
  picture* pictures[MAPPING_PICTURES];  // borrowed: every owner's 32-bit pictures
  int32_t picture_count;
  int32_t active_max = 1;  // the maximum of the panel's "active" field
  char count_text[32];
  mapping_state templ;
  source_panel panel;  // one window, built once
};
extern mapping_module mapping;

// Panel callbacks, on the template state.
int32_t mapping_get_active();
void mapping_set_active(int32_t v);
const char* mapping_count_text();
void mapping_gui_menu(int32_t item);
