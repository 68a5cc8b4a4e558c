#pragma once
// The "vectvid" source: two vector videos of flat grey triangles played in
// front of a spinning 3D object, whose triangles then gather onto the
// object's visible faces.
//
// A vector video file (".vec") is a run of 7-byte records without a header:
// x1, y1, x2, y2, x3, y3, shade, the coordinates in 255ths of the frame; a
// record of seven 0xFF ends a frame. Records after the last end belong to
// no frame, and a cut record at the end of the file is not read.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/3d/model.h"
#include "sources/picture/frame.h"  // source_panel

void src_vectvid(uint8_t msg, source_call* rec);

constexpr int32_t VECTVID_RECORD = 7;
constexpr int32_t VECTVID_MAX_FRAMES = 512;
constexpr int32_t VECTVID_SLOTS = 6;  // deck slots, each with its own object copy

// One loaded video: the file stays in memory and the index points into it.
struct vector_video {
  uint8_t* data;
  int32_t size;
  int32_t frame_count;
  int32_t first[VECTVID_MAX_FRAMES];  // byte offset of the frame's first record
  int32_t count[VECTVID_MAX_FRAMES];  // triangle records of the frame
};

struct vectvid_state {
  int32_t frame;
  int32_t video;     // 0 or 1
  float position;    // frame position with its fraction
  int32_t start;     // record clock at the last (re)start
};

struct vectvid_module {
  vector_video videos[2];
  // Every slot morphs its own copy of the object, so decks rendering on
  // different threads never share projected corners.
  mesh_list object[VECTVID_SLOTS];
  float camera[16];
  vectvid_state templ;
  source_panel panel;
};
extern vectvid_module vectvid;

// Builds the frame index of a loaded video from its data and size.
void vectvid_index(vector_video* v);
// Message 2 on a slot state: advances the position at the video's rate.
void vectvid_step(vectvid_state* st, int32_t ms);

// Frees the files, the object copies and the panel (tests).
void vectvid_reset();
