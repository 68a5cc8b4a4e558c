#pragma once
// Flat triangle and polygon fillers and wire triangles for frame-sized
// 32-bit buffers. The triangle fillers keep their per-row edges in the
// buffers of the render slot t (0..9) they are given: calls that run at the
// same time must pass different slots. Frames may have at most 2,048 rows.
#include <cstdint>

#include "gfx/3d/mesh.h"

constexpr int32_t GFX_RENDER_SLOTS = 10;
constexpr int32_t GFX_EDGE_ROWS = 2048;

// Per slot and row: least and greatest x an edge reached (start values
// 777777 and -777777).
extern int32_t gfx_edge_left[GFX_RENDER_SLOTS][GFX_EDGE_ROWS];
extern int32_t gfx_edge_right[GFX_RENDER_SLOTS][GFX_EDGE_ROWS];

// Triangles from the screen positions of a face's corners a, b, c.
void gfx_fill_triangle(uint32_t* buf, int32_t t, const mesh_face* face, const uint8_t* rgb);
// The same fill from the three corners' screen positions xy (x, y pairs).
void gfx_fill_triangle_at(uint32_t* buf, int32_t t, const int32_t* xy, const uint8_t* rgb);
// count triangles in turn, the same as gfx_fill_triangle_at on each, their
// corners side by side: six rows of stride (at least count) values, the x
// of every triangle's first corner, then their y, then the second's and the
// third's; a colour each (0x00RRGGBB) in colours. With the kernels' 512-bit
// forms on, the rows are painted with AVX-512; the pixels are the same.
void gfx_fill_triangles_at(uint32_t* buf, int32_t t, const int32_t* corners, int32_t stride, const uint32_t* colours,
                           int32_t count);
void gfx_fill_triangle_blend(uint32_t* buf, int32_t t, const mesh_face* face, const uint8_t* rgb,
                             uint8_t alpha);
void gfx_fill_triangle_mix(uint32_t* buf, int32_t t, const mesh_face* face, const uint32_t* src,
                           uint8_t alpha);
void gfx_fill_triangle_multiply(uint32_t* buf, int32_t t, const mesh_face* face,
                                const uint8_t* rgb);
// Only the frame rows first..end-1 of that triangle, with the same pixels:
// a frame can be drawn band by band, each band's passes while it is in the
// cache.
void gfx_fill_triangle_multiply_rows(uint32_t* buf, int32_t t, const mesh_face* face, const uint8_t* rgb,
                                     int32_t first, int32_t end);

// Polygon of count (x, y) float pairs, the last joined to the first; alpha
// 255 paints opaque, other values blend.
void gfx_fill_polygon(uint32_t* buf, const uint8_t* rgb, const float* points, int32_t count,
                      uint8_t alpha);

// One edge, clipped to the frame, into the caller's row tables (rows below
// gfx_frame_height). Returns 1 when the edge lies outside the frame, else 0.
int32_t gfx_scan_edge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* left,
                      int32_t* right);

// Outlines a -> b, a -> c, c -> b with anti-aliased lines.
void gfx_wire_triangle(uint32_t* buf, const mesh_face* face, const uint8_t* rgb);
void gfx_wire_triangle_alpha(uint32_t* buf, const mesh_face* face, const uint8_t* rgb,
                             uint8_t alpha);
void gfx_wire_triangle_dotted(uint32_t* buf, const mesh_face* face, int32_t step,
                              const uint8_t* rgb, uint8_t alpha);
