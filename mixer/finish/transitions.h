#pragma once
// Preset transitions: the table of named transitions and the one request
// that the mixer frame runs.
#include <cstdint>

struct xfmotion_row {
  const char* name;  // null ends the table
  void (*start)(uint32_t* old);
  uint32_t capture;  // the old frame is copied from the output first
  void (*frame)(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t elapsed, int32_t duration,
                int32_t param);
  int32_t (*param_fn)(const char* text);  // or null
};

extern xfmotion_row xfmotion[];

struct xf_request_state {
  uint8_t state;  // 0 idle, 1 requested, 2 running, 3 requested with the capture pending
  uint8_t row;    // index into xfmotion
  int32_t param;
  int32_t duration_ms;
  int32_t start_ms;
};

extern xf_request_state xf_request;
