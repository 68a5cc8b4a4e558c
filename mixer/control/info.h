#pragma once
// The info overlay: the operator's heads-up display over the output picture
// (deck sources, fader modes and histories, loop markers, clock, frame rate
// and its graph, modifiers and the last key, MIDI ports, the tails of the
// records and the log, the command line).
#include <cstdint>

#include "gfx/picture.h"

enum : int {
  INFO_ICON_CURSOR,
  INFO_ICON_LOOP_START,
  INFO_ICON_LOOP_END,
  INFO_ICON_LOOP_RUN,
  INFO_ICON_FOCUS0,  // then focus 1, 2, 4, 5, 6
  INFO_ICON_VOLUME_ON = INFO_ICON_FOCUS0 + 6,
  INFO_ICON_VOLUME_OFF,
  INFO_ICONS,
};
constexpr int INFO_FPS_HISTORY = 128;

struct info_overlay_block {
  uint8_t fps_history[INFO_FPS_HISTORY];  // oldest first
  picture icons[INFO_ICONS];
  uint8_t icons_loaded;
};
extern info_overlay_block info;
// The icons' names in the data pack, by INFO_ICON_*.
extern const char* const info_icon_names[INFO_ICONS];

// Text goes through here (tests record it); the text is drawn as it is.
struct info_services {
  void (*text)(uint32_t* buf, int32_t x, int32_t y, uint8_t font, const char* text);
};
extern info_services info_svc;

// Text and lines into buf, icons into gfx_frame.
void info_overlay(uint32_t* buf);
void info_overlay_body(uint32_t* buf);
void hud_records(uint32_t* buf);
void hud_log(uint32_t* buf);
void hud_volume_meter();
// After the mixer frame, while a switch is on: the overlay into the shown
// frame, with gfx_frame pointing at it for the call.
void info_overlay_frame();
// Tests: the history and the icons back to the start.
void info_overlay_reset();
