#pragma once
// The clip player's reading layer: one AVI file's first video stream opened
// for frame access through the platform's AVI backend (plat/avi_reader.h).
#include <cstdint>

// One AVI file opened for reading; owned by the caller (a deck's slot state,
// or a short-lived record for thumbnails).
struct avi_reader {
  int32_t open;    // 1 after a successful avi_open until avi_read_close
  char name[260];  // cleared by avi_open, not otherwise used here
  void* file;      // the backend's handle of file, stream and decoder
  double fps;      // rate / scale
  uint32_t handler;
  int32_t start;
  int32_t length;
  int32_t width;
  int32_t height;
  int32_t frame;   // index last asked for; written by callers
};

void avi_lib_init();
void avi_lib_exit();

// Opens path into r: 0 with r->open = 1; otherwise the backend's (negative)
// error of the failing step, or -1 when only the decoder could not be set
// up, with r->open = 0 and the failure logged.
int avi_open(const char* path, avi_reader* r);
// Closes an open record and clears open and the handle; an unopened record
// is left alone.
void avi_read_close(avi_reader* r);
// Frame index 0 .. length - 1 of an open record: a 40-byte bitmap header
// (first u32 its size) and width x height pixels B, G, R, 0, bottom row
// first, valid until the next request on r. Null for none. Callers serialise
// requests on one clip under the clip table's lock.
const uint8_t* avi_get_frame(avi_reader* r, int32_t index);
