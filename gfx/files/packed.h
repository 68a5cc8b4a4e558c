#pragma once
// Picture entries of the data pack: a 4-byte size word (masked) and a
// scrambled zlib stream of the file image. Readers return 0 or -1.
#include <cstdint>
#include <functional>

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

// For start-up helpers, which read the open data pack and only compute: the
// pack's list file `list` (any case), each line as mem_read_line hands it
// over (cut to line_max - 1 characters, trimmed and lower-cased with trim)
// until fn returns false; false when the pack lacks the file or it does not
// inflate.
bool pack_list_lines(const char* list, int32_t line_max, uint8_t trim, const std::function<bool(const char* line)>& fn);
// The pack's picture `name` (any case) as the picture loader decodes it when
// it is a TGA entry, its bytes uncounted in gfx_image_bytes but its pixels
// held against the picture ceiling (picture_pixels_free releases them); false
// for any other name, when it does not decode, or when the ceiling refuses it
// (*pic untouched).
bool pack_tga_decode(const char* name, picture* pic);
// Whether name (any case) is a TGA entry of the pack, which pack_tga_decode
// tries to decode.
bool pack_has_tga(const char* name);
