#pragma once
// Uncompressed TGA files (image types 1 colour-mapped, 2 true-colour, 3
// grey of 8 bits, or 16 bits of grey and alpha read as the grey). The readers
// take the rows bottom-up, or top-down where the descriptor (byte 17) puts
// the origin at the top, and each row right to left where it puts it at the
// right; pictures hold them top-down. The writers store them bottom-up. A
// colour-mapped file's index i names map entry i - first (the header's first
// entry index), and an index outside the map names opaque black.
#include <cstdint>

#include "gfx/picture.h"

constexpr int TGA_HEADER_BYTES = 18;
constexpr int32_t TGA_MAX_SIDE = 16384;

// Readers: 0 on success, -1 on failure. offset 0 reads the file from its
// start; a non-zero offset reads TGA data that begins offset bytes before the
// end of the file. Pixels and palettes come from the plain heap (uncounted).
int tga_read(const char* path, int32_t offset, picture* pic);
// Width, height, type (2 for image type 2, else 1) and alpha mode 0 only.
int tga_read_header(const char* path, int32_t offset, picture* pic);

// 0 written, 1 when the file cannot be written ("error saving %s"), -1 no
// memory. type 2 pixels are u32 and give a 24-bit file, type 1 bytes a grey
// file. in_dat writes to "dat\" + path.
int tga_write(const char* path, const void* pixels, int32_t width, int32_t height, int32_t type,
              int32_t in_dat);
// 8-bit indexes with a 256-entry palette of {r, g, b} in 0..63.
int tga_write_indexed(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                      const uint8_t* palette);

// The 18 header bytes of an image without ID, colour map or origin flags.
void tga_header_fill(uint8_t* hdr, uint8_t image_type, int32_t width, int32_t height,
                     uint8_t depth);
// Decodes a TGA file image held in memory. from_pack: the packed-entry rules
// (grey and true-colour only, alpha mode 0 for every result).
int tga_decode(const uint8_t* image, int64_t length, picture* pic, bool from_pack);
