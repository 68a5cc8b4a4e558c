#pragma once
// Requests and switches of the control tick, beside the clocks: snapshot and
// PrintScreen requests, video saving, live control and the replay loop.
// The requests are bytes that other threads raise (the keyboard hook raises
// PrintScreen on the main thread) and the engine thread serves and clears.
#include <atomic>
#include <cstdint>

inline std::atomic<uint8_t> screen_snap_request{0};  // save the output picture
inline std::atomic<uint8_t> state_snap_request{0};   // write a state script
// The script the state snapshot rewrites; null: a new one in the state folder.
inline const char* state_snap_name = nullptr;
inline std::atomic<uint8_t> printscreen_request{0};  // the PrintScreen key was pressed
inline std::atomic<uint8_t> avi_saving{0};           // frames are being saved (fixed-step clock)
inline std::atomic<int32_t> avi_frame_count{0};      // frames saved since saving started

// The pause state of the engine thread: 0 running; End and the GUI's second
// press write 2 while it is not 0. Its reader arrives with the GUI.
inline uint8_t engine_pause = 0;

// Live control and the replay loop of the control tick. While the loop is
// armed and live control is off, recorded "source" and key commands are
// passed over so a looping replay does not fight the operator.
struct live_control_block {
  uint8_t live_control;  // switched on by the engine's initialisation
  uint8_t replay_loop;   // the loop is armed
  int32_t loop_start;    // record-clock times of the loop
  int32_t loop_end;
};
inline live_control_block live_ctl{};

// Back to the values at process start (tests).
inline void control_reset() {
  screen_snap_request = 0;
  state_snap_request = 0;
  state_snap_name = nullptr;
  printscreen_request = 0;
  avi_saving = 0;
  avi_frame_count = 0;
  engine_pause = 0;
  live_ctl = live_control_block{};
}
