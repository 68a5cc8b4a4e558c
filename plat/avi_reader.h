#pragma once
// AVI clip reading: open a file's first video stream, report its rate, length
// and size, and fetch any frame as a 32-bit bottom-up bitmap. Each backend is
// a table of functions: the program decodes through FFmpeg (local files only,
// the AVI demuxer forced, no protocol or probe), tests may use the fake's
// in-memory clips.
#include <cstdint>
#include <map>
#include <string>

// What the opening reports of the stream (the fields of its stream header).
struct avi_stream_info {
  uint32_t rate;     // frames per second = rate / scale
  uint32_t scale;
  uint32_t handler;  // codec four-character code, first character lowest
  int32_t start;     // first sample
  int32_t length;    // frames
  int32_t width;
  int32_t height;
};

// Steps an opening fails at (the result of open).
enum avi_step {
  AVI_OK = 0,
  AVI_STEP_FILE = 1,     // no such file, or not an AVI file
  AVI_STEP_STREAM = 2,   // no video stream
  AVI_STEP_INFO = 3,     // stream information unusable (a side below 1)
  AVI_STEP_DECODER = 4,  // no decoder for the stream's codec
};

constexpr int32_t AVI_BITMAP_HEADER = 40;

struct avi_backend {
  const char* name;
  // Opens path. AVI_OK with *handle and *info set; otherwise the failing step
  // with *code the backend's (negative) error and nothing left open.
  int (*open)(const char* path, void** handle, avi_stream_info* info, int* code);
  // Frame index 0 .. length - 1: a 40-byte bitmap header (first u32 its size)
  // followed by width x height pixels B, G, R, 0, bottom row first; valid
  // until the next call on the handle. Null for none.
  const uint8_t* (*frame)(void* handle, int32_t index);
  void (*close)(void* handle);
};

extern const avi_backend avi_ffmpeg;
extern const avi_backend avi_fake;

// The backend in use (FFmpeg unless a test picks another).
extern const avi_backend* avi_api;

// The fake: clips by path. Pixel (x, y) of frame n, y counted from the top,
// is 0x00RRGGBB with B = n, G = y, R = x (low bytes).
struct avi_fake_clip {
  avi_stream_info info{25, 1, 0x44495643, 0, 10, 8, 6};
  int fail_step = 0;  // opening fails at this step (0 never)
};
struct avi_fake_state {
  std::map<std::string, avi_fake_clip> clips;
  int opens = 0;    // successful openings
  int closes = 0;
  int fetches = 0;  // frames delivered
};
extern avi_fake_state avi_fake_files;
void avi_fake_reset();
