#pragma once
// Typed list files: small tables kept as text, one row a line, fields
// separated by single spaces, each field typed by its column. A user opens a
// descriptor, reads rows into the variables its columns point to until the
// module reports the end, and closes it; confman_save writes rows back.
#include <cstdint>

#include "core/base/asset.h"

enum : uint8_t {
  CONFMAN_END = 0,     // ends a column table
  CONFMAN_BYTE = 1,    // u8, decimal, low 8 bits, clamped when min != max
  CONFMAN_INT = 2,     // i32, decimal, clamped when min != max
  CONFMAN_LETTER = 3,  // one letter, stored upper-case
  CONFMAN_SKIP = 4,    // not interpreted (as is every type above 6)
  CONFMAN_QUOTED = 5,  // text; outside the first column it may be in double quotes
  CONFMAN_TEXT = 6,    // text
};

struct confman_desc {
  const char* tag;   // name in log lines
  const char* dir;   // folder prefix ending in '\', or empty
  const char* file;  // default file name in that folder
  const char* key;   // configuration key naming another file, or null
  int32_t max_rows;  // most rows delivered per opening
  int32_t rows;      // rows delivered since the last opening
  char* buffer;      // the loaded list text
  int32_t size;
  line_reader reader;
};

struct confman_col {
  uint8_t type;
  const char* name;
  void* dest;  // u8 (types 1, 3), i32 (type 2), char array (types 5, 6)
  int32_t min, max;
  uint32_t len;  // capacity of a text destination, terminator included
};

// 1 when the list was loaded from the data pack, 0 when it could not be.
int confman_open(confman_desc* desc);
// 1 when a line was taken as a row (also an empty one), 0 at the end.
int confman_read_row(confman_desc* desc, confman_col* cols);
void confman_close(confman_desc* desc);
// Writes count rows to "dat\" + dir + file; fill_row(i) sets the
// destinations of row i. Lines end in CR LF. Whether the whole file was
// written.
bool confman_save(confman_desc* desc, confman_col* cols, int32_t count, void (*fill_row)(int32_t row));
// One row given as text, read as confman_read_row reads a line; always 1.
int confman_parse_row(const char* text, confman_col* cols);

// The lists of the engine. Their users set the dest pointers before each
// read or write.
extern confman_desc confman_shaders;
extern confman_col confman_shaders_cols[];  // key, file1, param1..param4
extern confman_desc confman_pe_font;
extern confman_col confman_pe_font_cols[];  // file, size
extern confman_desc confman_pe_offset;
extern confman_col confman_pe_offset_cols[];  // file1, file2
extern confman_desc confman_swfplay;
extern confman_col confman_swfplay_cols[];  // bank, key, file, bgcolor
extern confman_desc confman_timeline;
extern confman_col confman_timeline_cols[];  // preset, time, xfade, xfade_time, xfade_type, active

// Tests: closes the five lists, puts back their default files and clears
// every dest pointer.
void confman_reset();
