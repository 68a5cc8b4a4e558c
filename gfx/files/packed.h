#pragma once
// Picture entries of the data pack: a 4-byte size word (masked) and a
// scrambled zlib stream of the file image. Readers return 0 or -1.
#include <cstdint>

#include "gfx/picture.h"

// The inflated file image of the entry that begins offset bytes before the
// end of path and is entry_size bytes long, in a new heap buffer; null on any
// failure (also when zlib's output length differs from the size word).
uint8_t* pack_entry_inflate(const char* path, int32_t offset, int32_t entry_size,
                            uint32_t* out_size);
// A grey or true-colour TGA entry (alpha mode 0 for every result).
int pic_load_packed_tga(const char* path, int32_t offset, int32_t entry_size, picture* pic);
// An entry of an stb format, decoded from memory.
int pic_load_packed_stb(const char* path, int32_t offset, int32_t entry_size, picture* pic);
