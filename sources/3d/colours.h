#pragma once
// The model viewer's shared colour set: its default colour bands and its
// three dot groups. They belong to no deck: the colours tool edits them in
// place, the viewer draws with them and writes them in its state lines.
// Data only, so the colours tool beneath the sources reads and writes them
// without linking any source.
#include <cstdint>

// Five colours of three i32 red, green, blue, 255 each at start: the
// viewer's "col" button copies all five into its template, picture sources'
// "col" buttons copy col1 into theirs.
inline int32_t col1[3] = {255, 255, 255};
inline int32_t col2[3] = {255, 255, 255};
inline int32_t col3[3] = {255, 255, 255};
inline int32_t col4[3] = {255, 255, 255};
inline int32_t col5[3] = {255, 255, 255};

// The five in order.
inline int32_t* const colour_bands[5] = {col1, col2, col3, col4, col5};

// All five back to white.
inline void colour_bands_reset() {
  for (int32_t* c : colour_bands) c[0] = c[1] = c[2] = 255;
}

// One of the three dot sets (first model, second model, merge dots).
struct view3d_dot_params {
  int32_t col;
  int32_t size;
  uint8_t size_wrap;
  int32_t sin;  // colour period, ms
  int32_t amp;
  int32_t mul;  // phase delay per face or vertex, ms
  int32_t zsub;
  int32_t size_sin;
  int32_t size_amp;
  int32_t size_mul;
};

// A dot group's start values: size 8, both periods 5000 ms, the rest 0.
constexpr view3d_dot_params VIEW3D_DOT_START = {0, 8, 0, 5000, 0, 0, 0, 5000, 0, 0};

// The three dot groups, shared by every deck the viewer runs on.
inline view3d_dot_params view3d_dots[3] = {VIEW3D_DOT_START, VIEW3D_DOT_START, VIEW3D_DOT_START};
