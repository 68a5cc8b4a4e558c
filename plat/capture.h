#pragma once
// Video capture devices: open one by index, read its frame format, stream
// its frames to a handler that the backend calls on a thread of its own,
// close. Each backend is a table of functions: the program uses V4L2, tests
// use the fake, whose frames the test pushes from its own thread.
//
// Frames reach the handler packed tight (no row padding), uncompressed RGB
// with its rows bottom-up, YUV as the device sends it; length is the
// frame's real byte count.
#include <cstdint>

constexpr int CAPTURE_DEVICES = 16;  // device indices 0..15

using capture_frame_fn = void (*)(const uint8_t* data, uint32_t length);

// Format codes: 0 uncompressed RGB, 1 packed 4:2:2 Y0 U Y1 V, 2 planar
// 4:2:0 (Y, U, V planes), 3 packed 4:2:2 U Y0 V Y1, -1 anything else.
struct capture_format {
  int32_t width;
  int32_t height;
  int32_t bits;     // bits per pixel
  int32_t code;     // format code above
  uint32_t fourcc;  // the device's own format code, first character lowest
};

struct capture_backend {
  const char* name;
  int (*init)();                          // 0 when the backend can be used
  int (*connect)(int index);              // 0 when device index is open
  int (*setup)();                         // streaming set-up: 10 buffers, 25 frames a second
  int (*get_format)(capture_format* f);   // 0 when read
  int (*set_format)();                    // writes the format read back; 0 accepted
  int (*start)(capture_frame_fn fn);      // 0 when streaming
  void (*close)();  // stops and disconnects; returns once the handler runs no more
};

extern const capture_backend capture_v4l2;
extern const capture_backend capture_fake;

// The backend in use (V4L2 unless a test picks another).
extern const capture_backend* capture_api;

// Maps a V4L2 pixel format to the format code and bit count (bytesperline
// gives the bits of an unknown format: bytesperline x 8 / width).
void capture_classify(uint32_t fourcc, int32_t width, int32_t bytesperline, capture_format* f);

// The fake: devices that connect, the failures to act out, the indices tried
// in order, and the handler of the stream.
struct capture_fake_state {
  int devices = 1;          // indices 0 .. devices - 1 connect
  int fail_init = 0;
  int fail_setup = 0;
  int fail_set_format = 0;
  int fail_start = 0;
  capture_format format{320, 240, 16, 1, 0x56595559u};  // YUYV
  int tried[16] = {};
  int tries = 0;
  int connected = -1;       // the index open, -1 none
  int streaming = 0;
  int closes = 0;
};
extern capture_fake_state capture_fake_device;
void capture_fake_reset();
// Calls the stream handler with the frame on the caller's thread, unless
// the device is not streaming; close waits for a push under way. 1 when the
// handler was called.
int capture_fake_push(const uint8_t* data, uint32_t length);
