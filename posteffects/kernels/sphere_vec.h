#pragma once
// The effects "3dsphere" and "vectorize": a luma relief pushed outwards from
// the frame centre through the polar tables, and a Delaunay triangulation of
// drifting random points split by the colours under the corners.
#include <cstdint>

#include "posteffects/kernels/tables.h"

// Every pixel pushed out from the centre by a height from the luma ("light",
// type 0: bright pixels rise; any other type "dark": dark ones rise); size
// 1..255 (size 1 is a plain polar resample; 0 does nothing). Into the slot's
// swap frame, which then changes places with *frame; a pixel whose ray finds
// no radius keeps what the swap frame held.
void sphere_warp(uint32_t** frame, int32_t slot, uint8_t size, uint8_t type);

// -1, 0 or 1 as a's y is below, equal to or above b's (qsort order).
int vec_point_cmp_y(const void* a, const void* b);

// Triangulates n points of the deck's window into the pool (the window then
// moves on by n / 8, wrapping at 2,048) and splits every triangle by the
// colours (stride pixels a row) under its corners. The results live in the
// deck's vectorize set until its next call. n is held to the set's capacity.
void vec_triangulate(int32_t deck, const uint32_t* colours, int32_t stride, vec_triangle** out_triangles,
                     int32_t* out_triangle_count, vec_point** out_points, int32_t* out_point_count, int32_t n);
