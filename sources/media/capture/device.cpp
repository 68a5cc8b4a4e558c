// Opening and closing the capture device through the backend in use.
#include "sources/media/capture/device.h"

#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "plat/capture.h"
#include "sources/media/capture/capture.h"
#include "sources/media/capture/convert.h"

namespace {

// Brings the capture backend up step by step: init, connect, setup, reading and writing back the
// format, start. A failed step ends the opening, and device_open records whether capture_close has
// a connection to undo.
constexpr int CONNECT_TRIES = 9;
bool device_open = false;

const char* const format_names[] = {"RGB", "YUY2", "I420", "UYVY"};

}  // namespace

int capture_device_index() {
  for (const char* key : {"capture_device", "capture"})
    if (ini_get_bool(key)) return atoi_clamp(ini_get_str(key), 0, CAPTURE_DEVICES - 1);
  return 0;
}

int capture_open(int32_t* width, int32_t* height, int32_t* bits, int32_t* format) {
  const capture_backend* api = capture_api;
  if (api->init() != 0) {
    log_line("capture error init window");
    return 0;
  }
  // A failed try falls back to the index modulo 8 for the tries after it.
  int index = capture_device_index();
  bool connected = false;
  for (int k = 0; k < CONNECT_TRIES && !connected; ++k) {
    // With index 12 the first try uses 12 and the remaining eight use 4.
    connected = api->connect(index) == 0;
    index %= 8;
  }
  if (!connected) {
    // Closed directly, because device_open is still false and capture_close would return without
    // doing anything.
    api->close();
    log_line("error driver connect");
    return 0;
  }
  // Set before setup so that the failure paths below can go through capture_close.
  device_open = true;
  if (api->setup() != 0) {
    log_line("capture set setup error");
    capture_close();
    return 0;
  }
  capture_format f{};
  if (api->get_format(&f) != 0) {
    log_line("capture unsupported video format");
    capture_close();
    return 0;
  }
  *width = f.width, *height = f.height, *bits = f.bits, *format = f.code;
  // The range test guards the index into format_names; another code is only logged and opening
  // goes on.
  if (f.code >= 0 && f.code <= 3)
    log_printf("capture format %s (%d bits)", format_names[f.code], f.bits);
  else
    log_printf("capture unknown format %x (%d bits)", f.fourcc, f.bits);
  if (api->set_format() != 0) {
    log_line("capture unsupported video format");
    capture_close();
    return 0;
  }
  if (api->start(capture_frame_callback) != 0) {
    capture_close();
    return 0;
  }
  yuv_tables_init();
  return 1;
}

void capture_close() {
  // Makes a repeated close, or one without a device, do nothing.
  if (!device_open) return;
  capture_api->close();
  device_open = false;
}
