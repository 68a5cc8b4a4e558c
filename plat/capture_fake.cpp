// The tests' capture device: a chosen number of devices, failures to act
// out at each step, and frames pushed by the test from its own thread.
#include <mutex>

#include "plat/capture.h"

capture_fake_state capture_fake_device;

namespace {

// Held by a push while the handler runs, so close returns only once no
// handler call is under way.
std::mutex stream_lock;
capture_frame_fn handler = nullptr;

int init() { return capture_fake_device.fail_init ? -1 : 0; }

int connect(int index) {
  capture_fake_state& f = capture_fake_device;
  if (f.tries < 16) f.tried[f.tries] = index;
  ++f.tries;
  if (index < 0 || index >= f.devices) return -1;
  f.connected = index;
  return 0;
}

int setup() { return capture_fake_device.fail_setup ? -1 : 0; }

int get_format(capture_format* out) {
  if (capture_fake_device.connected < 0) return -1;
  *out = capture_fake_device.format;
  return 0;
}

int set_format() { return capture_fake_device.fail_set_format ? -1 : 0; }

int start(capture_frame_fn fn) {
  if (capture_fake_device.fail_start || capture_fake_device.connected < 0) return -1;
  std::lock_guard<std::mutex> hold(stream_lock);
  handler = fn;
  capture_fake_device.streaming = 1;
  return 0;
}

void close() {
  std::lock_guard<std::mutex> hold(stream_lock);
  handler = nullptr;
  capture_fake_device.streaming = 0;
  capture_fake_device.connected = -1;
  ++capture_fake_device.closes;
}

}  // namespace

const capture_backend capture_fake = {"fake", init, connect, setup, get_format, set_format, start, close};

void capture_fake_reset() {
  std::lock_guard<std::mutex> hold(stream_lock);
  handler = nullptr;
  capture_fake_device = capture_fake_state{};
}

int capture_fake_push(const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(stream_lock);
  if (!handler) return 0;
  handler(data, length);
  return 1;
}
