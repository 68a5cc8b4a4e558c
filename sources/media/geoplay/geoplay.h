#pragma once
// The "geoplay" source: vector videos of strokes and colour blocks, named in
// a list file, played forth and back per deck as a mosaic or as strokes.
//
// A video file is a byte stream of records, with coordinates in 255ths of
// the frame:
//   point      2 bytes   x, y (first two bytes not both 0xFF)
//   stroke    10 bytes   FF FF x1 y1 x2 y2 red green blue alpha
//   frame end  9 + 3ab   seven 0xFF, a, b, then a x b triples blue, green, red
// A frame is a vector part of points and strokes ended by a frame end,
// whose triples are the frame's colour block.
#include <cstdint>

#include "core/decks/source.h"
#include "sources/picture/frame.h"  // source_panel

void src_geoplay(uint8_t msg, source_call* rec);

constexpr int32_t GEOPLAY_VIDEOS = 48;
constexpr int32_t GEOPLAY_MAX_FRAMES = 512;
constexpr int32_t GEOPLAY_DECKS = 4;  // decks with stored positions
constexpr int32_t GEOPLAY_MOSAIC_COLS = 30, GEOPLAY_MOSAIC_ROWS = 17;
constexpr int32_t GEOPLAY_NAME_TEXT = 32;

enum vecvid_record : uint8_t { VECVID_POINT, VECVID_STROKE, VECVID_END, VECVID_CUT };
// The kind of the record at data[0..left): a record that does not fit in
// the bytes left (a frame end with its colour block included) is cut.
vecvid_record vecvid_classify(const uint8_t* data, int64_t left);
// Bytes of a whole record of that kind starting at data.
int32_t vecvid_length(vecvid_record kind, const uint8_t* data);

struct vecvid_frame {
  int32_t start;   // first record of the vector part
  int32_t colours; // first colour triple (9 bytes after the frame end's start)
  int32_t length;  // bytes of the vector part
};

struct geoplay_video {
  char* name;        // the list line
  uint8_t* data;     // the whole file, kept for the run
  int32_t size;
  int32_t frame_count;
  vecvid_frame frames[GEOPLAY_MAX_FRAMES];
};

struct geoplay_state {
  uint8_t display;      // 0 mosaic, else strokes
  int32_t frame;
  int32_t video;
  float position;       // along the forth-and-back path
  int32_t start;        // record clock at the last change of video
  uint8_t fill;
  uint8_t restart;      // a change of video starts at frame 0
  int32_t fill_period;  // "fill_freq"
  int32_t fill_alpha;   // "fill_alfa": 255 opaque
  int32_t y_pos;
};

struct geoplay_module {
  int32_t video_count;
  geoplay_video videos[GEOPLAY_VIDEOS];
  int32_t stored[GEOPLAY_VIDEOS][GEOPLAY_DECKS];  // last whole position per video and deck
  geoplay_state templ;
  source_panel panel;
  char name_text[GEOPLAY_NAME_TEXT + 1];
  char name_shown[512];  // the full name the text was built from
};
extern geoplay_module geoplay;

// Fills the frame index and frame count of a loaded video.
void vecvid_index_frames(geoplay_video* v);

// The deck's video changed to index (within the list): starts it at 0, or,
// without the restart flag, where this deck left it.
void geoplay_change_video(geoplay_state* st, int32_t index, uint8_t slot);
// Message 2 on a deck's state.
void geoplay_step(geoplay_state* st, int32_t ms, uint8_t slot);
// Message 4 into a W x H frame.
void geoplay_render(uint32_t* buf, const geoplay_state* st, uint8_t slot);

// The panel's name line: the template's video name, at most 32 characters.
const char* geoplay_name_text();

void geoplay_reset();
