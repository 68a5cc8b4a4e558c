#pragma once
// Fx overlays: the table of named overlays, each row holding its own live
// envelope state, and the count of active rows.
#include <cstdint>

#include "mixer/state.h"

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
  int32_t start_at = -1;  // where the envelope starts on the record clock; -1: at its first frame
};

extern fx_overlay_row fx_overlays[];
extern uint8_t fx_overlay_count;

struct picture;

// The picture "pic" draws: the cache entry its last start named, or null.
extern picture* ovl_pic_picture;

// Allocates the buffers of the leading rows that capture the output
// (mixer start; none of this table's rows does).
void fx_overlays_alloc();
// At the start of the mixer frame: the output copied into the buffer of
// every capturing row started but not yet run.
void fx_overlays_capture(const uint32_t* frame);
// After the transition: each active row's level from its envelope at the
// record clock `now`, the row ended when its time is over, else drawn when
// visible. Nothing while no row is active.
void fx_overlays_frame(uint32_t* frame, int32_t now);
// A row's level 0..2047 at t milliseconds since it started, or -1 once
// its time is over.
int32_t fx_overlay_level(const fx_overlay_row* row, int32_t t);

// Draw functions (frame, buffer, level 0..2047, param) and their parsers.
void ovl_fade(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void ovl_flash(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void ovl_pic(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void ovl_rgb_split(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void ovl_fft_osci(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void ovl_fft_hex(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void ovl_fft_lines(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
// One walk of "fft_lines" from (x, y) with its branches down to depth 0.
void ovl_fft_lines_branch(uint32_t* frame, int32_t x, int32_t y, float angle, int32_t scale, int32_t level,
                          int32_t depth);
int32_t ovl_pic_param(const char* text);  // the tint; sets ovl_pic_picture
int32_t ovl_rgb_split_param(const char* text);
int32_t ovl_fft_osci_param(const char* text);
int32_t ovl_fft_param(const char* text);

// The "fx_overlay" command. Start: the row of exactly that name, when it is
// not running, runs with the envelope and its parameter text (through the
// row's converter, a number otherwise) from the mixer's next frame; a
// running row is not restarted. Switch: a running row of that name is shown
// (FX_OVERLAY_SHOW), hidden (FX_OVERLAY_HIDE) or ended (FX_OVERLAY_END).
// Unknown names do nothing.
void fx_overlay_start(const char* name, const fx_overlay_envelope& envelope, const char* param);
void fx_overlay_switch(const char* name, int32_t how);

// Tests: every live field back to 0, buffers released.
void fx_overlays_reset();
