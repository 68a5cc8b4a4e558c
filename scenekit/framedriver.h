#pragma once
// The kit's clock and input pump. Each time a source wants a scene picture it
// ticks the global driver: the tick measures the time since the last tick on
// the high-resolution counter, takes the pointer of the GL output, calls the
// installed scene with the six inputs it was given, then swaps the GL
// buffers. Engine thread only; nothing here is synchronised.
#include <cstdint>

// The pointer and key record; the scenes hand a copy of their own to their
// passes.
struct scene_input {
  double mouse_u = 0.0;  // x * 7 / 400 (computed in float)
  double mouse_v = 0.0;  // 7 * (y - 300) / 300 (computed in float)
  double reserved0;
  int32_t reserved1;
  double reserved2;
  float mouse_x = 0.0f;  // client pixels
  float mouse_y = 0.0f;
  int32_t keys[256];   // by virtual-key code, non-zero = down; nothing fills them
  int32_t keys2[256];  // nothing fills them either
  // Clears the reserved values and both key arrays; the tick writes the
  // pointer fields (zero until then).
  scene_input();
};

// A scene the driver calls once a tick. The driver does not own it.
class scene_callback {
 public:
  virtual void render_frame(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1, float pos_y) = 0;

 protected:
  ~scene_callback() = default;
};

struct framedriver : scene_input {
  int32_t reserved3[3];
  float time = 0.0f;  // seconds: the sum of all tick steps
  scene_callback* callback = nullptr;
  void* window = nullptr;  // the GL output window the pointer belongs to
  int32_t frame_count;     // ticks that reached the scene call
  // framedriver_init: clears the reserved values, the keys and frame_count
  // and takes the clock reading the first tick measures from. framedriver_init
  // on a driver leaves time, callback and window alone.
  framedriver();
};

// The module's statics: the last counter value, the running total of seconds
// and the reading the next tick's step is measured from; and the buffer swap
// the tick ends with (gl_swap; tests count calls).
struct framedriver_clock {
  int64_t fd_counter_last;
  double fd_seconds;
  double fd_prev_time;
  void (*swap)();
};
extern framedriver_clock fd_clock;
extern framedriver framedriver_main;

void framedriver_init(framedriver& d);
// Seconds on the counter, summed from its increments (the frequency is read
// on every call).
double framedriver_time();
void framedriver_tick(framedriver& d, int32_t fx, float ttime, float ttimebeat, float slider0, float slider1,
                      float pos_y);
void framedriver_tick_global(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1, float pos_y);
// Tests: statics to their start and swap to gl_swap, then framedriver_main
// constructed afresh (time 0, no scene, no window).
void framedriver_reset();
