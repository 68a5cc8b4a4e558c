#pragma once
// The engine's settings, which every layer reads: the display roles, the
// output mode, the frame pacing and the folders.
#include <cstdint>

// Engine settings: read from the configuration by engine_init, which zeroes
// the block first.
struct engine_settings_block {
  int32_t display_role_primary;    // -1 no role, 0 output, 1 GUI
  int32_t display_role_secondary;
  uint8_t gui_single_display;      // display 0 shows the GUI, display 1 has no role
  uint8_t gui_windowed_mode;       // the GUI runs in its own window
  int32_t output_width;            // display mode of the output role
  int32_t output_height;
  uint8_t output_nostretch;
  uint8_t output_keep_aspect;
  int32_t output_x0;               // frame band of the keep-aspect output
  int32_t output_x1;
  int32_t output_row_first;        // first and last output row
  int32_t output_row_last;
  uint8_t fixed_step;              // "fps25": the clocks step one video frame a frame
  uint8_t fps_nolimit;
  int32_t fps_max;                 // 1..99
  int32_t fps_video;               // 1..1000
  uint8_t render_mode;             // 0, 2, 4; 255 "auto" until the engine thread resolves it
  uint8_t gl_stage;                // the GL stage is on
  uint8_t simd_paths;              // the kernels take their SIMD paths
  uint8_t info_show;
  uint8_t timeline_midi_start;     // the timeline starts on a MIDI start message
  uint8_t gen_old;                 // free-running generator formula
  char cwd[256];                   // the engine's current folder
  char state_dir[256];             // where state scripts and launcher files go
  // Set in the GUI's menu page; nothing else reads them yet.
  uint8_t log_on;                  // "log"
  uint8_t auto_snap;               // automatic snapshots
  int32_t snap_period;             // 4 until set
  char avi_dir[256];               // where recorded AVI files go
  char snap_dir[256];              // where snapshots go
};
inline engine_settings_block engine_settings;

// Every deck renders, needed or not: set once the show runs (the engine
// start-up), back to 0 with the engine's statistics.
inline uint8_t all_decks = 0;
// Frame statistics for the average at shut-down (the menu page shows it).
inline float fps_sum = 0.0f;
inline int32_t frame_count = 0;
