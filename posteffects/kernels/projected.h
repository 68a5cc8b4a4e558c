#pragma once
// Post effects that draw the previous frame as textured triangles of the
// software renderer: the kaleidoscope tilings and the turned 3D plane.
// thread picks the filler's per-thread tables and the tilings' scratch
// (callers pass the deck index). texture is the previous frame as a 32-bit
// picture of the frame's size; pixels no triangle covers keep what dst held.
#include <cstddef>
#include <cstdint>

#include "gfx/picture.h"

// "v1": rectangles of eight right triangles cut from the triangle above the
// texture centre; "v2": staggered rows of six-triangle diamond-and-kite
// cells cut from the diamond around it. r = size / 2 is the half cell;
// rot 64 or -64 is a half turn about the frame centre; pos_x and pos_y
// (-64..64) shift the tiling by up to half a cell.
void kaleido_v1(uint32_t* dst, int32_t thread, picture* texture, int32_t size, int32_t pos_x, int32_t pos_y,
                int32_t rot);
void kaleido_v2(uint32_t* dst, int32_t thread, picture* texture, int32_t size, int32_t pos_x, int32_t pos_y,
                int32_t rot);
// 1 (the engine's): an unturned tiling draws the first whole cell of each
// column once and copies it to the cells below, and takes the rows of a
// column's first cell that a kept cell of another column draws the same
// from that cell, with the same pixels; 0: every cell drawn (tests compare
// both).
extern uint8_t kaleido_copy_cells;
// The slot's scratch of copied cells made ready for a frame of the current
// size ahead of its first tiling, so that tiling neither grows it nor
// faults on its pages when the start-up's wait takes their first touch:
// out and bytes get its two buffers (the kept pixels, the coverage bytes).
// Returns how many, 0 for a slot outside the renderer's or when the heap
// refuses. The room stays the slot's until kaleido_reset.
int kaleido_reserve(int32_t slot, void* out[2], size_t bytes[2]);
// The cells of the slot's last tiling that took their pixels from a kept
// cell: whole (the same corners) or with rows moved from another column's
// (the rest drawn); none for a tiling that copies no cells.
struct kaleido_copies {
  int32_t whole, moved;
};
kaleido_copies kaleido_copied(int32_t slot);
// Releases every slot's scratch.
void kaleido_reset();
// The texture on a plane of the frame's aspect turned by ax, then ay, then
// az (radians), 64 units in front of the eye, scaled (1 fills the frame)
// and moved left and up by offx, offy pixels; perspective-correct.
void plane3d_kernel(uint32_t* dst, int32_t thread, picture* texture, float ax, float ay, float az, float scale,
                    int32_t offx, int32_t offy);
