#pragma once
// The data pack reader. datapack_open finds the pack (appended to the
// program's file, else "lumenvortex.dat" in the working folder), checks it
// and keeps its directory in memory for the whole run; the loaders look names
// up here and open the pack file anew for each read.
#include <cstdint>

#include "core/base/pack_format.h"

// text: the program's path as the start-up holds it, optionally in double
// quotes. 0 when a pack was read or none exists; -1 when a pack was found
// but refused ("datapack version", "datapack header", "datapack crc").
int32_t datapack_open(const char* text);

// Directory lookups compare the name unchanged, byte for byte; callers pass
// lower-case names. Offsets count back from the end of the pack file, so
// entry bytes lie at pack_file_size() - offset.
int32_t pack_entry_offset(const char* name);  // 0 when absent
int32_t pack_entry_size(const char* name);    // -1 when absent

// Index of the first entry named `name` (unchanged), or -1. A name of more
// than 255 characters is never in the directory.
int32_t pack_find(const char* name);

// The file that holds the pack, or "" when there is none; and its length E.
const char* pack_path();
int64_t pack_file_size();

// Directory access for the loaders, the writer's tests and the tools.
int32_t pack_entry_count();
const char* pack_entry_name(int32_t index);  // lower-cased
int32_t pack_entry_offset_at(int32_t index);
int32_t pack_entry_size_at(int32_t index);
uint8_t pack_entry_flag_at(int32_t index);

// Empty directory, no pack path (tests start from here).
void datapack_reset();
