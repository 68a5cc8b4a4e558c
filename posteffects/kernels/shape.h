#pragma once
// Shape drawing: a picture redrawn as strokes. Random pixels of src start
// lines, triangles, rectangles, circles or polylines towards nearby pixels
// of a similar colour, drawn in the picked colour into dst. Both buffers are
// gfx_frame_width x gfx_frame_height; colours are red, green, blue triples.
#include <cstdint>

// Told about every polyline segment (kind 4: start, end, third point 0) and
// every filled triangle (kind 1: origin, second point, first point).
using pfx_shape_fn = void (*)(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                              int32_t y3, const uint8_t* rgb, int32_t level);

enum : int32_t { SHAPE_LINE = 0, SHAPE_TRIANGLE = 1, SHAPE_RECT = 2, SHAPE_CIRCLE = 3, SHAPE_POLYLINE = 4 };

// count shapes of type (SHAPE_*); points: segments per polyline; level and
// fade give the outline blend level; fill: triangles filled (through the
// filler slot thread) or outlined; points are searched dist_min..dist_max
// pixels away from angle_start plus rand() mod angle_rand degrees over arc
// degrees, similar being the largest channel difference. Lines and
// triangles whose colour test fails are tried again from a new start
// pixel, at most 8 x count attempts a call.
void pfx_shape_draw(uint32_t* dst, int32_t thread, const uint32_t* src, int32_t count, int32_t points,
                    int32_t type, int32_t level, int32_t fill, int32_t dist_min, int32_t dist_max,
                    int32_t angle_start, int32_t angle_rand, int32_t arc, int32_t similar, int32_t unused,
                    int32_t fade, pfx_shape_fn callback);

struct shape_point {
  int32_t x, y;
};
// Colour tests: 20 samples along s -> e (pass at pct percent), or 20 x 20
// over the triangle (a, b, c). A sample within tol of the running colour rgb
// matches and is averaged into it; rgb holds the result. 1 = pass.
int shape_segment_test(int32_t tol, int32_t pct, shape_point s, shape_point e, uint8_t* rgb, const uint32_t* src);
int shape_triangle_test(int32_t tol, int32_t pct, shape_point a, shape_point b, shape_point c, uint8_t* rgb,
                        const uint32_t* src);
