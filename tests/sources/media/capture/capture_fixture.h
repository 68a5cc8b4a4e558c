#pragma once
// The capture source over the fake device in the picture sources' fixture:
// the output frame size chosen by each test, frames built pixel by pixel in
// the device's formats and pushed as the device's thread would, and the
// ring read back.
#include <linux/videodev2.h>

#include <cstring>
#include <vector>

#include "core/decks/slots.h"
#include "posteffects/kernels/tables.h"
#include "plat/capture.h"
#include "sources/media/capture/capture.h"
#include "sources/media/capture/convert.h"
#include "sources/media/capture/device.h"
#include "tests/sources/picture/source_fixture.h"

namespace capture_test {

// A frame of 32-bit pixels as the backend hands it over: rows bottom-up.
inline std::vector<uint8_t> rgb32_frame(int32_t w, int32_t h, const src_test::pixel_fn& px) {
  std::vector<uint8_t> b(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = px(x, y) & 0xFFFFFFu;
      std::memcpy(&b[(size_t(h - 1 - y) * w + x) * 4], &v, 4);
    }
  return b;
}

// A packed Y0 U Y1 V frame of one luma value, U and V 128.
inline std::vector<uint8_t> yuyv_frame(int32_t w, int32_t h, uint8_t y) {
  std::vector<uint8_t> b(size_t(w) * h * 2);
  for (size_t i = 0; i < b.size(); i += 2) b[i] = y, b[i + 1] = 128;
  return b;
}

class CaptureTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    capture_api = &capture_fake;
    capture_fake_reset();
    capture_reset();
  }
  void TearDown() override {
    capture_reset();
    capture_fake_reset();
    if (started_) finish();
    capture_api = &capture_v4l2;
  }

  // The output frame size; before anything else in a test.
  void frame(int32_t w, int32_t h) {
    started_ = true;
    start(w, h);
  }
  // The fake device's format (a 32-bit RGB device by default).
  static void device(int32_t w, int32_t h, int32_t bits = 32, int32_t code = 0, uint32_t fourcc = V4L2_PIX_FMT_BGR32) {
    capture_fake_device.format = {w, h, bits, code, fourcc};
  }
  // The source loaded from the registry with the given configuration rows.
  void load_capture(std::initializer_list<const char*> rows = {}) {
    for (const char* r : rows) ini_add_line(r);
    load({"capture"});
  }
  static int capture_row() { return row_of("capture"); }
  static bool loaded() { return source_rows[capture_row()].state == SOURCE_LOADED; }

  static int push(const std::vector<uint8_t>& f) { return capture_fake_push(f.data(), uint32_t(f.size())); }
  // Pushes n frames of a 32-bit device, frame k all of colour base + k.
  static void push_numbered(int n, uint32_t base = 0x100) {
    const capture_data& d = capture.d;
    for (int k = 0; k < n; ++k) push(rgb32_frame(d.width, d.height, [&](int32_t, int32_t) { return base + k; }));
  }

  static void ctrl_digit(int slot, char k) {
    input.type = 2;
    input.key = k;
    input.ctrl = input.lctrl = 1;
    source_call rec;
    slot_call(slot, MSG_INPUT, &rec);
    input_state_reset();
  }
  static void pointer(int slot, int32_t x, int32_t y, int32_t wheel = 0) {
    // The deck's pointer channel; the position stays for the renders after.
    input.type = 3;
    input.chan_x[slot + 3] = x, input.chan_y[slot + 3] = y, input.chan_wheel[slot + 3] = wheel;
    source_call rec;
    slot_call(slot, MSG_INPUT, &rec);
    input.type = -1;
    input.chan_wheel[slot + 3] = 0;
  }
  static capture_state* deck(int slot) { return state<capture_state>(slot); }

  bool started_ = false;
};

}  // namespace capture_test
