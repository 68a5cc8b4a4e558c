#pragma once
// The "capture" source: live video of a capture device in a deck. Frames
// are converted on the device's thread into a ring of the last N frames;
// each render shows one of them (the newest, a delayed one, or one chosen
// by a replay mode) fitted to the output by one of three display paths:
// pixel-doubling modes for a 320 x 240 device at 640 x 480 (path 0), a
// plain copy of a 640 x 480 device there (path 1), and a precomputed offset
// map for every other size (path 3, optionally deinterlaced, or cropped 1:1
// with the pointer panning the window). Flip, 16:9 letterboxing and a zoom
// of the letterboxed picture to the full frame follow. The last rendered
// frame is published in the picture cache as "<live-capture>".
//
// Ring frames hold their rows bottom-up (row 0 is the bottom of the
// picture); packed YUV arrives top-down and so shows upside down unless
// flipped, as configurations expect ("capture_flip_vert", key V).
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"  // source_panel

void src_capture(uint8_t msg, source_call* rec);
// The device's frame handler: converts one frame into the ring.
void capture_frame_callback(const uint8_t* data, uint32_t length);
// The panel's update hook: the shown deck's thumbnail, rendered when stale.
void capture_thumb_hook(uint32_t bit);

constexpr int32_t CAPTURE_RING_MAX = 128;
constexpr int32_t CAPTURE_RING_DEFAULT = 16;
constexpr int32_t CAPTURE_DECKS = 4;

enum : uint8_t { CAPTURE_PATH_320 = 0, CAPTURE_PATH_640 = 1, CAPTURE_PATH_MAP = 3 };

// A deck's slot state.
struct capture_state {
  int32_t display_mode;  // 0 norm, 1 smooth, 2 mesh2x2, 3 mesh4x4 (path 0)
  int32_t frame_delay;   // frames back from the chosen frame
  uint8_t random;
  uint8_t backward;
  uint8_t forward;
  uint8_t crop;           // path 3: a 1:1 window panned by the pointer
  int32_t play_position;  // ring index stepped by backward and forward
  int32_t pointer_x;
  int32_t pointer_y;
};

// Everything a load sets up, zeroed by it.
struct capture_data {
  int32_t width, height, bits, format;  // as the device reported them
  int32_t pixels;
  int32_t out_width, out_height;  // the output frame at load
  uint8_t path;
  int32_t ring_size;
  uint8_t flip, wide169, wide_full, deinterlace;
  uint32_t* ring[CAPTURE_RING_MAX];
  int32_t write_index;
  int32_t* scale_map;
  int32_t* crop_map;  // null when the output is larger than the capture frame
  uint32_t* deinterlace_frame;
  picture thumbs[CAPTURE_DECKS];
  uint8_t fresh[CAPTURE_DECKS];
  uint8_t device_open;  // capture_open succeeded: message 9 closes it
  uint8_t short_run;    // within a run of short frames (logged once)
};

struct capture_module {
  std::atomic<uint8_t> ready{0};
  std::atomic<uint8_t> frozen{0};
  std::atomic<int32_t> users{0};
  capture_data d{};
  // Serialises the frame handler with every render; lives as long as the
  // module, so a free after a failed load has nothing to delete.
  std::mutex lock;
  picture live{};          // "<live-capture>", output sized
  int32_t live_stamp = -1;  // rec_clock at the last refresh
  capture_state templ{};
  source_panel panel{};
};
extern capture_module capture;

// Frees everything and returns the module to its start (tests).
void capture_reset();
