#pragma once
// The GL context of the shader stage. A backend makes a compatibility-profile
// OpenGL context current on the calling thread, which keeps it until close;
// every other call comes from that thread. Two backends: SDL for windowed
// runs (a hidden GL window that the shell's thread makes through its
// hand-over, or the opening thread itself when no shell is open), EGL
// surfaceless for headless runs and tests (no window, no surface). The stage renders into a framebuffer
// object of its own, so neither backend needs a drawable of the frame size.
#include <cstdint>
#include <vector>

struct glctx_backend {
  const char* name;
  int (*open)(int width, int height);  // 0 on success
  void (*close)();
  void (*swap)();                          // shows the window's back buffer; nothing without one
  void* (*proc_address)(const char* name);  // a GL entry point, or null
};

extern const glctx_backend glctx_egl;
extern const glctx_backend glctx_sdl;

// SDL while SDL's video runs on a real display; EGL when it is not started
// or runs on its offscreen or dummy driver.
const glctx_backend* glctx_pick();

// The ids of this process's threads that a software renderer draws on
// (Mesa's llvmpipe names them "llvmpipe-N"); none on a GPU.
std::vector<int> glctx_renderer_threads();

// Sets those threads' nice value to the calling thread's plus steps (at
// most 19): where processors are few, the threads whose work the frame
// waits on then go first, and the renderer, whose drawing is only read in
// the next frame, draws in the time they leave. The number of threads set.
int glctx_renderer_threads_yield(int steps);
