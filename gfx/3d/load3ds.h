#pragma once
// The 3DS reader: turns the chunk tree of a 3D Studio mesh file into the
// renderer's object list, one object per "Vertex list" chunk. Only geometry
// is kept; materials, lights, cameras and keyframer tracks are read over.
//
// Chunk: u16 id, u32 length counting its 6-byte header, its own data, then
// its sub-chunks when its table row says it has any.
// The reader keeps module state and runs one load at a time.
#include <cstdint>
#include <cstdio>

struct mesh_list;

constexpr int32_t CHUNK3DS_ROWS = 80;
constexpr int32_t CHUNK3DS_OBJECTS = 100;      // "Vertex list" chunks per file
constexpr int32_t CHUNK3DS_MAX_DEPTH = 32;     // nesting of chunks with sub-chunks
constexpr int32_t CHUNK3DS_WIRE_EDGES = 50000;

struct chunk3ds_row {
  uint16_t id;
  const char* name;
  uint32_t has_children;
  int32_t (*handler)(FILE* file);  // 1, or -1 when a read fell short or the data is refused
};

extern const chunk3ds_row chunk3ds_table[CHUNK3DS_ROWS + 1];

// Reads name (a data-pack entry, read in place, else "dat\" + name) into
// list. 0 when the file cannot be opened ("3DS model fileread error %s"),
// else 1, also when the load failed ("error loading 3ds"; the list then
// keeps its objects). Earlier contents of the list are not released.
int32_t load_3ds(const char* name, mesh_list* list);

// Reads the chunks from the current position up to end (relative to the
// start of the 3DS data), descending into sub-chunks. 1, or -1.
int32_t read_3ds_chunk(FILE* file, int64_t end);

// Row index of a chunk id, or -1.
int32_t chunk3ds_find(uint16_t id);

// Adds the ordered pair (a, b) to the wire-edge list unless it is there or
// the list is full.
void wire_edge_add(int32_t a, int32_t b);
int32_t wire_edge_count();

// Tests: the reader's state and the wire-edge list back to their start.
void chunk3ds_reset();
