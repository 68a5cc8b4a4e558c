#pragma once
// The clip table shared by every deck of the aviplay source, the deck state
// block, and the opening and release of a deck's clip with the per-clip
// stretch map and deinterlace buffer.
#include <cstdint>
#include <memory>
#include <mutex>

#include "gfx/picture.h"
#include "sources/media/aviplay/avi_read.h"

struct source_call;

constexpr int AVI_CLIPS = 2600;

struct avi_clip {
  char path[128];
  uint8_t open;    // a deck holds it open (its stream has at least two frames)
  uint8_t failed;  // an opening failed: never opened again
  int32_t width;
  int32_t height;
  double fps;      // doubled when the clip deinterlaces
  int32_t frames;
  int32_t render_frame;
  uint8_t bank;
  char key;
  int32_t midi;
  int32_t midi_note;
  int32_t references;  // decks playing it; changed only atomically
  uint8_t preload;
  uint8_t loop;
  uint8_t pingpong;
  int32_t start_frame;  // -1 none
  int32_t end_frame;
  int32_t start_time;   // ms, -1 none
  int32_t end_time;
  char name[32];
  char group[32];
  char next[32];
  char prev[32];
  uint8_t has_sound;
  char sound[128];
  uint8_t direct_stream;
  uint8_t deinterlace;
  uint8_t field;  // 0 odd field first, 1 even
  uint8_t zoom_all;
  uint8_t nostretch;
  // Shared so that a render that took them under avi_clip_lock keeps them
  // to its end while the last deck lets the clip go.
  std::shared_ptr<int32_t[]> stretch_map;     // frame-size byte offsets into a decoded frame
  std::shared_ptr<uint32_t[]> deinterlace_buf;  // width x height pixels
  char thumbnail_path[128];
  picture thumbnail;
};

// One block a deck.
struct aviplay_state {
  uint32_t shape_mode;
  int32_t bank;
  int32_t clip;  // -1 none
  avi_reader reader;
  int32_t fetched;
  int32_t trim_start;   // first clip frame played
  int32_t trim_length;  // frames from the trim start on
  int32_t base_frame;
  int32_t time_base;    // rec_clock ms
  int32_t frame;        // position from the trim start (fields when deinterlacing)
  int32_t xfade_capture;  // -1: the render keeps its picture to fade from
  float exact_frame;
  int32_t scratch_pos;
  int32_t direction;    // 0 forward, 1 backward
  int32_t frame_start;  // loop points from the trim start
  int32_t frame_end;
  int32_t speed;
  int32_t fps_scale;
  int32_t pending_speed;
  const uint32_t* pixels;
  int32_t rewind_forward;
  int32_t rewind_backward;
  uint8_t rand_frame;
  uint8_t mouse_pos;
  uint8_t scratch_mode;
  uint8_t keep_position;
  int32_t scratch_step;
  int32_t frame_offset;
  int32_t group_countdown;
  int32_t group_interval;
  char group_name[32];
  uint8_t export_stop;
  uint8_t scrub;
  uint8_t direct_stream;
  uint8_t xfade;
  int32_t xfade_start;
  int32_t xfade_ms;
  float last_exact_frame;
  uint32_t vector_recording;
};

extern avi_clip avi_clip_table[AVI_CLIPS];
extern int32_t avi_clip_count;
// Held around every frame request and the use of its pixels, and around
// every change of a clip's buffers or a deck's reader.
extern std::mutex avi_clip_lock;
// The render's vector output (-1 closed); every release closes it.
extern int vector_save_fd;

void avi_clip_open(source_call* call, int32_t clip);
void avi_clip_release(source_call* call);
void avi_clip_build_maps(int32_t clip);

// The stretch of a w x h clip on the W x H output with the clip's options
// as byte offsets into a decoded frame: cols (W entries) within a row,
// rows (H entries) of each output row's source row, -1 outside the clip's
// band. False when the render draws the frame unmapped.
bool avi_stretch_axes(int32_t w, int32_t h, int32_t W, int32_t H, bool nostretch, bool zoom_all, int32_t* cols,
                      int32_t* rows);
// The stretch map of a w x h clip on the W x H output with the clip's
// options, entry cols[k] + rows[r] (0 outside the band); null when the
// render draws the frame unmapped (or memory ran out).
std::shared_ptr<int32_t[]> avi_stretch_map(int32_t w, int32_t h, int32_t W, int32_t H, bool nostretch, bool zoom_all);

// Tests: empties the table (buffers freed, readers are the decks' own).
void avi_clip_reset();
