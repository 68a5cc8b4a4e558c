#pragma once
// The process's start state: what the mode tokens of the command line left,
// the running program's file, the single-instance lock and the desktop at
// start. The start-up (core/startup/startup.h) fills it and puts it back
// to its start values; the input routing and the set-up screen read it.
#include <cstdint>

inline constexpr char lv_title_text[] = "LumenVortex";
inline constexpr char instance_name[] = "Tavrel Lumenvortex";

struct startup_state {
  uint8_t setup_mode;        // 1: no mode token seen, the set-up screen runs
  uint8_t setup_new_config;  // the first-run configuration was fed
  char program_path[4096];   // the running program's file, case kept
  int lock_fd;               // the single-instance lock file, -1 none
  int32_t desktop_width;     // the desktop at start (window placement, splash)
  int32_t desktop_height;
  uint8_t gpu_token;         // "fgpu" or "sgpu" was given
};
inline startup_state startup = {1, 0, {}, -1, 0, 0, 0};
