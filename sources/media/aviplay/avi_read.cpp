// The reading layer over the platform's AVI backend: the opening steps with
// their log lines, the closing and the frame fetch.
#include "sources/media/aviplay/avi_read.h"

#include <cstring>

#include "core/base/log.h"
#include "plat/avi_reader.h"

void avi_lib_init() {}
void avi_lib_exit() {}

int avi_open(const char* path, avi_reader* r) {
  // Zeroed before the first step, so each failing return below leaves open at 0 and file null, and
  // a later avi_read_close on the record does nothing.
  std::memset(r, 0, sizeof *r);
  avi_stream_info info{};
  void* handle = nullptr;
  int code = -1;
  switch (avi_api->open(path, &handle, &info, &code)) {
    case AVI_OK:
      break;
    case AVI_STEP_FILE:
      log_line("error AVIFileOpen");
      // A failed step that left code at zero or above must still read as an error, so -1 is
      // returned instead.
      return code < 0 ? code : -1;
    case AVI_STEP_STREAM:
      log_line("error AVIFileGetStream");
      return code < 0 ? code : -1;
    case AVI_STEP_INFO:
      log_line("error AVIStreamInfo");
      return code < 0 ? code : -1;
    default:
      log_line("error AVIStreamGetFrameOpen");
      return -1;
  }
  r->file = handle;
  r->handler = info.handler;
  r->start = info.start;
  r->length = info.length;
  // A rate of 30000 over a scale of 1001, for example, gives about 29.97 frames a second.
  r->fps = double(info.rate) / double(info.scale);
  r->width = info.width;
  r->height = info.height;
  r->open = 1;
  return 0;
}

void avi_read_close(avi_reader* r) {
  if (!r->open) return;
  if (r->file) avi_api->close(r->file);
  r->file = nullptr;
  r->open = 0;
}

const uint8_t* avi_get_frame(avi_reader* r, int32_t index) {
  if (!r->open || !r->file || index < 0 || index >= r->length) return nullptr;
  return avi_api->frame(r->file, index);
}
