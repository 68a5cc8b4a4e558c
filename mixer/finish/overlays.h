#pragma once
// Fx overlays: the table of named overlays, each row holding its own live
// envelope state, and the count of active rows.
#include <cstdint>

struct fx_overlay_row {
  const char* name;  // null ends the table
  void (*draw)(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
  int32_t (*parse)(const char* text);  // or null
  uint8_t active;   // the envelope runs
  uint8_t capture;  // the row owns a copy of the output
  uint8_t visible;  // drawn while active
  uint32_t* buffer;
  int32_t param;
  int32_t start_ms;  // -1: the mixer takes the record clock at its next frame
  int32_t total_ms;
  int32_t fade_in_ms;
  int32_t hold_ms;
  int32_t fade_out_ms;
  int32_t level_start;  // percent
  int32_t level_peak;   // percent
};

extern fx_overlay_row fx_overlays[];
extern uint8_t fx_overlay_count;
