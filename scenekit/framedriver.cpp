/*
 * Advances a scene by one picture per tick and keeps its running time. A tick stores the pointer,
 * then leaves early on Escape or when no scene is installed; otherwise it adds the step since the
 * previous reading to the driver's time, calls the scene and swaps. The clock is shared, so
 * framedriver_init on one driver restarts the step for another too.
 */
#include "scenekit/framedriver.h"

#include <cstring>

#include "core/base/runstate.h"
#include "core/input/winmsg.h"
#include "gfx/gl/glgpu.h"
#include "plat/timer.h"

namespace {
constexpr int VK_ESCAPE_CODE = 27;
}

// Constant-initialised, so it is ready before the constructor of framedriver_main reads and writes
// it.
constinit framedriver_clock fd_clock{0, 0.0, 0.0, gl_swap};
framedriver framedriver_main;

scene_input::scene_input() : reserved0(0.0), reserved1(0), reserved2(0.0) {
  std::memset(keys, 0, sizeof keys);
  std::memset(keys2, 0, sizeof keys2);
}

framedriver::framedriver() { framedriver_init(*this); }

void framedriver_init(framedriver& d) {
  d.reserved0 = 0.0;
  d.reserved1 = 0;
  d.reserved2 = 0.0;
  std::memset(d.keys, 0, sizeof d.keys);
  std::memset(d.keys2, 0, sizeof d.keys2);
  std::memset(d.reserved3, 0, sizeof d.reserved3);
  d.frame_count = 0;
  fd_clock.fd_prev_time = framedriver_time();
}

double framedriver_time() {
  const int64_t now = timer_counter();
  const int64_t freq = timer_counter_frequency();
  fd_clock.fd_seconds += static_cast<double>(now - fd_clock.fd_counter_last) / static_cast<double>(freq);
  fd_clock.fd_counter_last = now;
  return fd_clock.fd_seconds;
}

void framedriver_tick(framedriver& d, int32_t fx, float ttime, float ttimebeat, float slider0, float slider1,
                      float pos_y) {
  if (d.frame_count == 0) d.window = gl_output_hwnd;
  // The GL output has no window of its own here: the pointer is the output
  // window's, in client coordinates, as the message pump last saw it.
  const float x = static_cast<float>(mouse_raw.x);
  const float y = static_cast<float>(mouse_raw.y);
  d.mouse_y = y;
  d.mouse_x = x;
  // For example, x = 400 gives 7; below, y = 0, 300 and 600 give -7, 0 and 7.
  d.mouse_u = x * 7.0f / 400.0f;
  d.mouse_v = 7.0f * (y - 300.0f) / 300.0f;
  // Escape ends the program through the engine's own shut-down.
  if (d.keys[VK_ESCAPE_CODE] != 0) {
    engine_state.store(ENGINE_QUIT, std::memory_order_release);
    return;
  }
  // Leaves before the clock is read, so the first tick with a scene counts the whole wait as its
  // step.
  if (!d.callback) return;
  d.frame_count += 1;
  const double t1 = framedriver_time();
  const double step = t1 - fd_clock.fd_prev_time;
  const double t2 = framedriver_time();
  d.time = static_cast<float>(static_cast<double>(d.time) + step);
  fd_clock.fd_prev_time = t2;
  d.callback->render_frame(fx, ttime, ttimebeat, slider0, slider1, pos_y);
  fd_clock.swap();
}

void framedriver_tick_global(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1, float pos_y) {
  framedriver_tick(framedriver_main, fx, ttime, ttimebeat, slider0, slider1, pos_y);
}

void framedriver_reset() {
  // The clock goes first: the constructor below stores a fresh fd_prev_time, which a later clock
  // reset would wipe.
  fd_clock = framedriver_clock{0, 0.0, 0.0, gl_swap};
  framedriver_main = framedriver();
}
