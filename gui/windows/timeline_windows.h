#pragma once
// The "TIMELINE" window over the engine's timeline (core/time/timeline.h):
// the entries on a ruler with their preset icons, the playback cursor and
// the loop markers as drag strips, the buttons start, stop, loop start and
// loop end, the music and loop switches, zoom and scroll, the save button,
// and the embedded "TIMELINE PRESET" row that edits the selected entry.
// The selected entry is tl.timeline_selected.
//
// Engine thread (the GUI passes run there while the engine shows its GUI).
#include <cstdint>

#include "core/time/timeline.h"
#include "gfx/picture.h"
#include "gui/core/window.h"

// The ruler's redraw countdown: the ruler draws again while it runs down.
extern int32_t& timeline_redraw;
// Starts the countdown (the timeline's table edits, bound by the host).
void timeline_ruler_refresh();

struct timeline_windows_module {
  int32_t tl_edit_time;       // the selected entry's time as the preset row shows it
  int32_t tl_edit_fade_time;  // its fade time likewise
  int32_t tl_scale;           // ruler zoom 16..1000
  int32_t tl_position;        // ruler scroll 0..2048
  int32_t tl_duration;        // ms the scroll range covers
  picture ruler;    // "tml.tga", the backdrop
  picture markers;  // "tml_cur.tga": cursor, loop start and loop end
  picture buttons;  // "tml_buttons.tga": four buttons, four looks 11 rows apart
  gui_window window;
  gui_window preset_row;
};
extern timeline_windows_module tlw;

// Builds both windows once and shows "TIMELINE".
void timeline_windows_create();
// Writes the table to "timeline.lvd"; logs "timeline saved" once written.
void timeline_save();

// Tests: pictures and windows released, the module as at process start.
void timeline_windows_reset();
