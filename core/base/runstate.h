#pragma once
// Process-wide run flags that every thread reads, and the mode switches of
// the command line. The flags are single bytes written by one thread and
// polled by others, so they are atomics with acquire/release ordering.
#include <atomic>
#include <cstdint>
#include <mutex>

enum : uint8_t { ENGINE_RUNNING = 0, ENGINE_CLOSE_REQUESTED = 1, ENGINE_QUIT = 2 };

extern std::atomic<uint8_t> engine_state;       // 0 running, 1 close requested, 2 quit
extern std::atomic<uint8_t> engine_start_flag;  // main thread lets the engine thread start
extern std::atomic<uint8_t> engine_running;     // engine thread's frame-loop counter
extern std::atomic<uint8_t> engine_in_loop;     // 1 while the frame loop (or set-up loop) runs

// The output window once it exists (an opaque handle of the display layer).
extern std::atomic<void*> main_window;
// The owner of the display windows (a window of the shell without a surface
// of its own); its procedure is the output window's.
extern std::atomic<void*> tray_window;
// 1 while no window of ours has the input focus.
extern std::atomic<uint8_t> app_in_background;

// Held by whichever thread dispatches window messages (the procedures append
// to the queued-message list) or takes the queued messages out.
extern std::recursive_mutex pump_lock;

// A display shows the GUI (set by the engine's initialisation).
extern uint8_t gui_active;

// Selects the 320 x 240 pixel-doubled paths of the kernels that have one.
// Zero at start; nothing in the engine sets it.
extern uint8_t half_res_render;

// Selects the GL output stage's fast shader set: 1 unless the command line
// says "sgpu" ("fgpu" sets it again).
extern uint8_t gpu_option;

// Mode switches parsed from the command line: "0"/"win" set cmd_windowed,
// "1"/"fs" clear cmd_display, "2" sets it.
extern int cmd_windowed;
extern int cmd_display;

// Back to the values at process start (tests).
void runstate_reset();
