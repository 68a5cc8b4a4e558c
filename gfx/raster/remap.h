#pragma once
// Remaps whose table splits into rows and columns, as a stretch of one
// picture into a frame of another size builds: the pixel at column k of row
// r comes from byte offset rows[r] + cols[k] of the source. Two tables of
// W and H entries replace a table of W x H, and a row is read through one
// row pointer.
#include <cstdint>

// dst is W x H. A negative rows[r] fills row r with the source's first
// pixel (where a full table holds zeros). A 3 : 2 shrink of every row
// (columns c, c + 1, c + 3, c + 4, ... in pixels) is read four pixels at a
// time with two vector loads.
void pix_remap_rows(const uint32_t* src, uint32_t* dst, int32_t W, int32_t H, const int32_t* cols,
                    const int32_t* rows);
